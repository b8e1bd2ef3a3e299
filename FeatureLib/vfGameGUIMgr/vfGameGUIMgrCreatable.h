// The creators of the GUI library's classes. A program includes this list
// once (any file will do) to make these classes known to the factory.
#pragma once

#include "vfGameGUIMgr/vfGUIControlMod.h"
#include "vfGameGUIMgr/vfGUIDialogMod.h"

VO_REGISTER_CREATABLE(vfGUIDialogMod);
VO_REGISTER_ABSTRACT(vfGUIControlMod);
