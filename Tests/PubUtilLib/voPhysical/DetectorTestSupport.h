// Shared pieces of the detector tests: a receiver that notes every
// activator message it gets, in one log shared by all receivers, a brain
// that answers as a drive brain, and a fixture with a region object, an
// avatar and a pedestrian (a scene object without an avatar).
#pragma once

#include "PubUtilLib/voAvatar/AvatarTestSupport.h"
#include "vnDispatch/voDispatch.h"
#include "vnMessage/voTimeMsg.h"
#include "voMessage/voActivatorMsg.h"
#include "voMessage/voCollideMsg.h"
#include "voPhysical/voPhysicalCreatable.h"

#include <algorithm>
#include <string>
#include <vector>

namespace dettest {

// One activator message as a receiver got it.
struct Got {
    std::string fWho; // the receiver's key name
    uint32_t fType = 0;
    voKey fHitee, fHitter, fPicked, fSender;
    crPoint3 fPoint;
    size_t fNumReceivers = 0;
    uint32_t fFlags = 0;
    double fStamp = -1.0;
};

class ActivatorLog : public crKeyedObject {
public:
    explicit ActivatorLog(std::vector<Got>* log) : fLog(log) {}
    bool MsgReceive(voMessage* msg) override {
        voActivatorMsg* act = voActivatorMsg::ConvertNoRef(msg);
        if (!act)
            return crKeyedObject::MsgReceive(msg);
        Got got;
        got.fWho = GetKeyName().c_str();
        got.fType = act->fTriggerType;
        got.fHitee = act->fHiteeObj;
        got.fHitter = act->fHitterObj;
        got.fPicked = act->fPickedObj;
        got.fSender = act->GetSender();
        got.fPoint = act->fHitPoint;
        got.fNumReceivers = act->GetNumReceivers();
        got.fFlags = act->GetAllBCastFlags();
        got.fStamp = act->GetTimeStamp();
        fLog->push_back(got);
        return true;
    }

private:
    std::vector<Got>* fLog;
};

class DetectorFixture : public avtest::ArmatureFixture {
protected:
    void SetUp() override {
        ArmatureFixture::SetUp();
        fRegion = MakeObject("Region");
        fAvatar = AddArmature("Avatar", &fAvatarObj);
        fWalker = MakeObject("Walker");
    }
    void TearDown() override {
        fGot.clear(); // its keys go before the manager's records
        ArmatureFixture::TearDown();
    }

    voKey AddReceiver(const std::string& name) {
        auto* rec = new ActivatorLog(&fGot);
        rec->SetKey(fMgr->AddKey(name, crKeyedObjectIDX));
        return rec->GetKey();
    }
    template <class T>
    T* AddDetector(const std::string& name, std::initializer_list<std::string> receivers) {
        auto* det = fMgr->AddLoaded<T>(name);
        for (const std::string& r : receivers)
            det->AddLogicObj(AddReceiver(r));
        LinkModifier(fRegion, det);
        return det;
    }

    // A collide message as the simulation sends it after a step: to the
    // region object, passed on to its modifiers.
    void Collide(voSceneObject* other, bool entering) {
        auto* msg = new voCollideMsg;
        msg->fOtherKey = other->GetKey();
        msg->fEntering = entering;
        msg->Send(fRegion->GetKey());
    }
    // The frame loop's evaluation broadcast.
    void Eval() {
        auto* msg = new voEvalMsg(voKey(), voKey(), nullptr, nullptr);
        msg->SetBCastFlag(voMessage::kBCastByExactType);
        msg->Send();
    }
    // Whether key is registered for evaluation messages (the armature is
    // too).
    bool RegisteredForEval(const voKey& key) const {
        const std::vector<voKey> keys = fMgr->GetDispatch()->GetRegistered(voEvalMsgIDX);
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    }

    // "who:type" for each message, emptying the log.
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        for (const Got& g : fGot)
            out.push_back(g.fWho + ":" + std::to_string(g.fType));
        fGot.clear();
        return out;
    }

    std::vector<Got> fGot;
    voSceneObject* fRegion = nullptr;
    voSceneObject* fAvatarObj = nullptr;
    voArmatureMod* fAvatar = nullptr;
    voSceneObject* fWalker = nullptr;
};

} // namespace dettest
