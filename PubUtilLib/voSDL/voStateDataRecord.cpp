/*
 * Builds a record's variables from its description and carries them to and from the binary form.
 * IInitDescriptor fills both lists in description order, and the rest leans on that order: the
 * finders turn a name into a list position through the description, and the stream names a
 * variable by the same position. IWrite puts out a count and then the chosen variables' blocks,
 * simple before nested, and IReadBody reads the same sequence back into variables that already
 * exist. A description must therefore be set before Read, which ends by converting the record when
 * a newer description calls for it.
 */
#include "voSDL/voStateDataRecord.h"

#include "CoreLib/crStream.h"
#include "voSDL/voSDLMgr.h"
#include "voSDL/voSDLStream.h"
#include "voSDL/voStateDescriptor.h"

namespace {

template <class List, class Pred>
int CountIf(const List& list, Pred pred) {
    int n = 0;
    for (const auto& var : list) {
        if (pred(*var))
            ++n;
    }
    return n;
}

// Appends to out without clearing it, so a caller reusing a vector keeps its earlier entries. A
// null out just counts. The pointers handed out stay owned by the record.
template <class List, class Out, class Pred>
int Collect(const List& list, std::vector<Out*>* out, Pred pred) {
    int n = 0;
    for (const auto& var : list) {
        if (pred(*var)) {
            if (out)
                out->push_back(var.get());
            ++n;
        }
    }
    return n;
}

// A variable of one of a record's lists by its place there, as the
// description's index gives it (the lists follow the description); null for
// -1.
template <class List>
auto AtIndex(const List& list, int index) -> decltype(list.front().get()) {
    // The sign is tested before the cast: -1 as a size_t would be a huge number. An index past the
    // end gives null as well.
    return index >= 0 && static_cast<size_t>(index) < list.size()
               ? list[static_cast<size_t>(index)].get()
               : nullptr;
}

const auto kIsUsed = [](const voStateVariable& v) { return v.IsUsed(); };
const auto kIsDirty = [](const voStateVariable& v) { return v.IsDirty(); };

} // namespace

// ---- Construction ----

voStateDataRecord::voStateDataRecord(const ST::string& name, int version) {
    // When the manager finds no such description, the null goes through IInitDescriptor and leaves
    // an empty record.
    IInitDescriptor(voSDLMgr::GetInstance()->FindDescriptor(name, version));
}

voStateDataRecord::voStateDataRecord(const voStateDescriptor* desc) {
    IInitDescriptor(desc);
}

voStateDataRecord::~voStateDataRecord() = default;

void voStateDataRecord::IInitDescriptor(const voStateDescriptor* desc) {
    // Clearing destroys the old variables, so pointers obtained earlier from FindVar, GetVar or
    // the collectors are dead after this call.
    fVarsList.clear();
    fSDVarsList.clear();
    fDescriptor = desc;
    if (!desc)
        return;
    // Exactly as many places as variables: what a fresh record takes is
    // counted so (voSDLMemory.h).
    fVarsList.reserve(static_cast<size_t>(desc->GetNumSimpleVars()));
    fSDVarsList.reserve(static_cast<size_t>(desc->GetNumNestedVars()));
    // Each list numbers its own variables. A description of simple A, nested N, simple B gives
    // fVarsList {A, B} and fSDVarsList {N}: B has index 1 and N has index 0, though their places
    // in the description are 2 and 1.
    for (int i = 0; i < desc->GetNumVars(); ++i) {
        const voVarDescriptor* var = desc->GetVar(i);
        if (const voSDVarDescriptor* sdVar = var->GetAsSDVarDescriptor())
            fSDVarsList.push_back(std::make_unique<voSDStateVariable>(sdVar, -1));
        else if (const voSimpleVarDescriptor* simpleVar = var->GetAsSimpleVarDescriptor())
            fVarsList.push_back(std::make_unique<voSimpleStateVariable>(simpleVar));
    }
}

// ---- Variables ----

voSimpleStateVariable* voStateDataRecord::IFindVar(const ST::string& name) const {
    // The index comes from the description alone, so it fits only while the lists are exactly as
    // IInitDescriptor built them.
    return fDescriptor ? AtIndex(fVarsList, fDescriptor->FindSimpleVarIndex(name)) : nullptr;
}

voSDStateVariable* voStateDataRecord::IFindSDVar(const ST::string& name) const {
    return fDescriptor ? AtIndex(fSDVarsList, fDescriptor->FindNestedVarIndex(name)) : nullptr;
}

voSimpleStateVariable* voStateDataRecord::FindVar(const ST::string& name) const {
    voSimpleStateVariable* var = IFindVar(name);
    if (!var)
        voSDLMgr::GetInstance()->ErrorMsg(ST::format("Failed to find SDL var {}", name));
    return var;
}

voSDStateVariable* voStateDataRecord::FindSDVar(const ST::string& name) const {
    voSDStateVariable* var = IFindSDVar(name);
    if (!var)
        voSDLMgr::GetInstance()->ErrorMsg(ST::format("Failed to find SDL var {}", name));
    return var;
}

voSimpleStateVariable* voStateDataRecord::GetVar(int i) const {
    // Unlike FindVar, an index out of range gives null without a line in the log.
    return i >= 0 && i < GetNumVars() ? fVarsList[static_cast<size_t>(i)].get() : nullptr;
}

voSDStateVariable* voStateDataRecord::GetSDVar(int i) const {
    return i >= 0 && i < GetNumSDVars() ? fSDVarsList[static_cast<size_t>(i)].get() : nullptr;
}

int voStateDataRecord::GetNumUsedVars() const {
    return CountIf(fVarsList, kIsUsed);
}
int voStateDataRecord::GetUsedVars(std::vector<voSimpleStateVariable*>* out) const {
    return Collect(fVarsList, out, kIsUsed);
}
int voStateDataRecord::GetNumDirtyVars() const {
    return CountIf(fVarsList, kIsDirty);
}
int voStateDataRecord::GetDirtyVars(std::vector<voSimpleStateVariable*>* out) const {
    return Collect(fVarsList, out, kIsDirty);
}
int voStateDataRecord::GetNumUsedSDVars() const {
    return CountIf(fSDVarsList, kIsUsed);
}
int voStateDataRecord::GetUsedSDVars(std::vector<voSDStateVariable*>* out) const {
    return Collect(fSDVarsList, out, kIsUsed);
}
int voStateDataRecord::GetNumDirtySDVars() const {
    return CountIf(fSDVarsList, kIsDirty);
}
int voStateDataRecord::GetDirtySDVars(std::vector<voSDStateVariable*>* out) const {
    return Collect(fSDVarsList, out, kIsDirty);
}

void voStateDataRecord::SetFromDefaults(bool timeStampNow) {
    for (const auto& var : fVarsList)
        var->SetFromDefaults(timeStampNow);
    for (const auto& var : fSDVarsList)
        var->SetFromDefaults(timeStampNow);
}

bool voStateDataRecord::IsEqualTo(const voStateDataRecord& other) const {
    // Descriptions are compared by address, so two versions of one description are never equal.
    // The record's flags and associated object take no part in the comparison.
    if (fDescriptor != other.fDescriptor || fVarsList.size() != other.fVarsList.size() ||
        fSDVarsList.size() != other.fSDVarsList.size())
        return false;
    for (size_t i = 0; i < fVarsList.size(); ++i) {
        if (*fVarsList[i] != *other.fVarsList[i])
            return false;
    }
    for (size_t i = 0; i < fSDVarsList.size(); ++i) {
        if (*fSDVarsList[i] != *other.fSDVarsList[i])
            return false;
    }
    return true;
}

// ---- Stream header ----

void voStateDataRecord::WriteStreamHeader(crStream* stream, const voUoid* objectID) const {
    // This bit goes into every header because ReadStreamHeader refuses one without it.
    uint16_t flags = voSDL::kAddedVarLengthIO;
    if (objectID)
        flags |= voSDL::kHasUoid;
    stream->WriteLE16(flags);
    // An empty record still writes a complete header, with an empty name and version 0.
    stream->WriteSafeString(fDescriptor ? fDescriptor->GetName() : ST::string());
    stream->WriteLE16(static_cast<uint16_t>(fDescriptor ? fDescriptor->GetVersion() : 0));
    if (objectID)
        objectID->Write(stream);
}

bool voStateDataRecord::ReadStreamHeader(crStream* stream, ST::string* name, int* version,
                                         voUoid* objectID) {
    crCheckedReader in(stream);
    *name = ST::string();
    uint16_t flags = 0;
    if (!in.LE16(&flags) || !(flags & voSDL::kAddedVarLengthIO))
        return false;
    ST::string descName;
    uint16_t descVersion = 0;
    if (!in.SafeString(&descName, ST::substitute_invalid) || !in.LE16(&descVersion))
        return false;
    if (flags & voSDL::kHasUoid) {
        // The id is read even when the caller did not ask for it, since the stream must be left
        // standing at the body.
        voUoid uoid;
        if (!uoid.Read(&in))
            return false;
        if (objectID)
            *objectID = uoid;
    }
    *name = descName;
    *version = descVersion;
    return true;
}

// ---- Body ----

bool voStateDataRecord::Write(crStream* stream, float timeConvert, uint32_t writeOptions) {
    // Written aside first: a body that cannot be written leaves nothing
    // half-written in the caller's stream.
    crRAMStream body;
    // A failed write is not without effect on the record: with kTimeStampOnWrite, the variables
    // handled before the failure have already been through TimeStampNow.
    if (!IWrite(&body, timeConvert, writeOptions))
        return false;
    stream->Write(body.GetEOF(), body.GetData());
    return true;
}

bool voStateDataRecord::IWrite(crStream* stream, float timeConvert, uint32_t writeOptions) {
    const bool dirtyOnly = (writeOptions & voSDL::kDirtyOnly) != 0;
    const uint32_t numVars = static_cast<uint32_t>(fVarsList.size() + fSDVarsList.size());

    // Only the low 16 bits of the flags reach the stream.
    stream->WriteLE16(static_cast<uint16_t>(fFlags));
    stream->WriteByte(kIOVersion);

    const uint32_t numSimple =
        static_cast<uint32_t>(dirtyOnly ? GetNumDirtyVars() : GetNumUsedVars());
    // Counts and indices of both lists are written against numVars, the total over the two lists.
    // IReadBody must pass the same total to ReadCount, so writer and reader need matching
    // descriptions.
    voSDL::WriteCount(stream, numVars, numSimple);
    // Indices are left out when the whole list is written, since position then says enough. With 3
    // simple variables of which 0 and 2 are used, the stream holds count 2, index 0, block, index
    // 2, block; with all 3 used it holds count 3 and three bare blocks.
    const bool simpleIndices = numSimple != fVarsList.size();
    for (size_t i = 0; i < fVarsList.size(); ++i) {
        voSimpleStateVariable* var = fVarsList[i].get();
        // This must be the same test that produced numSimple, or the count would not match the
        // blocks that follow.
        if (!(dirtyOnly ? var->IsDirty() : var->IsUsed()))
            continue;
        if (simpleIndices)
            voSDL::WriteCount(stream, numVars, static_cast<uint32_t>(i));
        if (!var->WriteData(stream, timeConvert, writeOptions))
            return false;
    }

    const uint32_t numNested =
        static_cast<uint32_t>(dirtyOnly ? GetNumDirtySDVars() : GetNumUsedSDVars());
    voSDL::WriteCount(stream, numVars, numNested);
    const bool nestedIndices = numNested != fSDVarsList.size();
    for (size_t i = 0; i < fSDVarsList.size(); ++i) {
        voSDStateVariable* var = fSDVarsList[i].get();
        if (!(dirtyOnly ? var->IsDirty() : var->IsUsed()))
            continue;
        if (nestedIndices)
            voSDL::WriteCount(stream, numVars, static_cast<uint32_t>(i));
        if (!var->WriteData(stream, timeConvert, writeOptions))
            return false;
    }
    return true;
}

bool voStateDataRecord::Read(crStream* stream, float timeConvert, uint32_t readOptions) {
    // Lives until Read returns, so the variables' reads and the conversion afterwards draw on one
    // budget.
    const voSDL::ReadBudget budget;
    // Success also means that fDescriptor is not null, which the lines below rely on.
    if (!IReadBody(stream, timeConvert, readOptions))
        return false;

    // A record of an older version (or any, when forced) is carried over
    // to the newest description.
    const voStateDescriptor* newest =
        voSDLMgr::GetInstance()->FindDescriptor(fDescriptor->GetName(), voSDL::kLatestVersion);
    const bool force = (readOptions & voSDL::kForceConvert) != 0;
    if (newest && (force || newest->GetVersion() != fDescriptor->GetVersion())) {
        DumpToObjectDebugger("PreConvert");
        // A record the conversion would make too large is refused whole.
        if (!ConvertTo(newest, force))
            return false;
        DumpToObjectDebugger("PostConvert");
    }
    return true;
}

bool voStateDataRecord::IReadBody(crStream* stream, float timeConvert, uint32_t readOptions) {
    crCheckedReader in(stream);
    uint16_t flags = 0;
    uint8_t ioVersion = 0;
    if (!in.LE16(&flags) || !in.Byte(&ioVersion))
        return false;
    // Taken before the format byte is judged, so even a body refused for its version replaces the
    // record's flags.
    fFlags = flags;
    if (ioVersion != kIOVersion || !fDescriptor)
        return false;

    voSDLMgr* mgr = voSDLMgr::GetInstance();
    const uint32_t numVars = static_cast<uint32_t>(fVarsList.size() + fSDVarsList.size());
    // Every variable block takes at least its notification byte and a
    // save-flags byte.
    constexpr uint32_t kMinVarBytes = 2;

    uint32_t count = 0;
    // The count is held against the bytes left before the loop starts: a count of 10 needs at
    // least 20.
    if (!voSDL::ReadCount(&in, numVars, &count) || !in.Fits(count, kMinVarBytes)) {
        mgr->ErrorMsg(ST::format("Failed reading SDL, desc {}", fDescriptor->GetName()));
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t index = i;
        // Mirrors the writer: an index is present exactly when the count differs from the list's
        // size. A failed index read becomes UINT32_MAX, which the range test below turns into the
        // ordinary error.
        if (count != fVarsList.size() && !voSDL::ReadCount(&in, numVars, &index))
            index = UINT32_MAX;
        // The range test has to come first, as it guards the list access. The variable reads from
        // the same stream as the checked reader, so its block must be consumed whole before the
        // next index is read.
        if (index >= fVarsList.size() ||
            !fVarsList[index]->ReadData(stream, timeConvert, readOptions)) {
            mgr->ErrorMsg(ST::format("Failed reading SDL, desc {}", fDescriptor->GetName()));
            return false;
        }
    }

    if (!voSDL::ReadCount(&in, numVars, &count) || !in.Fits(count, kMinVarBytes)) {
        mgr->ErrorMsg(ST::format("Failed reading nested SDL, desc {}", fDescriptor->GetName()));
        return false;
    }
    // The same scheme for the nested list, with indices starting again at 0.
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t index = i;
        if (count != fSDVarsList.size() && !voSDL::ReadCount(&in, numVars, &index))
            index = UINT32_MAX;
        if (index >= fSDVarsList.size() ||
            !fSDVarsList[index]->ReadData(stream, timeConvert, readOptions)) {
            mgr->ErrorMsg(ST::format("Failed reading nested SDL, desc {}", fDescriptor->GetName()));
            return false;
        }
    }
    // Variables that the body did not mention keep their values, which is what lets a dirty-only
    // body be merged into a full record.
    return true;
}
