// Creature-AI messages: a creature brain reports that it was created, was
// destroyed or arrived at its goal, and is told to go to a goal. Each carries
// the user string of the creature's avatar, so that scripts can tell
// creatures apart.
//
// The avatar class lives in the avatar library, which sits above this one;
// the constructor that copies the sender avatar's user string is therefore a
// template compiled where the caller knows voArmatureMod.
#pragma once

#include "CoreLib/crGeometry3.h"
#include "vnMessage/voMessage.h"

class voArmatureMod;

class voAIMsg : public voMessage {
    VO_CREATABLE(voAIMsg, voMessage)
public:
    // The kinds of AI message.
    enum {
        kAIMsg_Unknown = 0,
        kAIMsg_BrainCreated = 1,
        kAIMsg_ArrivedAtGoal = 2,
        kAIMsg_BrainDestroyed = 3,
        kAIMsg_GoToGoal = 4,
    };

    voAIMsg() = default;
    // Takes the brain user string from the sender's avatar when the sender
    // key's object is loaded and is an avatar; otherwise it stays empty.
    template <class Armature = voArmatureMod>
    voAIMsg(const voKey& sender, const voKey& receiver) : voMessage(sender, receiver, nullptr) {
        if (const voCreatable* armature = FindLoadedArmature(sender))
            fBrainUserStr = static_cast<const Armature*>(armature)->GetUserStr();
    }

    // The loaded object behind key when it is an avatar, else null.
    static const voCreatable* FindLoadedArmature(const voKey& key);

    const ST::string& BrainUserString() const { return fBrainUserStr; }
    void BrainUserString(const ST::string& str) { fBrainUserStr = str; }

    // Record: base record, the brain user string as a safe string.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

protected:
    bool IAIRead(crStream* stream, crResMgr* mgr);
    void IAIWrite(crStream* stream, crResMgr* mgr);

private:
    ST::string fBrainUserStr;
};

// A creature brain was activated.
class voAIBrainCreatedMsg : public voAIMsg {
    VO_CREATABLE(voAIBrainCreatedMsg, voAIMsg)
public:
    using voAIMsg::voAIMsg;
    voAIBrainCreatedMsg() = default;
};

// A creature brain was deactivated.
class voAIBrainDestroyedMsg : public voAIMsg {
    VO_CREATABLE(voAIBrainDestroyedMsg, voAIMsg)
public:
    using voAIMsg::voAIMsg;
    voAIBrainDestroyedMsg() = default;
};

// The brain reached its goal.
class voAIArrivedAtGoalMsg : public voAIMsg {
    VO_CREATABLE(voAIArrivedAtGoalMsg, voAIMsg)
public:
    using voAIMsg::voAIMsg;
    voAIArrivedAtGoalMsg() = default;

    const crPoint3& Goal() const { return fGoal; }
    void Goal(const crPoint3& goal) { fGoal = goal; }

    // Record: the AI record, the goal point.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    crPoint3 fGoal;
};

// Tells the brain to go to a goal.
class voAIGoToGoalMsg : public voAIMsg {
    VO_CREATABLE(voAIGoToGoalMsg, voAIMsg)
public:
    using voAIMsg::voAIMsg;
    voAIGoToGoalMsg() = default;

    const crPoint3& Goal() const { return fGoal; }
    void Goal(const crPoint3& goal) { fGoal = goal; }
    bool AvoidingAvatars() const { return fAvoidingAvatars; }
    void AvoidingAvatars(bool avoid) { fAvoidingAvatars = avoid; }

    // Record: the AI record, the goal point, bool avoiding avatars.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    crPoint3 fGoal;
    bool fAvoidingAvatars = false; // every sender sets it
};
