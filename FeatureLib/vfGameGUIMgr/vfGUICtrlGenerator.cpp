/*
 * Joins the prefix and a shared running number into a name, then registers the object under it
 * with the resource manager.
 */
#include "vfGameGUIMgr/vfGUICtrlGenerator.h"

#include "CoreLib/stFormat.h"
#include "crResMgr.h"

voKey vfGUICtrlGenerator::IAddKey(crKeyedObject* object, const ST::string& prefix) {
    const ST::string name = ST::format("{}{}", prefix, fKeyCount++);
    crResMgr* mgr = crgResMgr::ResMgr();
    if (!mgr)
        return voKey();
    return mgr->NewKey(name, object, voLocation::kGlobalFixedLoc, voLoadMask::kAlways);
}
