/*
 * Carries animation into a scene object: Apply runs the enabled applicators, which call back
 * through the target methods here to read and write the object's transform. MergeChannel and
 * SetApplicator fill the shared list fApps, and DetachChannel removes applicators left without a
 * channel. Every pointer in that list stands for one reference, to be dropped once when its entry
 * goes. The transform methods look up the coordinate interface on each call and do nothing, or
 * give false, when it is null.
 */
#include "voAnimation/voAGModifier.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "vnSceneObject/voAudioInterface.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voObjInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "voStatusLog/voStatusLog.h"

voAGModifier::~voAGModifier() {
    for (voAGApplicator* app : fApps)
        app->UnRef();
}

// The size is read again at each step, so an applicator appended during the walk is applied in the
// same pass. The modifier's own fEnabled is not consulted here.
void voAGModifier::Apply(double time) {
    // By index, so that a write reaching code that changes the list cannot
    // leave the walk on released storage.
    for (size_t i = 0; i < fApps.size(); ++i) {
        if (fApps[i]->IsEnabled())
            fApps[i]->IApply(this, time);
    }
}

voAGApplicator* voAGModifier::GetApplicator(voAGPinType pin) const {
    for (voAGApplicator* app : fApps) {
        if (app->GetPinType() == pin)
            return app;
    }
    return nullptr;
}

void voAGModifier::SetApplicator(voAGApplicator* app) {
    if (!app)
        return;
    const voAGPinType pin = app->GetPinType();
    for (voAGApplicator*& slot : fApps) {
        if (slot->GetPinType() != pin)
            continue;
        voAGApplicator* old = slot;
        // Any channel app arrived with gives way to the old one. Writing the slot in place keeps
        // the order in which Apply runs the list.
        app->SetChannel(old->GetChannel());
        slot = app;
        old->SetChannel(nullptr); // the tree lives on under the new applicator
        old->UnRef();
        return;
    }
    fApps.push_back(app);
}

voAGChannel* voAGModifier::MergeChannel(voAGApplicator* app, voAGChannel* channel,
                                        voScalarChannel* blend, int32_t priority) {
    for (voAGApplicator* mine : fApps) {
        if (voAGChannel* merged = mine->MergeChannel(app, channel, blend, priority))
            return merged;
    }
    // No applicator took the node, so a copy is appended even if the list already holds that pin
    // type; GetApplicator then still finds the earlier one.
    voAGApplicator* clone = app ? app->CloneWithChannel(channel) : nullptr;
    if (!clone)
        return nullptr;
    fApps.push_back(clone);
    return channel;
}

bool voAGModifier::DetachChannel(voAGChannel* channel) {
    for (size_t i = 0; i < fApps.size(); ++i) {
        voAGApplicator* app = fApps[i];
        voAGChannel* current = app->GetChannel();
        if (!current)
            continue;
        // Detach gives the node that should now head the tree, or null when nothing remains; an
        // unchanged root needs no new link.
        voAGChannel* replacement = current->Detach(channel);
        if (replacement == current)
            continue;
        app->SetChannel(replacement);
        if (!replacement && app->AutoDelete()) {
            // The entry goes before its reference, so the list never holds a released applicator.
            // Erasing by index is sound because the loop ends right after.
            fApps.erase(fApps.begin() + static_cast<ptrdiff_t>(i));
            app->UnRef();
        }
        break;
    }
    return true;
}

bool voAGModifier::IEval(double, float, uint32_t) {
    return true;
}

bool voAGModifier::IHandleCmd(voAnimCmdMsg*) {
    return false;
}

// ---------------------------------------------------------------------------
// Write target

bool voAGModifier::GetLocalToParent(crMatrix44& localToParent, crMatrix44& parentToLocal) {
    voCoordinateInterface* ci = IGetTargetCoordinateInterface(0);
    if (!ci)
        return false;
    localToParent = ci->GetLocalToParent();
    parentToLocal = ci->GetParentToLocal();
    return true;
}

void voAGModifier::SetLocalToParent(const crMatrix44& localToParent,
                                    const crMatrix44& parentToLocal) {
    if (voCoordinateInterface* ci = IGetTargetCoordinateInterface(0))
        ci->SetLocalToParent(localToParent, parentToLocal);
}

void voAGModifier::FlushTransform(bool fromRoot) {
    if (voCoordinateInterface* ci = IGetTargetCoordinateInterface(0))
        ci->FlushTransform(fromRoot);
}

voObjInterface* voAGModifier::GetGenericInterface(uint16_t classIdx) {
    return IGetTargetGenericInterface(0, classIdx);
}

voAudible* voAGModifier::GetAudible() {
    voAudioInterface* ai = IGetTargetAudioInterface(0);
    return ai ? ai->GetAudible() : nullptr;
}

// ---------------------------------------------------------------------------
// Record

void voAGModifier::Read(crStream* stream, crResMgr* mgr) {
    voSingleModifier::Read(stream, mgr);
    // A failed read drops the name altogether, since clips address the modifier by it and a
    // partial name could match the wrong one.
    if (!crCheckedReader(stream).SafeString(&fChannelName, ST::check_validity)) {
        fChannelName = ST::string();
        voStatusLog::RefuseRecord(ClassName(), "channel name cut short or not valid UTF-8");
    }
}

void voAGModifier::Write(crStream* stream, crResMgr* mgr) {
    voSingleModifier::Write(stream, mgr);
    stream->WriteSafeString(fChannelName);
}
