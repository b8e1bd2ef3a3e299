#include "voNetCommon/voCreatableListHelper.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crNestingGuard.h"
#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "vnFactory/voFactory.h"
#include "vnMessage/voGenericVar.h"
#include "vnMessage/voMessage.h"
#include "voCompression/voZlibCompress.h"
#include "voNetCommon/voAgeLinkStruct.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

// Deflate expands at most about 1032 to 1; a stated block size beyond that
// cannot come from a real compressed block and is refused before the
// buffer is allocated.
constexpr uint64_t kMaxInflateRatio = 1032;
constexpr uint64_t kInflateSlack = 1024;

// Each item needs at least its id and class index.
constexpr uint32_t kItemHeaderBytes = 4;

// A window onto the block of a plain list inside its parent stream: items
// read through it as through a memory view of the block (reading past the
// block throws, as the view does), but nothing is copied, so a list nested
// in a list costs no more memory than its own bytes. Writing is refused.
class BlockView : public crStream {
public:
    BlockView(crStream* parent, uint32_t size) : fParent(parent), fSize(size) {}

    bool AtEnd() override { return fPosition >= fSize; }
    uint32_t Read(uint32_t count, void* buffer) override {
        if (count > fSize - fPosition)
            throw "Attempting to read past end of block";
        const uint32_t got = fParent->Read(count, buffer);
        fPosition += got;
        if (got < count)
            throw "Attempting to read past end of stream";
        return got;
    }
    uint32_t Write(uint32_t, const void*) override { throw "can't write to a list block"; }
    void Skip(uint32_t delta) override {
        if (delta > fSize - fPosition)
            throw "Skip went past end of block";
        fParent->Skip(delta);
        fPosition += delta;
    }
    void Rewind() override { throw "can't rewind a list block"; }
    void FastFwd() override { Skip(fSize - fPosition); }
    void Truncate() override { throw "can't write to a list block"; }
    uint32_t GetEOF() override { return fSize; }

private:
    crStream* fParent; // not owned; positioned at this view's position
    uint32_t fSize;    // bytes of the block
};

} // namespace

voCreatableListHelper::~voCreatableListHelper() {
    IClearItems();
}

void voCreatableListHelper::IClearItems() {
    for (voCreatable* item : fManagedItems)
        item->UnRef();
    fManagedItems.clear();
    fItems.clear();
}

void voCreatableListHelper::AddItem(uint16_t id, voCreatable* item, bool manageItem) {
    RemoveItem(id);
    if (!item)
        return;
    fItems[id] = item;
    if (manageItem)
        fManagedItems.push_back(item);
}

void voCreatableListHelper::AddInt(uint16_t id, int32_t value) {
    auto* item = new voCreatableGenericValue;
    item->Value().SetInt(value);
    AddItem(id, item, true);
}

void voCreatableListHelper::AddString(uint16_t id, const ST::string& text) {
    auto* item = new voCreatableGenericValue;
    item->Value().SetString(text);
    AddItem(id, item, true);
}

void voCreatableListHelper::RemoveItem(uint16_t id) {
    auto found = fItems.find(id);
    if (found == fItems.end())
        return;
    auto owned = std::find(fManagedItems.begin(), fManagedItems.end(), found->second);
    if (owned != fManagedItems.end()) {
        fManagedItems.erase(owned);
        found->second->UnRef();
    }
    fItems.erase(found);
}

voCreatable* voCreatableListHelper::GetItem(uint16_t id) const {
    auto found = fItems.find(id);
    return found == fItems.end() ? nullptr : found->second;
}

int32_t voCreatableListHelper::GetInt(uint16_t id) const {
    const auto* value = voCreatableGenericValue::ConvertNoRef(GetItem(id));
    if (!value)
        return 0;
    const voGenericType& v = value->Value();
    switch (v.GetType()) {
    case voGenericType::kAny: {
        // strtol's rules: blanks, a sign, 0x or a leading 0 for the base, up
        // to the first character that does not fit; clamped to 32 bits.
        const long parsed = std::strtol(v.ToString().c_str(), nullptr, 0);
        return static_cast<int32_t>(std::clamp<long>(parsed, INT32_MIN, INT32_MAX));
    }
    case voGenericType::kUInt:
        return static_cast<int32_t>(v.ToUInt()); // the same 32 bits
    default:
        return v.ToInt();
    }
}

ST::string voCreatableListHelper::GetString(uint16_t id) const {
    const auto* value = voCreatableGenericValue::ConvertNoRef(GetItem(id));
    return value ? value->Value().ToString() : ST::string();
}

void voCreatableListHelper::SetWantCompression(bool want) {
    fFlags = want ? static_cast<uint8_t>(fFlags | kWantCompression)
                  : static_cast<uint8_t>(fFlags & ~kWantCompression);
}

void voCreatableListHelper::Write(crStream* stream, crResMgr* mgr) {
    if (!(fFlags & kWritten)) {
        crRAMStream block;
        block.WriteLE16(static_cast<uint16_t>(fItems.size()));
        for (const auto& [id, item] : fItems) {
            block.WriteLE16(id);
            block.WriteLE16(item->ClassIndex());
            item->Write(&block, mgr);
        }
        const uint32_t blockSize = block.GetEOF();
        const uint8_t* body = block.GetData();
        uint32_t bodySize = blockSize;

        // Compressed only into a buffer the size of the block: a result that
        // would not be smaller stays plain.
        std::vector<uint8_t> compressed;
        if ((fFlags & kWantCompression) && blockSize > fCompressionThreshold) {
            compressed.resize(blockSize);
            uint32_t compressedSize = blockSize;
            if (voZlibCompress().Compress(compressed.data(), &compressedSize, block.GetData(),
                                          blockSize) &&
                compressedSize > 0) {
                body = compressed.data();
                bodySize = compressedSize;
                fFlags |= kCompressed;
            }
        }

        crRAMStream record;
        record.WriteByte(static_cast<uint8_t>(fFlags & (kWantCompression | kCompressed)));
        record.WriteLE32(blockSize);
        if (fFlags & kCompressed)
            record.WriteLE32(bodySize);
        record.Write(bodySize, body);
        fWritten.assign(record.GetData(), record.GetData() + record.GetEOF());
        fFlags |= kWritten;
    }
    stream->Write(static_cast<uint32_t>(fWritten.size()), fWritten.data());
}

bool voCreatableListHelper::IRefuse(const ST::string& reason) {
    IClearItems();
    voStatusLog::RefuseRecord(ClassName(), reason);
    return false;
}

bool voCreatableListHelper::ReadChecked(crStream* stream, crResMgr* mgr) {
    IClearItems();

    // Lists nest through their items and each level is read by recursion;
    // a record can nest them far deeper than any argument list needs.
    thread_local crNestingDepth nesting;
    const crNestingGuard guard(nesting, kMaxNesting);
    if (guard.IsTooDeepHere())
        return IRefuse(ST::format("lists nest deeper than {} levels", kMaxNesting));

    const crCheckedReader in(stream);
    if (in.Left() < 5)
        return IRefuse("the record ends inside its header");
    fFlags = static_cast<uint8_t>(stream->ReadByte() & ~kWritten);
    const uint32_t blockSize = stream->ReadLE32();

    if (!(fFlags & kCompressed)) {
        // A plain block is read where it lies: a nested list copied out at
        // every level would cost the rest of the record once per level.
        if (!in.Fits(blockSize, 1))
            return IRefuse(
                ST::format("block size {} exceeds the {} bytes left", blockSize, in.Left()));
        BlockView view(stream, blockSize);
        if (!IParseBlock(&view, blockSize, mgr))
            return false;
        stream->Skip(blockSize - view.GetPosition());
        return true;
    }

    if (in.Left() < 4)
        return IRefuse("the record ends inside its header");
    const uint32_t compressedSize = stream->ReadLE32();
    if (!in.Fits(compressedSize, 1))
        return IRefuse(
            ST::format("compressed size {} exceeds the {} bytes left", compressedSize, in.Left()));
    if (blockSize > uint64_t(compressedSize) * kMaxInflateRatio + kInflateSlack)
        return IRefuse(ST::format("block size {} cannot come from {} compressed bytes", blockSize,
                                  compressedSize));
    std::vector<uint8_t> block;
    {
        std::vector<uint8_t> compressed(compressedSize);
        stream->Read(compressedSize, compressed.data());
        block.assign(blockSize, 0);
        uint32_t inflated = blockSize;
        if (!voZlibCompress().Uncompress(block.data(), &inflated, compressed.data(),
                                         compressedSize))
            return IRefuse("the compressed block does not inflate");
    }
    fFlags = static_cast<uint8_t>(fFlags & ~kCompressed);
    crReadOnlyStream view(static_cast<int>(blockSize), block.data());
    return IParseBlock(&view, blockSize, mgr);
}

bool voCreatableListHelper::IReadItem(voCreatable* item, crStream* view, crResMgr* mgr) {
    // The item classes that can tell a refused record use their checked
    // readers; the others read as they read anywhere.
    if (auto* generic = voCreatableGenericValue::ConvertNoRef(item))
        return generic->Value().Read(view);
    if (auto* link = voAgeLinkStruct::ConvertNoRef(item))
        return link->ReadChecked(view, mgr);
    if (auto* list = voCreatableListHelper::ConvertNoRef(item))
        return list->ReadChecked(view, mgr);
    item->Read(view, mgr);
    return true;
}

bool voCreatableListHelper::IParseBlock(crStream* view, uint32_t size, crResMgr* mgr) {
    if (size < 2)
        return IRefuse("the item block is shorter than its count");
    const uint16_t count = view->ReadLE16();
    if (uint64_t(count) * kItemHeaderBytes > size - 2)
        return IRefuse(
            ST::format("item count {} exceeds the {} bytes of the block", count, size - 2));

    // Items carry no length of their own, so one that cannot be read leaves
    // the rest of the block unreadable: the whole list goes.
    try {
        for (uint16_t i = 0; i < count; ++i) {
            const uint16_t id = view->ReadLE16();
            const uint16_t classIndex = view->ReadLE16();
            voCreatable* item = voFactory::Create(classIndex);
            if (!item)
                return IRefuse(
                    ST::format("item {} is of class {#06x}, which cannot be made", id, classIndex));
            fManagedItems.push_back(item);
            if (!IReadItem(item, view, mgr))
                return IRefuse(
                    ST::format("item {} of class {#06x} cannot be read", id, classIndex));
            fItems[id] = item;
        }
    } catch (const char* error) {
        return IRefuse(ST::format("an item runs past its block: {}", error));
    } catch (const std::exception& error) {
        return IRefuse(ST::format("an item cannot be read: {}", error.what()));
    }
    return true;
}
