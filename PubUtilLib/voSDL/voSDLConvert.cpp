// Copying, converting and merging state records and their variables.
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnMessage/voSDLNotificationMsg.h"
#include "voSDL/voSDL.h"
#include "voSDL/voSDLMemory.h"
#include "voSDL/voSDLMgr.h"
#include "voSDL/voSDLStream.h"
#include "voSDL/voStateDataRecord.h"
#include "voSDL/voStateDescriptor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using Type = voVarDescriptor::Type;

bool IsIntLike(Type t) {
    return t == voVarDescriptor::kInt || t == voVarDescriptor::kShort ||
           t == voVarDescriptor::kByte;
}
bool IsFloatLike(Type t) {
    return t == voVarDescriptor::kFloat || t == voVarDescriptor::kDouble;
}
// Bool does not count as numeric: IConvertElements needs a branch of its own for it, and DiffersBy
// reports no difference between bools.
bool IsNumeric(Type t) {
    return IsIntLike(t) || IsFloatLike(t);
}
bool IsColor(Type t) {
    return t == voVarDescriptor::kRGB || t == voVarDescriptor::kRGBA ||
           t == voVarDescriptor::kRGB8 || t == voVarDescriptor::kRGBA8;
}
bool IsByteColor(Type t) {
    return t == voVarDescriptor::kRGB8 || t == voVarDescriptor::kRGBA8;
}

} // namespace

// ---- Simple variables ----

bool voSimpleStateVariable::HasSameLayout(const voSimpleStateVariable& other) const {
    // Lists may differ in length and still match, since a list can take the other's count: lists
    // of 3 and 5 ints match, fixed arrays of 3 and 5 ints do not. A list never matches a fixed
    // array, even at equal counts.
    const bool variableLength = fVar.IsVariableLength();
    return IAtomicType() == other.IAtomicType() && IAtomicCount() == other.IAtomicCount() &&
           variableLength == other.fVar.IsVariableLength() &&
           (variableLength || GetCount() == other.GetCount());
}

// Copies by writing the other variable to a memory stream and reading it back here, so a copy
// follows the same options as a streamed record. Copying a variable onto itself succeeds without
// doing anything; null or another layout gives false and leaves this variable unchanged.
bool voSimpleStateVariable::CopyData(const voSimpleStateVariable* other, uint32_t options) {
    if (!other || other == this)
        return other != nullptr;
    // The block is read back with this variable's layout; another layout
    // would be read as garbage.
    if (!HasSameLayout(*other))
        return false;

    crRAMStream block;
    const voUnifiedTime stamp = (options & voSDL::kTimeStampOnWrite)
                                    ? voUnifiedTime::GetCurrent(voUnifiedTime::kGmt)
                                    : other->fTimeStamp;
    // Notification info goes before the value block, and the rewind is needed because ReadData
    // starts at the stream's current position. The same options go to both sides, so the reader
    // expects what the writer wrote.
    other->IWriteNotificationInfo(&block, options);
    other->IWriteBlock(&block, 0.f, options, stamp);
    block.Rewind();
    return ReadData(&block, 0.f, options);
}

// Converts the first n elements into fValues, which the caller has already sized and filled with
// defaults. The branches are tried in order and the first that fits the pair decides. On false
// some elements may already be overwritten, so ConvertFrom puts the defaults back.
bool voSimpleStateVariable::IConvertElements(const voSimpleStateVariable* old, size_t n) {
    const Type from = old->fVar.GetType();
    const Type to = fVar.GetType();
    const size_t fromAc = static_cast<size_t>(old->IAtomicCount());
    const size_t toAc = static_cast<size_t>(IAtomicCount());
    const bool sameLayout = old->IAtomicType() == IAtomicType() && fromAc == toAc;

    // Equal types are left to the plain copy further down. Components are addressed as element
    // times atomic count, and a component that gives no number leaves the default in place.
    if (from != to && IsNumeric(from) && (IsNumeric(to) || to == voVarDescriptor::kBool)) {
        for (size_t i = 0; i < n; ++i) {
            double v = 0.0;
            if (old->fValues.GetNumber(i * fromAc, &v))
                fValues.SetNumber(i * toAc, v, IsFloatLike(from));
        }
        return true;
    }
    if (from == voVarDescriptor::kBool && IsNumeric(to)) {
        for (size_t i = 0; i < n; ++i) {
            double v = 0.0;
            if (old->fValues.GetNumber(i * fromAc, &v))
                fValues.SetNumber(i * toAc, v, false);
        }
        return true;
    }
    // Only int, float and bool are reached from text. For bool, "TRUE" and "1" give 1 and "False"
    // and "0" give 0, while a text such as "yes" fails the whole variable, including elements
    // already converted.
    if (from == voVarDescriptor::kString32 &&
        (to == voVarDescriptor::kInt || to == voVarDescriptor::kFloat ||
         to == voVarDescriptor::kBool)) {
        for (size_t i = 0; i < n; ++i) {
            ST::string text;
            if (!old->Get(&text, static_cast<int>(i)))
                return false;
            const size_t c = i * toAc;
            if (to == voVarDescriptor::kInt)
                fValues.SetNumber(c, text.to_int(10), false);
            else if (to == voVarDescriptor::kFloat)
                fValues.SetNumber(c, text.to_float(), false);
            else if (text.compare_i("true") == 0 || text == "1")
                fValues.SetNumber(c, 1.0, false);
            else if (text.compare_i("false") == 0 || text == "0")
                fValues.SetNumber(c, 0.0, false);
            else
                return false; // no truth value in the text
        }
        return true;
    }
    const auto colorStorage = [](Type t) {
        return IsByteColor(t) ? voVarDescriptor::kByte : voVarDescriptor::kFloat;
    };
    // The storage check makes sure that byte colours really hold bytes and the others floats,
    // since the scaling below relies on it. A colour stored otherwise falls through to the plain
    // copy or to failure.
    if (from != to && IsColor(from) && IsColor(to) && old->IAtomicType() == colorStorage(from) &&
        IAtomicType() == colorStorage(to)) {
        for (size_t i = 0; i < n; ++i) {
            // The loop runs over the target's components, so going from rgba to rgb drops the
            // alpha.
            for (size_t k = 0; k < toAc; ++k) {
                const size_t dst = i * toAc + k;
                if (k >= fromAc) {
                    // A missing alpha becomes 0.
                    fValues.SetNumber(dst, 0.0, false);
                    continue;
                }
                double v = 0.0;
                old->fValues.GetNumber(i * fromAc + k, &v);
                // Byte colours run from 0 to 255 and float colours from 0 to 1: a byte of 51
                // becomes 0.2, and 0.2 goes back as 51. Between two colours of the same storage
                // the number is taken unscaled.
                if (IsByteColor(from) == IsByteColor(to))
                    fValues.SetNumber(dst, v, false);
                else if (IsByteColor(to))
                    fValues.SetNumber(dst, 255.0 * v, true);
                else
                    fValues.SetNumber(dst, static_cast<float>(v) / 255.0f, false);
            }
        }
        return true;
    }
    if (sameLayout) {
        // The same components (also vector3 and point3, rgba and
        // quaternion): taken as they are.
        const size_t count = std::min({n * toAc, fValues.Size(), old->fValues.Size()});
        for (size_t c = 0; c < count; ++c)
            fValues[c] = old->fValues[c];
        return true;
    }
    return false; // no conversion for this pair
}

// Takes over value, time stamp, dirty state and hint of an old variable. A fixed-count variable
// must hold its defaults before the call, because they fill whatever the old one can't supply. On
// false the values are the defaults, and time stamp and notification info are untouched.
bool voSimpleStateVariable::ConvertFrom(const voSimpleStateVariable* old) {
    if (!old || old == this)
        return false;
    // A list has no length of its own yet, so it takes the old one. The defaults must come after
    // Alloc, so that they fill the new components.
    if (fVar.IsVariableLength()) {
        Alloc(old->GetCount());
        SetFromDefaults(false);
    }
    // With an old count of 2 and a new count of 3, two elements are converted and the third keeps
    // its default; from 5 to 3, the last two are dropped.
    const int elements = std::min(GetCount(), old->GetCount());
    // This snapshot undoes a conversion that fails halfway, so a variable never ends up with a mix
    // of converted and default elements.
    const voSDLValues defaults = fValues;
    if (!IConvertElements(old, static_cast<size_t>(elements > 0 ? elements : 0))) {
        fValues = defaults;
        return false;
    }
    fTimeStamp = old->fTimeStamp;
    // The flags are rebuilt, not merged: whatever SetFromDefaults left in them is gone, and of the
    // old flags only dirty is carried over.
    fFlags = kUsed | (old->IsDirty() ? uint32_t(kDirty) : 0u);
    if (!old->GetNotificationInfo().GetHintString().empty())
        fNotificationInfo = old->GetNotificationInfo();
    return true;
}

// True when at least one component moved by more than delta. The comparison is strict: with a
// delta of 0.5, going from 1.0 to 1.5 is no difference, but 1.0 to 1.75 is. Other shapes and
// non-numeric values such as strings give false, even if they are unequal.
bool voSimpleStateVariable::DiffersBy(const voSimpleStateVariable& other, float delta) const {
    if (IAtomicType() != other.IAtomicType() || IAtomicCount() != other.IAtomicCount() ||
        GetCount() != other.GetCount())
        return false;
    const Type type = IAtomicType();
    if (!IsNumeric(type))
        return false;
    const size_t n = INumComponents();
    for (size_t c = 0; c < n; ++c) {
        double a = 0.0, b = 0.0;
        if (fValues.GetNumber(c, &a) && other.fValues.GetNumber(c, &b) && std::fabs(a - b) > delta)
            return true;
    }
    return false;
}

// ---- Nested variables ----

void voSDStateVariable::CopyFrom(const voSDStateVariable* other, uint32_t options) {
    if (!other || other == this)
        return;
    // Alloc comes first so that both lists have the same number of records and can be paired by
    // index.
    Alloc(other->GetVarDescriptor(), other->GetCount());
    for (size_t i = 0; i < fDataRecList.size(); ++i)
        fDataRecList[i]->CopyFrom(*other->fDataRecList[i], options);
}

// ---- Records ----

void voStateDataRecord::CopyFrom(const voStateDataRecord& other, uint32_t options) {
    if (&other == this)
        return;
    fFlags = other.fFlags;
    // The variables are set up from the other record's descriptor before any value is copied,
    // because the loops below pair variables by index, not by name. Variables the other record
    // never held are skipped and stay as this setup leaves them.
    IInitDescriptor(other.fDescriptor);
    for (size_t i = 0; i < fVarsList.size() && i < other.fVarsList.size(); ++i) {
        if (other.fVarsList[i]->IsUsed())
            fVarsList[i]->CopyData(other.fVarsList[i].get(), options);
    }
    for (size_t i = 0; i < fSDVarsList.size() && i < other.fSDVarsList.size(); ++i) {
        if (other.fSDVarsList[i]->IsUsed())
            fSDVarsList[i]->CopyFrom(other.fSDVarsList[i].get(), options);
    }
}

// Brings the record to desc, or returns true at once when the version already matches and force is
// off. The size check comes before any change, so a refused conversion leaves the record as it
// was.
bool voStateDataRecord::ConvertTo(const voStateDescriptor* desc, bool force) {
    if (!desc)
        return false;
    if (!force &&
        (desc == fDescriptor || (fDescriptor && desc->GetVersion() == fDescriptor->GetVersion())))
        return true;
    const uint64_t built = IBuiltBytes();
    const uint64_t converted = IConvertedBytes(desc);
    // Only growth counts: from 1000 to 1600 bytes it is 600, and a shrinking record gives 0
    // instead of wrapping around. A growth past the limit is refused before Take is asked, so it
    // isn't charged to the budget.
    const uint64_t growth = converted > built ? converted - built : 0;
    if (growth > voSDL::kMaxRecordBytes || !voSDL::ReadBudget::Take(growth)) {
        voSDLMgr::GetInstance()->ErrorMsg(
            ST::format("Refusing to convert SDL desc {} to version {}: the record would grow by {} "
                       "bytes",
                       desc->GetName(), desc->GetVersion(), growth));
        return false;
    }
    // IConvertTo calls itself for nested records and does not come back through here, so their
    // growth, already part of the total, is not charged again.
    IConvertTo(desc, force);
    return true;
}

// Estimates the size of the record as it stands, nested records included, counted the same way as
// IConvertedBytes so that the two can be subtracted.
uint64_t voStateDataRecord::IBuiltBytes() const {
    uint64_t bytes = voSDL::RecordBytes();
    for (const auto& var : fVarsList) {
        // Negative counts are clamped before the cast; -1 would otherwise turn into a huge
        // unsigned number. Four elements of three components each count as 12.
        const uint64_t components =
            voSDL::MulBytes(uint64_t(std::max(var->GetCount(), 0)),
                            uint64_t(std::max(var->GetVarDescriptor()->GetAtomicCount(), 0)));
        bytes = voSDL::AddBytes(bytes, voSDL::SimpleVarBytes(*var->GetVarDescriptor(), components));
    }
    for (const auto& var : fSDVarsList) {
        const uint64_t records = uint64_t(var->GetCount());
        bytes = voSDL::AddBytes(bytes, voSDL::NestedVarBytes(*var->GetVarDescriptor(), records));
        for (uint64_t i = 0; i < records; ++i)
            bytes = voSDL::AddBytes(bytes, var->GetStateDataRecord(int(i))->IBuiltBytes());
    }
    return bytes;
}

uint64_t voStateDataRecord::IConvertedBytes(const voStateDescriptor* desc) const {
    // As IConvertTo builds it: a fresh record of desc whose lists take the
    // old lengths, and whose nested records are the old ones carried over.
    uint64_t bytes = voSDL::RecordBytes();
    for (int v = 0; v < desc->GetNumVars(); ++v) {
        const voVarDescriptor* varDesc = desc->GetVar(v);
        const bool list = varDesc->IsVariableLength();
        const uint64_t fixed = uint64_t(std::max(varDesc->GetCount(), 0));
        if (const voSDVarDescriptor* sdDesc = varDesc->GetAsSDVarDescriptor()) {
            // IConvertTo skips an old variable that was never used, so it counts as absent here
            // too.
            const voSDStateVariable* old = IFindSDVar(varDesc->GetName());
            if (old && !old->IsUsed())
                old = nullptr;
            const voStateDescriptor* nested = sdDesc->GetStateDescriptor();
            const uint64_t count = list ? (old ? uint64_t(old->GetCount()) : 0) : fixed;
            const uint64_t fresh = nested ? nested->GetRecordSize() : voSDL::RecordBytes();
            // Nested records that exist on both sides are measured by recursion, the rest as fresh
            // ones. With a fixed count of 4 and 2 old records, 2 are carried and 2 fresh; an old
            // count of 6 carries 4.
            const uint64_t carried = old && nested ? std::min<uint64_t>(count, old->GetCount()) : 0;
            bytes = voSDL::AddBytes(bytes, voSDL::NestedVarBytes(*varDesc, count));
            for (uint64_t j = 0; j < carried; ++j)
                bytes = voSDL::AddBytes(bytes,
                                        old->GetStateDataRecord(int(j))->IConvertedBytes(nested));
            bytes = voSDL::AddBytes(bytes, voSDL::MulBytes(count - carried, fresh));
        } else if (const voSimpleVarDescriptor* simpleDesc = varDesc->GetAsSimpleVarDescriptor()) {
            const voSimpleStateVariable* old = IFindVar(varDesc->GetName());
            const uint64_t count =
                list ? (old && old->IsUsed() ? uint64_t(std::max(old->GetCount(), 0)) : 0) : fixed;
            const uint64_t components =
                voSDL::MulBytes(count, uint64_t(std::max(simpleDesc->GetAtomicCount(), 0)));
            bytes = voSDL::AddBytes(bytes, voSDL::SimpleVarBytes(*varDesc, components));
        }
    }
    return bytes;
}

// Builds a fresh record of desc, fills it from this one by variable name and then takes over its
// variables. A variable that desc no longer names is dropped with its value. Size limits are not
// checked here; ConvertTo has done that for the whole tree.
void voStateDataRecord::IConvertTo(const voStateDescriptor* desc, bool force) {
    // Conversion keeps time stamps and dirty flags, also in nested records.
    constexpr uint32_t kKeepOptions = voSDL::kWriteTimeStamps | voSDL::kKeepDirty;
    voStateDataRecord converted(desc);

    for (const auto& newVar : converted.fVarsList) {
        // Must precede ConvertFrom, which falls back on these values. Its result is ignored below:
        // a variable that can't be converted just keeps its defaults, and the record's conversion
        // goes on.
        newVar->SetFromDefaults(false);
        const voSimpleStateVariable* oldVar = FindVar(newVar->GetName());
        // Whoever asked to hear of the variable's changes still wants to
        // after the conversion, whether or not it held a value.
        if (oldVar)
            newVar->GetChangeNotifiers() = oldVar->GetChangeNotifiers();
        // A variable the old record never held keeps its defaults.
        if (oldVar && oldVar->IsUsed())
            newVar->ConvertFrom(oldVar);
    }

    for (const auto& newVar : converted.fSDVarsList) {
        voSDStateVariable* oldVar = FindSDVar(newVar->GetName());
        if (!oldVar || !oldVar->IsUsed())
            continue;
        const voStateDescriptor* nestedDesc = newVar->GetVarDescriptor()->GetStateDescriptor();
        // A list keeps the old number of records, while a fixed count is dictated by the new
        // descriptor.
        const int count = newVar->GetVarDescriptor()->IsVariableLength() ? oldVar->GetCount()
                                                                         : newVar->GetCount();
        newVar->Alloc(count);
        if (!nestedDesc)
            continue;
        for (int j = 0; j < count && j < oldVar->GetCount(); ++j) {
            voStateDataRecord* oldRec = oldVar->GetStateDataRecord(j);
            // The old nested record is converted in place before it is copied, because CopyFrom
            // takes over the descriptor of its source and would otherwise bring the old version
            // into the new record. Changing it is harmless to the result, as the old list is
            // replaced at the end.
            if (force || (nestedDesc != oldRec->fDescriptor &&
                          (!oldRec->fDescriptor ||
                           nestedDesc->GetVersion() != oldRec->fDescriptor->GetVersion())))
                oldRec->IConvertTo(nestedDesc, force);
            newVar->GetStateDataRecord(j)->CopyFrom(*oldRec, kKeepOptions);
        }
    }

    // The record keeps its own flags and associated object.
    fVarsList = std::move(converted.fVarsList);
    fSDVarsList = std::move(converted.fSDVarsList);
    fDescriptor = desc;
}

// Merges the used, or with kDirtyOnly the dirty, variables of another record into this one. The
// names must match, ignoring case. If versions differ, this record is converted to the other's
// version, even when that one is lower. True means the records could be merged, not that each
// variable was taken.
bool voStateDataRecord::UpdateFrom(const voStateDataRecord& other, uint32_t options) {
    if (&other == this)
        return true;
    voSDLMgr* mgr = voSDLMgr::GetInstance();
    const voStateDescriptor* otherDesc = other.fDescriptor;
    if (!fDescriptor || !otherDesc || fDescriptor->GetName().compare_i(otherDesc->GetName()) != 0) {
        mgr->ErrorMsg(ST::format("Refusing to merge SDL desc {} into desc {}",
                                 otherDesc ? otherDesc->GetName() : ST::string("?"),
                                 fDescriptor ? fDescriptor->GetName() : ST::string("?")));
        return false;
    }
    if (fDescriptor->GetVersion() != otherDesc->GetVersion() && !ConvertTo(otherDesc, false)) {
        mgr->ErrorMsg(ST::format("Refusing to merge SDL desc {}: conversion to version {} failed",
                                 otherDesc->GetName(), otherDesc->GetVersion()));
        return false;
    }
    // Every index of the other record must name a variable here.
    if (fVarsList.size() != other.fVarsList.size() ||
        fSDVarsList.size() != other.fSDVarsList.size()) {
        mgr->ErrorMsg(
            ST::format("Refusing to merge SDL desc {}: variables differ", otherDesc->GetName()));
        return false;
    }

    const bool dirtyOnly = (options & voSDL::kDirtyOnly) != 0;
    for (size_t i = 0; i < other.fVarsList.size(); ++i) {
        const voSimpleStateVariable* incoming = other.fVarsList[i].get();
        if (!(dirtyOnly ? incoming->IsDirty() : incoming->IsUsed()))
            continue;
        voSimpleStateVariable* held = fVarsList[i].get();
        if (!held->HasSameLayout(*incoming))
            continue; // a variable of another shape is never merged
        // Has to run before CopyData: it compares the held value with the incoming one, and after
        // the copy there would be no difference left to report.
        INotifyChange(held, incoming);
        held->CopyData(incoming, options);
    }

    for (size_t i = 0; i < other.fSDVarsList.size(); ++i) {
        const voSDStateVariable* incoming = other.fSDVarsList[i].get();
        if (!(dirtyOnly ? incoming->IsDirty() : incoming->IsUsed()))
            continue;
        voSDStateVariable* held = fSDVarsList[i].get();
        // The list takes the incoming count first, so that each index j below has a record here,
        // also when only dirty records are merged.
        held->Resize(incoming->GetCount());
        for (int j = 0; j < incoming->GetCount(); ++j) {
            const voStateDataRecord* incomingRec = incoming->GetStateDataRecord(j);
            // A nested record that refuses the merge writes its own error; its result does not
            // stop the others or change this record's result.
            if (dirtyOnly ? incomingRec->IsDirty() : incomingRec->IsUsed())
                held->GetStateDataRecord(j)->UpdateFrom(*incomingRec, options);
        }
    }
    return true;
}

// Sends one message per notifier whose threshold the change passes, in list order. Equal values
// send nothing, and a delta of 0 accepts any change, including strings, for which DiffersBy has no
// measure.
void voStateDataRecord::INotifyChange(voSimpleStateVariable* held,
                                      const voSimpleStateVariable* incoming) const {
    std::vector<voStateChangeNotifier>& notifiers = held->GetChangeNotifiers();
    bool sent = false;
    size_t recipients = 0;
    if (!notifiers.empty() && *held != *incoming) {
        for (const voStateChangeNotifier& notifier : notifiers) {
            // Once one notifier was told, every later one is told too.
            const bool send =
                sent || notifier.fDelta == 0.f || held->DiffersBy(*incoming, notifier.fDelta);
            if (!send)
                continue;
            auto* msg = new voSDLNotificationMsg;
            msg->fDelta = notifier.fDelta;
            // The message points at the held variable itself, not at a copy of its old value. The
            // hint comes from the incoming side, since that is the change being reported.
            msg->fVar = held;
            msg->fSDLName = fDescriptor->GetName();
            msg->fPlayerID = voStateChangeNotifier::fCurrentPlayerID;
            msg->fHintString = incoming->GetNotificationInfo().GetHintString();
            msg->AddReceivers(notifier.fKeys);
            if (crgResMgr::Dispatch())
                msg->Send();
            else
                msg->UnRef(); // no dispatcher yet: nobody could receive it
            sent = true;
            recipients += notifier.fKeys.size();
        }
    }
    // Written for each merged variable while debugging is on, also when no notifier was told, so
    // the log shows why a change stayed silent.
    voSDL::ObjectDebugLog* debugLog = voSDL::GetObjectDebugLog();
    if (debugLog && debugLog->GetDebugging()) {
        debugLog->LogMsg(ST::format(
            "Var {} did {} send notification difference. Has {} notifiers with {} recipients.",
            held->GetName(), sent ? "" : "NOT", notifiers.size(), recipients));
    }
}
