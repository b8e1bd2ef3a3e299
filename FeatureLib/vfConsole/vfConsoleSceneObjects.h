// The console's scene-object lookup: an object name typed at the console
// turned into the key of a loaded scene object.
//
// The current age is searched first, so that of two objects with the same
// name the one the player stands in wins; then the loaded pages (or the age
// the caller names). Only a loaded scene object is ever returned. Commands
// of any group use it (the audio volume command, the avatar commands); it
// reads the resource manager's registry and the age loader, so it runs on
// the thread that runs the console engine while neither changes.
#pragma once

#include "CoreLib/stString.h"
#include "vnKeyedObject/voKey.h"

namespace vfConsoleSceneObjects {

// The key of the loaded scene object named name ("Found Object" in status),
// or the null key ("Can't find SceneObject" in status). With an empty
// ageName and a network client manager running, the age the age loader has
// loaded is searched first; then ageName's pages (an empty ageName: the
// loaded pages). With subString, the key's name need only contain name.
voKey FindSceneObjectByName(const ST::string& name, const ST::string& ageName,
                            ST::string& statusStr, bool subString = false);

} // namespace vfConsoleSceneObjects
