// The record format of simple state variables: the save-flags byte, the
// optional time stamp and the components, and the reading rules that keep
// a newer value from being replaced by an older one.
#include "voSDL/voSimpleStateVariable.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "voSDL/voSDLMemory.h"
#include "voSDL/voSDLMgr.h"
#include "voSDL/voSDLStream.h"

// ---- Record format: writing ----

bool voSimpleStateVariable::WriteData(crStream* stream, float timeConvert, uint32_t writeOptions) {
    if (writeOptions & voSDL::kTimeStampOnWrite)
        TimeStampNow();
    IWriteNotificationInfo(stream, writeOptions);
    IWriteBlock(stream, timeConvert, writeOptions, fTimeStamp);
    return true;
}

void voSimpleStateVariable::IWriteBlock(crStream* stream, float timeConvert, uint32_t writeOptions,
                                        const voUnifiedTime& stamp) const {
    uint8_t saveFlags = 0;
    const bool writeStamp = (writeOptions & (voSDL::kWriteTimeStamps | voSDL::kTimeStampOnWrite));
    if (writeStamp)
        saveFlags |= voSDL::kHasTimeStamp;
    if (writeOptions & voSDL::kTimeStampOnRead)
        saveFlags |= voSDL::kWantTimeStamp;
    const bool sameAsDefault = IIsSameAsDefault();
    if (sameAsDefault)
        saveFlags |= voSDL::kSameAsDefault;
    if (writeOptions & voSDL::kMakeDirty)
        saveFlags |= voSDL::kHasDirtyFlag;
    else if (!sameAsDefault && (writeOptions & voSDL::kDirtyNonDefaults))
        saveFlags |= voSDL::kHasDirtyFlag;
    else if (IsDirty() && !(writeOptions & voSDL::kDontWriteDirtyFlag))
        saveFlags |= voSDL::kHasDirtyFlag;
    stream->WriteByte(saveFlags);

    if (writeStamp) {
        stream->WriteLE32(static_cast<uint32_t>(stamp.GetSecs()));
        stream->WriteLE32(stamp.GetMicros());
    }
    if (sameAsDefault)
        return;
    if (fVar.IsVariableLength())
        stream->WriteLE32(static_cast<uint32_t>(GetCount() > 0 ? GetCount() : 0));
    fValues.Write(stream, timeConvert);
}

// ---- Record format: reading ----

bool voSimpleStateVariable::ReadData(crStream* stream, float timeConvert, uint32_t readOptions) {
    if (!IReadNotificationInfo(stream, readOptions))
        return false;
    crCheckedReader in(stream);
    uint8_t saveFlags = 0;
    if (!in.Byte(&saveFlags))
        return false;

    const bool hasStamp = (saveFlags & voSDL::kHasTimeStamp) != 0;
    const bool sameAsDefault = (saveFlags & voSDL::kSameAsDefault) != 0;
    const bool streamDirty = (saveFlags & voSDL::kHasDirtyFlag) != 0;

    voUnifiedTime incoming;
    if (hasStamp) {
        uint32_t secs = 0, micros = 0;
        if (!in.LE32(&secs) || !in.LE32(&micros))
            return false;
        incoming.SetSecs(secs);
        incoming.SetMicros(micros);
    } else if (streamDirty && voSDLMgr::GetInstance()->AllowTimeStamping() &&
               ((saveFlags & voSDL::kWantTimeStamp) || (readOptions & voSDL::kTimeStampOnRead))) {
        incoming = voUnifiedTime::GetCurrent(voUnifiedTime::kGmt);
    }

    const bool dirty = (readOptions & voSDL::kMakeDirty) ||
                       (streamDirty && (readOptions & voSDL::kKeepDirty)) ||
                       (!sameAsDefault && (readOptions & voSDL::kDirtyNonDefaults));

    // The incoming value is read aside first: only once its time stamp has
    // been compared with the held one may it replace anything (also the
    // element count of a variable-length value).
    voSDLValues incomingValues;
    int incomingCount = GetCount();
    if (!sameAsDefault) {
        if (fVar.IsVariableLength()) {
            uint32_t count = 0;
            // Values of an age time of day take no bytes: the list's
            // length is all the stream gives for them. What the values
            // take in memory is counted before they are made.
            if (!in.LE32(&count) || count >= static_cast<uint32_t>(voSDL::kMaxListSize) ||
                !voSDL::ReadBudget::Take(
                    voSDL::ComponentBytes(uint64_t(count) * uint64_t(IAtomicCount()))))
                return false;
            incomingCount = static_cast<int>(count);
        }
        const size_t numComponents = static_cast<size_t>(incomingCount > 0 ? incomingCount : 0) *
                                     static_cast<size_t>(IAtomicCount());
        if (!incomingValues.Read(in, IAtomicType(), numComponents, timeConvert, fValues))
            return false;
    }

    if (incoming < fTimeStamp)
        return true; // older than what we hold: consumed and dropped

    if (!sameAsDefault && fVar.IsVariableLength()) {
        // A new element count reallocates: flags and time stamp start over.
        fVar.SetCount(incomingCount);
        fFlags = 0;
        fTimeStamp = voUnifiedTime();
    }
    if (hasStamp || (readOptions & voSDL::kTimeStampOnRead))
        fTimeStamp = incoming;

    if (sameAsDefault) {
        Reset();
        SetFromDefaults(false);
    } else {
        fValues = std::move(incomingValues);
    }
    fFlags |= kUsed;
    SetDirty(dirty);
    return true;
}
