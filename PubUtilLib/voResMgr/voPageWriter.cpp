#include "voResMgr/voPageWriter.h"

#include "CoreLib/crStream.h"
#include "CoreLib/crUNIXStream.h"
#include "crResMgr.h"
#include "vnKeyedObject/crKeyedObject.h"
#include "vnKeyedObject/voKeyImp.h"
#include "voResMgr/voVersion.h"

#include <algorithm>
#include <map>

namespace {

struct IndexEntry {
    const voKeyImp* fKey;
    uint32_t fStart;
    uint32_t fLength;
};

} // namespace

bool voPageWriter::AddObject(const voKey& key) {
    if (!key || !key->ObjectIsLoaded())
        return false;
    const voUoid& uoid = key->GetUoid();
    if (uoid.GetObjectID() == 0 ||
        uoid.GetLocation().GetSequenceNumber() != fInfo.GetLocation().GetSequenceNumber()) {
        return false;
    }
    if (!fQueued.insert({uoid.GetClassType(), uoid.GetObjectID()}).second)
        return false;
    fKeys.push_back(key);
    return true;
}

bool voPageWriter::Write(crStream* out) {
    if (fInfo.GetClassVersions().empty()) {
        std::vector<uint16_t> classes;
        for (const voKey& key : fKeys)
            classes.push_back(key->GetUoid().GetClassType());
        std::sort(classes.begin(), classes.end());
        classes.erase(std::unique(classes.begin(), classes.end()), classes.end());
        for (uint16_t classIndex : classes)
            fInfo.AddClassVersion(classIndex, voVersion::GetCreatableVersion(classIndex));
    }

    // Built in memory, so the header can be patched once the offsets are
    // known.
    crRAMStream page;
    fInfo.SetChecksum(0);
    fInfo.SetDataStart(0);
    fInfo.SetIndexStart(0);
    fInfo.Write(&page);
    const uint32_t dataStart = page.GetPosition();

    std::map<uint16_t, std::vector<IndexEntry>> index;
    for (const voKey& key : fKeys) {
        const uint32_t start = page.GetPosition();
        fMgr->WriteCreatable(&page, key->ObjectIsLoaded());
        const auto* imp = static_cast<const voKeyImp*>(key.GetKeyData());
        index[key->GetUoid().GetClassType()].push_back({imp, start, page.GetPosition() - start});
    }

    const uint32_t indexStart = page.GetPosition();
    page.WriteLE32(static_cast<uint32_t>(index.size()));
    for (auto& [classIndex, entries] : index) {
        std::sort(entries.begin(), entries.end(), [](const IndexEntry& a, const IndexEntry& b) {
            return a.fKey->GetUoid().GetObjectID() < b.fKey->GetUoid().GetObjectID();
        });
        page.WriteLE16(classIndex);
        const uint32_t lengthAt = page.GetPosition();
        page.WriteLE32(0); // entry length, patched below
        page.WriteByte(0); // flags
        page.WriteLE32(static_cast<uint32_t>(entries.size()));
        for (const IndexEntry& entry : entries) {
            entry.fKey->GetUoid().Write(&page);
            page.WriteLE32(entry.fStart);
            page.WriteLE32(entry.fLength);
        }
        const uint32_t entryEnd = page.GetPosition();
        page.SetPosition(lengthAt);
        page.WriteLE32(entryEnd - lengthAt - 4);
        page.SetPosition(entryEnd);
    }

    const uint32_t end = page.GetPosition();
    fInfo.SetChecksum(end - dataStart);
    fInfo.SetDataStart(dataStart);
    fInfo.SetIndexStart(indexStart);
    page.Rewind();
    fInfo.Write(&page); // same length as before: only numbers changed

    return out->Write(end, page.GetData()) == end;
}

bool voPageWriter::WriteFile(const voFileName& path) {
    crUNIXStream file;
    if (!file.Open(path, "wb"))
        return false;
    const bool ok = Write(&file);
    file.Flush();
    return ok;
}
