// The creators of the scene-object control messages: enable, attach, warp,
// correction, node-change, simulation and modifier commands, sound and
// audio-system messages, and the pipeline-resource, proxy-draw and span
// messages. A program includes this list once (any file will do) to make
// these classes known to the factory.
#pragma once

#include "vnMessage/voAttachMsg.h"
#include "vnMessage/voAudioSysMsg.h"
#include "vnMessage/voDISpansMsg.h"
#include "vnMessage/voEnableMsg.h"
#include "vnMessage/voPipeResMakeMsg.h"
#include "vnMessage/voProxyDrawMsg.h"
#include "vnMessage/voSimulationMsg.h"
#include "vnMessage/voSingleModMsg.h"
#include "vnMessage/voSoundMsg.h"
#include "vnMessage/voWarpMsg.h"

// Object control
VO_REGISTER_CREATABLE(voEnableMsg);
VO_REGISTER_CREATABLE(voAttachMsg);
VO_REGISTER_CREATABLE(voWarpMsg);
VO_REGISTER_CREATABLE(voCorrectionMsg);
VO_REGISTER_CREATABLE(voNodeChangeMsg);
VO_REGISTER_ABSTRACT(voSimulationMsg);
VO_REGISTER_ABSTRACT(voSimulationSynchMsg);
VO_REGISTER_CREATABLE(voSingleModMsg);
VO_REGISTER_CREATABLE(voMultiModMsg);

// Sound and audio system
VO_REGISTER_CREATABLE(voSoundMsg);
VO_REGISTER_CREATABLE(voAudioSysMsg);

// Pipeline resources, proxy drawing and span sets
VO_REGISTER_CREATABLE(voPipeResMakeMsg);
VO_REGISTER_CREATABLE(voPipeGeoMakeMsg);
VO_REGISTER_CREATABLE(voPipeRTMakeMsg);
VO_REGISTER_CREATABLE(voPipeTexMakeMsg);
VO_REGISTER_CREATABLE(voProxyDrawMsg);
VO_REGISTER_CREATABLE(voDISpansMsg);
