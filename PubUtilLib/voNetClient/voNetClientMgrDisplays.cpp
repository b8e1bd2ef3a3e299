// voNetClientMgr's debug displays: the owned rooms, the member and voice
// lists, the avatars' placements and the relevance regions, drawn with the
// debug text writer.
#include "voNetClient/voNetClientMgr.h"

#include "CoreLib/crBitVector.h"
#include "CoreLib/crGeometry3.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvatarMgr.h"
#include "voDebugText.h"
#include "voNetMessage/voNetMsgGameMessage.h"
#include "voSDL/voStateDataRecord.h"
#include "voScene/voRelevanceMgr.h"
#include <algorithm>
#include <cmath>

// The group table is walked twice, once for each column: owned groups at x 10, the others at x
// 310. A group of the other kind is skipped before y moves on, so both columns start at 80 and
// have no gaps.
void voNetClientMgr::IShowRooms() const {
    voDebugText* text = voDebugText::Instance();
    if (!text)
        return;
    for (const bool owned : {true, false}) {
        const uint16_t x = owned ? 10 : 310;
        text->DrawString(x, 70, owned ? "RoomsOwned" : "RoomsNotOwned", voDebugText::kColorWhite,
                         voDebugText::kStyleBold);
        uint16_t y = 80;
        for (const voNetClientGroups::OwnedGroup& group : fNetGroups.Groups()) {
            if (group.fOwnIt != owned)
                continue;
            text->DrawString(x, y, group.fGroup.GetDesc());
            y = static_cast<uint16_t>(y + 10);
        }
    }
}

namespace {

// Used by IPrintRelRegion for a row that has a region in common with the set it is compared with.
constexpr uint32_t kGreen = 0xFF00FF00;

struct Placement {
    crPoint3 pos{0.f, 0.f, 0.f};
    crVector3 ori{0.f, 0.f, 0.f};
};

// A null key, an object that is not loaded and an object that is no scene object all give the
// zeroed Placement. A line of zeros in the displays can therefore mean "not loaded" as well as "at
// the world origin". Nothing is loaded for the sake of the display.
Placement PlacementOf(const voKey& key) {
    Placement out;
    crKeyedObject* obj = key ? key->ObjectIsLoaded() : nullptr;
    const voSceneObject* so = obj ? voSceneObject::ConvertNoRef(obj) : nullptr;
    if (!so)
        return out;
    const crMatrix44 l2w = so->GetLocalToWorld();
    // The object's own origin taken to world space is its position; its local minus y axis taken
    // the same way is the direction shown as ori.
    out.pos = l2w * crPoint3(0.f, 0.f, 0.f);
    out.ori = l2w * crVector3(0.f, -1.f, 0.f);
    return out;
}

ST::string PlacementLine(const ST::string& name, const Placement& p) {
    return ST::format("{}: pos({.2f}, {.2f}, {.2f}) ori({.2f}, {.2f}, {.2f})", name, p.pos.fX,
                      p.pos.fY, p.pos.fZ, p.ori.fX, p.ori.fY, p.ori.fZ);
}

} // namespace

// Not const like the other displays, because drawing also consumes the sending flags. Without a
// text writer the method returns before that, and the flags stay set.
void voNetClientMgr::IShowLists() {
    voDebugText* text = voDebugText::Instance();
    if (!text)
        return;
    const Placement local = PlacementOf(fLocalPlayerKey);
    text->DrawString(10, 70,
                     ST::format("{}{} PlyrName={} PlyrID={} Join#={} ILIAS={} {.1f},{.1f},{.1f}",
                                GetFlagsBit(kSendingVoice) ? "V" : " ",
                                GetFlagsBit(kSendingActions) ? "A" : " ", GetPlayerName(),
                                GetPlayerID(), static_cast<int>(fJoinOrder),
                                GetFlagsBit(kLoadingInitialAgeState) ? "true" : "false",
                                local.pos.fX, local.pos.fY, local.pos.fZ),
                     voDebugText::kColorWhite, voDebugText::kStylePlain);
    // Cleared once shown, so a V or A tells of sending since the previous draw and disappears on
    // the next one unless the flag was set again.
    SetFlagsBit(kSendingVoice, false);
    SetFlagsBit(kSendingActions, false);

    text->DrawString(10, 80, "   Members", voDebugText::kColorWhite, voDebugText::kStyleBold);
    uint16_t y = 90;
    // Null entries and servers are passed over before y advances, so they leave no empty row.
    for (voNetTransportMember* member : fTransport.GetMemberListDistSorted()) {
        if (!member || member->IsServer())
            continue;
        const uint32_t flags = member->GetTransportFlags();
        // The unknown marker must be tested on the squared value, before the root is taken. A
        // distSq of 25 is shown as 5.0, the marker as -1.0.
        const float distSq = member->GetDistSq();
        const float dist =
            distSq == voNetTransportMember::kUnknownDistSq ? -1.f : std::sqrt(distSq);
        text->DrawString(10, y,
                         ST::format("{}{} {} dist={.1f}",
                                    (flags & voNetTransportMember::kSendingVoice) ? "V" : " ",
                                    (flags & voNetTransportMember::kSendingActions) ? "A" : " ",
                                    member->AsString(), dist),
                         voDebugText::kColorWhite, voDebugText::kStylePlain);
        // Resets the whole flag word of the member, not just the two bits shown. A new transport
        // flag that has to outlast a draw would be lost here.
        member->SetTransportFlags(0);
        y = static_cast<uint16_t>(y + 10);
    }

    // Rows are placed by index rather than by a running y, so a null member keeps its row and
    // shows an empty name. Index 2 lands at y = 90 + 20 = 110.
    const auto showList = [text](uint16_t x, const char* title, const voNetVoiceList& list) {
        text->DrawString(x, 80, title, voDebugText::kColorWhite, voDebugText::kStyleBold);
        for (size_t i = 0; i < list.GetNumMembers(); ++i) {
            const voNetTransportMember* member = list.GetMember(i);
            text->DrawString(x, static_cast<uint16_t>(90 + 10 * i),
                             ST::format("name={}", member ? member->AsString() : ST::string()),
                             voDebugText::kColorWhite, voDebugText::kStylePlain);
        }
    };
    showList(310, "ListenList", fListenList);
    showList(610, "TalkList", fTalkList);
}

// The follower particle system of the avatar on that key, when it has one.
static const voSceneObject* FollowerOf(const voKey& avatarKey) {
    const voArmatureMod* armature = avatarKey ? voAvatarMgr::ArmatureOn(avatarKey) : nullptr;
    return armature ? armature->GetFollowerParticleSystemSO() : nullptr;
}

// The placement lines are long, so the font is reduced to size 6 for this display and set to size
// 8 at the end. An early return added between the two calls would leave the small font in place.
void voNetClientMgr::IShowAvatars() const {
    voDebugText* text = voDebugText::Instance();
    if (!text)
        return;
    const auto followerLine = [](const voSceneObject* follower) {
        // GetKey is not a const method, hence the cast; the follower is only read. Its placement
        // is looked up again through the key, as for the avatars.
        voKey key = const_cast<voSceneObject*>(follower)->GetKey();
        return PlacementLine(key ? key->GetName() : ST::string(), PlacementOf(key));
    };
    text->SetFont("Courier New", 6);
    text->DrawString(10, 70, PlacementLine(GetPlayerName(), PlacementOf(fLocalPlayerKey)),
                     voDebugText::kColorWhite, voDebugText::kStylePlain);
    // The local player's follower has the fixed row 90, between the player's row at 70 and the
    // first member at 100, so the members do not shift when it appears or goes.
    if (const voSceneObject* follower = FollowerOf(fLocalPlayerKey))
        text->DrawString(10, 90, followerLine(follower), voDebugText::kColorWhite,
                         voDebugText::kStylePlain);
    uint16_t y = 100;
    for (const voNetTransportMember* member : fTransport.GetMemberListDistSorted()) {
        if (!member || member->IsServer())
            continue;
        text->DrawString(10, y,
                         PlacementLine(member->AsString(), PlacementOf(member->GetAvatarKey())),
                         voDebugText::kColorWhite, voDebugText::kStylePlain);
        // A follower line goes 30 pixels below, and the next member starts there.
        if (const voSceneObject* follower = FollowerOf(member->GetAvatarKey())) {
            y = static_cast<uint16_t>(y + 30);
            text->DrawString(10, y, followerLine(follower), voDebugText::kColorWhite,
                             voDebugText::kStylePlain);
        } else {
            y = static_cast<uint16_t>(y + 10);
        }
    }
    // The font belongs to the shared text writer and outlasts this call. Size 8 is set outright,
    // not restored from a remembered value.
    text->SetFont("Courier New", 8);
}

// Works in two passes. The first draws the names and finds the widest, the second draws the bit
// strings, whose columns can be placed only once that width is known.
void voNetClientMgr::IShowRelevanceRegions() const {
    voDebugText* text = voDebugText::Instance();
    if (!text)
        return;
    text->DrawString(10, 58, "Name / In / Care", voDebugText::kColorWhite, voDebugText::kStyleBold);
    const ST::string localName = GetPlayerName();
    text->DrawString(10, 70, localName, voDebugText::kColorWhite, voDebugText::kStylePlain);
    uint32_t widest = text->CalcStringWidth(localName);

    // Remembers the line a name was drawn on, so that the second pass puts the member's bits
    // beside it. The armature is borrowed for the length of this call and may be null.
    struct Row {
        uint16_t y;
        const voArmatureMod* armature;
    };
    std::vector<Row> rows;
    uint16_t y = 82;
    for (const voNetTransportMember* member : fTransport.GetMemberListDistSorted()) {
        if (!member || member->IsServer())
            continue;
        const ST::string name = member->AsString();
        text->DrawString(10, y, name, voDebugText::kColorWhite, voDebugText::kStylePlain);
        widest = std::max(widest, text->CalcStringWidth(name));
        const voKey& avatar = member->GetAvatarKey();
        // A member whose avatar is not loaded still gets a name and a line, but no bits.
        if (avatar && avatar->ObjectIsLoaded())
            rows.push_back({y, voAvatarMgr::ArmatureOn(avatar)});
        y = static_cast<uint16_t>(y + 12);
    }

    const voArmatureMod* local = fLocalPlayerKey && fLocalPlayerKey->ObjectIsLoaded()
                                     ? voAvatarMgr::ArmatureOn(fLocalPlayerKey)
                                     : nullptr;
    // The In set starts 30 pixels after the widest name and the Care set 20 pixels after the In
    // set ends. With a widest name of 100 and an In string 80 wide, they start at 130 and 230.
    const auto drawSets = [&](uint16_t row, const crBitVector& in, const crBitVector& care,
                              const crBitVector* inCmp, const crBitVector* careCmp) {
        const uint32_t first = IPrintRelRegion(in, static_cast<uint16_t>(widest + 30), row, inCmp);
        IPrintRelRegion(care, static_cast<uint16_t>(widest + first + 50), row, careCmp);
    };
    // The local sets have nothing to be compared with, so this row stays white.
    if (local)
        drawSets(70, local->GetRegionsImIn(), local->GetRegionsICareAbout(), nullptr, nullptr);
    for (const Row& row : rows) {
        if (!row.armature)
            continue;
        // Each of the member's sets against the local set it meets.
        drawSets(row.y, row.armature->GetRegionsImIn(), row.armature->GetRegionsICareAbout(),
                 local ? &local->GetRegionsICareAbout() : nullptr,
                 local ? &local->GetRegionsImIn() : nullptr);
    }
}

// Draws the set as a string of digits, bit 0 first, and returns its width in pixels, from which
// the caller places the next column.
uint32_t voNetClientMgr::IPrintRelRegion(const crBitVector& region, uint16_t x, uint16_t y,
                                         const crBitVector* cmp) {
    // Starting at 1 means that one digit is drawn even when there is no relevance manager or no
    // region in it.
    uint32_t count = 1;
    if (const voRelevanceMgr* rel = voRelevanceMgr::Instance()) {
        // Searches down from the last slot for the highest one in use. The test comes before the
        // decrement, so zero regions skip the loop and the unsigned slot never wraps inside it. If
        // slot 4 is the highest in use, count is 6 and bits 0 to 5 are printed.
        for (uint32_t slot = rel->GetNumRegions(); slot-- > 0;) {
            if (rel->GetRegion(slot)) {
                count = slot + 2;
                break;
            }
        }
    }
    ST::string_stream bits;
    bool shared = false;
    for (uint32_t i = 0; i < count; ++i) {
        const bool set = region.IsBitSet(i);
        bits << (set ? "1" : "0");
        // A single common bit colours the whole string: "0101" against "0100" share bit 1, so all
        // four digits turn green.
        if (set && cmp && cmp->IsBitSet(i))
            shared = true;
    }
    const ST::string out = bits.to_string();
    voDebugText* text = voDebugText::Instance();
    if (!text)
        return 0;
    text->DrawString(x, y, out, shared ? kGreen : voDebugText::kColorWhite,
                     voDebugText::kStylePlain);
    // With the writer disabled or without a font the width counts as 0, and the caller then places
    // the Care column at widest + 50.
    if (!text->IsEnabled() || !text->HasFont())
        return 0;
    return text->CalcStringWidth(out);
}
