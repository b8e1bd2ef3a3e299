// vfGameGUIMgrView: the GUI manager as the layers below see it. The pipeline
// declares what screen capture needs (voCaptureGUIView); the GUI manager
// implements this view and registers itself with SetInstance while it
// lives, clearing it when it goes.
#pragma once

#include "voPipeline/voCaptureGUIView.h"

class vfGameGUIMgrView : public voCaptureGUIView {};
