// PageIndex: a page file's key index read into plain records and written
// back, so a test can give a page written by the engine's page writer what
// the writer never makes (a class without a name, records of chosen lengths,
// bytes between the records, a damaged index) and keep the rest of the page
// as the writer made it. Header-only: the programs that use it link the
// resource library, the support library does not.
#pragma once

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "vnKeyedObject/voUoid.h"
#include "voResMgr/voPageInfo.h"

#include <cstdint>
#include <string>
#include <vector>

namespace test {

struct PageIndex {
    struct Key {
        voUoid fUoid;
        uint32_t fStart = 0;
        uint32_t fLength = 0;
    };
    struct Class {
        uint16_t fClass = 0;
        uint8_t fFlags = 0;
        std::vector<Key> fKeys;
    };

    voPageInfo fInfo;
    std::string fData; // the bytes from the header's end to the index start
    std::vector<Class> fClasses;

    bool Read(const std::string& file) {
        crRAMStream in;
        in.Write(static_cast<uint32_t>(file.size()), file.data());
        in.Rewind();
        crCheckedReader reader(&in);
        if (!fInfo.Read(reader))
            return false;
        const uint32_t headerEnd = in.GetPosition();
        fData = file.substr(headerEnd, fInfo.GetIndexStart() - headerEnd);
        in.SetPosition(fInfo.GetIndexStart());
        const uint32_t classes = in.ReadLE32();
        for (uint32_t c = 0; c < classes; ++c) {
            Class entry;
            entry.fClass = in.ReadLE16();
            in.ReadLE32(); // entry length, worked out again on writing
            entry.fFlags = in.ReadByte();
            const uint32_t keys = in.ReadLE32();
            for (uint32_t k = 0; k < keys; ++k) {
                Key key;
                if (!key.fUoid.Read(&in))
                    return false;
                key.fStart = in.ReadLE32();
                key.fLength = in.ReadLE32();
                entry.fKeys.push_back(key);
            }
            fClasses.push_back(entry);
        }
        return true;
    }

    // The page again, with padding bytes after the index and the checksum
    // set to the new data length (or to checksum when given).
    std::string Write(uint32_t padding = 0, int64_t checksum = -1) {
        crRAMStream header;
        fInfo.Write(&header);
        const uint32_t indexStart = header.GetPosition() + static_cast<uint32_t>(fData.size());
        crRAMStream index;
        index.WriteLE32(static_cast<uint32_t>(fClasses.size()));
        for (const Class& entry : fClasses) {
            crRAMStream body;
            body.WriteByte(entry.fFlags);
            body.WriteLE32(static_cast<uint32_t>(entry.fKeys.size()));
            for (const Key& key : entry.fKeys) {
                key.fUoid.Write(&body);
                body.WriteLE32(key.fStart);
                body.WriteLE32(key.fLength);
            }
            index.WriteLE16(entry.fClass);
            index.WriteLE32(body.GetEOF());
            index.Write(body.GetEOF(), body.GetData());
        }
        const uint32_t fileLength = indexStart + index.GetEOF() + padding;
        fInfo.SetIndexStart(indexStart);
        fInfo.SetChecksum(checksum >= 0 ? static_cast<uint32_t>(checksum)
                                        : fileLength - fInfo.GetDataStart());
        crRAMStream out;
        fInfo.Write(&out);
        out.Write(static_cast<uint32_t>(fData.size()), fData.data());
        out.Write(index.GetEOF(), index.GetData());
        std::string bytes(reinterpret_cast<const char*>(out.GetData()), out.GetEOF());
        bytes.append(padding, '\0');
        return bytes;
    }

    Class* Find(uint16_t classIndex) {
        for (Class& entry : fClasses) {
            if (entry.fClass == classIndex)
                return &entry;
        }
        return nullptr;
    }
};

} // namespace test
