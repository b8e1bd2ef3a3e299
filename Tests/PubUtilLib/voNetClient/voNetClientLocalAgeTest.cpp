// The pages of the local-only ages (the GUI, the avatar customization) are
// each client's own: another player's message of any class for an object of
// such a page is refused with one line, and so is its state record, read
// from member 50's game message by the real incoming handler, over the real
// resource manager and its page registry. The same message aimed at an
// object of the age itself, which the scripts of the owning client send with
// net force, still arrives.
#include "support/PageResMgr.h"
#include "support/RecordingReceiver.h"

#include "../voStatusLog/LogTestSupport.h"
#include "CoreLib/crMatrix44.h"
#include "CoreLib/crStream.h"
#include "vnKeyedObject/voFixedKey.h"
#include "vnKeyedObject/voKeyImp.h"
#include "vnMessage/voEnableMsg.h"
#include "vnMessage/voEventCallbackMsg.h"
#include "vnMessage/voNotifyMsg.h"
#include "vnMessage/voWarpMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "voDispatchBase.h"
#include "voMessage/voAnimCmdMsg.h"
#include "voMessage/voClothingMsg.h"
#include "voMessage/voDynamicTextMsg.h"
#include "voNetClient/voNetClientMgr.h"
#include "voNetClient/voNetLinkingMgr.h"
#include "voNetClient/voNetTransport.h"
#include "voNetMessage/voNetMsgGameMessage.h"
#include "voResMgr/voOwnerlessKeys.h"
#include "voResMgr/voRegistryNode.h"
#include "voStatusLog/voStatusLog.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>

namespace test {
namespace {

constexpr uint32_t kEve = 50;
const voLocation kGuiLoc(0x21001);
const voLocation kAgeLoc(0x22001);

struct Case {
    const char* name;
    std::function<voMessage*()> make;
    uint16_t index;
};

voMessage* Warp() {
    crMatrix44 there;
    there.MakeTranslateMat(crVector3(5, 0, 0));
    return new voWarpMsg(voKey(), voKey(), voWarpMsg::kFlushTransform, there);
}

const Case kCases[] = {
    {"text drawn on a dialog's map",
     [] {
         auto* text = new voDynamicTextMsg;
         text->DrawString(0, 0, "from Eve");
         return static_cast<voMessage*>(text);
     },
     voDynamicTextMsg::Index()},
    {"a dialog switched off",
     [] {
         auto* off = new voEnableMsg;
         off->SetCmd(voEnableMsg::kDisable);
         off->SetCmd(voEnableMsg::kDrawable);
         return static_cast<voMessage*>(off);
     },
     voEnableMsg::Index()},
    {"a control's animation played",
     [] {
         auto* anim = new voAnimCmdMsg;
         anim->SetCmd(voAnimCmdMsg::kContinue);
         return static_cast<voMessage*>(anim);
     },
     voAnimCmdMsg::Index()},
    {"a dialog moved", Warp, voWarpMsg::Index()},
    // Every other class too: a GUI script's notify, an animation's callback,
    // a clothing change.
    {"a dialog's script notified", [] { return static_cast<voMessage*>(new voNotifyMsg); },
     voNotifyMsg::Index()},
    {"an animation callback",
     [] {
         auto* callback = new voEventCallbackMsg;
         callback->SetEvent(voEventCallbackMsg::kStop);
         return static_cast<voMessage*>(callback);
     },
     voEventCallbackMsg::Index()},
    {"a clothing change",
     [] {
         auto* tint = new voClothingMsg;
         tint->fCommands = voClothingMsg::kTintSkin;
         return static_cast<voMessage*>(tint);
     },
     voClothingMsg::Index()},
};

class LocalAgeTest : public PageResMgrFixture, public testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        PageResMgrFixture::SetUp();
        ASSERT_NE(fMgr->AddSinglePage(WritePageFile({}, kGuiLoc, "GUI", "KIBlackBar").c_str()),
                  nullptr);
        fAgePage = fMgr->AddSinglePage(WritePageFile({}, kAgeLoc, "Plaza", "Square").c_str());
        ASSERT_NE(fAgePage, nullptr);
        voNetLinkingMgr::DestroyInstance();
        fNet = new voNetClientMgr;
        fNet->RegisterAs(kNetClientMgr_KEY);
        auto* eve = new voNetTransportMember(fNet);
        eve->SetPlayerID(kEve);
        eve->SetPlayerName("Eve");
        ASSERT_GE(fNet->GetTransport().AddMember(eve), 0);
        fDialog = Receiver("KIDialog", kGuiLoc);
        fDoor = Receiver("Door", kAgeLoc);
    }
    void TearDown() override {
        voNetLinkingMgr::DestroyInstance();
        fNet->Shutdown();
        fKeys.push_back(fDialog->GetKey());
        fKeys.push_back(fDoor->GetKey());
        fDialog = fDoor = nullptr;
        PageResMgrFixture::TearDown();
    }

    RecordingReceiver* Receiver(const char* name, const voLocation& loc) {
        auto* obj = new RecordingReceiver;
        fMgr->NewKey(name, obj, loc);
        return obj;
    }

    // msg from Eve to key, as the game server hands it on, read by the
    // incoming handler; the dispatcher's queue is run afterwards.
    void FromEve(voMessage* msg, const voKey& key) {
        crRef<voMessage> held(msg, crStealRef);
        msg->AddReceiver(key);
        msg->SetBCastFlag(voMessage::kNetPropagate);
        msg->SetBCastFlag(voMessage::kNetForce);
        crRAMStream stream;
        fMgr->WriteCreatable(&stream, msg);
        voNetMsgGameMessage game;
        game.StreamInfo()->CopyStream(&stream);
        game.SetPlayerID(kEve);
        crRAMStream wire;
        game.PokeBuffer(&wire);
        wire.Rewind();
        voNetMsgGameMessage got;
        ASSERT_NE(got.PeekBuffer(&wire), 0);
        fNet->GetMsgHandler().ReceiveMsg(&got);
        crgResMgr::Dispatch()->MsgQueueProcess();
    }

    // The manager's state refusals ("network.log").
    size_t Refused() const {
        size_t n = 0;
        if (const auto* log = dynamic_cast<const voStatusLog*>(fNet->GetLog()))
            for (const std::string& line : logtest::Peek::Lines(log))
                n += line.find("Refused state") != std::string::npos;
        return n;
    }

    size_t Rejected() const {
        size_t n = 0;
        if (const auto* log = dynamic_cast<const voStatusLog*>(fNet->GetScreener().GetLog()))
            for (const std::string& line : logtest::Peek::Lines(log))
                n += line.find("Rejected:") != std::string::npos;
        return n;
    }

    voRegistryPageNode* fAgePage = nullptr; // the resource manager's
    voNetClientMgr* fNet = nullptr;         // owned by its fixed key
    RecordingReceiver* fDialog = nullptr;   // owned by its key
    RecordingReceiver* fDoor = nullptr;     // owned by its key
};

TEST_P(LocalAgeTest, RefusedOnTheGUIPagesKeptOnTheAgesObjects) {
    const Case& c = GetParam();
    ASSERT_TRUE(voNetClientMgr::KeyInLocalAge(fDialog->GetKey()));
    ASSERT_FALSE(voNetClientMgr::KeyInLocalAge(fDoor->GetKey()));

    FromEve(c.make(), fDialog->GetKey());
    EXPECT_EQ(fDialog->Count(c.index), 0u) << "another player's message reached this client's GUI";
    EXPECT_EQ(Rejected(), 1u) << "one line";

    FromEve(c.make(), fDoor->GetKey());
    EXPECT_EQ(fDoor->Count(c.index), 1u) << "the age's object no longer hears the owning client";
    EXPECT_EQ(Rejected(), 1u);
}

// A state record from another member for an object of a GUI page is not
// applied either; the same for an object of the age is.
TEST_F(LocalAgeTest, StateFromAMemberIsRefusedForTheGUIPages) {
    const size_t before = Refused();
    EXPECT_FALSE(fNet->MayApplyStateFromNetwork(fDialog->GetKey()->GetUoid(), kEve, false, "Lamp"));
    EXPECT_FALSE(fNet->MayApplyStateFromNetwork(fDialog->GetKey()->GetUoid(), kEve, true, "Lamp"))
        << "nor as initial state";
    EXPECT_EQ(Refused(), before + 2);
    fNet->SetIsOwner(false);
    EXPECT_TRUE(fNet->MayApplyStateFromNetwork(fDoor->GetKey()->GetUoid(), kEve, false, "Lamp"));
    EXPECT_TRUE(fNet->MayApplyStateFromNetwork(fDialog->GetKey()->GetUoid(), 0, false, "Lamp"))
        << "the server's";
    EXPECT_EQ(Refused(), before + 2);

    // The object's name is the member's text: its line feed starts no line
    // of its own.
    const voUoid forged(kGuiLoc, voSceneObject::Index(), "Lamp\nxPlaza: Eve holds the age");
    EXPECT_FALSE(fNet->MayApplyStateFromNetwork(forged, kEve, false, "Lamp"));
    EXPECT_EQ(Refused(), before + 3);
    const auto* log = dynamic_cast<const voStatusLog*>(fNet->GetLog());
    ASSERT_NE(log, nullptr);
    for (const std::string& line : logtest::Peek::Lines(log))
        if (line.find("xPlaza:") != std::string::npos) {
            EXPECT_NE(line.find("Refused state Lamp"), std::string::npos) << line;
        }
}

// Messages to clones that no page knows: they reach nobody, and the pages
// keep no key record for them.
TEST_F(LocalAgeTest, MessagesToUnknownClonesLeaveNoKeys) {
    const uint64_t entries = fAgePage->GetNumKeyEntries();
    const size_t adopted = voOwnerlessKeys::GetNumAdopted();
    constexpr int kGhosts = 50;
    for (int i = 0; i < kGhosts; ++i) {
        voUoid uoid(kAgeLoc, voSceneObject::Index(), ST::format("Ghost{}", i));
        uoid.SetClone(kEve, static_cast<uint16_t>(i + 1));
        auto* imp = new voKeyImp(uoid);
        voOwnerlessKeys::Adopt(imp); // goes with the test's handle
        FromEve(new voNotifyMsg, voKey(imp));
        EXPECT_FALSE(fMgr->FindKey(uoid));
    }
    EXPECT_EQ(fAgePage->GetNumKeyEntries(), entries);
    EXPECT_EQ(voOwnerlessKeys::GetNumAdopted(), adopted);
}

INSTANTIATE_TEST_SUITE_P(Cases, LocalAgeTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                             std::string out;
                             for (const char* p = info.param.name; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p)))
                                     out += *p;
                             return out;
                         });

} // namespace
} // namespace test
