// vtAvatar from scripts: behaviours, co-op animations, modes and bones, and its texts.
#include "AvatarGlueFixture.h"
#include "support/UserData.h"

#include <gtest/gtest.h>

// Runs short script expressions against the avatar wrapper and compares both the text they return
// and the engine messages they cause. A test evaluates a call, then takes the resulting traffic
// from Delivered, which hands back only what has arrived since it was last asked, so the order of
// calls and collections matters. Tests that expect silence end by checking that this list is
// empty. The later tests cover an avatar that has been unloaded, and the exact docstrings, method
// order and argument errors that scripts see.
[[maybe_unused]] const auto* const gAvatarUserData = test::UseTemporaryUserData();

namespace {

using namespace avatarglue;
using namespace voVault;

// ---- Behaviours ----

TEST_F(AvatarPageTest, AOneShotPointGetsOneNewMessagePerAvatarKey) {
    // E lives on in the script's globals, so the expressions evaluated later can use it. Adding
    // K[2] gives the handle two avatars, which is what makes the count and order of messages below
    // worth checking.
    ASSERT_EQ(test::ExecScript("E = T.handle(1)\nE.addKey(K[2])\n"), "");
    struct Case {
        const char* fCall;
        // The flags expected for each form of the call. Leaving out the last argument keeps kProp,
        // and a 0 there removes it, but only when the force argument is 0: the call with 1, 0
        // still expects kProp together with kForce. Forcing therefore wins over a request to stay
        // local.
        uint32_t fFlags;
    } cases[] = {
        {"E.avatar.runBehavior(K[3], 0)", kLocal | kProp},
        {"E.avatar.runBehavior(K[3], 1, 0)", kLocal | kProp | kForce},
        {"E.avatar.runBehavior(K[3], 0, 0)", kLocal},
        {"E.avatar.runBehavior(K[3], 1)", kLocal | kProp | kForce},
    };
    // The same handle serves all four calls, so the third case, which expects bare kLocal after a
    // forced one, also shows that a force argument does not stick to the handle.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fCall);
        ASSERT_EQ(test::EvalScript(c.fCall), "None");
        std::vector<Seen> seen = Delivered();
        // The point turns each message into a one-shot for its avatar.
        ASSERT_EQ(seen.size(), 4u);
        // Deliveries come in pairs, one pair for each avatar: the message to the point, then the
        // one-shot the point sends on. Indexes 0 and 2 are thus the script's own messages and 1
        // and 3 the point's answers. The first avatar's answer arrives before the second avatar's
        // request.
        auto* first = voOneShotMsg::ConvertNoRef(seen[0].fMsg.Get());
        auto* second = voOneShotMsg::ConvertNoRef(seen[2].fMsg.Get());
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_NE(first, second); // never the same message sent again
        // The player key is what tells the point which avatar to animate, and it follows the order
        // of the handle's keys: AvatarA first, then the added AvatarB.
        EXPECT_EQ(first->GetPlayerKey(), Find("AvatarA", voSceneObject::Index()));
        EXPECT_EQ(second->GetPlayerKey(), Find("AvatarB", voSceneObject::Index()));
        for (voOneShotMsg* msg : {first, second}) {
            EXPECT_EQ(msg->GetAllBCastFlags(), c.fFlags);
            // With no reply key set, the sender is the script's own modifier. The SetNotify test
            // shows the other case.
            EXPECT_EQ(msg->GetSender(), Find("cPyAvatar", voPythonFileMod::Index()));
            EXPECT_EQ(msg->GetReceivers(),
                      std::vector<voKey>{Find("WavePoint", RecordingOneShotIDX)});
        }
        EXPECT_EQ(seen[1].fWho, "AvatarAArmature");
        EXPECT_EQ(seen[3].fWho, "AvatarBArmature");
        auto* shot = voAvOneShotMsg::ConvertNoRef(seen[3].fMsg.Get());
        ASSERT_NE(shot, nullptr);
        // The name carries the prefix of the avatar that plays it, so AvatarB gets the Female
        // version. The seek point is the scene object named Point, not the one-shot modifier
        // WavePoint that received the request.
        EXPECT_EQ(shot->fAnimName, "FemaleWave");
        EXPECT_EQ(shot->fSeekPoint, Find("Point", voSceneObject::Index()));
    }
    // Only a one-shot point or a multistage behaviour runs: the crate, an
    // empty key and an avatar without keys send nothing.
    Check({{"E.avatar.runBehavior(K[5], 1)", "None"},
           {"E.avatar.runBehavior(NIL, 1)", "None"},
           {"N.avatar.runBehavior(K[3], 1)", "None"},
           {"E.avatar.runBehaviorSetNotify(K[3], T.key, 1)", "None"}});
    // This covers all four calls above at once. They return None just as successful calls do, so a
    // script cannot tell from the result that nothing was sent.
    EXPECT_TRUE(Delivered().empty());
}

// A multistage behaviour is started by a notify message that looks like a click, not by a one-shot
// message. The test follows it until the generic brain is running, then steers that brain through
// its stages. The order matters: the brain exists only once the first deliveries have been made.
TEST_F(AvatarPageTest, AMultistageBehaviourIsClickedByTheAvatar) {
    const voKey benchKey = Find("BenchBehavior", RecordingMultistageIDX);
    const voKey avatarKey = Find("AvatarA", voSceneObject::Index());
    ASSERT_EQ(test::EvalScript("A.avatar.runBehavior(K[4], 1)"), "None");
    std::vector<Seen> seen = Delivered();
    // The behaviour seeks the avatar and pushes its generic brain.
    ASSERT_EQ(seen.size(), 3u);
    // The click must look complete to the behaviour: state 1, the avatar's key inside it and the
    // behaviour as the only receiver. The avatar key is how the behaviour knows whom to send the
    // seek and the brain to.
    auto* click = voNotifyMsg::ConvertNoRef(seen[0].fMsg.Get());
    ASSERT_NE(click, nullptr);
    EXPECT_EQ(click->GetAllBCastFlags(), kLocal | kProp | kForce);
    EXPECT_EQ(click->fState, 1.f);
    EXPECT_EQ(click->GetAvatarKey(), avatarKey);
    EXPECT_EQ(click->GetReceivers(), std::vector<voKey>{benchKey});
    EXPECT_NE(voAvSeekMsg::ConvertNoRef(seen[1].fMsg.Get()), nullptr);
    EXPECT_NE(voAvPushBrainMsg::ConvertNoRef(seen[2].fMsg.Get()), nullptr);
    Check({{"A.avatar.getCurrentMode()", "0"}});
    // The brain can be fetched only now, because it is put in place by the push message that
    // Delivered has just handed over. The mode read above is 0 while this brain is current,
    // against 6 for the human brain in the modes test.
    auto* brain = voAvBrainGeneric::ConvertNoRef(fA->GetCurrentBrain());
    ASSERT_NE(brain, nullptr);
    EXPECT_EQ(brain->GetNumStages(), 3u);

    // The stages: -1 ends it.
    Check({{"A.avatar.gotoStage(K[4], -1, 0.5, 0, 0.0, 0, 1, 1)", "None"}});
    seen = Delivered();
    ASSERT_EQ(seen.size(), 1u);
    // The arguments after the key are stage, transition time, set-time flag, new time,
    // set-direction flag, forward flag and force flag. Here that means stage -1 with a blend of
    // 0.5, a value a float holds exactly, so plain equality is fine.
    auto* go = voAvBrainGenericMsg::ConvertNoRef(seen[0].fMsg.Get());
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->fType, voAvBrainGenericMsg::kGotoStage);
    EXPECT_EQ(go->fWhichStage, -1);
    EXPECT_EQ(go->fTransitionTime, 0.5f);
    EXPECT_EQ(go->GetAllBCastFlags(), kLocal | kProp | kForce);
    // The stage message goes straight to the avatar's armature modifier, not to the behaviour
    // named in the call.
    EXPECT_EQ(go->GetReceivers(), std::vector<voKey>{fA->GetKey()});
    // The message has been acted on as well as sent: stage -1 has put the brain into its exit
    // mode.
    EXPECT_EQ(brain->GetMode(), voAvBrainGeneric::kExit);

    // Stage 257 travels as it is; next and previous send stage 0.
    Check({{"A.avatar.gotoStage(K[4], 257, 0.0, 1, 2.5, 1, 0, 0)", "None"},
           {"A.avatar.nextStage(K[4], 0.0, 0, 0.0, 0, 1, 0)", "None"},
           {"A.avatar.previousStage(K[4], 0.0, 0, 0.0, 0, 1, 0)", "None"}});
    seen = Delivered();
    ASSERT_EQ(seen.size(), 3u);
    auto* far = voAvBrainGenericMsg::ConvertNoRef(seen[0].fMsg.Get());
    // 257 is chosen because it does not fit in a byte: cut to eight bits it would arrive as 1, a
    // perfectly plausible stage number, and the mistake would go unnoticed.
    EXPECT_EQ(far->fWhichStage, 257);
    EXPECT_TRUE(far->fSetTime);
    EXPECT_EQ(far->fNewTime, 2.5f);
    EXPECT_TRUE(far->fSetDirection);
    // The set-direction flag is 1 and the forward flag 0, so the pair must arrive as true and
    // false. Using different values shows that the two are not swapped.
    EXPECT_FALSE(far->fNewDirection);
    // Without force a stage message stays local, with neither kProp nor kForce. This differs from
    // runBehavior, whose unforced default still includes kProp.
    EXPECT_EQ(far->GetAllBCastFlags(), kLocal);
    EXPECT_EQ(voAvBrainGenericMsg::ConvertNoRef(seen[1].fMsg.Get())->fType,
              voAvBrainGenericMsg::kNextStage);
    EXPECT_EQ(voAvBrainGenericMsg::ConvertNoRef(seen[2].fMsg.Get())->fType,
              voAvBrainGenericMsg::kPrevStage);
    // Only a multistage behaviour has stages.
    Check({{"A.avatar.gotoStage(K[3], 1, 0.0, 0, 0.0, 0, 1, 0)", "None"},
           {"A.avatar.nextStage(NIL, 0.0, 0, 0.0, 0, 1, 0)", "None"}});
    // A one-shot key and an empty key are both dropped quietly: the calls return None and no stage
    // message reaches the avatar.
    EXPECT_TRUE(Delivered().empty());
}

// Compares a handle that has an avatar with one that has none. Unlike a one-shot point, a
// multistage behaviour is still sent a message when the handle has no avatar, but that message
// carries no avatar key.
TEST_F(AvatarPageTest, SetNotifyMakesTheReplyKeyTheSender) {
    const voKey reply = Find("Crate", voSceneObject::Index());
    ASSERT_EQ(test::EvalScript("A.avatar.runBehaviorSetNotify(K[4], K[5], 0)"), "None");
    ASSERT_EQ(test::EvalScript("N.avatar.runBehaviorSetNotify(K[4], K[5], 0, 0)"), "None");
    std::vector<Seen> seen = Delivered();
    // Only a lower bound is checked, because the behaviour's own reactions to the first click may
    // lie between the two messages. The first click is therefore read from the front and the
    // second from the back.
    ASSERT_GE(seen.size(), 2u);
    auto* click = voNotifyMsg::ConvertNoRef(seen[0].fMsg.Get());
    ASSERT_NE(click, nullptr);
    EXPECT_EQ(click->GetSender(), reply);
    // The two masks differ by 0x40: the first call leaves out the last argument and gets 0x840,
    // the second passes 0 there and gets 0x800.
    EXPECT_EQ(click->GetAllBCastFlags(), 0x840u);
    // Without receivers there is no click: the behaviour has no avatar.
    auto* bare = voNotifyMsg::ConvertNoRef(seen.back().fMsg.Get());
    ASSERT_NE(bare, nullptr);
    EXPECT_NE(bare, click);
    EXPECT_EQ(bare->GetAvatarKey(), voKey());
    EXPECT_EQ(bare->GetAllBCastFlags(), 0x800u);
}

// The call builds four messages in which each one is the finish callback of the one before, so the
// avatars take turns: A seeks, B seeks, B plays, A plays. Range is tested before anything is sent,
// and the boolean result tells the script whether the chain was started.
TEST_F(AvatarPageTest, ACoopAnimationChainsBothAvatars) {
    // Exactly at the range it goes; the far avatar is a hair too far.
    Check({{"A.avatar.runCoopAnim(K[6], 'Hug', 'Hug', 6.0)", "False"}});
    EXPECT_TRUE(Delivered().empty());
    Check({{"A.avatar.runCoopAnim(K[2], 'Give', 'Take', 6.0, 2.0)", "True"}});
    std::vector<Seen> seen = Delivered();
    // B stands at x = 6 and A at 0, so the distance equals the range of 6.0 and is accepted. With
    // a distance of 2.0 between them, A's goal is 6 - 2 = 4.
    ASSERT_EQ(seen.size(), 4u);
    const char* who[] = {"AvatarAArmature", "AvatarBArmature", "AvatarBArmature",
                         "AvatarAArmature"};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].fWho, who[i]);
        // The call has no force argument, yet all four messages are forced to the network.
        EXPECT_EQ(seen[i].fMsg->GetAllBCastFlags(), kLocal | kMods | kProp | kForce);
        // The sender is the empty key here, unlike runBehavior, where it is the script's modifier.
        EXPECT_EQ(seen[i].fMsg->GetSender(), voKey());
        // Each one's end sends the next.
        if (i < 3) {
            // Comparing pointers proves that the very message delivered next was hanging on this
            // one, not just an equal copy. The last link has no follower, so the chain ends there.
            EXPECT_EQ(seen[i].fFinish, seen[i + 1].fMsg.Get());
        }
    }
    EXPECT_EQ(seen[3].fFinish, nullptr);
    auto* activeSeek = voAvSeekMsg::ConvertNoRef(seen[0].fMsg.Get());
    auto* targetSeek = voAvSeekMsg::ConvertNoRef(seen[1].fMsg.Get());
    // The conversion must fail, which shows that the first two messages are plain seeks and carry
    // no animation of their own.
    EXPECT_EQ(voAvOneShotMsg::ConvertNoRef(activeSeek), nullptr);
    EXPECT_EQ(voAvOneShotMsg::ConvertNoRef(targetSeek), nullptr);
    // A walks to two units before B, facing it; B turns to A's seek point.
    EXPECT_EQ(activeSeek->fTargetPos, crPoint3(4.f, 0.f, 0.f));
    EXPECT_EQ(activeSeek->fTargetLookAt, crPoint3(6.f, 0.f, 0.f));
    EXPECT_EQ(targetSeek->fTargetPos, crPoint3(6.f, 0.f, 0.f));
    EXPECT_EQ(targetSeek->fTargetLookAt, crPoint3(4.f, 0.f, 0.f));
    // The seek point stays empty because the goal is given as coordinates. The one-shot at the end
    // does the opposite and names a scene object.
    EXPECT_EQ(activeSeek->fSeekPoint, voKey());
    EXPECT_EQ(activeSeek->fFlags, voAvSeekMsg::kSeekFlagForce3rdPersonOnStart);
    // The two animations, each with its avatar's prefix, start one right
    // after the other.
    auto* targetShot = voAvOneShotMsg::ConvertNoRef(seen[2].fMsg.Get());
    auto* activeShot = voAvOneShotMsg::ConvertNoRef(seen[3].fMsg.Get());
    ASSERT_NE(targetShot, nullptr);
    ASSERT_NE(activeShot, nullptr);
    EXPECT_EQ(targetShot->fAnimName, "FemaleTake");
    EXPECT_EQ(activeShot->fAnimName, "MaleGive");
    // A's animation uses A itself as seek point, so it plays where the avatar already stands after
    // its walk.
    EXPECT_EQ(activeShot->fSeekPoint, Find("AvatarA", voSceneObject::Index()));
    EXPECT_TRUE(activeShot->fSmartSeek);
    EXPECT_EQ(activeShot->fDuration, 0.f);

    // Standing still, A keeps its own place and still faces B.
    Check({{"A.avatar.runCoopAnim(K[2], 'Give', 'Take', 6.0, 2.0, 0)", "True"}});
    seen = Delivered();
    ASSERT_EQ(seen.size(), 4u);
    // The origin is also where A began. Handling the first chain's messages has not moved it in
    // this test, otherwise this goal would be x = 4.
    EXPECT_EQ(voAvSeekMsg::ConvertNoRef(seen[0].fMsg.Get())->fTargetPos, crPoint3(0.f, 0.f, 0.f));
    // No avatar on either side: nothing.
    Check({{"A.avatar.runCoopAnim(K[5], 'Give', 'Take')", "False"},
           {"N.avatar.runCoopAnim(K[2], 'Give', 'Take')", "False"}});
    EXPECT_TRUE(Delivered().empty());
}

TEST_F(AvatarPageTest, ModesBonesNotificationsAndSubworlds) {
    const voKey crate = Find("Crate", voSceneObject::Index());
    Check({
        // Only the human brain.
        {"A.avatar.getCurrentMode()", "6"},
        {"T.handle(5).avatar.getCurrentMode()", "6"},
        {"A.avatar.findBone('Bone_Hand').getName()", "AvatarA"},
        {"A.avatar.findBone('Bone_Head')", "NameError: Bone Bone_Head not found"},
        {"B.avatar.findBone('Bone_Hand')", "NameError: Bone Bone_Hand not found"},
        {"[A.avatar.registerForBehaviorNotify(K[5]) for i in range(2)]", "[None, None]"},
        {"A.avatar.unRegisterForBehaviorNotify(K[2])", "None"},
        {"A.avatar.setDontPanicLink(1)", "None"},
        {"A.avatar.enterSubWorld(T.handle(5))", "None"},
        {"A.avatar.exitSubWorld()", "None"},
        {"A.avatar.enterSubWorld(N)", "None"},
    });
    // Registering the same key twice leaves a single entry, and removing K[2], which was never
    // registered, changes nothing.
    EXPECT_EQ(fA->GetNotifyKeys(), std::vector<voKey>{crate});
    EXPECT_TRUE(fA->GetDontPanicLink());
    std::vector<Seen> seen = Delivered();
    // Three subworld calls give only two messages, since N has no key that could name a world.
    ASSERT_EQ(seen.size(), 2u);
    auto* enter = voSubWorldMsg::ConvertNoRef(seen[0].fMsg.Get());
    auto* leave = voSubWorldMsg::ConvertNoRef(seen[1].fMsg.Get());
    ASSERT_NE(enter, nullptr);
    ASSERT_NE(leave, nullptr);
    EXPECT_EQ(enter->GetWorldKey(), crate);
    // Leaving uses the same message type as entering; the empty world key is what marks it as an
    // exit.
    EXPECT_EQ(leave->GetWorldKey(), voKey());
    EXPECT_EQ(enter->GetAllBCastFlags(), kLocal | kProp);
    Check({{"A.avatar.unRegisterForBehaviorNotify(K[5])", "None"}});
    EXPECT_TRUE(fA->GetNotifyKeys().empty());
}

TEST_F(AvatarPageTest, OneShotGoesToEveryReceiver) {
    // oneShot takes no force argument, so the handle's own netForce setting is what adds kForce to
    // the flags checked below.
    ASSERT_EQ(test::ExecScript("E = T.handle(1)\nE.addKey(K[2])\nE.netForce(1)\n"), "");
    Check({{"E.avatar.oneShot(K[3], 2.5, 1, 'Bow', 0, 1)", "None"}});
    std::vector<Seen> seen = Delivered();
    ASSERT_EQ(seen.size(), 2u);
    auto* shot = voAvOneShotMsg::ConvertNoRef(seen[0].fMsg.Get());
    ASSERT_NE(shot, nullptr);
    // One message is shared by both receivers, where runBehavior makes a new one for each avatar.
    // A change made to it while the first avatar handles it would be seen by the second.
    EXPECT_EQ(seen[1].fMsg.Get(), shot);
    // The name is sent just as the script gave it. No Male or Female prefix is added here, unlike
    // in runCoopAnim.
    EXPECT_EQ(shot->fAnimName, "Bow");
    EXPECT_EQ(shot->fDuration, 2.5f);
    EXPECT_TRUE(shot->fSmartSeek);
    // Drivable is passed as 0 and reversible as 1, next to each other in the call, so swapping
    // them would fail here.
    EXPECT_TRUE(shot->fReversible);
    EXPECT_FALSE(shot->fDrivable);
    EXPECT_EQ(shot->GetAllBCastFlags(), kLocal | kMods | kProp | kForce);
    EXPECT_EQ(shot->GetNumReceivers(), 2u);
}

// A plain animation plays once on the avatar, and not again while attached.
TEST_F(AvatarPageTest, SimpleAnimationsAttachOnce) {
    // Makes sure the animation is loaded. Otherwise a failure below could not be told apart from
    // the quiet None that an unknown name gives.
    ASSERT_NE(voAGAnim::FindAnim("MaleBow"), nullptr);
    const size_t before = fA->GetNumAnimations();
    Check({{"A.avatar.playSimpleAnimation('MaleBow')", "None"}});
    ASSERT_NE(fA->FindAnimInstance("MaleBow"), nullptr);
    EXPECT_EQ(fA->GetNumAnimations(), before + 1);
    Check({{"A.avatar.playSimpleAnimation('MaleBow')", "None"},
           {"A.avatar.playSimpleAnimation('MaleNothing')", "None"},
           {"N.avatar.playSimpleAnimation('MaleBow')", "None"}});
    // The count is still one higher than before: the repeat, the unknown name and the handle
    // without an avatar attached nothing.
    EXPECT_EQ(fA->GetNumAnimations(), before + 1);
    // Detached by hand so that the avatar ends the test with the animations it started with.
    fA->DetachAnimation("MaleBow");
}

// The avatar goes first: the script's handle finds none and sends nothing.
TEST_F(AvatarPageTest, AnAvatarThatWentIsNoLongerFound) {
    // The key has to be read while fA still points to a living object, because Unload needs it
    // after the modifier has been taken off its scene object.
    const voKey armatureKey = fA->GetKey();
    Object(Find("AvatarA", voSceneObject::Index()))->RemoveModifier(fA);
    fMgr->Unload(armatureKey);
    // The pointer would dangle after the unload, so it is cleared before anything else can use it.
    // The calls below go through the script handle, whose scene object still exists. Their answers
    // are the fallbacks for a missing avatar: mode 6, clothing group -1, False, or the same
    // NameError as for an unknown bone. A mode of 6 is therefore no proof that an avatar is there.
    fA = nullptr;
    Check({{"A.avatar.getCurrentMode()", "6"},
           {"A.avatar.runCoopAnim(K[2], 'Give', 'Take')", "False"},
           {"A.avatar.gotoStage(K[4], -1, 0.0, 0, 0.0, 0, 1, 0)", "None"},
           {"A.avatar.findBone('Bone_Hand')", "NameError: Bone Bone_Hand not found"},
           {"A.avatar.getAvatarClothingGroup()", "-1"},
           {"A.avatar.saveClothingToFile('gone.outfit')", "False"}});
    EXPECT_TRUE(Delivered().empty());
}

// ---- Texts ----

// The method table in its order, each docstring and each argument error
// exactly as scripts and the stub generator see them.
TEST_F(AvatarPageTest, DocstringsAndArgumentErrorsAreExact) {
    // The docstrings of nextStage and previousStage differ only in their last two words, so they
    // share this beginning. gotoStage takes an extra stage parameter and is written out in full.
    const std::string stage =
        "Params: behaviorKey,transitionTime,setTimeFlag,newTime,SetDirectionFlag,isForward,"
        "netForce\nTells a multistage behavior to go to the ";
    // The order of the rows is part of the test, since the expected method list is built from
    // them. A new method needs its row at the same position it has in the class.
    const std::pair<const char*, std::string> docs[] = {
        {"netForce", "Params: forceFlag\nSpecify whether this object needs to use messages that "
                     "are forced to the network\n- This is to be used if your Python program is "
                     "running on only one client\nSuch as a game master, only running on the "
                     "client that owns a particular object"},
        {"oneShot", "Params: seekKey,duration,usePhysicsFlag,animationName,drivableFlag,"
                    "reversibleFlag\nPlays a one-shot animation on the avatar"},
        {"runBehavior", "Params: behaviorKey,netForceFlag\nRuns a behavior on the avatar. Can be a "
                        "single or multi-stage behavior."},
        {"runBehaviorSetNotify", "Params: behaviorKey,replyKey,netForceFlag\nSame as runBehavior, "
                                 "except send notifications to specified keyed object"},
        {"runCoopAnim", "Params: targetKey,activeAvatarAnim,targetAvatarAnim,range=6,dist=3,move=1"
                        "\nSeek near another avatar and run animations on both."},
        {"nextStage", stage + "next stage"},
        {"previousStage", stage + "previous stage"},
        {"gotoStage", "Params: behaviorKey,stage,transitionTime,setTimeFlag,newTime,"
                      "SetDirectionFlag,isForward,netForce\nTells a multistage behavior to go to a "
                      "particular stage"},
        {"getAvatarClothingGroup", "Returns what clothing group the avatar belongs to.\nIt is also "
                                   "a means to determine if avatar is male or female"},
        {"getEntireClothingList", "Params: clothing_type\nGets the entire list of clothing "
                                  "available. 'clothing_type' not used\nNOTE: should use "
                                  "getClosetClothingList"},
        {"getClosetClothingList", "Params: clothing_type\nReturns a list of clothes for the avatar "
                                  "that are in specified clothing group."},
        {"getAvatarClothingList",
         "Returns a list of clothes that the avatar is currently wearing."},
        {"getMatchingClothingItem", "Params: clothingName\nFinds the matching clothing item that "
                                    "goes with 'clothingName'\nUsed to find matching left and "
                                    "right gloves and shoes."},
        {"wearClothingItem", "Params: clothing_name,update=1\nTells the avatar to wear a "
                             "particular item of clothing.\nAnd optionally hold update until later "
                             "(for applying tinting before wearing)."},
        {"removeClothingItem", "Params: clothing_name,update=1\nTells the avatar to remove a "
                               "particular item of clothing."},
        {"tintClothingItem", "Params: clothing_name,tint,update=1\nTells the avatar to tint(color) "
                             "a particular item of clothing that they are already wearing.\n'tint' "
                             "is a vtColor object"},
        {"tintClothingItemLayer", "Params: clothing_name,tint,layer,update=1\nTells the avatar to "
                                  "tint(color) a particular layer of a particular item of "
                                  "clothing."},
        {"getTintClothingItem", "Params: clothing_name,layer=1\nReturns a vtColor of a particular "
                                "item of clothing that the avatar is wearing.\nThe color will be a "
                                "vtColor object."},
        {"tintSkin", "Params: tint,update=1\nTints all of the skin on the avatar, with the vtColor "
                     "tint"},
        {"getTintSkin", "Returns a vtColor of the current skin tint for the avatar"},
        {"enterSubWorld", "Params: sceneobject\nPlaces the avatar into the subworld of the "
                          "vtSceneObject specified"},
        {"exitSubWorld", "Exits the avatar from the subWorld where it was"},
        {"setMorph", "Params: clothing_name,layer,value\nSet the morph value (clipped between -1 "
                     "and 1)"},
        {"getMorph", "Params: clothing_name,layer\nGet the current morph value"},
        {"setSkinBlend", "Params: layer,value\nSet the skin blend (value between 0 and 1)"},
        {"getSkinBlend", "Params: layer\nGet the current skin blend value"},
        {"saveClothing", "Saves the current clothing options (including morphs) to the vault"},
        {"getUniqueMeshList", "Params: clothing_type\nReturns a list of unique clothing items of "
                              "the desired type (different meshes)"},
        {"getAllWithSameMesh", "Params: clothing_name\nReturns a lilst of all clothing items that "
                               "use the same mesh as the specified one"},
        {"getWardrobeClothingList", "Return a list of items that are in the avatars closet"},
        {"addWardrobeClothingItem", "Params: clothing_name,tint1,tint2\nTo add a clothing item to "
                                    "the avatar's wardrobe (closet)"},
        {"setReplyKey", "Params: key\nSets the sender's key"},
        {"getCurrentMode", "Returns current brain mode for avatar"},
        {"registerForBehaviorNotify", "Params: selfKey\nThis will register for behavior notifies "
                                      "from the avatar"},
        {"unRegisterForBehaviorNotify", "Params: selfKey\nThis will unregister behavior "
                                        "notifications"},
        {"playSimpleAnimation", "Params: animName\nPlay simple animation on avatar"},
        {"saveClothingToFile", "Params: filename\nSave avatar clothing to a file"},
        {"loadClothingFromFile", "Params: filename\nLoad avatar clothing from a file"},
        {"setDontPanicLink", "Type: (value: bool) -> None\nDisables panic linking to Personal Age "
                             "(warps the avatar back to the start instead)"},
        {"findBone", "Type: (bone_name: str) -> vtSceneObject\nFind the vtSceneObject for the "
                     "requested bone"},
    };
    // Builds the text Python prints for a list of strings, such as ['netForce', 'oneShot', ...].
    // The string starts with one bracket, so a size above 1 means a name is already there and a
    // comma is needed. The result is compared with the class dictionary, leaving out names that
    // begin with an underscore, so a missing, extra or moved method fails.
    std::string order = "[";
    for (const auto& [method, doc] : docs) {
        EXPECT_EQ(test::EvalScript(std::string("vtAvatar.") + method + ".__doc__"), doc) << method;
        order += std::string(order.size() > 1 ? ", '" : "'") + method + "'";
    }
    order += "]";
    Check({{"[n for n in vtAvatar.__dict__ if not n.startswith('_')]", order},
           {"vtAvatar.__doc__", "Vosmar avatar class"},
           {"vtAvatar()", "RuntimeError: Cannot create vtAvatar objects from Python"}});

    // Argument errors, typos included; none of them sends anything.
    const std::pair<const char*, const char*> errors[] = {
        {"netForce('x')", "netForce expects a boolean"},
        {"oneShot(K[3], 1.0, 1, 2, 0, 0)",
         "oneShot expects a vtKey, float, boolean, string, and two booleans"},
        {"runBehavior('x', 0)",
         "runBehavior expects a vtKey and a boolean and an optional boolean"},
        {"runBehaviorSetNotify(K[3], 'x', 0)",
         "runBehaviorSetNotify expects two vtKeys and a boolean and an optional boolean"},
        {"runCoopAnim(K[2], 'a')",
         "runCoopAnim expects a vtkey and two strings and an optional float and boolean"},
        {"nextStage(K[4])", "nextStage expects a vtkey, float, bool, float, and three booleans"},
        {"previousStage(1, 0.0, 0, 0.0, 0, 1, 0)",
         "previousStage expects a vtkey, float, bool, float, and three booleans"},
        {"gotoStage(K[4], 'one', 0.0, 0, 0.0, 0, 1, 0)",
         "gotoStage expects a vtkey, long, float, bool, float, and three booleans"},
        {"setReplyKey(None)", "setReplyKey expects a vtKey object"},
        {"registerForBehaviorNotify(1)", "registerForBehaviorNotify expects a vtKey object"},
        {"unRegisterForBehaviorNotify(1)", "unRegisterForBehaviorNotify expects a vtKey object"},
        {"enterSubWorld(K[5])", "enterSubWorld expects a vtSceneObject"},
        {"playSimpleAnimation(b'Wave')", "playSimpleAnimation expects a string object"},
        {"setDontPanicLink(300)", "setDontPanicLink expects a boolean"},
        {"findBone(1)", "findBone expects a string bone name"},
        {"getEntireClothingList('x')", "getEntireClothingList expects a long"},
        {"getClosetClothingList('x')", "getClosetCothingList expects a long"},
        {"getMatchingClothingItem(1)", "getMatchingClothingItem expects a string"},
        {"wearClothingItem(1)", "wearClothingItem expects a string and an optional boolean"},
        {"removeClothingItem('a', 'b')",
         "removeClothingItem expects a string and an optional boolean"},
        {"tintClothingItem('a', 1)",
         "tintClothingItem expects a string, a vtColor, and an optional boolean"},
        {"tintClothingItemLayer('a', vtColor())", "tintClothingItemLayer expects a string, a "
                                                  "vtColor, an unsigned 8-bit int, and an "
                                                  "optional boolean"},
        {"getTintClothingItem('a', 'b')",
         "getTintClothingItem expects a string and an optional unsigned 8-bit int"},
        {"tintSkin(1)", "tintSkin expects a vtColor and an optional boolean"},
        {"setMorph('a', 1)", "setMorph expects a string, unsigned 8-bit int, and a float"},
        {"getMorph('a')", "getMorph expects a string, and an unsignd 8-bit int"},
        {"setSkinBlend(1)", "setSkinBlend expects an unsigned 8-bit int and a float"},
        {"getSkinBlend('a')", "getSkinBlend expects an unsigned 8-bit int"},
        {"getUniqueMeshList(1.5)", "getUniqueMeshList expects a long"},
        {"getAllWithSameMesh(None)", "getAllWithSameMesh expects a string"},
        {"addWardrobeClothingItem('a', vtColor(), 1)",
         "addWardrobeClothingItem expects a string and two vtColor objects"},
        {"saveClothingToFile(1)", "saveClothingToFile expects a string object"},
        {"loadClothingFromFile(None)", "loadClothingFromFile expects a string object"},
    };
    // EvalScript returns an exception as its type name and text, so one comparison covers both.
    // The call is streamed out to show which row failed.
    for (const auto& [call, text] : errors)
        EXPECT_EQ(test::EvalScript(std::string("A.avatar.") + call),
                  std::string("TypeError: ") + text)
            << call;
    // Arguments are checked before any message is sent, so even calls that begin with a valid
    // behaviour key leave nothing behind.
    EXPECT_TRUE(Delivered().empty());
}

} // namespace
