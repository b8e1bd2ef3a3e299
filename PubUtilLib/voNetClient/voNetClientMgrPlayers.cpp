// voNetClientMgr's players and ownership: who the local and remote players
// are, the members as the engine reads them, and which net groups and
// objects this client owns.
#include "voNetClient/voNetClientMgr.h"

#include "crResMgr.h"
#include "vnModifier/voModifier.h"
#include "vnNetCommon/voSynchedObject.h"
#include "vnSceneObject/voObjInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "voMessage/voAvatarMsg.h"
#include "voNetClient/voNetLinkingMgr.h"
#include "voNetClientComm/voNetComm.h"
#include "voNetMessage/voNetMsgGameMessage.h"
#include "voPhysical.h"
#include "voResMgr/voRegistryNode.h"
#include "voResMgr/voResManager.h"
#include "voSDL/voStateDataRecord.h"
#include <algorithm>

namespace {

// The cast gives null both when there is no resource manager and when it is of another type;
// either way the page counts as not found.
voRegistryPageNode* PageAt(const voLocation& loc) {
    auto* mgr = dynamic_cast<voResManager*>(crgResMgr::ResMgr());
    return mgr ? mgr->FindPage(loc) : nullptr;
}

// Same page for ownership: sequence numbers equal, flags equal apart from
// kItinerant (the location's own equality), and the same clone player.
bool SamePlayerObject(const voUoid& uoid, const voKey& key) {
    if (!key)
        return false;
    const voUoid& other = key->GetUoid();
    return uoid.GetLocation() == other.GetLocation() &&
           uoid.GetClonePlayerID() == other.GetClonePlayerID();
}

} // namespace

// ---------------------------------------------------------------------------
// Players

uint32_t voNetClientMgr::GetPlayerID() const {
    return NetCommGetPlayer().playerInt;
}

// A null key stands for the local player, as does the local key itself. A key that no member holds
// gives an empty name.
ST::string voNetClientMgr::GetPlayerName(const voKey& avatarKey) const {
    if (!avatarKey || avatarKey == fLocalPlayerKey)
        return NetCommGetPlayer().playerName;
    const voNetTransportMember* member = fTransport.GetMemberByKey(avatarKey);
    return member ? member->GetPlayerName() : ST::string();
}

// An index without a member gives 0, which callers must not take for a player's id.
uint32_t voNetClientMgr::GetMemberPlayerID(size_t index) const {
    const voNetTransportMember* member = fTransport.GetMember(index);
    return member ? member->GetPlayerID() : 0;
}

// On false, out is left untouched. The avatar key is handed out only while its object is loaded
// and is null otherwise, so a null key does not mean that the member has no avatar.
bool voNetClientMgr::GetMemberInfo(size_t index, MemberInfo* out) const {
    const voNetTransportMember* member = fTransport.GetMember(index);
    if (!member || !out)
        return false;
    const voKey& avatar = member->GetAvatarKey();
    out->fAvatarKey = avatar && avatar->ObjectIsLoaded() ? avatar : voKey();
    out->fPlayerName = member->GetPlayerName();
    out->fPlayerID = member->GetPlayerID();
    out->fDistSq = member->GetDistSq();
    out->fQSALevel = member->GetQSALevel();
    out->fIsServer = member->IsServer();
    return true;
}

// When index is given it receives the position, or -1 if the key is not in the list. For a null
// key the method returns before writing it, so the caller's value remains.
bool voNetClientMgr::IsRemotePlayerKey(const voKey& key, int* index) {
    if (!key)
        return false;
    for (size_t i = 0; i < fRemotePlayerKeys.size(); ++i) {
        if (fRemotePlayerKeys[i] == key) {
            if (index)
                *index = static_cast<int>(i);
            return true;
        }
    }
    if (index)
        *index = -1;
    return false;
}

// With forceLoad the object may be brought in by this call; without it, null is returned while the
// avatar is not loaded.
voSynchedObject* voNetClientMgr::GetLocalPlayer(bool forceLoad) const {
    if (!fLocalPlayerKey)
        return nullptr;
    crKeyedObject* obj =
        forceLoad ? fLocalPlayerKey->GetObjectPtr() : fLocalPlayerKey->ObjectIsLoaded();
    return voSynchedObject::ConvertNoRef(obj);
}

// New keys go to the end, and a key already present keeps its place. IDeduceLocallyOwned relies on
// this order when it takes back() as the latest player.
void voNetClientMgr::AddRemotePlayerKey(const voKey& key) {
    if (key && !IsRemotePlayerKey(key))
        fRemotePlayerKeys.push_back(key);
}

// Holding a key just once is what lets ILoadClone remove an NPC with a single erase.
void voNetClientMgr::AddNPCKey(const voKey& key) {
    if (key && std::find(fNPCKeys.begin(), fNPCKeys.end(), key) == fNPCKeys.end())
        fNPCKeys.push_back(key);
}

// Level 0 is valid and makes the avatar visible again; any level above it cloaks. An avatar that
// is not loaded or not final is skipped without a log line, and the level is not kept for later.
void voNetClientMgr::MakeQSAInvisible(const voKey& avatarKey, int level) {
    if (!avatarKey) {
        ErrorMsg("Failed to make remote QSA Invisible, nil avatar key");
        return;
    }
    if (level < 0) {
        ErrorMsg("Failed to make remote QSA Invisible, negative level");
        return;
    }
    crKeyedObject* obj = avatarKey->ObjectIsLoaded();
    if (!obj || !obj->IsFinal())
        return;
    DebugMsg("Handled MakeQSAInvisible - sending stealth msg");
    auto* msg = new voAvatarStealthModeMsg;
    msg->SetSender(avatarKey);
    msg->fMode = level > 0 ? voAvatarStealthModeMsg::kStealthCloaked
                           : voAvatarStealthModeMsg::kStealthVisible;
    msg->fLevel = level;
    msg->SetBCastFlag(voMessage::kNetStartCascade);
    msg->Send();
}

void voNetClientMgr::LinkPlayerToAge(voAgeLinkStruct* link, uint32_t playerID) {
    voNetLinkingMgr::GetInstance()->LinkPlayerToAge(link, playerID);
}

void voNetClientMgr::OfferLinkToPlayer(const voAgeLinkStruct* link, uint32_t playerID,
                                       const voKey& replyKey) {
    voNetLinkingMgr::GetInstance()->OfferLinkToPlayer(link, playerID, replyKey);
}

// ---------------------------------------------------------------------------
// Ownership and net groups

const voSynchedObject* voNetClientMgr::IEffectiveObject(const voSynchedObject* obj) {
    // Ownership is asked of the object that a part belongs to: an interface answers through its
    // owner, a modifier through its first target, a physical through its scene object. Just one
    // step is taken. If the link is missing the object itself is returned, so a non-null argument
    // never gives null.
    if (const auto* oi = voObjInterface::ConvertNoRef(obj)) {
        if (oi->GetOwner())
            return oi->GetOwner();
    } else if (const auto* mod = voModifier::ConvertNoRef(obj)) {
        if (mod->GetNumTargets() > 0 && mod->GetTarget(0))
            return mod->GetTarget(0);
    } else if (const auto* phys = voPhysical::ConvertNoRef(obj)) {
        // A physical whose object is not loaded answers for itself.
        const voKey objKey = phys->GetObjectKey();
        if (auto* so = objKey ? voSynchedObject::ConvertNoRef(objKey->ObjectIsLoaded()) : nullptr)
            return so;
    }
    return obj;
}

// The tests run from strongest to weakest: a disabled network owns everything, even a null object;
// then come the object's own flag, the group table, and finally the deduction from its key.
int voNetClientMgr::IsLocallyOwned(const voSynchedObject* obj) const {
    if (GetFlagsBit(kDisabled))
        return voSynchedObject::kYes;
    if (!obj)
        return voSynchedObject::kNo;
    // Read from the object passed in, not from the one it belongs to, so a single modifier can be
    // local while its target is not.
    if (obj->GetSynchFlags() & voSynchedObject::kDontSynchGameMessages)
        return voSynchedObject::kYes;

    const voSynchedObject* effective = IEffectiveObject(obj);
    // An entry in the group table settles the matter in either direction; the deduction below is
    // for groups that are not listed.
    if (const auto* entry = fNetGroups.Find(effective->GetNetGroup().Room()))
        return entry->fOwnIt ? voSynchedObject::kYes : voSynchedObject::kNo;
    const voKey& key = const_cast<voSynchedObject*>(effective)->GetKey();
    return key ? IDeduceLocallyOwned(key->GetUoid())
               : (fIsOwner ? voSynchedObject::kYes : voSynchedObject::kNo);
}

// Works from the uoid alone, so it sees neither synch flags nor a constant net group and looks up
// the page's location instead. For the same object it can therefore answer differently from the
// overload above.
int voNetClientMgr::IsLocallyOwned(const voUoid& uoid) const {
    if (GetFlagsBit(kDisabled))
        return voSynchedObject::kYes;
    if (const auto* entry = fNetGroups.Find(uoid.GetLocation()))
        return entry->fOwnIt ? voSynchedObject::kYes : voSynchedObject::kNo;
    return IDeduceLocallyOwned(uoid);
}

// For an avatar that is no clone, only its own uoid matches; without the IsClone test, other
// objects of the same page could count as parts of it.
bool voNetClientMgr::IsPartOfAvatar(const voUoid& uoid, const voKey& avatar) {
    if (!avatar)
        return false;
    const voUoid& mine = avatar->GetUoid();
    if (uoid == mine)
        return true;
    // The avatar is one clone: its armature, outfit, bones and the rest
    // share its page and its clone ids.
    return mine.IsClone() && uoid.GetLocation() == mine.GetLocation() &&
           uoid.GetCloneID() == mine.GetCloneID() &&
           uoid.GetClonePlayerID() == mine.GetClonePlayerID();
}

// Wider than the avatar: any clone keyed for this player counts, including ones on other pages.
// The avatar test also covers a local avatar whose uoid does not carry this player's id.
bool voNetClientMgr::IsLocalPlayerObject(const voUoid& uoid) const {
    // Every clone this client makes carries its player id.
    if (uoid.IsClone() && uoid.GetClonePlayerID() == GetPlayerID())
        return true;
    return IsPartOfAvatar(uoid, fLocalPlayerKey);
}

// Text without control characters is returned as it is. Otherwise each one is replaced singly, so
// the number of characters stays the same: an "a", a line feed and a "b" become "a", U+FFFD, "b".
ST::string voNetClientMgr::PrintableText(const ST::string& text) {
    // C0 controls, DEL and the C1 controls: an escape sequence would drive
    // the terminal, a line feed would start a forged log line.
    const auto control = [](char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); };
    const std::u32string wide = text.to_utf32();
    if (std::none_of(wide.begin(), wide.end(), control))
        return text;
    std::u32string out = wide;
    for (char32_t& c : out)
        if (control(c))
            c = U'\uFFFD';
    return ST::string::from_utf32(out.data(), out.size());
}

// Decides whether a received state record may be applied. ICheckPendingStateLoad calls it just
// before delivery and discards the record on false; the reason goes to the log.
bool voNetClientMgr::MayApplyStateFromNetwork(const voUoid& uoid, uint32_t senderID,
                                              bool initialState, const ST::string& descName) {
    // What the server itself or this client sends applies as it comes.
    if (senderID == 0 || senderID == GetPlayerID())
        return true;
    // Another player's clone is that player's to speak for, whatever the
    // group table would deduce for it.
    const bool playerClone = uoid.IsClone() && uoid.GetClonePlayerID() != 0;
    // An example with local player 5 and sender 7: state for a clone of 9 is refused and for a
    // clone of 7 accepted, the latter even if this client owns the group. An object that is no
    // player's clone is refused when this client owns its group, unless the record is initial
    // state; initialState relaxes no other rule.
    const char* why = nullptr;
    if (IsLocalPlayerObject(uoid))
        why = "it belongs to this client's player";
    else if (LocationInLocalAge(uoid.GetLocation()))
        why = "it is in a local-only age";
    else if (playerClone && uoid.GetClonePlayerID() != senderID)
        why = "it belongs to another player";
    else if (!initialState && !playerClone && IsLocallyOwned(uoid) == voSynchedObject::kYes)
        why = "this client owns its group";
    if (!why)
        return true;
    WarningMsg("Refused state {} for {} from player {}: {}", descName,
               PrintableText(uoid.StringIze()), senderID, why);
    return false;
}

// The fallback when the group table has no entry. Objects sharing page and clone player with the
// local avatar are ours, those sharing them with the latest remote player are not, and the rest
// follow fIsOwner. The local test comes first and wins if both match.
int voNetClientMgr::IDeduceLocallyOwned(const voUoid& uoid) const {
    if (SamePlayerObject(uoid, fLocalPlayerKey))
        return voSynchedObject::kYes;
    // Only the player who joined last is compared.
    if (!fRemotePlayerKeys.empty() && SamePlayerObject(uoid, fRemotePlayerKeys.back()))
        return voSynchedObject::kNo;
    return fIsOwner ? voSynchedObject::kYes : voSynchedObject::kNo;
}

// A constant net group is kept wherever the object goes; otherwise the group comes from the room's
// location. A null object uses the room too, and a null room gives a group on the invalid
// location.
voNetGroupId voNetClientMgr::SelectNetGroup(voSynchedObject* obj, const voKey& roomKey) {
    if (obj && (obj->GetSynchFlags() & voSynchedObject::kHasConstantNetGroup))
        return obj->GetNetGroup();
    const voLocation loc = roomKey ? roomKey->GetUoid().GetLocation() : voLocation::kInvalidLoc;
    return voNetGroupId(loc, 0);
}

bool voNetClientMgr::ObjectInLocalAge(const voSynchedObject* obj) const {
    return KeyInLocalAge(obj ? const_cast<voSynchedObject*>(obj)->GetKey() : voKey());
}

bool voNetClientMgr::KeyInLocalAge(const voKey& key) {
    return key && LocationInLocalAge(key->GetUoid().GetLocation());
}

bool voNetClientMgr::LocationInLocalAge(const voLocation& loc) {
    // An object whose page is not registered is not in a local age.
    const voRegistryPageNode* page = PageAt(loc);
    if (!page)
        return false;
    // Ages are compared by name without regard to case. MayApplyStateFromNetwork refuses other
    // players' state for objects in these two, so adding a name here also cuts its objects off
    // from such updates.
    const ST::string& age = page->GetPageInfo().GetAge();
    return age.compare_i("GUI") == 0 || age.compare_i("AvatarCustomization") == 0;
}
