// Shared set-up of the state glue tests: a scene of the test resource
// manager (objects, modifiers, real message delivery) together with a clean
// state-description manager whose descriptions the test parses from text,
// and the tests' network client application installed, which records its
// log lines.
#pragma once

#include "NucleusLib/vnSceneObject/SceneTestSupport.h"
#include "PubUtilLib/voSDL/SDLTestSupport.h"
#include "support/NetAppDouble.h"
#include "vnMessage/voSDLModifierMsg.h"
#include "voMessage/voSynchStateMsg.h"
#include "voModifier/voModifierCreatable.h"
#include "voNetApp.h"
#include "voSDL/voSDLCreatable.h"
#include "voSDL/voStateDataRecord.h"

namespace gluetest {

class GlueFixture : public scenetest::SceneFixture, public sdltest::SDLEnv {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        Begin();
        voStateChangeNotifier::fCurrentPlayerID = 0;
    }
    void TearDown() override {
        // State changes of the test's objects queue their keys; the queue
        // must let go of them before the keys go.
        std::vector<voSynchedObject::StateDefn> none;
        voSynchedObject::ClearDirtyState(none);
        voStateChangeNotifier::fCurrentPlayerID = 0;
        End();
        SceneFixture::TearDown();
    }

    test::NetAppScope fApp;

    // Delivers a received record to obj's modifiers as the network layer
    // does; the message owns the record.
    static void Receive(voSceneObject* obj, const char* sdlName, voStateDataRecord* rec,
                        uint32_t playerID = 0) {
        auto* msg = new voSDLModifierStateMsg(sdlName, voSDLModifierMsg::kRecv);
        msg->SetState(rec, true);
        msg->SetPlayerID(playerID);
        msg->SetTimeStamp(0);
        msg->Send(obj->GetKey());
    }
};

} // namespace gluetest
