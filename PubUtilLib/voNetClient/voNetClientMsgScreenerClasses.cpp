/*
 * Keeps a constant table with one row for each message class that may come in from the network,
 * and offers it in two ways: whole, for code that walks the rows, and by class index, for code
 * that has one message in hand. The lookup is a binary search, so it depends on the order of the
 * rows, and a compile-time check holds that order. Nothing is written at run time, so a returned
 * row or span stays valid as long as the program runs.
 */
#include "voNetClient/voNetClientMsgScreenerClasses.h"

#include "voCreatableIndex.h"

#include <algorithm>
#include <iterator>

namespace {

// Makes the mask bit that AllowsFixedKey tests for this id. Ids 3 and 5, for example, give 8 and
// 32, and a row that allows both holds 40. The id must be below 64; a larger one in a row would
// not compile, since the shift is then no constant expression.
constexpr uint64_t Key(voFixedKeyId id) {
    // The 1 is widened before the shift; a plain int would have no bit for ids of 32 and more.
    return uint64_t(1) << id;
}

using C = voNetworkMessageClass;
// With no bit set AllowsFixedKey is false for every id, so a message of such a row may be
// addressed to no fixed key.
constexpr uint64_t kNone = 0;

// In class-index order. Classes a client never sends are absent on purpose:
// the client's own commands and notices (voClientMsg, voSynchEnableMsg, the
// age loader's, the updater's and the comm layer's messages), and the camera,
// sound, input-event, activator, climb, swim, riding, clothing-file and
// link-effect broadcast messages, which stay within one process. The marker
// manager's capture message is broadcast locally only.
constexpr voNetworkMessageClass kClasses[] = {
    {voAnimCmdMsgIDX, C::kSent, kNone, false,
     "vtAnimation commands with net force (koAnimation), VtSetLightAnimStart"},
    {voParticleUpdateMsgIDX, C::kSent, kNone, false,
     "vtParticle setters with net force (koParticleSys)"},
    {voControlEventMsgIDX, C::kSent, kNone, false,
     "VtConsoleNet (koMisc::SendConsoleCmd); key-map commands to the player's own avatar "
     "(voInputInterfaceMgr)"},
    {voEventCallbackMsgIDX, C::kSent, kNone, false,
     "callbacks of the owning client (voAnimTimeConvert, voSoundEvent, voMsgForwarder)"},
    {voLoadCloneMsgIDX, C::kSent, Key(kNetClientMgr_KEY), false,
     "VtCloneKey, clone spawning, voArmatureMod's particle transfer"},
    {voEnableMsgIDX, C::kSent, kNone, false,
     "vtDraw, vtPhysics and vtKey enable with net force, VtSetLightAnimStart"},
    {voWarpMsgIDX, C::kSent, kNone, false,
     "voAvBrainHuman's climb start (the player's own avatar), vtPhysics warp and move with net "
     "force (koPhysics)"},
    {voAttachMsgIDX, C::kSent, kNone, false, "VtAttachObject and VtDetachObject with net force"},
    {voQSAInvisibleMsgIDX, C::kSent, Key(kNetClientMgr_KEY), false,
     "customer-service staff, for voNetClientMgr"},
    {voAvTaskMsgIDX, C::kSent, kNone, false,
     "voAvBrainHuman's talk animation, PushSimpleMultiStage, voArmatureMod::PersonalLink"},
    {voAvSeekMsgIDX, C::kSent, kNone, false,
     "voArmatureMod::TurnToPoint, vtAvatar's cooperative one-shot"},
    {voAvOneShotMsgIDX, C::kSent, kNone, false, "vtAvatar's cooperative one-shot"},
    {voImpulseMsgIDX, C::kSent, kNone, false, "vtPhysics impulse with net force"},
    {voDampMsgIDX, C::kSent, kNone, false, "vtPhysics damp with net force"},
    {voQSACommunicationMsgIDX, C::kSent, kNone, false, "VtSendChatToQSA; customer-service staff"},
    {voQSABanLinkingMsgIDX, C::kSent, Key(kNetClientMgr_KEY), false,
     "customer-service staff, for voNetClientMgr"},
    {voQSASilencePlayerMsgIDX, C::kSent, Key(kNetClientMgr_KEY), false,
     "customer-service staff, for voNetClientMgr"},
    {voLinkToAgeMsgIDX, C::kSent, Key(kNetClientMgr_KEY), false,
     "voNetLinkingMgr::IDispatchMsg (LinkPlayerToAge, LinkPlayerHere); "
     "voNetLinkingMgr::OfferLinkToPlayer's guest-accept message"},
    {voNotifyMsgIDX, C::kSent, Key(kMarkerMgr_KEY), false,
     "logic modifiers, responders, vtNotify, animation stages, voSittingModifier, voAvLadderMod, "
     "voGameMarkerModifier, voSceneInputInterface's offers"},
    {voLinkEffectsTriggerMsgIDX, C::kSent, Key(kLinkEffectsMgr_KEY) | Key(kClient_KEY), false,
     "voNCAgeJoiner's link-in, voNCAgeLeaver's link-out"},
    {voParticleTransferMsgIDX, C::kSent, kNone, false,
     "VtTransferParticlesToObject; the trigger of voArmatureMod's clone load"},
    {voParticleKillMsgIDX, C::kSent, kNone, false, "VtKillParticles"},
    {voDynamicTextMsgIDX, C::kSent, kNone, false, "vtDynamicMap with net propagation"},
    {voAvatarInputStateMsgIDX, C::kSent, kNone, false,
     "voArmatureMod's input state of the player's own avatar"},
    {voLinkingMgrMsgIDX, C::kSent, Key(kNetClientMgr_KEY), false,
     "voNetLinkingMgr::LinkToPlayersAge"},
    {voClothingMsgIDX, C::kSent, kNone, false,
     "voClothingOutfit's wear, remove, tint and morph requests (vtAvatar)"},
    {voInputIfaceMgrMsgIDX, C::kSent, kNone, false,
     "VtToggleAvatarClickability, voSceneInputInterface's avatar clickability, the link-offer "
     "answers (koMisc offer functions)"},
    {vfTakMsgIDX, C::kSent, kNone, false, "VtSendRTChat"},
    {voAvBrainGenericMsgIDX, C::kSent, kNone, true,
     "vtAvatar nextStage, previousStage and gotoStage with net force, VtAvatarExitAFK"},
    {voMultistageModMsgIDX, C::kSent, kNone, false, "VtSetBehaviorLoopCount with net force"},
    {voBulletMsgIDX, C::kSent, kNone, false, "VtShootBulletFromScreen, VtShootBulletFromObject"},
    {voLoadAvatarMsgIDX, C::kSent, Key(kNetClientMgr_KEY), false,
     "voAvatarMgr::PropagateLocalPlayer, voAvatarMgr::UnLoadAvatar"},
    {voSubWorldMsgIDX, C::kSent, kNone, false, "voSubworldRegionDetector, vtAvatar enterSubWorld"},
    {voAvCoopMsgIDX, C::kSent, Key(kAvatarMgr_KEY), false,
     "voCoopCoordinator, voAvBrainCoop's guest click, voNetLinkingMgr::OfferLinkToPlayer"},
    {voSetNetGroupIDMsgIDX, C::kSent, kNone, false,
     "the line-of-sight ownership change, voPXPhysicalControllerCore"},
    {voPseudoLinkEffectMsgIDX, C::kSent, kNone, false,
     "VtFakeLinkAvatarToObject, the avatar console's pseudo link"},
    {voClimbEventMsgIDX, C::kSent, kNone, false, "voAvBrainClimb's fall-off"},
    {voLinearVelocityMsgIDX, C::kSent, kNone, false, "vtPhysics setLinearVelocity with net force"},
    {voAngularVelocityMsgIDX, C::kSent, kNone, false,
     "vtPhysics setAngularVelocity with net force"},
    {voLoadClothingMsgIDX, C::kCarriedOnly, kNone, false,
     "the trigger of voAvatarMgr's load-avatar message"},
};

// Looks for a neighbouring pair that does not rise; reaching the end proves the whole table
// sorted. Indices 5, 9, 12 pass, while 5, 12, 9 stop the build. Without the order the binary
// search below could miss a row that is present.
static_assert(std::adjacent_find(std::begin(kClasses), std::end(kClasses),
                                 [](const voNetworkMessageClass& a,
                                    const voNetworkMessageClass& b) {
                                     // Equality counts as a failure too, so 5, 9, 9 does not
                                     // compile and a class cannot have two rows with different
                                     // rules.
                                     return a.fClassIndex >= b.fClassIndex;
                                 }) == std::end(kClasses),
              "rows in class-index order, each class once");

} // namespace

std::span<const voNetworkMessageClass> voNetworkMessageClasses() {
    return kClasses;
}

const voNetworkMessageClass* voFindNetworkMessageClass(uint16_t classIndex) {
    // The comparison takes a row on the left and a bare index on the right, as lower_bound calls
    // it, so no dummy row has to be built for the search.
    const auto* it = std::lower_bound(
        std::begin(kClasses), std::end(kClasses), classIndex,
        [](const voNetworkMessageClass& row, uint16_t index) { return row.fClassIndex < index; });
    // lower_bound gives the first row not below the index, which need not be a match: with rows 5
    // and 9, a search for 7 lands on 9 and the equality test turns that into null. An index above
    // the last row gives the end, which must be ruled out before the row is read.
    return it != std::end(kClasses) && it->fClassIndex == classIndex ? it : nullptr;
}
