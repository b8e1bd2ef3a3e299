// Shared pieces of the armature tests: brains and tasks that note what the
// armature and the brain base ask of them, in one log, and a scene fixture
// that attaches armatures as a page links them.
#pragma once

#include "PubUtilLib/voAnimation/AnimTestSupport.h"
#include "PubUtilLib/voStatusLog/LogTestSupport.h"
#include "voAvatar/voArmatureBrain.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvatarCreatable.h"

#include <string>
#include <vector>

namespace avtest {

using Log = std::vector<std::string>;

// Brain and task classes of the test, in the free part of the index space.
inline constexpr uint16_t TestBrainIDX = 0x0520;
inline constexpr uint16_t OtherBrainIDX = 0x0521;
inline constexpr uint16_t TestTaskIDX = 0x0522;

// A brain that logs its hooks as "<name>:<hook>" and answers Apply with
// fApplyResult after running the base (tasks, animations).
class TestBrain : public voArmatureBrain {
    VO_CREATABLE(TestBrain, voArmatureBrain)
public:
    TestBrain() = default;
    TestBrain(std::string name, Log* log) : fName(std::move(name)), fLog(log) {}
    ~TestBrain() override { Note("deleted"); }

    bool Apply(double time, float elapsed) override {
        Note("Apply");
        voArmatureBrain::Apply(time, elapsed);
        return fApplyResult;
    }
    void Activate(voArmatureModBase* armature) override {
        Note("Activate");
        voArmatureBrain::Activate(armature);
    }
    void Deactivate() override { Note("Deactivate"); }
    void Suspend() override { Note("Suspend"); }
    void Resume() override { Note("Resume"); }
    bool LeaveAge() override {
        Note("LeaveAge");
        voArmatureBrain::LeaveAge();
        return fLeaveWithAge;
    }

    void Note(const std::string& what) const {
        if (fLog)
            fLog->push_back(fName + ":" + what);
    }

    std::string fName;
    Log* fLog = nullptr;
    bool fApplyResult = true;
    bool fLeaveWithAge = false;
};

// A second brain class, for lookups by class.
class OtherBrain : public TestBrain {
    VO_CREATABLE(OtherBrain, TestBrain)
public:
    OtherBrain() = default;
    OtherBrain(std::string name, Log* log) : TestBrain(std::move(name), log) {}
};

// A task that logs each call as "<name>:<call>"; Start answers false while
// fRefusals lasts, Process true until it has run fPasses times.
class TestTask : public voAvTask {
    VO_CREATABLE(TestTask, voAvTask)
public:
    TestTask() = default;
    TestTask(std::string name, Log* log) : fName(std::move(name)), fLog(log) {}
    ~TestTask() override { Note("deleted"); }

    bool Start(voArmatureMod*, voArmatureBrain*, double, float) override {
        Note("Start");
        if (fRefusals > 0) {
            --fRefusals;
            return false;
        }
        return true;
    }
    bool Process(voArmatureMod*, voArmatureBrain*, double, float) override {
        Note("Process");
        return ++fProcessed < fPasses;
    }
    void Finish(voArmatureMod*, voArmatureBrain*, double, float) override { Note("Finish"); }
    void LeaveAge(voArmatureMod*) override { Note("LeaveAge"); }
    void Note(const std::string& what) const {
        if (fLog)
            fLog->push_back(fName + ":" + what);
    }

    std::string fName;
    Log* fLog = nullptr;
    int fRefusals = 0;
    int fPasses = 1;
    int fProcessed = 0;
};

// Everything logged so far, emptying the log.
// The pose a root bone rests in: no turn, no scale.
inline crAffineParts RestPose() {
    crAffineParts parts;
    parts.fQ = crQuat(0, 0, 0, 1);
    parts.fU = crQuat(0, 0, 0, 1);
    return parts;
}

// Lines that refuse another client's message for the local avatar, read
// from the display of the log they are written to by name. Its file is no
// witness: with the tests' avatar manager, which makes no log, the lines go
// to a log made on first use, whose file an avatar manager of a later test
// replaces with its own log of the same name. A test empties the display
// first (EmptyAvatarLogDisplay), since the display keeps its last 40 lines.
inline voStatusLog* AvatarLogByName() {
    return voStatusLog::IFindLog("Avatar.log");
}
inline void EmptyAvatarLogDisplay() {
    AvatarLogByName()->Clear();
}
inline size_t OtherClientRefusals() {
    size_t count = 0;
    for (const std::string& line : logtest::Peek::Lines(AvatarLogByName()))
        count += line.find("refused from another client on the local avatar") != std::string::npos;
    return count;
}

inline Log Take(Log& log) {
    Log out;
    out.swap(log);
    return out;
}

class ArmatureFixture : public animtest::AnimFixture {
protected:
    // An armature on a new scene object, attached as a page attaches it.
    template <class T = voArmatureMod>
    T* AddArmature(const std::string& name, voSceneObject** objOut = nullptr) {
        voSceneObject* so = MakeObject(name);
        auto* arm = fMgr->AddLoaded<T>(name + "Armature");
        LinkModifier(so, arm);
        if (objOut)
            *objOut = so;
        return arm;
    }
    // A mesh scene object with a draw interface, whose kDisable shows
    // whether it is hidden.
    voSceneObject* MakeMesh(const std::string& name) {
        voSceneObject* so = MakeObject(name);
        auto* di = fMgr->AddLoaded<voDrawInterface>(name + "Draw");
        LinkInterface(so, di);
        return so;
    }
    static bool Hidden(voSceneObject* mesh) {
        return mesh->GetDrawInterface()->GetProperty(voDrawInterface::kDisable);
    }
    // A "Bone_Root" modifier on the object, resting in RestPose. The
    // modifier never owns its channels: the fixture keeps the pose in
    // fRests, which a test clears after the avatars it served.
    voAGModifier* AddRoot(voSceneObject* so, const std::string& name) {
        auto* root = fMgr->AddLoaded<voAGModifier>(name);
        root->SetChannelName("Bone_Root");
        fRests.emplace_back(new voMatrixConstant("Bone_Root", RestPose()), crStealRef);
        root->SetApplicator(new voMatrixChannelApplicator(fRests.back().Get(), "Bone_Root"));
        LinkModifier(so, root);
        return root;
    }
    // A one-second clip, known to the animation registry by its name, that
    // moves the channel by motion; a looping one loops over that second.
    voATCAnim* MotionClip(const std::string& name, const char* channelName, const crVector3& motion,
                          bool loops) {
        auto* clip = fMgr->AddLoaded<voATCAnim>(name);
        clip->SetName(name.c_str());
        clip->SetStart(0.f);
        clip->SetEnd(1.f);
        if (loops)
            clip->SetLoopEnd(1.f);
        clip->SetAutoStart(false);
        auto* compound = new voCompoundController;
        auto* track = new voLeafController;
        track->AllocKeys(2, crKeyFrame::kPoint3KeyFrame);
        auto* keys = track->GetKeys<crPoint3Key>();
        (*keys)[0].fFrame = 0;
        (*keys)[0].fValue = crPoint3(0, 0, 0);
        (*keys)[1].fFrame = uint16_t(crKeyFrame::kFramesPerSecond);
        (*keys)[1].fValue = crPoint3(motion.fX, motion.fY, motion.fZ);
        compound->SetPosController(track);
        auto* channel = new voMatrixControllerChannel(compound, RestPose());
        channel->SetName(channelName);
        clip->AddApplicator(new voMatrixChannelApplicator(channel, channelName));
        voAGAnim::AddAnim(name.c_str(), clip);
        return clip;
    }
    // A looping clip that moves the root dy along y a second.
    voATCAnim* RootClip(const std::string& name, float dy) {
        return MotionClip(name, "Bone_Root", crVector3(0, dy, 0), true);
    }
    static void Place(voSceneObject* so, float x, float y, float z) {
        crMatrix44 l2w;
        l2w.MakeTranslateMat(crVector3(x, y, z));
        crMatrix44 w2l;
        l2w.GetInverse(&w2l);
        so->SetTransform(l2w, w2l);
        // The world transform is read in the same frame.
        so->GetVolatileCoordinateInterface()->FlushTransform();
    }

    std::vector<crRef<voMatrixConstant>> fRests; // rest poses of AddRoot
};

// Records of the test brain read back through the factory.
VO_REGISTER_CREATABLE(TestBrain);

} // namespace avtest
