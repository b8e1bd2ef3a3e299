#include "voResMgr/voRegistryNode.h"

#include "CoreLib/crBufferedStream.h"
#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "vnKeyedObject/voKeyImp.h"
#include "voResMgr/voResMgrLog.h"
#include "voResMgr/voVersion.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>
#include <vector>

namespace {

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
        voResMgrLog::Line(voResMgrLog::kReads, "Page file {} cannot be opened", fPath.AsString());
        fHeaderFault = "the file cannot be opened";
        return;
    }

    crCheckedReader reader(stream);
    if (!fPageInfo.Read(reader)) {
        voStatusLog::RefuseRecord(
            "voPageInfo", ST::format("page file {}: header cut short or malformed; page is corrupt",
                                     fPath.AsString()));
        fHeaderFault = "its header is cut short or damaged";
        CloseStream();
        return;
    }
    // A header of no page at all reads as one without a place.
    if (fPageInfo.GetLocation() == voLocation::kInvalidLoc)
        fHeaderFault = "its header names no page";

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
        voResMgrLog::Line(voResMgrLog::kReads,
                          "Page file {}: checksum {} does not match the data length {}; page "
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

ST::string voRegistryPageNode::GetReadFault() const {
    // Without a header there is no index to speak of.
    return fHeaderFault.empty() ? fIndexFault : fHeaderFault;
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

uint64_t voRegistryPageNode::IMaxEntries(const voRegistryKeyList* list, uint64_t numKeys) const {
    const uint64_t byKeys = voRegistryKeyList::MaxEntriesFor(numKeys);
    // A page made in memory has no file to measure; its lists grow only with
    // keys really added.
    if (fIsNewPage)
        return byKeys;
    const uint64_t budget = fFileLength / kMinKeyRecordBytes + voRegistryKeyList::kEntrySlack;
    const uint64_t free = budget > fNumEntries ? budget - fNumEntries : 0;
    return std::min(byKeys, list->GetNumEntries() + free);
}

void voRegistryPageNode::IPlaced(size_t entriesBefore, const voRegistryKeyList* list) {
    fNumEntries += list->GetNumEntries() - entriesBefore;
}

bool voRegistryPageNode::LoadKeys() {
    crStream* stream = OpenStream();
    if (!stream) {
        if (fIndexFault.empty())
            fIndexFault = "the file cannot be opened";
        return false;
    }

    const uint32_t savedPosition = stream->GetPosition();
    crCheckedReader reader(stream);
    uint32_t typeCount = 0;
    IndexFaults faults;

    if (fPageInfo.GetIndexStart() > stream->GetEOF()) {
        faults.fAbandoned = true;
    } else {
        stream->SetPosition(fPageInfo.GetIndexStart());
        faults.fAbandoned = !reader.LE32(&typeCount);
    }

    // Each class entry says how long it is, so a damaged entry is stepped
    // over and the entries after it still count; only an entry that does not
    // fit in the file ends the walk. The count is no more than a loop bound:
    // every entry is checked against the bytes left as it comes.
    // Each class entry is read from a copy of its bytes (no more than the
    // file holds): its key records are parsed from memory instead of through
    // the file stream a field at a time, and a record cannot run on into
    // the next entry.
    std::vector<uint8_t> entryBytes;
    for (uint32_t t = 0; !faults.fAbandoned && t < typeCount; ++t) {
        uint16_t classType = 0;
        uint32_t entryLength = 0;
        if (!reader.LE16(&classType) || !reader.LE32(&entryLength) || reader.Left() < entryLength) {
            faults.fAbandoned = true;
            break;
        }
        voRegistryKeyList* list = IGetOrMakeKeyList(classType);
        const uint64_t entryEnd = uint64_t(stream->GetPosition()) + entryLength;

        // Read before (the index is read at most once per class).
        if (!list->IsEmpty()) {
            reader.Skip(entryLength);
            continue;
        }

        entryBytes.resize(entryLength);
        if (!reader.Bytes(entryLength, entryBytes.data())) {
            faults.fAbandoned = true;
            break;
        }
        crReadOnlyStream entry(static_cast<int>(entryLength), entryBytes.data());
        crCheckedReader entryReader(&entry);
        uint8_t flags = 0;
        uint32_t keyCount = 0;
        if (entryLength < 5 || !entryReader.Byte(&flags) || !entryReader.LE32(&keyCount) ||
            keyCount > (entryLength - 5) / kMinKeyRecordBytes) {
            ++faults.fBrokenEntries;
        } else {
            list->IReserve(keyCount + keyCount / 2);
            const size_t entriesBefore = list->GetNumEntries();
            const uint64_t maxEntries = IMaxEntries(list, keyCount);
            for (uint32_t k = 0; k < keyCount; ++k) {
                if (!IReadKeyRecord(entryReader, list, maxEntries, &faults)) {
                    ++faults.fBrokenEntries;
                    break;
                }
            }
            list->ITrim();
            IPlaced(entriesBefore, list);
        }
        // Whatever the entry held beyond what was read is stepped over.
        stream->SetPosition(static_cast<uint32_t>(entryEnd));
    }

    // A later read skips the classes still loaded, and would miss their
    // faults: the first fault found stays, as the file stays the same.
    if (faults.fAbandoned || faults.fBrokenEntries || faults.fDroppedKeys) {
        const ST::string summary = ST::format(
            "{} key records dropped, {} class entries cut short{}{}", faults.fDroppedKeys,
            faults.fBrokenEntries,
            faults.fAbandoned ? "; the index ends in a damaged class entry" : "",
            faults.fFirstReason.empty() ? ST::string()
                                        : ST::format(" (first: {})", faults.fFirstReason));
        voStatusLog::RefuseRecord("voRegistryPageNode",
                                  ST::format("page {}>{} key index: {}", fPageInfo.GetAge(),
                                             fPageInfo.GetPage(), summary));
        if (fIndexFault.empty())
            fIndexFault = fPageInfo.GetIndexStart() >= fFileLength
                              ? ST::string("the file ends before its key index")
                              : "its key index: " + summary;
    }
    stream->SetPosition(savedPosition);
    CloseStream();
    fLoadedTypes = static_cast<uint32_t>(fKeyLists.size());
    return !faults.fAbandoned && !faults.fBrokenEntries && !faults.fDroppedKeys;
}

bool voRegistryPageNode::IReadKeyRecord(crCheckedReader& reader, voRegistryKeyList* list,
                                        uint64_t maxEntries, IndexFaults* faults) {
    voUoid uoid;
    uint32_t startPos = 0;
    uint32_t dataLength = 0;
    if (!uoid.Read(&reader) || !reader.LE32(&startPos) || !reader.LE32(&dataLength))
        return false;

    // The record was read whole, so whatever is wrong with it costs this key
    // only. Each key must be one of this page's keys of this list's class,
    // with a real id within what the list may hold, and its record inside
    // the file, or no record at all (start and length both unknown: a key
    // whose object is never read from the page).
    const auto drop = [&](const char* why) {
        if (faults->fFirstReason.empty())
            faults->fFirstReason = ST::format("{} (id {})", why, uoid.GetObjectID());
        ++faults->fDroppedKeys;
        return true;
    };
    const uint32_t id = uoid.GetObjectID();
    const bool noRecord = startPos == voKeyImp::kUnknownPos && dataLength == voKeyImp::kUnknownPos;
    if (id == 0)
        return drop("object id 0");
    if (uoid.GetClassType() != list->GetClassType())
        return drop("key of another class");
    if (uoid.GetLocation().GetSequenceNumber() != fPageInfo.GetLocation().GetSequenceNumber())
        return drop("key of another page");
    if (!noRecord && uint64_t(startPos) + dataLength > fFileLength)
        return drop("record outside the file");
    if (id > list->GetNumEntries() && id > maxEntries)
        return drop("object id far beyond the keys of its class");

    auto* key = new voKeyImp(uoid, startPos, dataLength);
    if (!list->IPlaceKey(key, maxEntries)) {
        delete key;
        return drop("a second key with the same id");
    }
    return true;
}

void voRegistryPageNode::UnloadKeys() {
    // Out of the map before any list dies: deleting keys can come back here
    // through the key counting, which must find no list.
    std::map<uint16_t, std::unique_ptr<voRegistryKeyList>> lists = std::move(fKeyLists);
    fKeyLists.clear();
    fLoadedTypes = 0;
    fNumEntries = 0;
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
    const size_t entriesBefore = list->GetNumEntries();
    if (!list->AddKey(key, IMaxEntries(list, list->GetNumKeys() + 1), &status))
        return false;
    IPlaced(entriesBefore, list);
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
