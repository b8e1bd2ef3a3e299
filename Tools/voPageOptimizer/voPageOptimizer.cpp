#include "Tools/voPageOptimizer/voPageOptimizer.h"

#include "CoreLib/crByteOrder.h"
#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "CoreLib/crUNIXStream.h"
#include "vnFactory/voFactory.h"
#include "vnKeyedObject/voKeyImp.h"
#include "voFile/voFileReplacer.h"
#include "voResMgr/voKeyFinder.h"
#include "voResMgr/voPageInfo.h"
#include "voResMgr/voRegistryKeyList.h"
#include "voResMgr/voRegistryNode.h"
#include "voResMgr/voResManager.h"

#include <algorithm>
#include <map>
#include <tuple>

voPageOptimizer* voPageOptimizer::fInstance = nullptr;

namespace {

// Takes the location of each page offered; the last one stays.
class voPageIt : public voRegistryPageIterator {
public:
    bool EatPage(voRegistryPageNode* page) override {
        fLoc = page->GetPageInfo().GetLocation();
        return true;
    }
    voLocation fLoc;
};

// Appends every key offered to a list.
class voVecKeyCollector : public voRegistryKeyIterator {
public:
    explicit voVecKeyCollector(std::vector<voKey>& keys) : fKeys(keys) {}
    bool EatKey(const voKey& key) override {
        fKeys.push_back(key);
        return true;
    }

private:
    std::vector<voKey>& fKeys;
};

voKeyImp* Imp(const voKey& key) {
    return static_cast<voKeyImp*>(key.GetKeyData());
}

bool HasRecord(const voKeyImp* key) {
    return !(key->GetStartPos() == voKeyImp::kUnknownPos &&
             key->GetDataLen() == voKeyImp::kUnknownPos);
}

} // namespace

voPageOptimizer::voPageOptimizer(const voFileName& pagePath, FILE* out)
    : fPagePath(pagePath), fResMgr(static_cast<voResManager*>(crgResMgr::ResMgr())), fOut(out) {
    fInstance = this;
}

voPageOptimizer::~voPageOptimizer() {
    // Objects read after this point belong to no optimizer.
    if (fResMgr)
        fResMgr->SetProgressBarProc({});
    if (fInstance == this)
        fInstance = nullptr;
}

const char* voPageOptimizer::OutcomeText(Outcome outcome) {
    switch (outcome) {
    case kComplete:
        return "complete";
    case kAlreadyOptimized:
        return "already optimized.";
    case kNoSceneNode:
        return "it has no single scene node";
    case kBadLayout:
        return "its records do not fill the data area";
    case kBadIndex:
        return "its key index does not match the page";
    case kSizesDiffer:
        return "the rewritten copy's size differs from the page's";
    case kReadFailed:
        return "it cannot be read again";
    case kWriteFailed:
        return "the rewritten copy cannot be written beside it";
    }
    return "it cannot be optimized";
}

bool voPageOptimizer::Succeeded(Outcome outcome) {
    return outcome == kComplete || outcome == kAlreadyOptimized;
}

void voPageOptimizer::KeyedObjectProc(const voKey& key) {
    voPageOptimizer* self = fInstance;
    if (!self || !key || key->GetUoid().GetLocation() != self->fLoc)
        return;
    if (!self->fLoadedKeys.insert(key).second) {
        if (self->fOut) {
            const char* className = voFactory::GetNameOfClass(key->GetUoid().GetClassType());
            std::fprintf(self->fOut, "Keyed object %s(%s) loaded more than once\n",
                         key->GetName().c_str(), className ? className : "");
        }
        return;
    }
    self->fKeyLoadOrder.push_back(key);
}

void voPageOptimizer::IFindLoc() {
    voPageIt it;
    fResMgr->IterateAllPages(&it);
    fLoc = it.fLoc;
}

voPageOptimizer::Outcome voPageOptimizer::Optimize() {
    if (!fResMgr || !fResMgr->AddSinglePage(fPagePath))
        return kNoSceneNode;
    IFindLoc();

    voKey sceneNodeKey = voKeyFinder::Instance().FindSceneNodeKey(fLoc);
    if (!sceneNodeKey)
        return kNoSceneNode;
    fPageNode = fResMgr->FindPage(fLoc);
    if (!fPageNode)
        return kNoSceneNode;
    fResMgr->LoadPageKeys(fPageNode);

    // Every key the index gave, before loading can add keys made at run
    // time (which have no record in the file).
    voVecKeyCollector collector(fAllKeys);
    fPageNode->IterateKeys(&collector);

    fResMgr->SetProgressBarProc(&voPageOptimizer::KeyedObjectProc);
    sceneNodeKey->VerifyLoaded();
    sceneNodeKey->RefObject();
    sceneNodeKey->UnRefObject();
    sceneNodeKey = nullptr;

    return IRewritePage();
}

bool voPageOptimizer::IPlanRecords(uint32_t dataStart, uint32_t indexStart) {
    std::vector<Record> records;
    std::set<voKey> pageKeys;
    for (const voKey& key : fAllKeys) {
        pageKeys.insert(key);
        if (HasRecord(Imp(key)))
            records.push_back({Imp(key), Imp(key)->GetStartPos(), Imp(key)->GetDataLen()});
    }

    // The records must follow one another from the data start to the index
    // start: a gap would be lost in the copy and an overlap doubled.
    std::vector<Record> byPlace = records;
    std::sort(byPlace.begin(), byPlace.end(), [](const Record& a, const Record& b) {
        return std::tie(a.fStart, a.fLength) < std::tie(b.fStart, b.fLength);
    });
    uint64_t end = dataStart;
    for (const Record& record : byPlace) {
        if (record.fStart != end)
            return false;
        end += record.fLength;
    }
    if (end != indexStart)
        return false;

    // Records read in load order first, then the others in key-list order.
    // Only keys of the index count: objects made while loading have none.
    fNewOrder.clear();
    std::set<const voKeyImp*> placed;
    for (const voKey& key : fKeyLoadOrder) {
        if (pageKeys.count(key) && HasRecord(Imp(key)) && placed.insert(Imp(key)).second)
            fNewOrder.push_back({Imp(key), Imp(key)->GetStartPos(), Imp(key)->GetDataLen()});
    }
    for (const Record& record : records) {
        if (placed.insert(record.fKey).second)
            fNewOrder.push_back(record);
    }

    fNewStarts.clear();
    uint32_t position = dataStart;
    for (const Record& record : fNewOrder) {
        fNewStarts.push_back(position);
        if (position != record.fStart)
            fOptimized = false;
        position += record.fLength;
    }
    return true;
}

bool voPageOptimizer::IPatchIndex(std::vector<uint8_t>& index) const {
    std::map<const voKeyImp*, uint32_t> newStart;
    for (size_t i = 0; i < fNewOrder.size(); ++i)
        newStart[fNewOrder[i].fKey] = fNewStarts[i];

    crReadOnlyStream stream(static_cast<int>(index.size()), index.data());
    crCheckedReader reader(&stream);
    uint32_t classCount = 0;
    if (!reader.LE32(&classCount))
        return false;

    // Each entry must be exactly what the manager read from it: every key
    // record names one of the page's keys with that key's record, and no
    // byte is left over, in an entry or after the last one.
    std::set<const voKeyImp*> seen;
    for (uint32_t c = 0; c < classCount; ++c) {
        uint16_t classType = 0;
        uint32_t entryLength = 0;
        uint8_t flags = 0;
        uint32_t keyCount = 0;
        if (!reader.LE16(&classType) || !reader.LE32(&entryLength) || reader.Left() < entryLength)
            return false;
        const uint64_t entryEnd = uint64_t(stream.GetPosition()) + entryLength;
        if (!reader.Byte(&flags) || !reader.LE32(&keyCount))
            return false;
        const voRegistryKeyList* list = fPageNode->IGetKeyList(classType);
        for (uint32_t k = 0; k < keyCount; ++k) {
            voUoid uoid;
            if (!uoid.Read(&reader))
                return false;
            const uint32_t startField = stream.GetPosition();
            uint32_t start = 0;
            uint32_t length = 0;
            if (!reader.LE32(&start) || !reader.LE32(&length) || stream.GetPosition() > entryEnd)
                return false;
            voKeyImp* key = list && uoid.GetClassType() == classType
                                ? list->GetKeyByID(uoid.GetObjectID())
                                : nullptr;
            if (!key || !(key->GetUoid() == uoid) || key->GetStartPos() != start ||
                key->GetDataLen() != length || !seen.insert(key).second)
                return false;
            auto moved = newStart.find(key);
            if (moved != newStart.end())
                crByteOrder::PutLE32(index.data() + startField, moved->second);
        }
        if (stream.GetPosition() != entryEnd)
            return false;
    }
    return stream.GetPosition() == index.size() && seen.size() == fAllKeys.size();
}

bool voPageOptimizer::IWriteKeyData(crStream* oldPage, crStream* newPage, const Record& record,
                                    bool* readFailed) {
    if (record.fLength == 0)
        return true;
    oldPage->SetPosition(record.fStart);
    if (fBuf.size() < record.fLength)
        fBuf.resize(record.fLength);
    if (oldPage->Read(record.fLength, fBuf.data()) != record.fLength) {
        *readFailed = true;
        return false;
    }
    return newPage->Write(record.fLength, fBuf.data()) == record.fLength;
}

voPageOptimizer::Outcome voPageOptimizer::IRewritePage() {
    crUNIXStream oldPage;
    if (!oldPage.Open(fPagePath, "rb"))
        return kReadFailed;
    const uint32_t fileLength = oldPage.GetEOF();

    // The header as it is in the file now: the manager's copy was read when
    // the page was registered.
    voPageInfo header;
    crCheckedReader reader(&oldPage);
    if (!header.Read(reader))
        return kReadFailed;
    const uint32_t headerEnd = oldPage.GetPosition();
    const uint32_t dataStart = header.GetDataStart();
    const uint32_t indexStart = header.GetIndexStart();
    const voPageInfo& registered = fPageNode->GetPageInfo();
    if (dataStart != registered.GetDataStart() || indexStart != registered.GetIndexStart() ||
        headerEnd > dataStart || dataStart > indexStart || indexStart > fileLength ||
        fileLength != fPageNode->GetFileLength())
        return kBadLayout;

    if (!IPlanRecords(dataStart, indexStart))
        return kBadLayout;
    if (fOptimized)
        return kAlreadyOptimized;

    std::vector<uint8_t> index(fileLength - indexStart);
    oldPage.SetPosition(indexStart);
    if (oldPage.Read(static_cast<uint32_t>(index.size()), index.data()) != index.size())
        return kReadFailed;
    if (!IPatchIndex(index))
        return kBadIndex;

    bool readFailed = false;
    bool sizesDiffer = false;
    const bool written = voFileReplacer::WriteFileReplacing(fPagePath, [&](crStream* newPage) {
        // The header, unchanged.
        fBuf.resize(std::max<size_t>(fBuf.size(), dataStart));
        oldPage.SetPosition(0);
        if (oldPage.Read(dataStart, fBuf.data()) != dataStart) {
            readFailed = true;
            return false;
        }
        if (newPage->Write(dataStart, fBuf.data()) != dataStart)
            return false;
        for (const Record& record : fNewOrder) {
            if (!IWriteKeyData(&oldPage, newPage, record, &readFailed))
                return false;
        }
        const auto indexSize = static_cast<uint32_t>(index.size());
        if (newPage->Write(indexSize, index.data()) != indexSize)
            return false;
        sizesDiffer = newPage->GetPosition() != fileLength;
        return !sizesDiffer;
    });
    if (!written)
        return sizesDiffer ? kSizesDiffer : readFailed ? kReadFailed : kWriteFailed;

    // The keys now describe the new file.
    for (size_t i = 0; i < fNewOrder.size(); ++i)
        fNewOrder[i].fKey->SetStartPos(fNewStarts[i]);
    return kComplete;
}
