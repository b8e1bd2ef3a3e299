/*
 * Sets the defaults of a sound command and streams its fields in one fixed order. The fields carry
 * no tags, so Read and Write must change together. When the callback record or the command bits
 * are refused, Read stops and the fields from fBegin on keep their earlier values.
 */
#include "vnMessage/voSoundMsg.h"

#include "CoreLib/crStream.h"

// Both constructors depend on this, since the public fields have no initialisers of their own.
void voSoundMsg::IInit() {
    fCmd.Reset();
    fBegin = 0.0;
    fEnd = 0.0;
    fLoop = false;
    fSpeed = 0.f;
    fTime = 0.0;
    fIndex = -1;
    fRepeats = 0;
    fPlaying = false;
    fNameStr = 0;
    fVolume = 0.f;
    fFadeType = kLinear;
}

void voSoundMsg::Read(crStream* stream, crResMgr* mgr) {
    // The base class's Read returns nothing; this helper's result is what shows whether reading
    // may go on.
    if (!IMsgWithCallbacksRead(stream, mgr))
        return;
    if (!IReadBitVector(stream, fCmd, "command bit vector longer than the record"))
        return;
    fBegin = stream->ReadLEDouble();
    fEnd = stream->ReadLEDouble();
    fLoop = stream->ReadBool();
    fPlaying = stream->ReadBool();
    fSpeed = stream->ReadLEFloat();
    fTime = stream->ReadLEDouble();
    fIndex = static_cast<int32_t>(stream->ReadLE32());
    fRepeats = static_cast<int32_t>(stream->ReadLE32());
    fNameStr = stream->ReadLE32();
    fVolume = stream->ReadLEFloat();
    fFadeType = static_cast<FadeType>(stream->ReadByte());
}

void voSoundMsg::Write(crStream* stream, crResMgr* mgr) {
    voMessageWithCallbacks::Write(stream, mgr);
    fCmd.Write(stream);
    stream->WriteLEDouble(fBegin);
    stream->WriteLEDouble(fEnd);
    stream->WriteBool(fLoop);
    stream->WriteBool(fPlaying);
    stream->WriteLEFloat(fSpeed);
    stream->WriteLEDouble(fTime);
    stream->WriteLE32(static_cast<uint32_t>(fIndex));
    stream->WriteLE32(static_cast<uint32_t>(fRepeats));
    stream->WriteLE32(fNameStr);
    stream->WriteLEFloat(fVolume);
    stream->WriteByte(fFadeType);
}
