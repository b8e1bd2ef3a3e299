// Python code calling the global functions that find scene objects and
// activators, make clones, page rooms and attach objects, on engine-written
// pages beside a script modifier: what the key finder answers, the client
// messages the client object receives, the attach messages the parent
// receives and the dirty state a script modifier queues.
#include "support/NetAppDouble.h"
#include "support/RecordingReceiver.h"
#include "support/ScriptPage/ScriptPage.h"
#include "support/UserData.h"
#include "vfPython/koMisc.h"
#include "vfPython/pyKey.h"

#include "vnKeyedObject/voFixedKey.h"
#include "vnMessage/voAttachMsg.h"
#include "vnNetCommon/voSynchedObject.h"
#include "voMessage/voClientMsg.h"
#include "voMessage/voLoadCloneMsg.h"
#include "voNetCommon/voNetCommRecords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Runs the script calls for finding, cloning, paging and attaching, and compares their answers,
// their error texts and the messages they cause. Two recording receivers stand at the ends of the
// message paths: one takes the client's fixed key, the other is the parent that objects are
// attached to. Script calls queue or send messages, and the tests run the dispatcher's queue
// before they look at what arrived. Age name and dirty states are shared by the whole process, so
// the tests that touch them put them back.
[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

namespace {

using Case = test::ScriptCase;
constexpr auto Check = test::CheckScript;

constexpr auto Publish = test::PublishInMain;

class SceneGlueTest : public test::ScriptPageFixture {
protected:
    void SetUp() override {
        ScriptPageFixture::SetUp();
        ASSERT_TRUE(test::RunScript("from Vosmar import *\nimport sys\n"));
        // The names are chosen to overlap: 'Lamp' is part of two scene object names and
        // 'DoorClick' of two logic modifier names, while 'ClickTwo' fits one. Bench lies on the
        // other page and is not loaded here, so finding it shows that a key is enough.
        AddSceneObject("Lamp");
        AddSceneObject("LampPost");
        AddSceneObject("Bench", kOtherLoc);
        AddLogicMod("DoorClick");
        AddLogicMod("DoorClickTwo");
        const voKey camera = AddSceneObject("Camera");
        AddScriptMod("cPyCapture", "xUtility", {}, {camera});
        WritePages();
        ASSERT_NE(LoadObject("Camera"), nullptr);
        ASSERT_NE(LoadObject("Lamp"), nullptr);
        // The script module is named after the object and its modifier, Camera plus cPyCapture,
        // and is there only once Camera is loaded. u becomes the key of the script modifier.
        ASSERT_EQ(test::ExecScript("gi = sys.modules['CameracPyCapture'].glue_inst\nu = gi.key\n"),
                  "");

        fClient = new test::RecordingReceiver;
        fClient->RegisterAs(kClient_KEY); // the key holds it
        // Writes a client message as "client", its flag, its network bits and its rooms in order,
        // for example "client 2 0x240" and one room number after it.
        fClient->fOnReceive = [this](voMessage* msg) {
            if (auto* client = voClientMsg::ConvertNoRef(msg)) {
                std::string rooms;
                for (const voLocation& loc : client->GetRoomLocs())
                    rooms += ST::format(" {#x}", loc.GetSequenceNumber()).c_str();
                // The mask keeps just the two network bits, so the text is 0x0 or 0x240 here
                // whatever other flags the message carries.
                fSeen.push_back(ST::format("client {} {#x}{}", client->GetClientMsgFlag(),
                                           client->GetAllBCastFlags() &
                                               (voMessage::kNetPropagate | voMessage::kNetForce),
                                           rooms)
                                    .c_str());
                // Read during delivery, because the sender switches state sending back on when it
                // is done; reading it afterwards would miss it.
                fSynchDisabledOnDelivery = voSynchedObject::GetSynchDisabled();
            }
        };
        fParent = new test::RecordingReceiver;
        fParentKey = fMgr->NewKey("Parent", fParent, kScriptLoc);
        fKeys.push_back(fParentKey);
        Publish("t_parent", pyKey::NewCopy(fParentKey));
        Publish("t_lamp", pyKey::NewCopy(Find("Lamp", voSceneObject::Index())));
        // A key object that wraps no key, for the case where the type is right but there is
        // nothing to attach.
        Publish("t_empty", pyKey::NewCopy(voKey()));
    }
    void TearDown() override {
        // The Python names give up their keys before the receiver is unregistered and the pages
        // go.
        EXPECT_TRUE(test::RunScript("u = gi = t_parent = t_lamp = t_empty = t_clone = None\n"));
        fClient->UnRegisterAs(kClient_KEY);
        fParentKey = voKey();
        crgResMgr::Dispatch()->MsgQueueProcess();
        ScriptPageFixture::TearDown();
    }
    // Delivers what is queued, then empties the list, so each call covers the messages since the
    // last one.
    std::vector<std::string> Seen() {
        crgResMgr::Dispatch()->MsgQueueProcess();
        return std::exchange(fSeen, {});
    }

    // Not owned here: the fixed key holds the receiver, so the pointer is good until UnRegisterAs
    // in TearDown.
    test::RecordingReceiver* fClient = nullptr;
    test::RecordingReceiver* fParent = nullptr;
    voKey fParentKey;
    std::vector<std::string> fSeen;
    // Holds the value seen by the latest client message, so it means nothing before one has
    // arrived.
    bool fSynchDisabledOnDelivery = false;
};

// The single finder ignores letter case, so 'lamp' gives Lamp, while the list finder matches part
// of a name and minds case. An empty name matches nothing in either, instead of everything. A
// scene object not found raises NameError, but an activator not found, or found twice, gives None.
TEST_F(SceneGlueTest, FindingSceneObjectsAndActivators) {
    Check({
        {"VtFindSceneobject('', '')", "NameError: Sceneobject  not found"},
        {"VtFindSceneobject('Nothing', '')", "NameError: Sceneobject Nothing not found"},
        {"VtFindSceneobject('lamp', 'ScriptAge').getName()", "Lamp"},
        {"VtFindSceneobject('Bench', 'ScriptAge').getName()", "Bench"},
        {"VtFindSceneobject(1, '')", "TypeError: VtFindSceneobject expects two strings"},
        {"sorted(o.getName() for o in VtFindSceneobjects('Lamp'))", "['Lamp', 'LampPost']"},
        {"(VtFindSceneobjects('lamp'), VtFindSceneobjects(''))", "([], [])"},
        // Two logic modifiers match: no answer.
        {"VtFindActivator('DoorClick')", "None"},
        {"VtFindActivator('ClickTwo').getName()", "DoorClickTwo"},
        {"VtFindActivator('')", "None"},
        {"VtFindActivator(3)", "TypeError: VtFindActivator expects a string"},
    });
}

TEST_F(SceneGlueTest, PagingSendsOneClientMessageOrNothing) {
    const uint32_t scripts = kScriptLoc.GetSequenceNumber();
    const uint32_t others = kOtherLoc.GetSequenceNumber();
    // The names are resolved before anything is sent: 'Scripts' is a real page, yet one missing or
    // mistyped entry beside it stops the whole list.
    Check({
        {"VtPageInNode(['Scripts', 'Missing'], 0, 'ScriptAge')",
         "ValueError: Age ScriptAge has no page named Missing"},
        {"VtPageInNode(['Scripts', 3])",
         "TypeError: VtPageInNode expects a string or list of strings, and optionally a string"},
        {"VtPageOutNode('Missing')", "ValueError: Could not find any page named Missing"},
        {"VtPageOutNode(3)", "TypeError: VtPageOutNode expects a string and bool"},
    });
    EXPECT_TRUE(Seen().empty());

    // A list makes one message for its pages together, not one for each. An empty list still sends
    // a message, with no rooms in it.
    Check({
        {"VtPageInNode(['Scripts', 'Others'], 0, 'ScriptAge')", "None"},
        {"VtPageInNode([], 1, 'ScriptAge')", "None"},
        {"VtPageInNode('Others', 0, 'ScriptAge')", "None"},
        {"VtPageOutNode('Others', 1)", "None"},
    });
    // Flag 0 stands for paging in and 2 for paging out, and a true netForce argument turns 0x0
    // into 0x240. The rooms follow in the order of the script's list.
    const std::vector<std::string> expected = {
        ST::format("client 0 0x0 {#x} {#x}", scripts, others).c_str(),
        "client 0 0x240",
        ST::format("client 0 0x0 {#x}", others).c_str(),
        ST::format("client 2 0x240 {#x}", others).c_str(),
    };
    EXPECT_EQ(Seen(), expected);

    // Without an age name the current age's pages are meant.
    NetCommGetAge().ageDatasetName = "ScriptAge";
    EXPECT_EQ(test::EvalScript("VtPageInNode('Scripts')"), "None");
    NetCommGetAge().ageDatasetName = "OtherAge";
    EXPECT_EQ(test::EvalScript("VtPageInNode('Scripts')"),
              "ValueError: Age OtherAge has no page named Scripts");
    // The age name is global, so it is emptied again for the tests that follow.
    NetCommGetAge().ageDatasetName = ST::string();
    // One message: the call under OtherAge raised its error without sending.
    EXPECT_EQ(Seen(), std::vector<std::string>{ST::format("client 0 0x0 {#x}", scripts).c_str()});

    // Invalid locations are left out; the message still goes, and state
    // sending is off only while it is sent.
    voSynchedObject::SynchDisabledScope enabled(false);
    // Called directly, because a script names its pages and has no way here to pass an invalid
    // location. State sending is on before the call, so the two checks below show it going off and
    // coming back.
    koMisc::IPageNodes(voClientMsg::kLoadRoom, {voLocation::kInvalidLoc}, false);
    EXPECT_EQ(Seen(), std::vector<std::string>{"client 0 0x0"});
    EXPECT_TRUE(fSynchDisabledOnDelivery);
    EXPECT_FALSE(voSynchedObject::GetSynchDisabled());
}

TEST_F(SceneGlueTest, AttachingNeedsTwoKeysOrTwoSceneObjects) {
    // t_so is a scene object and t_lamp a key for the same Lamp, which gives the mixed pairs that
    // both calls must refuse.
    ASSERT_EQ(test::ExecScript("t_so = VtFindSceneobject('Lamp', '')\n"), "");
    Check({
        {"VtAttachObject(t_lamp, t_so)",
         "TypeError: VtAttachObject expects either two vtKeys or two vtSceneobjects and bool"},
        {"VtDetachObject(t_so, t_lamp, 1)",
         "TypeError: VtDetachObject expects either two vtKeys or two vtSceneobjects and bool"},
        {"VtAttachObject(t_empty, t_parent)", "None"},
    });
    crgResMgr::Dispatch()->MsgQueueProcess();
    // Covers the refused pairs as well as the empty child key, which answers None quietly.
    EXPECT_TRUE(fParent->fReceived.empty());

    Check({
        {"VtAttachObject(t_lamp, t_parent)", "None"},
        {"VtDetachObject(t_lamp, t_parent, 1)", "None"},
    });
    crgResMgr::Dispatch()->MsgQueueProcess();
    ASSERT_EQ(fParent->fReceived.size(), 2u);
    // The message refers to the loaded object itself, so this relies on SetUp having loaded Lamp.
    const crKeyedObject* lamp = Find("Lamp", voSceneObject::Index())->ObjectIsLoaded();
    EXPECT_EQ(fParent->fReceived[0].fClass, voAttachMsg::Index());
    // Attach and detach use the same message class and differ in the context: kOnRequest attaches
    // and kOnRemove detaches.
    EXPECT_EQ(fParent->fReceived[0].fContext, voRefMsg::kOnRequest);
    EXPECT_EQ(fParent->fReceived[0].fRef, lamp);
    // The first call leaves out netForce, the second passes 1, so the bit must be clear here and
    // set in the other message.
    EXPECT_EQ(fParent->fReceived[0].fFlags & voMessage::kNetForce, 0u);
    EXPECT_EQ(fParent->fReceived[1].fContext, voRefMsg::kOnRemove);
    EXPECT_NE(fParent->fReceived[1].fFlags & voMessage::kNetForce, 0u);
    // TearDown does not clear this name, so the test drops it itself.
    EXPECT_TRUE(test::RunScript("t_so = None\n"));
}

TEST_F(SceneGlueTest, ClonesAndDirtyState) {
    const voKey lamp = Find("Lamp", voSceneObject::Index());
    const voKey clone = fMgr->CloneKey(lamp);
    ASSERT_TRUE(clone);
    Publish("t_clone", pyKey::NewCopy(clone));
    // Cloning a key that is already a clone gives that clone back and makes no second one: the
    // original still lists exactly one. Key comparison answers 1, not True, and a clone has no
    // clones of its own.
    Check({
        {"VtCloneKey(t_clone).getName() == t_clone.getName()", "True"},
        {"VtCloneKey(t_clone) == t_clone", "1"},
        {"[k == t_clone for k in VtFindClones(t_lamp)]", "[1]"},
        {"VtFindClones(t_clone)", "[]"},
        {"VtFindClones(3)", "TypeError: VtFindClones expects a vtKey"},
        {"VtCloneKey(3)", "TypeError: VtCloneKey expects a vtKey and bool"},
        {"VtDirtySynchClients(3, 'x', 0)",
         "TypeError: VtDirtySynchClients expects a vtKey, a string, and an unsigned long"},
    });

    // Flags 0 from VtDirtySynchClients reach the modifier as "to the clients".
    std::vector<voSynchedObject::StateDefn> carry;
    // The queue of dirty states is shared, so what the setup left there is removed before
    // counting.
    voSynchedObject::ClearDirtyState(carry);
    // Sending must be on here, as a disabled state would leave nothing queued to check.
    voSynchedObject::SynchDisabledScope enabled(false);
    Check({
        {"VtDirtySynchClients(u, 'cPyCapture', 0)", "None"},
        {"VtDirtySynchState(t_lamp, 'cPyCapture', 0)", "None"}, // no script modifier
    });
    // Two calls, one state: Lamp has no script modifier to take the second.
    ASSERT_EQ(voSynchedObject::GetNumDirtyStates(), 1u);
    EXPECT_NE(voSynchedObject::GetDirtyState(0).fSendFlags & voSynchedObject::kBCastToClients, 0u);
    voSynchedObject::ClearDirtyState(carry);
}

// For a key that is a clone the flag says what becomes of that clone, on
// every client of the age: loaded with a true flag, unloaded without one.
// Scripts take their clones away with VtCloneKey(clone); the default stays.
TEST_F(SceneGlueTest, TheFlagLoadsOrUnloadsAnExistingClone) {
    const voKey clone = fMgr->CloneKey(Find("Lamp", voSceneObject::Index()));
    ASSERT_TRUE(clone);
    Publish("t_clone", pyKey::NewCopy(clone));
    test::NetAppScope app;
    std::vector<std::string> sent;
    // Sees each message given to the network double and notes the clone ones as load or unload,
    // same or other key, and "net" when both network bits are set.
    app->fOnGameMessage = [&](voMessage* msg) {
        const auto* load = voLoadCloneMsg::ConvertNoRef(msg);
        if (!load)
            return;
        const uint32_t net = voMessage::kNetPropagate | voMessage::kNetForce;
        sent.push_back(std::string(load->GetIsLoading() ? "load" : "unload") +
                       (load->GetCloneKey() == clone ? " same" : " other") +
                       ((load->GetAllBCastFlags() & net) == net ? " net" : ""));
    };
    // The key comes back unchanged in all three calls, so the flag's effect can be seen only in
    // the messages.
    Check({
        {"VtCloneKey(t_clone) == t_clone", "1"},
        {"VtCloneKey(t_clone, 0) == t_clone", "1"},
        {"VtCloneKey(t_clone, 1) == t_clone", "1"},
    });
    crgResMgr::Dispatch()->MsgQueueProcess();
    // The first entry comes from the call without a flag and equals the one with 0, so the default
    // unloads.
    EXPECT_EQ(sent,
              (std::vector<std::string>{"unload same net", "unload same net", "load same net"}));
}

// The texts are compared character by character, line breaks included, so rewording a docstring in
// the engine breaks this test. Some of the calls listed, such as VtGetClientName and
// VtValidateKey, are run in the session tests; here their wording alone is checked.
TEST_F(SceneGlueTest, DocTextsAreTheContractTexts) {
    Check({
        {"VtFindSceneobject.__doc__",
         "Params: name,ageName\nThis will try to find a sceneobject based on its name and what "
         "age its in\n- it will return a vtSceneObject if found- if not found then a NameError "
         "exception will happen"},
        {"VtFindSceneobjects.__doc__",
         "Params: name\nThis will try to find a any sceneobject containing string in name"},
        {"VtFindActivator.__doc__",
         "Params: name\nThis will try to find an activator based on its name\n- it will return "
         "a vtKey if found- it will return None if not found"},
        {"VtFindClones.__doc__", "Params: key\nFinds all clones"},
        {"VtCloneKey.__doc__", "Params: key, loading=False\nCreates clone of key"},
        {"VtPageInNode.__doc__",
         "Params: nodeName, netForce=False, ageName=\"\"\nPages in node, or a list of nodes"},
        {"VtPageOutNode.__doc__", "Params: nodeName, netForce=False\nPages out a node"},
        {"VtAttachObject.__doc__",
         "Params: child,parent,netForce=False\nAttach child to parent based on vtKey or "
         "vtSceneobject\n- childKey is the vtKey or vtSceneobject of the one being attached\n- "
         "parentKey is the vtKey or vtSceneobject of the one being attached to\n(both arguments "
         "must be vtKeys or vtSceneobjects, you cannot mix types)"},
        {"VtDirtySynchClients.__doc__",
         "Params: selfKey,SDLStateName,flags\nDO NOT USE - handled by vtSDL"},
        {"VtGetClientName.__doc__",
         "Params: avatarKey=None\nThis will return the name of the client that is owned by the "
         "avatar\n- avatarKey is the vtKey of the avatar to get the client name of.\nIf "
         "avatarKey is omitted then the local avatar is used"},
        {"VtValidateKey.__doc__",
         "Params: key\nReturns true(1) if 'key' is valid and loaded,\notherwise returns "
         "false(0)"},
        {"VtGetLocalAvatar.__doc__",
         "This will return a vtSceneobject of the local avatar\n- if there is no local avatar a "
         "NameError exception will happen."},
        {"vtAgeLinkStruct.setSpawnPoint.__doc__",
         "Params: spawnPtInfo\nSets the spawn point of this link (a vtSpawnPointInfo or "
         "vtSpawnPointInfoRef)"},
        {"vtAgeLinkStructRef.__doc__", "Class to hold the data of the AgeLink structure"},
        {"vtPlayer.__doc__",
         "Params: avkey,name,playerID,distanceSq\nAnd optionally __init__(name,playerID)"},
        {"VtGetDefaultSpawnPoint.__doc__",
         "Returns the default spawnpoint definition (as a vtSpawnPointInfo)"},
    });
}

} // namespace
