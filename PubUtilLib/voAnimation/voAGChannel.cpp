/*
 * Holds the defaults that a channel falls back on and the stop, collapse and record rules that the
 * node kinds share. By default a channel neither combines nor blends, is its own cache node and
 * counts as stopped. A blend detaches its links first and then lets ICollapseBlend decide what its
 * parent should link to.
 */
#include "voAnimation/voAGChannel.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "voAnimation/voScalarChannel.h"
#include "voNestedCreatable.h"
#include "voStatusLog/voStatusLog.h"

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
    // Nothing is released here: a removed leaf still belongs to its clip, and null only tells the
    // parent to drop the link.
    return channel == this ? nullptr : this;
}

voAGChannel* voAGChannel::Optimize(double) {
    return this;
}

bool voAGChannel::IChannelRead(crStream* stream, crResMgr* mgr) {
    voCreatable::Read(stream, mgr);
    // Applicators find their channel by this name, so a name that does not
    // read as text leaves the channel unusable: the record is refused.
    if (!crCheckedReader(stream).SafeString(&fName, ST::check_validity)) {
        fName = ST::string();
        voStatusLog::RefuseRecord(ClassName(), "name is cut short or not valid UTF-8");
        return false;
    }
    return true;
}

void voAGChannel::Write(crStream* stream, crResMgr* mgr) {
    voCreatable::Write(stream, mgr);
    stream->WriteSafeString(fName);
}

bool voAGChannel::ITimeSourceStoppedAt(voScalarChannel* timeSource, double time) {
    return timeSource ? timeSource->IsStoppedAt(time) : true;
}

bool voAGChannel::IBlendStoppedAt(voAGChannel* channelA, voAGChannel* channelB,
                                  voScalarChannel* bias, double time) {
    if (!channelA || !channelB || !bias)
        return true;
    // At weight 0 a clip still running on side B does not count, as it adds nothing to the value;
    // at 0.5 both sides must have stopped.
    const float weight = bias->Value(time, true);
    if (weight == 0.f)
        return channelA->IsStoppedAt(time);
    if (weight == 1.f)
        return channelB->IsStoppedAt(time);
    return channelA->IsStoppedAt(time) && channelB->IsStoppedAt(time);
}

voAGChannel* voAGChannel::ICollapseBlend(voAGChannel* channelA, voAGChannel* channelB,
                                         voScalarChannel* bias) {
    voAGChannel* result = this;
    // The bias is tested first, so a blend that lost its bias becomes A even if A is null. With a
    // bias but neither side, the result is null too.
    if (!bias)
        result = channelA;
    else if (!channelA)
        result = channelB;
    else if (!channelB)
        result = channelA;
    // Comes after the choice, since giving up the reference may delete this node.
    if (result != this)
        IRelease();
    return result;
}

bool voAGChannel::IReadController(crStream* stream, crResMgr* mgr, voController** controller) {
    voCreatable* created;
    const bool read = voReadNestedCreatableAs(stream, mgr, ClassName(), voControllerIDX, &created);
    *controller = static_cast<voController*>(created);
    return read;
}

void voAGChannel::IWriteController(crStream* stream, crResMgr* mgr, voController* controller) {
    mgr->WriteCreatable(stream, controller);
}
