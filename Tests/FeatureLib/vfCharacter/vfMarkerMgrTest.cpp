// The marker manager over the real resource manager: a "GlobalMarkers" /
// "Markers" page written by the page writer holds the template, the test
// stands in for the network client by loading each requested clone from the
// page and handing the load message back, and recording receivers and
// interfaces read what the manager sends the clones.
#include "vfCharacter/vfMarkerMgr.h"

#include "support/GameClock.h"
#include "support/NetAppDouble.h"
#include "support/PageResMgr.h"
#include "support/RecordingReceiver.h"
#include "vfMessage/vfMarkerMsg.h"
#include "vnKeyedObject/voFixedKey.h"
#include "vnMessage/voEnableMsg.h"
#include "vnMessage/voNotifyMsg.h"
#include "vnMessage/voRefMsg.h"
#include "vnMessage/voSoundMsg.h"
#include "vnMessage/voTimeMsg.h"
#include "vnSceneObject/vnSceneObjectCreatable.h"
#include "vnSceneObject/voAudioInterface.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnSceneObject/voSimulationInterface.h"
#include "vnTimer/crTimer.h"
#include "voDispatchBase.h"
#include "voMessage/voAnimCmdMsg.h"
#include "voMessage/voClientMsg.h"
#include "voMessage/voLoadCloneMsg.h"
#include "voModifier/voGameMarkerModifier.h"
#include "voModifier/voModifierCreatable.h"
#include "voStatusLog/voStatusLog.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Events = std::vector<std::string>;

// Stand-ins for a clone's physics and audio: they note each enable and
// sound command, then act as the real interfaces do.
class RecordingSim : public voSimulationInterface {
public:
    // The list is borrowed: LoadClone passes the address of the marker's entry in fEvents, and the
    // destructor leaves it alone. The entry has to stay in place for as long as the clone can
    // receive messages.
    explicit RecordingSim(Events* events) : fEvents(events) {}
    bool MsgReceive(voMessage* msg) override {
        // The event is noted before the base class acts, and messages of other types go straight
        // through. A message without kEnable counts as "disable", so the two words cover every
        // enable message.
        if (auto* enable = voEnableMsg::ConvertNoRef(msg))
            fEvents->push_back(enable->Cmd(voEnableMsg::kEnable) ? "enable" : "disable");
        return voSimulationInterface::MsgReceive(msg);
    }
    Events* fEvents;
};

class RecordingAudio : public voAudioInterface {
public:
    explicit RecordingAudio(Events* events) : fEvents(events) {}
    bool MsgReceive(voMessage* msg) override {
        // Only the index is kept, so "sound 3" stands for the place sound and "sound 5" for the
        // hit sound; the command inside the message is not looked at.
        if (auto* sound = voSoundMsg::ConvertNoRef(msg))
            fEvents->push_back("sound " + std::to_string(sound->fIndex));
        return voAudioInterface::MsgReceive(msg);
    }
    Events* fEvents;
};

// The lines a status log keeps for display.
class LogLines : public voStatusLogDrawerStub {
public:
    // Counts lines, not occurrences: each comparison adds 0 or 1, so a line that holds the text
    // twice still counts once.
    static size_t Count(const voStatusLog* log, const std::string& part) {
        size_t n = 0;
        for (const ST::string& line : IGetLines(log))
            n += std::string(line.c_str()).find(part) != std::string::npos;
        return n;
    }
};

// Fixture for the marker manager tests. A test usually calls AddMarker, then LoadClone to answer
// the clone request, then drives the manager with Frame, Touch or direct calls, and reads what the
// clone was told with Take. Captures arrive separately, in fCaptures, because they are broadcast
// and not sent to the clone.
class MarkerMgrTest : public test::PageResMgrFixture {
protected:
    // kMarkerLoc holds the template that is written to disk and read back; kDoublesLoc holds the
    // receivers and interfaces the tests build in memory, so the two sets of objects do not mix.
    static constexpr voLocation kMarkerLoc = voLocation(0x1A0);
    static constexpr voLocation kDoublesLoc = voLocation(0x1A1);
    // The two indices differ so that an event list shows which of the sounds was played.
    static constexpr uint16_t kPlaceSnd = 3;
    static constexpr uint16_t kHitSnd = 5;

    // The order matters: the manager looks for the template and asks the client for the global
    // keys when it is created, so the page, the players, the client double and the capture
    // listener all have to be in place before Instance is called at the end.
    void SetUp() override {
        PageResMgrFixture::SetUp();
        WriteTemplatePage();
        ASSERT_TRUE(fMgr->CreatePage(kDoublesLoc, "MarkerTest", "Doubles"));
        fLocalAvatar = NewReceiver("LocalAvatar");
        fApp->fLocalPlayer = fLocalAvatar;
        fRemoteAvatar = NewReceiver("RemoteAvatar");
        fApp->fRemotePlayers = {fRemoteAvatar};

        fClient = new test::RecordingReceiver;
        // Each request is kept as flag and age name in one string, such as "4 GlobalMarkers", so a
        // test can compare the whole history at once.
        fClient->fOnReceive = [this](voMessage* msg) {
            if (auto* client = voClientMsg::ConvertNoRef(msg))
                fClientAsked.push_back(std::to_string(client->GetClientMsgFlag()) + " " +
                                       client->GetAgeName().c_str());
        };
        fKeys.push_back(fClient->RegisterAs(kClient_KEY));

        voKey listenerKey;
        fListener = new test::RecordingReceiver;
        listenerKey = fMgr->NewKey("Listener", fListener, kDoublesLoc);
        fKeys.push_back(listenerKey);
        fListener->fOnReceive = [this](voMessage* msg) {
            if (auto* marker = vfMarkerMsg::ConvertNoRef(msg)) {
                fCaptures.push_back(marker->fMarkerID);
                EXPECT_EQ(marker->fType, vfMarkerMsg::kMarkerCaptured);
                // Sent from a handler, it is marked as already on the network.
                EXPECT_EQ(msg->GetAllBCastFlags() & ~uint32_t(voMessage::kNetSent),
                          uint32_t(voMessage::kLocalPropagate | voMessage::kBCastByExactType));
                EXPECT_EQ(msg->GetSender(), fMarkers->GetKey());
            }
        };
        // The capture message is broadcast by exact type, so the listener gets it only through
        // this registration; nobody addresses it by key.
        crgResMgr::Dispatch()->RegisterForExactType(vfMarkerMsg::Index(), listenerKey);

        fMarkers = vfMarkerMgr::Instance();
        ASSERT_NE(fMarkers, nullptr);
    }
    // The manager goes first, while the clones and the client it talks to still exist. The queue
    // is then emptied so no message is left for an object about to go. Clones are unloaded before
    // the receivers in fKeys, and the stored keys are dropped before the base fixture takes the
    // resource manager down.
    void TearDown() override {
        vfMarkerMgr::Shutdown();
        fMarkers = nullptr;
        fClient->UnRegisterAs(kClient_KEY);
        crgResMgr::Dispatch()->MsgQueueProcess();
        fLocalAvatar = fRemoteAvatar = voKey();
        fApp->fLocalPlayer = voKey();
        fApp->fRemotePlayers.clear();
        UnloadLoaded(fClones);
        fClones.clear();
        fAnims.clear();
        UnloadLoaded(fKeys);
        fKeys.clear();
        crgResMgr::Dispatch()->MsgQueueProcess();
        PageResMgrFixture::TearDown();
    }

    // The template: "MarkerRoot" with a coordinate interface and a game
    // marker modifier that names four animation objects and two sounds.
    void WriteTemplatePage() {
        ASSERT_TRUE(fMgr->CreatePage(kMarkerLoc, "GlobalMarkers", "Markers"));
        std::vector<voKey> keys;
        auto* root = new voSceneObject;
        const voKey rootKey = fMgr->NewKey("MarkerRoot", root, kMarkerLoc);
        auto* ci = new voCoordinateInterface;
        const voKey ciKey = fMgr->NewKey("MarkerRootCoord", ci, kMarkerLoc);
        // The reference message makes the interface part of the root object, as an active
        // reference. LoadClone later relies on this when it asks the clone for its coordinate
        // interface.
        fMgr->AddViaNotify(
            ciKey, new voObjRefMsg(rootKey, voRefMsg::kOnCreate, 0, voObjRefMsg::kInterface),
            voRefFlags::kActiveRef);
        auto* mod = new voGameMarkerModifier;
        const voKey modKey = fMgr->NewKey("MarkerMod", mod, kMarkerLoc);
        // Plain scene objects are enough here. The modifier only has to name four keys that are
        // cloned along with it; LoadClone puts recorders behind the cloned keys.
        voKey anims[4];
        const char* names[4] = {"GreenAnim", "RedAnim", "OpenAnim", "BounceAnim"};
        for (int i = 0; i < 4; ++i)
            anims[i] = fMgr->NewKey(names[i], new voSceneObject, kMarkerLoc);
        mod->fGreenAnimKey = anims[0];
        mod->fRedAnimKey = anims[1];
        mod->fOpenAnimKey = anims[2];
        mod->fBounceAnimKey = anims[3];
        mod->fPlaceSndIdx = kPlaceSnd;
        mod->fHitSndIdx = kHitSnd;
        root->AddModifier(mod);
        keys = {rootKey, ciKey, modKey, anims[0], anims[1], anims[2], anims[3]};
        // The page is written while the objects are still in memory. They are then unloaded and
        // the file is added as a page, so the template the manager finds comes from disk.
        const std::string path = WritePageFile(keys, kMarkerLoc, "GlobalMarkers", "Markers");
        for (const voKey& key : {rootKey, ciKey, anims[0], anims[1], anims[2], anims[3], modKey})
            fMgr->Unload(key);
        ASSERT_TRUE(fMgr->AddSinglePage(path.c_str()));
    }

    // The key goes into fKeys, so TearDown unloads the receiver. Avatars and strangers are made
    // this way because the manager is only given their keys.
    voKey NewReceiver(const char* name) {
        const voKey key = fMgr->NewKey(name, new test::RecordingReceiver, kDoublesLoc);
        fKeys.push_back(key);
        return key;
    }

    // What the network client does with a clone request: loads the clone
    // from the page, here with recording stand-ins for its physics, audio
    // and animations, and hands the load message back to the requestor.
    voSceneObject* LoadClone(uint32_t id, bool withAudio = true) {
        // Failures are reported with EXPECT and an early return of null, since the ASSERT macros
        // only work in functions that return void. Callers that use the result should be ready for
        // null.
        const vfMarkerInfo* marker = fMarkers->GetMarker(id);
        EXPECT_NE(marker, nullptr);
        const voKey key = marker ? marker->GetKey() : voKey();
        EXPECT_TRUE(key && key->GetUoid().IsClone());
        if (!key)
            return nullptr;
        // fClones is kept in unload order: the clone and its animations go in at the front, its
        // parts at the back. After LoadClone(7) on an empty list it reads bounce, open, red,
        // green, clone, Sim7, Audio7, modifier, coordinate interface.
        fClones.insert(fClones.begin(), key);
        auto* so = voSceneObject::ConvertNoRef(key->VerifyLoaded());
        EXPECT_NE(so, nullptr);
        if (!so)
            return nullptr;
        // Indexing creates the entry if the id is new. A second clone loaded under the same id
        // adds to the same list.
        Events* events = &fEvents[id];
        // The recorders are attached before the load message goes out, so they also catch the
        // first "enable" that the manager sends when it learns of the clone.
        Attach(key, new RecordingSim(events), ST::format("Sim{}", id));
        if (withAudio)
            Attach(key, new RecordingAudio(events), ST::format("Audio{}", id));
        auto* mod = voGameMarkerModifier::ConvertNoRef(
            so->GetModifierByType(voGameMarkerModifier::Index()));
        EXPECT_NE(mod, nullptr);
        // The clone's own parts go after it.
        if (mod)
            fClones.push_back(mod->GetKey());
        if (so->GetCoordinateInterface())
            fClones.push_back(so->GetCoordinateInterface()->GetKey());
        if (mod) {
            const std::pair<voKey, const char*> anims[] = {{mod->fGreenAnimKey, "green"},
                                                           {mod->fRedAnimKey, "red"},
                                                           {mod->fOpenAnimKey, "open"},
                                                           {mod->fBounceAnimKey, "bounce"}};
            for (const auto& [anim, name] : anims) {
                EXPECT_TRUE(anim && anim->GetUoid().IsClone()) << name;
                EXPECT_EQ(anim->GetUoid().GetCloneID(), key->GetUoid().GetCloneID()) << name;
                // An animation key that already has an object is left as it is, so no second
                // recorder is put on a key in use.
                if (!anim || anim->ObjectIsLoaded())
                    continue;
                // The recorder becomes the object behind the cloned animation key, so a command
                // sent to that key ends up in the event list instead of in a copy of the
                // template's object.
                auto* rec = new test::RecordingReceiver;
                rec->SetKey(anim); // the key holds it
                // A string copy is made because the lambda outlives this loop, and a structured
                // binding such as name cannot be captured portably before C++20.
                const std::string label = name;
                rec->fOnReceive = [events, label](voMessage* msg) {
                    if (auto* cmd = voAnimCmdMsg::ConvertNoRef(msg)) {
                        // Both flags are expected on stop commands as well as on play commands, so
                        // every animation command in every test is checked here and the event text
                        // can stay short.
                        EXPECT_TRUE(cmd->Cmd(voAnimCmdMsg::kSetLooping));
                        EXPECT_TRUE(cmd->Cmd(voAnimCmdMsg::kGoToBegin));
                        events->push_back(label +
                                          (cmd->Cmd(voAnimCmdMsg::kContinue) ? " play" : "") +
                                          (cmd->Cmd(voAnimCmdMsg::kStop) ? " stop" : ""));
                    }
                };
                fAnims.push_back(anim);
                fClones.insert(fClones.begin(), anim);
            }
        }
        auto* load = new voLoadCloneMsg(key, fMgr->FindKey(voUoid(kMarkerMgr_KEY)), 0, true);
        // Any receivers the constructor set are dropped, which leaves the manager as the only one
        // to get this message.
        load->ClearReceivers();
        load->Send(fMarkers->GetKey());
        // Emptying the queue means the manager has dealt with the load by the time this returns,
        // so a test can check IsSpawned or the events at once.
        crgResMgr::Dispatch()->MsgQueueProcess();
        return so;
    }
    void Attach(const voKey& cloneKey, voObjInterface* iface, const ST::string& name) {
        const voKey key = fMgr->NewKey(name, iface, kDoublesLoc);
        fClones.push_back(key); // after the clones, which let go of it
        fMgr->AddViaNotify(
            key, new voObjRefMsg(cloneKey, voRefMsg::kOnCreate, 0, voObjRefMsg::kInterface),
            voRefFlags::kActiveRef);
    }

    // Stands for one frame: the evaluation message has no receiver and reaches whoever registered
    // for its exact type. The manager plays due place sounds and ends freezes on it, so time moved
    // by a clock shows no effect until Frame is called.
    void Frame() {
        auto* eval = new voEvalMsg;
        eval->SetBCastFlag(voMessage::kBCastByExactType);
        eval->Send();
        crgResMgr::Dispatch()->MsgQueueProcess();
    }
    // A collision notice as a marker modifier sends it.
    void Touch(const voKey& hitter, const voKey& hittee, bool remote = false) {
        auto* notify = new voNotifyMsg;
        notify->AddCollisionEvent(true, hitter, hittee);
        // These flags make the notice look as if it had come in from another client, though hitter
        // and hittee are the same as in a local one.
        if (remote)
            notify->SetBCastFlag(voMessage::kNetNonLocal | voMessage::kNetStartCascade);
        notify->Send(fMarkers->GetKey());
        crgResMgr::Dispatch()->MsgQueueProcess();
    }
    // Returns the events since the last call and empties the list. Swapping keeps the map entry
    // itself in place, so the recorders' pointers to it stay valid.
    Events Take(uint32_t id) {
        Events out;
        out.swap(fEvents[id]);
        return out;
    }
    static crVector3 Where(const voSceneObject* so) {
        return so->GetCoordinateInterface()->GetLocalToWorld().GetTranslate();
    }

    test::NetAppScope fApp;
    // The freeze runs on the timer's raw clock.
    test::GameClock fClock{test::GameClock::kRawToo};
    // Not owned: the manager lives until vfMarkerMgr::Shutdown, so a test that shuts it down has
    // to set this again before using it.
    vfMarkerMgr* fMarkers = nullptr;
    test::RecordingReceiver* fClient = nullptr;   // its fixed key holds it
    test::RecordingReceiver* fListener = nullptr; // its key holds it
    std::vector<std::string> fClientAsked;
    std::vector<uint32_t> fCaptures;
    voKey fLocalAvatar, fRemoteAvatar;
    std::vector<voKey> fClones; // unloaded first
    std::vector<voKey> fAnims;
    // A std::map does not move its values when other ids are added, which the recorders depend on
    // because they hold pointers to these lists.
    std::map<uint32_t, Events> fEvents; // by marker id
};

TEST_F(MarkerMgrTest, StartsByLoadingTheGlobalMarkerKeysAndFindsTheTemplate) {
    EXPECT_EQ(vfMarkerMgr::Instance(), fMarkers) << "one manager";
    // One entry, although Instance has been called twice by now: the request goes out when the
    // manager is created, not on each call.
    EXPECT_EQ(fClientAsked, (std::vector<std::string>{"4 GlobalMarkers"}));
    EXPECT_EQ(fMarkers->GetKey(), fMgr->FindKey(voUoid(kMarkerMgr_KEY)));
    const voUoid& uoid = vfMarkerInfo::fMarkerUoid;
    EXPECT_EQ(uoid.GetLocation(), kMarkerLoc);
    EXPECT_EQ(uoid.GetClassType(), voSceneObject::Index());
    EXPECT_EQ(uoid.GetObjectName(), "MarkerRoot");
    EXPECT_NE(fMarkers->GetLog(), nullptr);
    EXPECT_FALSE(fMarkers->AreLocalMarkersShowing());
    EXPECT_FALSE(fMarkers->GetMarkersRespawn());
    EXPECT_EQ(fMarkers->GetSelectedMarker(), vfMarkerMgr::kNoMarkerSelected);
}

TEST_F(MarkerMgrTest, ASpawnedMarkerIsPlacedShownColouredAndPlaysItsPlaceSoundOnce) {
    fMarkers->AddMarker(crPoint3(10.f, 20.f, 30.f), 7, true);
    const vfMarkerInfo* marker = fMarkers->GetMarker(7);
    ASSERT_NE(marker, nullptr);
    EXPECT_FALSE(marker->IsSpawned());
    for (const std::string& sent : fApp->fSentClasses)
        EXPECT_NE(sent, "voLoadCloneMsg") << "the clone is this client's alone";

    voSceneObject* so = LoadClone(7);
    ASSERT_NE(so, nullptr);
    EXPECT_TRUE(marker->IsSpawned());
    EXPECT_EQ(Where(so), crVector3(10.f, 20.f, 30.f));
    // Loading shows the marker and starts its colour, but the place sound is not among these
    // events; it waits for the next frame.
    EXPECT_EQ(Take(7), (Events{"enable", "open play"}));

    Frame();
    EXPECT_EQ(Take(7), (Events{"sound 3"}));
    Frame();
    EXPECT_TRUE(Take(7).empty()) << "the place sound plays once";
}

TEST_F(MarkerMgrTest, APlaceSoundDueBeforeTheCloneLoadsNeverPlays) {
    fMarkers->AddMarker(crPoint3(0.f, 0.f, 0.f), 1, true);
    // The sound falls due on this frame, with no clone there to play it. It is dropped and not
    // kept for later, so the frame after loading adds no "sound 3".
    Frame();
    LoadClone(1);
    Frame();
    EXPECT_EQ(Take(1), (Events{"enable", "open play"}));
}

TEST_F(MarkerMgrTest, AddingAnIdAgainReplacesItsClone) {
    fMarkers->AddMarker(crPoint3(1.f, 0.f, 0.f), 4, false);
    LoadClone(4);
    const voKey first = fMarkers->GetMarker(4)->GetKey();
    // The same id with a new position: the count stays at one, but the marker gets a new clone key
    // and has to be loaded again.
    fMarkers->AddMarker(crPoint3(2.f, 0.f, 0.f), 4, false);
    EXPECT_EQ(fMarkers->GetNumMarkers(), 1u);
    const voKey second = fMarkers->GetMarker(4)->GetKey();
    EXPECT_TRUE(second);
    EXPECT_NE(first, second);
    // A late load notice for the old clone finds no marker.
    auto* stale = new voLoadCloneMsg(first, fMarkers->GetKey(), 0, true);
    stale->ClearReceivers();
    stale->Send(fMarkers->GetKey());
    crgResMgr::Dispatch()->MsgQueueProcess();
    EXPECT_FALSE(fMarkers->GetMarker(4)->IsSpawned());
    voSceneObject* so = LoadClone(4);
    // The x of 2 comes from the second AddMarker, which shows that the new clone was placed and
    // not left with the first position.
    EXPECT_EQ(Where(so), crVector3(2.f, 0.f, 0.f));
}

TEST_F(MarkerMgrTest, TouchingAMarkerBroadcastsOneCaptureOnlyForTheLocalAvatar) {
    fMarkers->AddMarker(crPoint3(0.f, 0.f, 0.f), 9, false);
    LoadClone(9);
    const voKey markerKey = fMarkers->GetMarker(9)->GetKey();
    const voKey stranger = NewReceiver("Stranger");

    Touch(fLocalAvatar, markerKey);
    EXPECT_EQ(fCaptures, (std::vector<uint32_t>{9}));
    // The second touch is reported like the first. A touch only broadcasts the capture; it is
    // CaptureMarker that hides or freezes a marker, and this test does not call it.
    Touch(markerKey, fLocalAvatar); // the other way round: exchanged
    EXPECT_EQ(fCaptures, (std::vector<uint32_t>{9, 9}));
    fCaptures.clear();

    struct Case {
        const char* what;
        voKey hitter, hittee;
        bool remote;
    };
    // Each case changes one thing that a capture needs. The last has the right avatar and the
    // right marker, so only its network flags can keep it from counting.
    const Case cases[] = {
        {"a remote avatar", fRemoteAvatar, markerKey, false},
        {"a remote avatar as hittee", markerKey, fRemoteAvatar, false},
        {"two objects that are no players", stranger, markerKey, false},
        {"no marker", fLocalAvatar, stranger, false},
        {"another client's notice", fLocalAvatar, markerKey, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Touch(c.hitter, c.hittee, c.remote);
        EXPECT_TRUE(fCaptures.empty());
    }
}

TEST_F(MarkerMgrTest, InRespawnModeACapturedMarkerStaysFrozenForTenSeconds) {
    fMarkers->SetMarkersRespawn(true);
    fMarkers->AddMarker(crPoint3(0.f, 0.f, 0.f), 2, false);
    LoadClone(2);
    Take(2);
    const voKey markerKey = fMarkers->GetMarker(2)->GetKey();

    fMarkers->CaptureMarker(2, true);
    // There is no "disable" in the list, unlike a capture outside respawn mode, and the bounce
    // comes before the sound and the colour change.
    EXPECT_EQ(Take(2), (Events{"bounce play", "sound 5", "open stop", "green play"}))
        << "stays visible, bounces, sounds, turns green";
    EXPECT_TRUE(fMarkers->GetMarker(2)->IsVisible());
    EXPECT_EQ(fMarkers->GetMarker(2)->GetType(), vfMarkerInfo::kMarkerGreen);

    Touch(fLocalAvatar, markerKey);
    // The two steps fall on either side of the limit: 9.9 s is still frozen, and 9.9 + 0.2 = 10.1
    // s is past it. Neither lands on exactly 10, where rounding could decide the result.
    fClock.Advance(9.9);
    Frame();
    Touch(fLocalAvatar, markerKey);
    EXPECT_TRUE(fCaptures.empty()) << "frozen";
    EXPECT_TRUE(Take(2).empty());

    fClock.Advance(0.2);
    Frame();
    EXPECT_EQ(Take(2), (Events{"bounce stop"}));
    // The touch comes after Frame, because the evaluation is what ends the freeze and lets the
    // marker report captures again.
    Touch(fLocalAvatar, markerKey);
    EXPECT_EQ(fCaptures, (std::vector<uint32_t>{2}));
}

// The freeze is timed by the core timer, read when the marker is captured
// and again when it is updated; the game clock of the frame does not count.
TEST_F(MarkerMgrTest, TheFreezeRunsOnTheCoreTimerNotTheGameClock) {
    fMarkers->SetMarkersRespawn(true);
    fMarkers->AddMarker(crPoint3(0.f, 0.f, 0.f), 2, false);
    LoadClone(2);
    fMarkers->CaptureMarker(2, true);
    Take(2);

    // The game clock alone jumps far ahead (a fresh clock restarts it).
    test::GameClock gameOnly;
    // Twenty seconds is twice the freeze, so a manager that timed it by the game clock would thaw
    // the marker on the next frame.
    gameOnly.Advance(20.0);
    Frame();
    EXPECT_TRUE(Take(2).empty()) << "still frozen";
    EXPECT_TRUE(fMarkers->GetMarker(2)->IsFrozen());

    // The core timer alone moves past the freeze.
    crTimer::GetTheTimer().IAdvanceRawSeconds(10.1);
    Frame();
    EXPECT_EQ(Take(2), (Events{"bounce stop"}));
    EXPECT_FALSE(fMarkers->GetMarker(2)->IsFrozen());
}

// A frame reads the timer once for all its markers; each marker still
// measures its freeze from its own capture.
TEST_F(MarkerMgrTest, MarkersCapturedAtDifferentTimesThawEachOnItsOwnFrame) {
    fMarkers->SetMarkersRespawn(true);
    for (uint32_t id : {1u, 2u, 3u}) {
        fMarkers->AddMarker(crPoint3(0.f, 0.f, 0.f), id, false);
        LoadClone(id);
        Take(id);
    }
    // Markers 1 and 3 are captured at 0 s and marker 2 at 5 s. The late one sits between the
    // others by id, so an update that stopped at the first frozen marker, or used one capture time
    // for all, would fail.
    fMarkers->CaptureMarker(1, true);
    fMarkers->CaptureMarker(3, true);
    fClock.Advance(5.0);
    Frame();
    fMarkers->CaptureMarker(2, true);
    for (uint32_t id : {1u, 2u, 3u})
        Take(id);

    // The clock now stands at 10.1 s: markers 1 and 3 are past their ten seconds, marker 2 is only
    // 5.1 s into its own.
    fClock.Advance(5.1);
    Frame();
    EXPECT_EQ(Take(1), (Events{"bounce stop"}));
    EXPECT_EQ(Take(3), (Events{"bounce stop"}));
    EXPECT_TRUE(Take(2).empty()) << "frozen 5.1 s ago";
    EXPECT_TRUE(fMarkers->GetMarker(2)->IsFrozen());

    // At 15.1 s marker 2 has been frozen for 10.1 s and thaws. The other two get no second "bounce
    // stop".
    fClock.Advance(5.0);
    Frame();
    EXPECT_EQ(Take(2), (Events{"bounce stop"}));
    EXPECT_TRUE(Take(1).empty());
    EXPECT_TRUE(Take(3).empty());
    for (uint32_t id : {1u, 2u, 3u})
        EXPECT_FALSE(fMarkers->GetMarker(id)->IsFrozen()) << id;
}

TEST_F(MarkerMgrTest, CapturesOutsideRespawnModeShowHideAndColour) {
    for (uint32_t id : {1u, 2u})
        fMarkers->AddMarker(crPoint3(0.f, 0.f, 0.f), id, false);
    LoadClone(1);
    LoadClone(2);
    Take(1);
    Take(2);

    struct Case {
        const char* what;
        bool quest;
        bool captured;
        int team;
        Events expected;
        bool visible;
        vfMarkerInfo::MarkerType type;
    };
    // The cases run in sequence on marker 1 and depend on each other: each "stop" names the colour
    // the previous case left. "team 2" stops green because "team 1" set it, and "team 0" stops red
    // in turn. Moving a case means changing the expected events of its neighbours.
    const Case cases[] = {
        {"quest captured",
         true,
         true,
         0,
         {"disable", "sound 5", "open stop", "green play"},
         false,
         vfMarkerInfo::kMarkerGreen},
        {"quest released",
         true,
         false,
         0,
         {"enable", "sound 5", "green stop", "open play"},
         true,
         vfMarkerInfo::kMarkerOpen},
        {"team 1",
         false,
         false,
         1,
         {"disable", "sound 5", "open stop", "green play"},
         false,
         vfMarkerInfo::kMarkerGreen},
        {"team 2",
         false,
         false,
         2,
         {"disable", "sound 5", "green stop", "red play"},
         false,
         vfMarkerInfo::kMarkerRed},
        {"team 0",
         false,
         false,
         0,
         {"enable", "sound 5", "red stop", "open play"},
         true,
         vfMarkerInfo::kMarkerOpen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The type of the second argument picks the overload: a bool is the quest form, an int the
        // team form. Passing 1 where true is meant would call the other one.
        if (c.quest)
            fMarkers->CaptureMarker(1, c.captured);
        else
            fMarkers->CaptureMarker(1, c.team);
        EXPECT_EQ(Take(1), c.expected);
        EXPECT_EQ(fMarkers->GetMarker(1)->IsVisible(), c.visible);
        EXPECT_EQ(fMarkers->GetMarker(1)->GetType(), c.type);
    }
    EXPECT_TRUE(Take(2).empty());

    // An id the manager does not hold: one line each, nothing changes.
    fMarkers->CaptureMarker(99, true);
    // The int form this time, so both overloads are tried with the missing id, which accounts for
    // the two log lines.
    fMarkers->CaptureMarker(99, 1);
    EXPECT_EQ(LogLines::Count(fMarkers->GetLog(), "marker 99"), 2u);
    EXPECT_TRUE(Take(1).empty());
    EXPECT_EQ(fMarkers->GetNumMarkers(), 2u);
}

TEST_F(MarkerMgrTest, SelectingMovesTheBounceFromMarkerToMarker) {
    for (uint32_t id : {1u, 2u})
        fMarkers->AddMarker(crPoint3(0.f, 0.f, 0.f), id, false);
    LoadClone(1);
    LoadClone(2);
    Take(1);
    Take(2);

    fMarkers->SetSelectedMarker(1);
    // Selecting changes the marker's type, and the selected look still uses the open animation, so
    // that one is stopped and started again before the bounce begins.
    EXPECT_EQ(Take(1), (Events{"open stop", "open play", "bounce play"}));
    fMarkers->SetSelectedMarker(2);
    // The marker that loses the selection stops bouncing first and then goes back to its plain
    // open look.
    EXPECT_EQ(Take(1), (Events{"bounce stop", "open stop", "open play"}));
    EXPECT_EQ(Take(2), (Events{"open stop", "open play", "bounce play"}));
    EXPECT_EQ(fMarkers->GetSelectedMarker(), 2u);

    fMarkers->SetSelectedMarker(vfMarkerMgr::kNoMarkerSelected);
    EXPECT_EQ(Take(2), (Events{"bounce stop", "open stop", "open play"}));
    EXPECT_EQ(fMarkers->GetSelectedMarker(), vfMarkerMgr::kNoMarkerSelected);

    // An id no marker has is still recorded; clearing it touches nothing.
    fMarkers->SetSelectedMarker(42);
    EXPECT_EQ(fMarkers->GetSelectedMarker(), 42u);
    fMarkers->ClearSelectedMarker();
    EXPECT_EQ(fMarkers->GetSelectedMarker(), vfMarkerMgr::kNoMarkerSelected);
    EXPECT_TRUE(Take(1).empty());
    EXPECT_TRUE(Take(2).empty());

    // A marker selected before its clone loads starts bouncing once it has.
    fMarkers->AddMarker(crPoint3(0.f, 0.f, 0.f), 3, false);
    // Nothing can be sent yet, as there is no clone. The selection is remembered, and the bounce
    // follows the usual "enable" and "open play" when the clone loads.
    fMarkers->SetSelectedMarker(3);
    LoadClone(3);
    EXPECT_EQ(Take(3), (Events{"enable", "open play", "bounce play"}));
}

TEST_F(MarkerMgrTest, LocalShowMarkersSendsOneEnablePerSpawnedMarker) {
    for (uint32_t id : {1u, 2u, 3u})
        fMarkers->AddMarker(crPoint3(0.f, 0.f, 0.f), id, false);
    LoadClone(1);
    LoadClone(3); // 2 has not loaded
    Take(1);
    Take(3);

    // Marker 2 has no clone to receive anything here, but the call still counts for it, as its
    // loading further down shows.
    fMarkers->LocalShowMarkers(false);
    EXPECT_FALSE(fMarkers->AreLocalMarkersShowing());
    EXPECT_EQ(Take(1), (Events{"disable"}));
    EXPECT_EQ(Take(3), (Events{"disable"}));
    fMarkers->LocalShowMarkers(true);
    EXPECT_TRUE(fMarkers->AreLocalMarkersShowing());
    EXPECT_EQ(Take(1), (Events{"enable"}));
    EXPECT_EQ(Take(3), (Events{"enable"}));

    // Hidden before it loads: it loads hidden.
    fMarkers->LocalShowMarkers(false);
    Take(1);
    Take(3);
    // A new manager also reports that local markers are not showing, yet its markers load with
    // "enable". What makes this one load with "disable" is the call to LocalShowMarkers(false)
    // while it was waiting.
    LoadClone(2);
    EXPECT_EQ(Take(2), (Events{"disable", "open play"}));
}

TEST_F(MarkerMgrTest, ACloneWhoseAnimationsOrAudioAreGoneIsSkippedQuietly) {
    // The place sound is asked for on purpose, so the next frame has a sound to play and has to
    // cope with a clone that has no audio interface.
    fMarkers->AddMarker(crPoint3(0.f, 0.f, 0.f), 5, true);
    LoadClone(5, /*withAudio=*/false);
    Frame(); // no audio interface: no sound
    EXPECT_EQ(Take(5), (Events{"enable", "open play"}));

    // The clone's objects unloaded under the manager (the modifier first).
    UnloadLoaded(fClones);
    // Cleared so that TearDown does not go through the same keys again.
    fClones.clear();
    fMarkers->CaptureMarker(5, true);
    fMarkers->SetSelectedMarker(5);
    Frame();
    EXPECT_TRUE(Take(5).empty());
    // The marker's own state moves on without its clone: it was captured first and selected
    // second, so the type ends as the selected one although no command was recorded.
    EXPECT_EQ(fMarkers->GetMarker(5)->GetType(), vfMarkerInfo::kMarkerLocalSelected);
}

TEST_F(MarkerMgrTest, ShutdownUnloadsEveryCloneAndFreesTheFixedKey) {
    for (uint32_t id : {1u, 2u})
        fMarkers->AddMarker(crPoint3(0.f, 0.f, 0.f), id, false);
    LoadClone(1);
    // Both keys are copied now, because the marker is gone after RemoveMarker and the manager
    // after Shutdown, while the checks below still need them.
    const voKey one = fMarkers->GetMarker(1)->GetKey();
    const voKey mgrKey = fMarkers->GetKey();
    // Marker 2 stays behind without a loaded clone, so the shutdown below also deals with a marker
    // that never spawned.
    fMarkers->RemoveMarker(1);
    EXPECT_EQ(fMarkers->GetMarker(1), nullptr);
    EXPECT_TRUE(one->ObjectIsLoaded()) << "the unload goes through the network client";

    vfMarkerMgr::Shutdown();
    fMarkers = nullptr;
    EXPECT_EQ(vfMarkerMgr::Peek(), nullptr);
    EXPECT_FALSE(mgrKey->ObjectIsLoaded()) << "kMarkerMgr_KEY is free";
    Frame(); // no manager to evaluate

    // A new manager starts empty.
    fMarkers = vfMarkerMgr::Instance();
    EXPECT_EQ(fMarkers->GetNumMarkers(), 0u);
    EXPECT_EQ(fMarkers->GetKey(), fMgr->FindKey(voUoid(kMarkerMgr_KEY)));
}

TEST_F(MarkerMgrTest, WithoutTheMarkerPageAMarkerIsKeptWithoutAClone) {
    // The manager searches for the template when it is created, so it has to be shut down before
    // the page is removed and made again afterwards.
    vfMarkerMgr::Shutdown();
    ASSERT_TRUE(fMgr->RemoveSinglePage((fDir / "GlobalMarkers_District_Markers.vrp").c_str()));
    fMarkers = vfMarkerMgr::Instance();
    // fMarkerUoid is static and held the template's location from the manager made in SetUp; the
    // new manager has to reset it, or markers would ask for clones of an object that is no longer
    // there.
    EXPECT_EQ(vfMarkerInfo::fMarkerUoid.GetLocation(), voLocation::kInvalidLoc);
    fMarkers->AddMarker(crPoint3(0.f, 0.f, 0.f), 1, true);
    ASSERT_NE(fMarkers->GetMarker(1), nullptr);
    EXPECT_FALSE(fMarkers->GetMarker(1)->GetKey());
    // From here on each call meets a marker whose key is empty. None of them may rely on a clone,
    // and the marker can still be removed in the normal way.
    Frame();
    fMarkers->CaptureMarker(1, true);
    fMarkers->SetSelectedMarker(1);
    fMarkers->LocalShowMarkers(true);
    fMarkers->RemoveMarker(1);
    EXPECT_EQ(fMarkers->GetNumMarkers(), 0u);
}

} // namespace
