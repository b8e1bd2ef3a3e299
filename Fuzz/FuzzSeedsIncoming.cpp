// Seeds of the incoming-message target: each net message class the game
// server sends, poked by the class itself, behind the session-state byte and
// the class index (see targets/fuzz_incoming.cpp), naming the objects of
// that target's small age.
#include "FuzzSeeds.h"
#include "FuzzSupport.h"

#include "crResMgr.h"
#include "vnMessage/voNotifyMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "voMessage/voLoadCloneMsg.h"
#include "voNetMessage/voNetMsgGameMessage.h"
#include "voNetMessage/voNetMsgObject.h"
#include "voNetMessage/voNetMsgServerToClient.h"
#include "voNetMessage/voNetMsgVoice.h"
#include "voSDL/voSDL.h"
#include "voSDL/voSDLMgr.h"
#include "voSDL/voStateDataRecord.h"

#include <string>

namespace {

// AgeObject places each name on this page and the group owner seed names the page itself, so it
// has to change together with the age that the target sets up.
const voLocation kAgePage(0x00020101, 0);

// Builds just a name, made of page, class and object name; no object is created or looked up. Code
// that needs a key, such as the receiver of the notification below, passes the result to FindKey.
voUoid AgeObject(const char* name) {
    return voUoid(kAgePage, voSceneObject::Index(), name);
}

// The state byte takes offset 0, the class index offsets 1 and 2 with the low byte first, and the
// poked message starts at offset 3. A target that reads in another order would take body bytes for
// the class.
void SaveIncoming(const std::string& name, uint8_t state, voNetMessage& msg) {
    crRAMStream wire;
    wire.WriteByte(state);
    wire.WriteLE16(msg.ClassIndex());
    msg.PokeBuffer(&wire, 0);
    Save("incoming", name, wire);
}

voNetMsgMemberInfoHelper* Member(uint32_t id, const char* name, const char* avatar) {
    auto* info = new voNetMsgMemberInfoHelper;
    info->GetClientGuid()->SetPlayerID(id);
    info->GetClientGuid()->SetPlayerName(name);
    info->SetAvatarUoid(AgeObject(avatar));
    return info;
}

// Goes through the global resource manager, so it has to run before StopResManager. Player 21 is
// the same id that the members list seed gives to its first member.
void CarryMessage(voNetMsgGameMessage& net, voMessage* msg) {
    crRAMStream stream;
    crgResMgr::ResMgr()->WriteCreatable(&stream, msg);
    net.StreamInfo()->CopyStream(&stream);
    net.SetPlayerID(21);
}

} // namespace

void IncomingSeeds() {
    // Has to come first, because the record further down looks up the "Fuzz" descriptor in the SDL
    // manager.
    fuzz::LoadStateDescriptions();
    {
        voNetMsgMembersList list;
        list.MemberListInfo()->AddMember(Member(21, "Ann", "Avatar"));
        list.MemberListInfo()->AddMember(Member(22, "Bob", "Second"));
        SaveIncoming("members_list", 1, list);
        voNetMsgMemberUpdate update;
        update.SetAddingMember(true);
        update.MemberInfo()->GetClientGuid()->SetPlayerID(23);
        update.MemberInfo()->GetClientGuid()->SetPlayerName("Cid");
        update.MemberInfo()->SetAvatarUoid(AgeObject("First"));
        SaveIncoming("member_update", 1, update);
    }
    {
        voStateDataRecord rec(
            voSDLMgr::GetInstance()->FindDescriptor("Fuzz", voSDL::kLatestVersion));
        // The defaults go in before "i" is set, so that the value set on the next line is the one
        // left in the record.
        rec.SetFromDefaults(false);
        rec.FindVar("i")->Set(3, 1);
        crRAMStream stream;
        rec.WriteStreamHeader(&stream);
        rec.Write(&stream, 0.f, voSDL::kDirtyOnly | voSDL::kTimeStampOnRead);
        for (const bool initial : {false, true}) {
            voNetMsgSDLState state;
            // Both passes copy from the same stream, so the position goes back to the start each
            // time and the second seed gets the header and record from their first byte.
            stream.Rewind();
            state.StreamInfo()->CopyStream(&stream);
            state.ObjectInfo()->SetUoid(AgeObject("First"));
            state.SetIsInitialState(initial);
            state.SetPlayerID(21);
            // The false pass saves "sdl_state" behind state byte 1, the true pass "sdl_initial"
            // behind state byte 2; the record inside is the same.
            SaveIncoming(initial ? "sdl_initial" : "sdl_state", initial ? 2 : 1, state);
        }
        voNetMsgInitialAgeStateSent count;
        count.SetNumInitialSDLStates(1);
        SaveIncoming("initial_count", 6, count);
    }
    {
        crRef<voNotifyMsg> notify(new voNotifyMsg, crStealRef);
        notify->AddReceiver(crgResMgr::ResMgr()->FindKey(AgeObject("First")));
        notify->SetBCastFlag(voMessage::kNetPropagate);
        voNetMsgGameMessage game;
        CarryMessage(game, notify.Get());
        SaveIncoming("game_message", 1, game);
        voUnifiedTime later;
        // The message object is used again, so this seed differs from "game_message" in its
        // delivery time alone. The value still fits a signed 32-bit integer, whose largest value
        // is 2147483647.
        later.SetSecs(2000000000);
        game.SetDeliveryTime(later);
        SaveIncoming("game_message_later", 1, game);

        crRef<voLoadAvatarMsg> avatar(new voLoadAvatarMsg(voKey(), voKey(), 0, true, false),
                                      crStealRef);
        avatar->SetOriginatingPlayerID(21);
        voNetMsgLoadClone clone;
        clone.SetIsLoading(false);
        CarryMessage(clone, avatar.Get());
        SaveIncoming("unload_clone", 1, clone);
    }
    {
        voNetMsgVoice voice;
        voice.SetVoiceData("\x01\x02\x03\x04", 4);
        voice.SetNumFrames(1);
        voice.SetPlayerID(21);
        SaveIncoming("voice", 9, voice);
        voNetMsgListenListUpdate listen;
        listen.SetAdding(true);
        listen.SetPlayerID(21);
        SaveIncoming("listen_list", 1, listen);
        voNetMsgGroupOwner owner;
        owner.GetGroups().push_back({voNetGroupId(kAgePage, 0), true});
        SaveIncoming("group_owner", 1, owner);
    }
    // The blocks above have closed by now, so the messages held in crRef and the receiver key were
    // let go while the manager was still there.
    fuzz::StopResManager();
}
