#include "voResMgr/voRegistryNode.h"

#include "CoreLib/crBufferedStream.h"
#include "CoreLib/crCheckedReader.h"
#include "CoreLib/stFormat.h"
#include "vnKeyedObject/voKeyImp.h"
#include "voResMgr/voResMgrSettings.h"
#include "voResMgr/voVersion.h"

namespace {

// Smallest class entry of the key index: class index, entry length, flags,
// key count.
constexpr uint32_t kMinEntryBytes = 2 + 4 + 1 + 4;
// Smallest key record: unique id (contents, location, class, object id,
// empty name) plus record offset and length.
constexpr uint32_t kMinKeyRecordBytes = (1 + 6 + 2 + 4 + 2) + 4 + 4;

} // namespace

voRegistryPageNode::voRegistryPageNode(const voFileName& path) : fPath(path) {
    IValidate();
}

voRegistryPageNode::voRegistryPageNode(const voLocation& location, const ST::string& age,
                                       const ST::string& page, const voFileName& dataPath)
    : fValid(kPageOk), fPageInfo(location, age, page), fIsNewPage(true) {
    fPath = voFileName::Join(dataPath, ST::format("{}_District_{}.vrp", age, page));
}

voRegistryPageNode::~voRegistryPageNode() {
    UnloadKeys();
}

// ---- Header ----

void voRegistryPageNode::IValidate() {
    crStream* stream = OpenStream();
    if (!stream) {
        voResMgrLog::Refuse("Page file {} cannot be opened", fPath.AsString());
        return;
    }

    crCheckedReader reader(stream);
    if (!fPageInfo.Read(reader)) {
        voResMgrLog::Refuse("Page file {}: header cut short or malformed; page is corrupt",
                            fPath.AsString());
        CloseStream();
        return;
    }

    // The checksum is the length of everything from the data start on.
    uint32_t measured = 0;
    if (crStream* again = OpenStream()) {
        fFileLength = again->GetEOF();
        measured = fFileLength - fPageInfo.GetDataStart();
        CloseStream();
    }

    const uint16_t major = fPageInfo.GetMajorVersion();
    if (fPageInfo.GetChecksum() != measured) {
        fValid = kPageCorrupt;
        voResMgrLog::Refuse("Page file {}: checksum {} does not match the data length {}; page "
                            "is corrupt",
                            fPath.AsString(), fPageInfo.GetChecksum(), measured);
    } else if (major > voVersion::kMajorVersion) {
        fValid = kPageTooNew;
    } else if (major < voVersion::kMajorVersion) {
        fValid = kPageOutOfDate;
    } else {
        fValid = kPageOk;
        for (const voPageInfo::ClassVersion& cv : fPageInfo.GetClassVersions()) {
            const uint16_t current = voVersion::GetCreatableVersion(cv.Class);
            if (cv.Version < current) {
                fValid = kPageOutOfDate;
                break;
            }
            if (cv.Version > current) {
                fValid = kPageTooNew;
                break;
            }
        }
    }
    CloseStream();
}

// ---- Stream ----

crStream* voRegistryPageNode::OpenStream() {
    if (fOpenRequests == 0) {
        auto stream = std::make_unique<crBufferedStream>();
        if (!stream->Open(fPath, "rb"))
            return nullptr;
        fStream = std::move(stream);
    }
    ++fOpenRequests;
    return fStream.get();
}

void voRegistryPageNode::CloseStream() {
    if (fOpenRequests > 0)
        --fOpenRequests;
    if (fOpenRequests == 0)
        fStream.reset();
}

// ---- Keys ----

voRegistryKeyList* voRegistryPageNode::IGetKeyList(uint16_t classType) const {
    auto it = fKeyLists.find(classType);
    return it == fKeyLists.end() ? nullptr : it->second.get();
}

voRegistryKeyList* voRegistryPageNode::IGetOrMakeKeyList(uint16_t classType) {
    auto& slot = fKeyLists[classType];
    if (!slot)
        slot = std::make_unique<voRegistryKeyList>(classType);
    return slot.get();
}

bool voRegistryPageNode::LoadKeys() {
    crStream* stream = OpenStream();
    if (!stream)
        return false;

    const uint32_t savedPosition = stream->GetPosition();
    crCheckedReader reader(stream);
    bool ok = true;
    uint32_t typeCount = 0;

    if (fPageInfo.GetIndexStart() > stream->GetEOF()) {
        ok = false;
    } else {
        stream->SetPosition(fPageInfo.GetIndexStart());
        ok = reader.LE32(&typeCount) && reader.Fits(typeCount, kMinEntryBytes);
    }

    for (uint32_t t = 0; ok && t < typeCount; ++t) {
        uint16_t classType = 0;
        uint32_t entryLength = 0;
        if (!reader.LE16(&classType) || !reader.LE32(&entryLength) || reader.Left() < entryLength) {
            ok = false;
            break;
        }
        voRegistryKeyList* list = IGetOrMakeKeyList(classType);
        const uint64_t entryEnd = uint64_t(stream->GetPosition()) + entryLength;

        // Read before (the index is read at most once per class).
        if (!list->IsEmpty()) {
            reader.Skip(entryLength);
            continue;
        }

        uint8_t flags = 0;
        uint32_t keyCount = 0;
        if (entryLength < 5 || !reader.Byte(&flags) || !reader.LE32(&keyCount) ||
            keyCount > (entryLength - 5) / kMinKeyRecordBytes) {
            ok = false;
            break;
        }
        list->IReserve(keyCount + keyCount / 2);
        for (uint32_t k = 0; ok && k < keyCount; ++k)
            ok = IReadKeyRecord(reader, list, entryEnd);
        list->ITrim();
        // Bytes the entry holds beyond its records are skipped.
        if (ok && stream->GetPosition() < entryEnd)
            reader.Skip(static_cast<uint32_t>(entryEnd - stream->GetPosition()));
    }

    if (!ok) {
        voResMgrLog::Refuse("Page {}>{}: key index malformed; keys after the fault are ignored",
                            fPageInfo.GetAge(), fPageInfo.GetPage());
    }
    stream->SetPosition(savedPosition);
    CloseStream();
    fLoadedTypes = static_cast<uint32_t>(fKeyLists.size());
    return ok;
}

bool voRegistryPageNode::IReadKeyRecord(crCheckedReader& reader, voRegistryKeyList* list,
                                        uint64_t entryEnd) {
    voUoid uoid;
    uint32_t startPos = 0;
    uint32_t dataLength = 0;
    if (!uoid.Read(&reader) || !reader.LE32(&startPos) || !reader.LE32(&dataLength))
        return false;
    if (reader.GetStream()->GetPosition() > entryEnd)
        return false;

    // Each key must be one of this page's keys of this list's class, with a
    // real id no larger than the file could hold, and its record inside the
    // file.
    const uint32_t id = uoid.GetObjectID();
    if (id == 0 || id > fFileLength || uoid.GetClassType() != list->GetClassType() ||
        uoid.GetLocation().GetSequenceNumber() != fPageInfo.GetLocation().GetSequenceNumber() ||
        uint64_t(startPos) + dataLength > fFileLength) {
        return false;
    }

    auto* key = new voKeyImp(uoid, startPos, dataLength);
    if (!list->IPlaceKey(key)) {
        delete key; // a second key with the same id
        return false;
    }
    return true;
}

void voRegistryPageNode::UnloadKeys() {
    // Out of the map before any list dies: deleting keys can come back here
    // through the key counting, which must find no list.
    std::map<uint16_t, std::unique_ptr<voRegistryKeyList>> lists = std::move(fKeyLists);
    fKeyLists.clear();
    fLoadedTypes = 0;
    lists.clear();
}

bool voRegistryPageNode::AddKey(voKeyImp* key) {
    const voUoid& uoid = key->GetUoid();
    voRegistryKeyList* list = IGetOrMakeKeyList(uoid.GetClassType());

    if (list->FindKey(uoid.GetObjectName())) {
        ST::string freeName;
        for (int n = 0; n < 500 && freeName.empty(); ++n) {
            const ST::string candidate = ST::format("{}{}", uoid.GetObjectName(), n);
            if (!list->FindKey(candidate))
                freeName = candidate;
        }
        if (freeName.empty())
            return false;
        key->SetUoid(voUoid(uoid.GetLocation(), uoid.GetClassType(), freeName, uoid.GetLoadMask()));
    }

    voRegistryKeyList::LoadStatus status = voRegistryKeyList::kNoChange;
    if (!list->AddKey(key, fFileLength, &status))
        return false;
    if (status == voRegistryKeyList::kTypeLoaded)
        ++fLoadedTypes;
    return true;
}

bool voRegistryPageNode::SetKeyUsed(voKeyImp* key) {
    voRegistryKeyList* list = IGetKeyList(key->GetUoid().GetClassType());
    if (!list || !list->HasKey(key))
        return false;
    list->SetKeyUsed();
    return true;
}

bool voRegistryPageNode::SetKeyUnused(voKeyImp* key) {
    voRegistryKeyList* list = IGetKeyList(key->GetUoid().GetClassType());
    if (!list || !list->HasKey(key))
        return false;
    if (list->SetKeyUnused() == voRegistryKeyList::kTypeUnloaded && fLoadedTypes > 0)
        --fLoadedTypes;
    return true;
}

bool voRegistryPageNode::IterateKeys(voRegistryKeyIterator* iterator) {
    for (auto& [classType, list] : fKeyLists) {
        if (!list->IterateKeys(iterator))
            return false;
    }
    return true;
}
