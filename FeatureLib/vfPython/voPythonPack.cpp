#include "vfPython/voPythonPack.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "CoreLib/voFileSystem.h"
#include "voFile/voStreamSource.h"
#include "voStatusLog/voStatusLog.h"

#include <marshal.h>

#include <exception>
#include <string>

namespace {

// The smallest index entry: an empty name's length word and the offset.
constexpr uint32_t kMinEntryBytes = 2 + 4;

struct IndexEntry {
    ST::string fName;
    uint32_t fOffset;
};

} // namespace

voPythonPack& voPythonPack::Instance() {
    static voPythonPack instance;
    return instance;
}

bool voPythonPack::Open() {
    if (!fPackStreams.empty())
        return true;
    if (fPackNotFound)
        return false;
    fPackNotFound = true;

    voStreamSource* table = voStreamSource::GetInstance();
    for (const voFileName& name : table->GetListOfNames("python", "pak")) {
        crStream* stream = table->GetFile(name);
        if (!stream)
            continue;
        // The updater writes each pack it downloads beside the program too;
        // the newer copy of a module wins, so a pack patched on disk serves
        // the modules it holds.
        const voFileInfo info(name);
        IndexPack(stream, info.Exists() ? info.ModifyTime() : 0);
    }
    return !fPackNotFound;
}

bool voPythonPack::IndexPack(crStream* stream, uint64_t diskTime) {
    std::vector<IndexEntry> entries;
    try {
        stream->Rewind();
        crCheckedReader reader(stream);
        const uint32_t eof = stream->GetEOF();
        uint32_t count = 0;
        if (!reader.LE32(&count) || !reader.Fits(count, kMinEntryBytes)) {
            voStatusLog::RefuseRecord("voPythonPack", "entry count does not fit the pack");
            return false;
        }
        entries.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            IndexEntry entry;
            if (!reader.SafeString(&entry.fName, ST::check_validity) ||
                !reader.LE32(&entry.fOffset)) {
                voStatusLog::RefuseRecord("voPythonPack", "index entry cut short");
                return false;
            }
            // Every record begins with its 4-byte size inside the pack.
            if (eof < 4 || entry.fOffset > eof - 4) {
                voStatusLog::RefuseRecord("voPythonPack",
                                          ST::format("offset {} of '{}' lies outside the pack",
                                                     entry.fOffset, entry.fName));
                return false;
            }
            entries.push_back(std::move(entry));
        }
    } catch (const std::exception& error) {
        voStatusLog::RefuseRecord("voPythonPack", ST::format("pack unreadable: {}", error.what()));
        return false;
    }

    fPackNotFound = false;
    const auto index = static_cast<uint32_t>(fPackStreams.size());
    // Known before merging, so that a name repeated within this pack meets
    // an equal time and its first occurrence stays.
    fPackStreams.push_back(stream);
    fPackTimes.push_back(diskTime);
    for (IndexEntry& entry : entries) {
        auto found = fFileOffsets.find(entry.fName);
        if (found == fFileOffsets.end())
            fFileOffsets.emplace(std::move(entry.fName), voPackOffsetInfo{entry.fOffset, index});
        else if (fPackTimes[found->second.fStreamIndex] < diskTime)
            found->second = voPackOffsetInfo{entry.fOffset, index};
    }
    return true;
}

bool voPythonPack::IsPacked(const ST::string& moduleName) {
    if (!Open())
        return false;
    return fFileOffsets.count(moduleName + ".py") != 0;
}

PyObject* voPythonPack::OpenPacked(const ST::string& moduleName) {
    if (!Open())
        return nullptr;
    auto found = fFileOffsets.find(moduleName + ".py");
    if (found == fFileOffsets.end())
        return nullptr;
    crStream* stream = fPackStreams[found->second.fStreamIndex];
    std::string code;
    try {
        stream->SetPosition(found->second.fOffset);
        crCheckedReader reader(stream);
        uint32_t size = 0;
        if (!reader.LE32(&size) || static_cast<int32_t>(size) <= 0 || !reader.Fits(size, 1))
            return nullptr;
        code.resize(size);
        if (!reader.Bytes(size, code.data()))
            return nullptr;
    } catch (const std::exception&) {
        return nullptr;
    }
    return PyMarshal_ReadObjectFromString(code.data(), static_cast<Py_ssize_t>(code.size()));
}

std::vector<ST::string> voPythonPack::GetEntryNames() const {
    std::vector<ST::string> names;
    names.reserve(fFileOffsets.size());
    for (const auto& [name, info] : fFileOffsets)
        names.push_back(name);
    return names;
}

bool PythonPack::IsItPythonPacked(const ST::string& moduleName) {
    return voPythonPack::Instance().IsPacked(moduleName);
}
