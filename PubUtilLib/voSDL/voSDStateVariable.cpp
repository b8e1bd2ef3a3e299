/*
 * Keeps a list of nested records in step with its descriptor and moves that list to and from a
 * stream. Alloc and Resize make their records through INewRecord, which uses the descriptor held
 * at that moment, so the descriptor has to be in place first. WriteData and ReadData mirror each
 * other: notification info, one byte, the 32-bit list length for variable-length lists, the number
 * of records that follow, then the records. An index precedes each record just when that number
 * differs from the list's length, so both sides must apply the same rule.
 */
#include "voSDL/voSDStateVariable.h"

#include "CoreLib/crStream.h"
#include "voSDL/voSDL.h"
#include "voSDL/voSDLMemory.h"
#include "voSDL/voSDLStream.h"
#include "voSDL/voStateDataRecord.h"
#include "voSDL/voStateDescriptor.h"

#include <algorithm>
#include <limits>

namespace {

// Smallest record body: flags, format byte and two one-byte counts.
constexpr uint32_t kMinRecordBytes = 2 + 1 + 1 + 1;

// Largest count or index that a field of the given width holds.
uint32_t MaxForWidth(uint32_t width) {
    // Width 1 gives 255, width 2 gives 65535, and other widths give the full 32-bit range.
    return width == 1 ? 0xFFu : (width == 2 ? 0xFFFFu : std::numeric_limits<uint32_t>::max());
}

} // namespace

voSDStateVariable::voSDStateVariable(const voSDVarDescriptor* varDesc, int count) {
    Alloc(varDesc, count);
}

voSDStateVariable::~voSDStateVariable() = default;

std::unique_ptr<voStateDataRecord> voSDStateVariable::INewRecord() const {
    return std::make_unique<voStateDataRecord>(fVarDescriptor.GetStateDescriptor());
}

void voSDStateVariable::Alloc(const voSDVarDescriptor* varDesc, int count) {
    fDataRecList.clear();
    // Alloc(int) passes the own descriptor, which needs no copy onto itself. A null varDesc
    // likewise keeps the present descriptor and just rebuilds the records.
    if (varDesc && varDesc != &fVarDescriptor) {
        fVarDescriptor.CopyFrom(varDesc);
        fVarDescriptor.SetStateDesc(varDesc->GetStateDescriptor());
    }
    // Only -1 asks for the descriptor's count. Zero or another negative count makes no records and
    // leaves the flags at 0.
    if (count == -1)
        count = fVarDescriptor.GetCount();
    fFlags = 0;
    // Exactly as many places as records: what a fresh record takes is
    // counted so (voSDLMemory.h).
    if (count > 0)
        fDataRecList.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        fDataRecList.push_back(INewRecord());
    if (!fDataRecList.empty())
        fFlags |= kUsed | kDirty;
}

// A negative count empties the list. Records below the new count keep their contents, and the
// flags are set even when the size stays the same.
void voSDStateVariable::Resize(int count) {
    const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
    if (fDataRecList.size() > n)
        fDataRecList.resize(n);
    fDataRecList.reserve(n);
    // Growth goes through INewRecord because a plain resize would append null pointers, which the
    // other methods dereference unchecked.
    while (fDataRecList.size() < n)
        fDataRecList.push_back(INewRecord());
    fFlags |= kUsed | kDirty;
}

voStateDataRecord* voSDStateVariable::GetStateDataRecord(int i) const {
    if (i < 0 || i >= GetCount())
        return nullptr;
    return fDataRecList[static_cast<size_t>(i)].get();
}

int voSDStateVariable::GetUsedCount() const {
    return static_cast<int>(std::count_if(fDataRecList.begin(), fDataRecList.end(),
                                          [](const auto& rec) { return rec->IsUsed(); }));
}

int voSDStateVariable::GetDirtyCount() const {
    return static_cast<int>(std::count_if(fDataRecList.begin(), fDataRecList.end(),
                                          [](const auto& rec) { return rec->IsDirty(); }));
}

bool voSDStateVariable::IsUsed() const {
    return voStateVariable::IsUsed() || GetUsedCount() > 0;
}

bool voSDStateVariable::IsDirty() const {
    return voStateVariable::IsDirty() || GetDirtyCount() > 0;
}

void voSDStateVariable::SetFromDefaults(bool timeStampNow) {
    for (const auto& rec : fDataRecList)
        rec->SetFromDefaults(timeStampNow);
}

bool voSDStateVariable::operator==(const voSDStateVariable& other) const {
    // Equal sizes must be settled first, since the loop indexes both lists with one counter.
    if (fDataRecList.size() != other.fDataRecList.size())
        return false;
    for (size_t i = 0; i < fDataRecList.size(); ++i) {
        if (!fDataRecList[i]->IsEqualTo(*other.fDataRecList[i]))
            return false;
    }
    return true;
}

// False before the first byte means that the counts did not fit; false from a nested record leaves
// the bytes already written in the stream.
bool voSDStateVariable::WriteData(crStream* stream, float timeConvert, uint32_t writeOptions) {
    const bool variableLength = fVarDescriptor.IsVariableLength();
    const bool dirtyOnly = (writeOptions & voSDL::kDirtyOnly) != 0;

    std::vector<uint32_t> written;
    for (size_t i = 0; i < fDataRecList.size(); ++i) {
        const voStateDataRecord* rec = fDataRecList[i].get();
        if (dirtyOnly ? rec->IsDirty() : rec->IsUsed())
            written.push_back(static_cast<uint32_t>(i));
    }
    const uint32_t total = static_cast<uint32_t>(fDataRecList.size());
    const uint32_t count = static_cast<uint32_t>(written.size());
    // With 5 records of which 1 and 3 are dirty, a dirty-only write has count 2 and total 5, so
    // each record is preceded by its index. When all 5 go out, position alone tells the index.
    const bool withIndices = count != total;
    // A fixed list takes its field width from the descriptor's count, not from the records held.
    // ReadData derives it the same way, and the two must stay alike.
    const uint32_t widthSize =
        static_cast<uint32_t>(fVarDescriptor.GetCount() > 0 ? fVarDescriptor.GetCount() : 0);
    const uint32_t width = variableLength ? 1 : voSDL::CountWidth(widthSize);

    // A variable-length list writes its count and indices in single bytes;
    // what they cannot carry is refused rather than written wrong.
    const uint32_t max = MaxForWidth(width);
    // The indices were gathered in ascending order, so the last is the largest. In a
    // variable-length list of 300, writing all fails on the count, and writing only record 299
    // fails on the index.
    if (count > max || (withIndices && !written.empty() && written.back() > max))
        return false;

    IWriteNotificationInfo(stream, writeOptions);
    stream->WriteByte(0);
    if (variableLength)
        stream->WriteLE32(total);
    if (variableLength)
        stream->WriteByte(static_cast<uint8_t>(count));
    else
        voSDL::WriteCount(stream, widthSize, count);

    for (uint32_t index : written) {
        if (withIndices) {
            if (variableLength)
                stream->WriteByte(static_cast<uint8_t>(index));
            else
                voSDL::WriteCount(stream, widthSize, index);
        }
        // Nested records carry notification blocks and their own dirty
        // state, never time stamps.
        if (!fDataRecList[index]->Write(stream, timeConvert, writeOptions & voSDL::kDirtyOnly))
            return false;
    }
    return true;
}

// Nothing is rolled back on false: the list may already have its new size and earlier records
// their new values.
bool voSDStateVariable::ReadData(crStream* stream, float timeConvert, uint32_t readOptions) {
    if (!IReadNotificationInfo(stream, readOptions))
        return false;
    crCheckedReader in(stream);
    uint8_t unused = 0;
    if (!in.Byte(&unused))
        return false;

    const bool variableLength = fVarDescriptor.IsVariableLength();
    const uint32_t widthSize =
        static_cast<uint32_t>(fVarDescriptor.GetCount() > 0 ? fVarDescriptor.GetCount() : 0);
    if (variableLength) {
        uint32_t numRecords = 0;
        if (!in.LE32(&numRecords) || numRecords >= static_cast<uint32_t>(voSDL::kMaxListSize))
            return false;
        // New records are built whole before anything is read into them.
        const uint64_t growth =
            numRecords > fDataRecList.size() ? numRecords - fDataRecList.size() : 0;
        const voStateDescriptor* nested = fVarDescriptor.GetStateDescriptor();
        const uint64_t each =
            voSDL::NestedSlotBytes() + (nested ? nested->GetRecordSize() : voSDL::RecordBytes());
        // Only growth is charged: a list of 3 told to hold 10 takes 7 times each, a shrinking one
        // takes 0. This has to come before Resize so that a refused length builds no records.
        if (!voSDL::ReadBudget::Take(voSDL::MulBytes(growth, each)))
            return false;
        Resize(static_cast<int>(numRecords));
    }

    uint32_t count = 0;
    if (variableLength) {
        uint8_t byteCount = 0;
        if (!in.Byte(&byteCount))
            return false;
        count = byteCount;
    } else if (!voSDL::ReadCount(&in, widthSize, &count)) {
        return false;
    }
    // The new length has already been applied here, so a variable-length list can change size
    // without any record following.
    if (count == 0)
        return true;
    if (!in.Fits(count, kMinRecordBytes))
        return false;

    const uint32_t total = static_cast<uint32_t>(fDataRecList.size());
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t index = i;
        // Here total is the reader's own list size. A count above total also takes this path, and
        // a repeated index reads again into the same record.
        if (count != total) {
            if (variableLength) {
                uint8_t byteIndex = 0;
                if (!in.Byte(&byteIndex))
                    return false;
                index = byteIndex;
            } else if (!voSDL::ReadCount(&in, widthSize, &index)) {
                return false;
            }
        }
        if (index >= total)
            return false;
        if (!fDataRecList[index]->Read(stream, timeConvert, readOptions))
            return false;
    }
    return true;
}
