// vfGUICtrlGenerator: names the GUI objects that are made at run time
// rather than read from a page.
//
// Each object gets a key of its own in the global fixed page, named by a
// prefix and a process-wide counter ("GUIButton0", "GUISceneObject1", ...),
// so that names never repeat while the client runs. Main thread only.
#pragma once

#include "CoreLib/stString.h"
#include "vnKeyedObject/voKey.h"

#include <cstdint>

class crKeyedObject;

class vfGUICtrlGenerator {
public:
    // A new key named prefix followed by the counter's value, made for
    // object in the global fixed location with the load mask that always
    // loads; the object's first reference goes to the key. The counter goes
    // up by one on every call. Null without a resource manager.
    static voKey IAddKey(crKeyedObject* object, const ST::string& prefix);

private:
    inline static uint32_t fKeyCount = 0; // the next number given
};
