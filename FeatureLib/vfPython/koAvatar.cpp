/*
 * Finds the avatar modifier of a scene object through its key, without loading the object.
 */
#include "vfPython/koAvatar.h"

#include "vnSceneObject/voSceneObject.h"
#include "voAvatar/voArmatureMod.h"

voArmatureMod* koAvatar::IFindArmatureMod(const voKey& key) {
    voSceneObject* so = voSceneObject::FromLoadedKey(key);
    return so ? voArmatureMod::ConvertNoRef(so->GetModifierByType(voArmatureModIDX)) : nullptr;
}
