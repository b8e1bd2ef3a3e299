#include "voAnimation/voAGChannel.h"

#include "CoreLib/crStream.h"

voAGChannel* voAGChannel::MakeCombine(voAGChannel*) {
    return nullptr;
}

voAGChannel* voAGChannel::MakeBlend(voAGChannel*, voScalarChannel*, int32_t) {
    return nullptr;
}

voAGChannel* voAGChannel::MakeCacheChannel(voAnimTimeConvert*) {
    return this;
}

bool voAGChannel::IsStoppedAt(double) {
    return true;
}

voAGChannel* voAGChannel::Detach(voAGChannel* channel) {
    return channel == this ? nullptr : this;
}

voAGChannel* voAGChannel::Optimize(double) {
    return this;
}

void voAGChannel::Read(crStream* stream, crResMgr* mgr) {
    voCreatable::Read(stream, mgr);
    fName = stream->ReadSafeString();
}

void voAGChannel::Write(crStream* stream, crResMgr* mgr) {
    voCreatable::Write(stream, mgr);
    stream->WriteSafeString(fName);
}
