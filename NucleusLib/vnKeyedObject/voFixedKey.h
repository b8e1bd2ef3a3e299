// The fixed keys: names under which the engine's singletons (the client, the
// input manager, the audio system, ...) register, so that any part can
// address them without a page. Each has a unique id on the global fixed page
// with the table's class index and name, object id 0 and no clone ids.
//
// The table below is constant data: its rows, in fixed-key order, must never
// be reordered, because a fixed key's id is its row.
#pragma once

#include "voCreatableIndex.h"

#include <cstdint>

enum voFixedKeyId {
    kFirst_Fixed_KEY,
    kLOSObject_KEY,
    kTimerCallbackManager_KEY,
    kConsoleObject_KEY,
    kAudioSystem_KEY,
    kInput_KEY,
    kClient_KEY,
    kNetClientMgr_KEY,
    kListenerMod_KEY,
    kTransitionMgr_KEY,
    kLinkEffectsMgr_KEY,
    kGameGUIMgr_KEY,
    kGameGUIDynamicDlg_KEY,
    kVirtualCamera1_KEY,
    kDefaultCameraMod1_KEY,
    kTakGUIGlue_KEY,
    kClothingMgr_KEY,
    kInputInterfaceMgr_KEY,
    kAVIWriter_KEY,
    kResManagerHelper_KEY,
    kAvatarMgr_KEY,
    kSimulationMgr_KEY,
    kTransitionCamera_KEY,
    kQSAMgr_KEY,
    kNetClientCloneRoom_KEY,
    kMarkerMgr_KEY,
    kAutoProfile_KEY,
    kGlobalVisMgr_KEY,
    kFontCache_KEY,
    kRelevanceMgr_KEY,
    kJournalBookMgr_KEY,
    kAgeLoader_KEY,
    kBuiltIn3rdPersonCamera_KEY,
    kConfirmationMgr_KEY,
    kLast_Fixed_KEY
};

// One row of the fixed-key table.
struct voKeySeed {
    voFixedKeyId feFixedKey; // the row's own id, kept to check the order
    uint16_t fType;          // class index of the singleton
    const char* fObj;        // object name
};

// Indexed by voFixedKeyId; the last row is kLast_Fixed_KEY.
inline constexpr voKeySeed voFixedKeySeeds[] = {
    {kFirst_Fixed_KEY, voSceneObjectIDX, "kFirst_Fixed_KEY"},
    {kLOSObject_KEY, voLOSDispatchIDX, "kLOSObject_KEY"},
    {kTimerCallbackManager_KEY, voTimerCallbackManagerIDX, "kTimerCallbackManager_KEY"},
    {kConsoleObject_KEY, vfConsoleIDX, "kConsoleObject_KEY"},
    {kAudioSystem_KEY, voAudioSystemIDX, "kAudioSystem_KEY"},
    {kInput_KEY, voInputManagerIDX, "kInput_KEY"},
    {kClient_KEY, voClientIDX, "kClient_KEY"},
    {kNetClientMgr_KEY, voNetClientMgrIDX, "kNetClientMgr_KEY"},
    {kListenerMod_KEY, voListenerIDX, "kListenerMod_KEY"},
    {kTransitionMgr_KEY, voTransitionMgrIDX, "kTransitionMgr_KEY"},
    {kLinkEffectsMgr_KEY, voLinkEffectsMgrIDX, "kLinkEffectsMgr_KEY"},
    {kGameGUIMgr_KEY, vfGameGUIMgrIDX, "kGameGUIMgr_KEY"},
    {kGameGUIDynamicDlg_KEY, voSceneNodeIDX, "kGameGUIDynamicDlg_KEY"},
    // The one row whose name is not its identifier; stored pages use this name.
    {kVirtualCamera1_KEY, voVirtualCam1IDX, "kVirtualCamera_KEY"},
    {kDefaultCameraMod1_KEY, voCameraModifier1IDX, "kDefaultCameraMod1_KEY"},
    {kTakGUIGlue_KEY, vfTakIDX, "kTakGUIGlue_KEY"},
    {kClothingMgr_KEY, voClothingMgrIDX, "kClothingMgr_KEY"},
    {kInputInterfaceMgr_KEY, voInputInterfaceMgrIDX, "kInputInterfaceMgr_KEY"},
    {kAVIWriter_KEY, voAVIWriterIDX, "kAVIWriter_KEY"},
    {kResManagerHelper_KEY, voResManagerHelperIDX, "kResManagerHelper_KEY"},
    {kAvatarMgr_KEY, voAvatarMgrIDX, "kAvatarMgr_KEY"},
    {kSimulationMgr_KEY, voSimulationMgrIDX, "kSimulationMgr_KEY"},
    {kTransitionCamera_KEY, voCameraModifier1IDX, "kTransitionCamera_KEY"},
    {kQSAMgr_KEY, voQSAMgrIDX, "kQSAMgr_KEY"},
    {kNetClientCloneRoom_KEY, voSceneNodeIDX, "kNetClientCloneRoom_KEY"},
    {kMarkerMgr_KEY, vfMarkerMgrIDX, "kMarkerMgr_KEY"},
    {kAutoProfile_KEY, voAutoProfileIDX, "kAutoProfile_KEY"},
    {kGlobalVisMgr_KEY, voVisMgrIDX, "kGlobalVisMgr_KEY"},
    {kFontCache_KEY, voFontCacheIDX, "kFontCache_KEY"},
    {kRelevanceMgr_KEY, voRelevanceMgrIDX, "kRelevanceMgr_KEY"},
    {kJournalBookMgr_KEY, vfJournalBookIDX, "kJournalBookMgr_KEY"},
    {kAgeLoader_KEY, voAgeLoaderIDX, "kAgeLoader_KEY"},
    {kBuiltIn3rdPersonCamera_KEY, voCameraModifier1IDX, "kBuiltIn3rdPersonCamera_KEY"},
    {kConfirmationMgr_KEY, vfConfirmationMgrIDX, "kConfirmationMgr_KEY"},
    {kLast_Fixed_KEY, voSceneObjectIDX, "kLast_Fixed_KEY"},
};

static_assert(sizeof(voFixedKeySeeds) / sizeof(voFixedKeySeeds[0]) == kLast_Fixed_KEY + 1,
              "one fixed-key row per id");
