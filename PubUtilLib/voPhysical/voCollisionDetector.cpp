/*
 * Collide messages become activator messages here, either directly by the direction of the contact
 * or, in bump mode, through the flags fBumped and fTriggered. Collide messages set fBumped and an
 * evaluation clears it, so an evaluation that finds it already clear while fTriggered stands marks
 * the end of contact. The base class builds the activators, switches evaluation on and off and
 * takes the remaining messages.
 */
#include "voPhysical/voCollisionDetector.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "vnMessage/voTimeMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAvatar/voArmatureBrain.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvBrainDrive.h"
#include "voMessage/voActivatorMsg.h"
#include "voMessage/voCollideMsg.h"
#include "voStatusLog/voStatusLog.h"

voArmatureMod* voCollisionDetector::IGetAvatarModifier(const voKey& key) {
    if (!key)
        return nullptr;
    voSceneObject* so = voSceneObject::ConvertNoRef(key->ObjectIsLoaded());
    return so ? voArmatureMod::ConvertNoRef(so->GetModifierByType(voArmatureModIDX)) : nullptr;
}

// A hitter with no avatar modifier, such as a plain body, yields false and so still sets off the
// detector.
bool voCollisionDetector::IIsDisabledAvatar(const voKey& key) {
    voArmatureMod* avatar = IGetAvatarModifier(key);
    if (!avatar)
        return false;
    voArmatureBrain* brain = avatar->GetCurrentBrain();
    // Any brain built on the drive brain counts too.
    return voAvBrainDrive::ConvertNoRef(brain) != nullptr;
}

bool voCollisionDetector::MsgReceive(voMessage* msg) {
    if (voCollideMsg* collide = voCollideMsg::ConvertNoRef(msg)) {
        // Tested before either mode, so a refused message leaves the flags alone: an avatar that
        // starts driving during a bump no longer renews fBumped, and the un-trigger follows unless
        // another hitter renews it.
        if (IIsDisabledAvatar(collide->fOtherKey))
            return false;

        // The bump bit wins over the other type bits, and fEntering is not looked at.
        if (fType & kTypeBump) {
            if (!fBumped && !fTriggered) {
                for (const voKey& receiver : fReceivers) {
                    voActivatorMsg* act = INewActivator(receiver, voActivatorMsg::kCollideContact);
                    act->fHiteeObj = IObjectKey();
                    act->fHitterObj = collide->fOtherKey;
                    act->Send();
                }
                fBumped = true;
                fTriggered = true;
                IRegisterForEval(true);
                return true;
            }
            // Further contact only renews fBumped, which puts off the un-trigger; no second
            // activator goes out.
            if (fTriggered) {
                fBumped = true;
                return true;
            }
            return false;
        }

        // The first match wins, so a message yields at most one type. With fType 0x05, entering
        // gives kCollideEnter and leaving falls through to kCollideContact.
        uint32_t type = voActivatorMsg::kUndefined;
        if ((fType & kTypeEnter) && collide->fEntering)
            type = voActivatorMsg::kCollideEnter;
        else if ((fType & kTypeUnEnter) && collide->fEntering)
            type = voActivatorMsg::kEnterUnTrigger;
        else if ((fType & kTypeExit) && !collide->fEntering)
            type = voActivatorMsg::kCollideExit;
        else if ((fType & kTypeUnExit) && !collide->fEntering)
            type = voActivatorMsg::kExitUnTrigger;
        else if (fType & kTypeAny)
            type = voActivatorMsg::kCollideContact;
        if (type == voActivatorMsg::kUndefined)
            return true;
        for (const voKey& receiver : fReceivers) {
            voActivatorMsg* act = INewActivator(receiver, type);
            act->fHiteeObj = IObjectKey();
            act->fHitterObj = collide->fOtherKey;
            act->Send();
        }
        return true;
    }

    if (voEvalMsg::ConvertNoRef(msg)) {
        // After a single collide message the first evaluation only clears fBumped; the second
        // finds it clear and sends the un-trigger.
        if (fBumped) {
            if (fTriggered)
                fBumped = false;
            return true;
        }
        if (fTriggered) {
            IRegisterForEval(false);
            for (const voKey& receiver : fReceivers) {
                // No hitter is filled in, since the detector does not remember who touched it.
                voActivatorMsg* act = INewActivator(receiver, voActivatorMsg::kCollideUnTrigger);
                act->fHiteeObj = IObjectKey();
                act->Send();
            }
            fTriggered = false;
        }
        return true;
    }

    return voDetectorModifier::MsgReceive(msg);
}

void voCollisionDetector::Read(crStream* stream, crResMgr* mgr) {
    // When the base part is refused, the type byte is not read and fType keeps its value.
    if (!IReadDetector(stream, mgr))
        return;
    crCheckedReader in(stream);
    uint8_t type = 0;
    if (!in.Byte(&type)) {
        voStatusLog::RefuseRecord(ClassName(), "type byte missing");
        return;
    }
    // Replaces the bits, where SetType adds to them.
    fType = static_cast<int8_t>(type);
}

void voCollisionDetector::Write(crStream* stream, crResMgr* mgr) {
    voDetectorModifier::Write(stream, mgr);
    stream->WriteByte(static_cast<uint8_t>(fType));
}
