// The creators of the GUI library's classes. A program includes this list
// once (any file will do) to make these classes known to the factory.
#pragma once

#include "vfGameGUIMgr/vfBookData.h"
#include "vfGameGUIMgr/vfGUIButtonMod.h"
#include "vfGameGUIMgr/vfGUICheckBoxCtrl.h"
#include "vfGameGUIMgr/vfGUIClickMapCtrl.h"
#include "vfGameGUIMgr/vfGUIControlMod.h"
#include "vfGameGUIMgr/vfGUIDialogMod.h"
#include "vfGameGUIMgr/vfGUIDragBarCtrl.h"
#include "vfGameGUIMgr/vfGUIDraggableMod.h"
#include "vfGameGUIMgr/vfGUIDynDisplayCtrl.h"
#include "vfGameGUIMgr/vfGUIEditBoxMod.h"
#include "vfGameGUIMgr/vfGUIKnobCtrl.h"
#include "vfGameGUIMgr/vfGUIListBoxMod.h"
#include "vfGameGUIMgr/vfGUIMenuItem.h"
#include "vfGameGUIMgr/vfGUIMultiLineEditCtrl.h"
#include "vfGameGUIMgr/vfGUIPopUpMenu.h"
#include "vfGameGUIMgr/vfGUIProgressCtrl.h"
#include "vfGameGUIMgr/vfGUIRadioGroupCtrl.h"
#include "vfGameGUIMgr/vfGUISkin.h"
#include "vfGameGUIMgr/vfGUITextBoxMod.h"
#include "vfGameGUIMgr/vfGUIUpDownPairMod.h"
#include "vfGameGUIMgr/vfGUIValueCtrl.h"
#include "vfGameGUIMgr/vfGameGUIMgr.h"
#include "vfGameGUIMgr/vfJournalBook.h"

// The registrations act at file scope, so including this header is itself what lists the classes.
// A new GUI class needs its header included above and a line here.
VO_REGISTER_CREATABLE(vfGameGUIMgr);
VO_REGISTER_CREATABLE(vfGUIDialogMod);
// Registered as abstract: this is a base for the concrete controls, and C++ cannot create an
// object of an abstract class.
VO_REGISTER_ABSTRACT(vfGUIControlMod);
VO_REGISTER_CREATABLE(vfGUIButtonMod);
VO_REGISTER_CREATABLE(vfGUICheckBoxCtrl);
VO_REGISTER_CREATABLE(vfGUIRadioGroupCtrl);
VO_REGISTER_CREATABLE(vfGUIClickMapCtrl);
VO_REGISTER_CREATABLE(vfGUIDragBarCtrl);
VO_REGISTER_CREATABLE(vfGUIDraggableMod);
// Another base kept apart from the creatable classes; the knob, the up/down pair and the progress
// bar on the next three lines are the concrete controls built on it.
VO_REGISTER_ABSTRACT(vfGUIValueCtrl);
VO_REGISTER_CREATABLE(vfGUIKnobCtrl);
VO_REGISTER_CREATABLE(vfGUIUpDownPairMod);
VO_REGISTER_CREATABLE(vfGUIProgressCtrl);
VO_REGISTER_CREATABLE(vfGUITextBoxMod);
VO_REGISTER_CREATABLE(vfGUIDynDisplayCtrl);
VO_REGISTER_CREATABLE(vfGUISkin);
VO_REGISTER_CREATABLE(vfGUIListBoxMod);
VO_REGISTER_CREATABLE(vfGUIEditBoxMod);
VO_REGISTER_CREATABLE(vfGUIMultiLineEditCtrl);
VO_REGISTER_CREATABLE(vfGUIMenuItem);
VO_REGISTER_CREATABLE(vfGUIPopUpMenu);
VO_REGISTER_CREATABLE(vfBookData);
// Listed as abstract, unlike vfBookData just before it, so choose the macro by whether the factory
// is to create objects of the class itself.
VO_REGISTER_ABSTRACT(vfJournalBook);
