// The fixture of the script event tests: a page whose script notes every event it hears.
#pragma once

#include "support/NetAppDouble.h"
#include "support/RecordingReceiver.h"
#include "support/ScriptPage/ScriptPage.h"
#include "support/UserData.h"
#include "support/VaultPeer.h"
#include "vfPython/koMisc.h"
#include "vfPython/vfPythonKeyCatcher.h"

#include "CoreLib/crStream.h"
#include "support/PumpUntil.h"
#include "support/servers/GameClientSession.h"
#include "support/servers/GamePeer.h"
#include "vfGameScoreMgr/vfGameScoreMsg.h"
#include "vfMessage/vfGameGUIMsg.h"
#include "vfMessage/vfMarkerMsg.h"
#include "vfMessage/vfMovieEventMsg.h"
#include "vnAsyncCore/voAsyncCore.h"
#include "vnAsyncCore/voNetError.h"
#include "vnKeyedObject/voFixedKey.h"
#include "vnMessage/voPlayerPageMsg.h"
#include "vnMessage/voRemoteAvatarInfoMsg.h"
#include "vnMessage/voSDLNotificationMsg.h"
#include "vnNetBase/voNetCore.h"
#include "vnNetProtocol/voNetServerSettings.h"
#include "voGImage/voMipmap.h"
#include "voInputCore/voInputInterfaceMgr.h"
#include "voMessage/vfTakMsg.h"
#include "voMessage/voAIMsg.h"
#include "voMessage/voAccountUpdateMsg.h"
#include "voMessage/voAgeLoadedMsg.h"
#include "voMessage/voAvatarMsg.h"
#include "voMessage/voClimbMsg.h"
#include "voMessage/voClothingMsg.h"
#include "voMessage/voDynaDecalEnableMsg.h"
#include "voMessage/voInputEventMsg.h"
#include "voMessage/voLOSRequestMsg.h"
#include "voMessage/voMovieMsg.h"
#include "voMessage/voNetClientMgrMsg.h"
#include "voMessage/voNetCommMsg.h"
#include "voMessage/voQSAMsg.h"
#include "voMessage/voRenderMsg.h"
#include "voMessage/voRoomLoadNotifyMsg.h"
#include "voMessage/voTriggerMsg.h"
#include "voMessage/voVaultNotifyMsg.h"
#include "voNetClient/voNetClientMgr.h"
#include "voNetClient/voNetTransport.h"
#include "voNetCommon/voNetCommRecords.h"
#include "voNetCommon/voNetCommonConstants.h"
#include "voNetGameLib/voNetCliAuth.h"
#include "voNetGameLib/voNetCliGame.h"
#include "voNetMessage/voNetMsgGameMessage.h"
#include "voPhysX/voSimulationMgr.h"
#include "voPipeline/voNullPipeline.h"
#include "voSDL/voSimpleStateVariable.h"
#include "voVault/voVaultClient.h"
#include "voVault/voVaultNodeTypes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace test {

namespace events {

// What the scripts heard: how many calls xRecord noted, and the last one.
inline size_t Count() {
    return std::stoul(test::EvalScript("len(__import__('xRecord').events)"));
}
inline std::string Last() {
    return test::EvalScript("repr(__import__('xRecord').events[-1])");
}

// Engine messages, default keys and vault changes reaching the event methods
// of a packed script ("xEvents", attached by a script modifier read from an
// engine-written page), and the chat, device, staff, line-of-sight and
// bullet functions that scripts call. What the script heard is read back
// from xRecord.events with its arguments made plain.
class ScriptEventsTest : public test::ScriptPageFixture {
protected:
    void SetUp() override {
        ScriptPageFixture::SetUp();
        fLamp = AddSceneObject("Lamp");
        fDialog = AddSceneObject("Dialog");
        const voKey object = AddSceneObject("Events_01");
        AddScriptMod("cPyEvents", "xEvents",
                     {KeyParam(10, voPythonParameter::kGUIDialog, fDialog),
                      KeyParam(11, voPythonParameter::kGUIPopUpMenu, fDialog),
                      KeyParam(12, voPythonParameter::kGUIDialog, fLamp)},
                     {object});
        WritePages();
        ASSERT_NE(LoadObject("Events_01"), nullptr);
        fMod = LoadedScriptMod("cPyEvents");
        ASSERT_NE(fMod, nullptr);
        ASSERT_NE(fMod->GetInstance(), nullptr);
        fLamp = Find("Lamp", voSceneObject::Index());
        fDialog = Find("Dialog", voSceneObject::Index());
        ASSERT_TRUE(test::RunScript("import sys, xRecord\n"
                                    "gi = sys.modules['Events01cPyEvents'].glue_inst\n"));
    }
    void TearDown() override {
        EXPECT_TRUE(test::RunScript("gi = None\n"));
        fLamp = fDialog = voKey();
        ScriptPageFixture::TearDown();
    }

    // Hands the message to the modifier as the dispatcher would (the
    // message is released after); whether it was handled.
    bool Deliver(voMessage* msg) {
        crRef<voMessage> held(msg, crStealRef);
        return fMod->MsgReceive(msg);
    }
    // A loaded receiver that notes what it gets; unloaded at teardown.
    test::RecordingReceiver* Recorder(const char* name) {
        auto* recorder = new test::RecordingReceiver;
        fKeys.push_back(fMgr->NewKey(name, recorder, kScriptLoc));
        return recorder;
    }

    voPythonFileMod* fMod = nullptr;
    voKey fLamp;   // a scene object that is not loaded
    voKey fDialog; // the sender named by the dialog parameters 10 and 11
};

} // namespace events
} // namespace test
