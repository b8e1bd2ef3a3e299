/*
 * Reaches an avatar's decal interface by runtime cast, giving null for other objects.
 */
#include "voDrawable/voDecalArmature.h"

#include "vnKeyedObject/crKeyedObject.h"
#include "vnKeyedObject/voKey.h"

voDecalArmature* voDecalArmature::Of(crKeyedObject* object) {
    return dynamic_cast<voDecalArmature*>(object);
}

voDecalArmature* voDecalArmature::OfSender(voArmatureMod* armature, const voKey& sender) {
    crKeyedObject* loaded = armature && sender ? sender->ObjectIsLoaded() : nullptr;
    voDecalArmature* avatar = Of(loaded);
    // The armature pointer is only compared, never dereferenced, so it may outlive its avatar.
    return avatar && avatar->IArmature() == armature ? avatar : nullptr;
}
