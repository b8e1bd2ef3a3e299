/*
 * Builds the trees that applicators evaluate and writes point and rotation values into a target's
 * transform. An attaching clip comes in through MergeChannel: a first channel becomes the whole
 * tree, a later one is joined to the current top by MakeCombine or MakeBlend, and fChannel follows
 * whichever node ends up on top. IApply evaluates that top node, so it has nothing to write until
 * a channel has been set or merged.
 */
#include "voAnimation/voAGApplicator.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crQuat.h"
#include "CoreLib/crStream.h"
#include "vnFactory/voFactory.h"
#include "voAnimation/voPointChannel.h"
#include "voAnimation/voQuatChannel.h"
#include "voAnimation/voScalarChannel.h"
#include "voStatusLog/voStatusLog.h"

// ---------------------------------------------------------------------------
// voAGApplicator

voAGApplicator* voAGApplicator::CloneWithChannel(voAGChannel* channel) {
    voCreatable* made = voFactory::Create(ClassIndex());
    voAGApplicator* app = voAGApplicator::ConvertNoRef(made);
    if (!app) {
        // The factory may give an object that does not convert to an applicator; its reference is
        // given back here, since the caller only sees null.
        if (made)
            made->UnRef();
        return nullptr;
    }
    app->SetChannel(channel);
    app->Enable(fEnabled);
    app->SetChannelName(fChannelName);
    return app;
}

bool voAGApplicator::CanBlend(voAGApplicator* app) {
    return app && app->ClassIndex() == ClassIndex();
}

bool voAGApplicator::CanCombine(voAGApplicator*) {
    return false;
}

voAGChannel* voAGApplicator::MergeChannel(voAGApplicator* app, voAGChannel* channel,
                                          voScalarChannel* blend, int32_t blendPriority) {
    // A first channel is taken without asking CanBlend, and blend and blendPriority go unused,
    // because there is nothing to blend against yet.
    if (!fChannel) {
        fChannel = channel;
        return channel;
    }
    voAGChannel* result;
    if (CanCombine(app))
        result = fChannel->MakeCombine(channel);
    else if (CanBlend(app))
        result = fChannel->MakeBlend(channel, blend, blendPriority);
    else
        return nullptr;
    // A null result leaves the old tree in place, and the caller learns from it that the channel
    // was refused.
    if (result && result != fChannel)
        fChannel = result;
    return result;
}

void voAGApplicator::Read(crStream* stream, crResMgr* mgr) {
    voCreatable::Read(stream, mgr);
    fEnabled = stream->ReadByte() != 0;
    fChannel = nullptr;
    // The channel is looked up by this name: text that does not read leaves
    // the applicator with nothing to find, and the record is refused.
    if (!crCheckedReader(stream).SafeString(&fChannelName, ST::check_validity)) {
        fChannelName = ST::string();
        voStatusLog::RefuseRecord(ClassName(), "channel name is cut short or not valid UTF-8");
    }
}

void voAGApplicator::Write(crStream* stream, crResMgr* mgr) {
    voCreatable::Write(stream, mgr);
    stream->WriteByte(fEnabled ? 1 : 0);
    stream->WriteSafeString(fChannelName);
}

// ---------------------------------------------------------------------------
// Transform parts

void voPointChannelApplicator::IApply(voAGApplicatorTarget* target, double time) {
    voPointChannel* channel = voPointChannel::ConvertNoRef(fChannel);
    crMatrix44 l2p, p2l;
    if (!channel || !target || !target->GetLocalToParent(l2p, p2l))
        return;
    l2p.SetTranslate(channel->Value(time));
    l2p.NotIdentity();
    // Inverted only after the translation is in, because the target stores the two matrices as a
    // pair.
    l2p.GetInverse(&p2l);
    target->SetLocalToParent(l2p, p2l);
}

void voQuatChannelApplicator::IApply(voAGApplicatorTarget* target, double time) {
    voQuatChannel* channel = voQuatChannel::ConvertNoRef(fChannel);
    crMatrix44 l2p, p2l;
    if (!channel || !target || !target->GetLocalToParent(l2p, p2l))
        return;
    // The matrix fetched above serves only to show that the target has a transform; the rotation
    // overwrites it.
    channel->Value(time).MakeMatrix(&l2p);
    l2p.GetInverse(&p2l);
    target->SetLocalToParent(l2p, p2l);
}

void voScalarChannelApplicator::IApply(voAGApplicatorTarget*, double) {}
