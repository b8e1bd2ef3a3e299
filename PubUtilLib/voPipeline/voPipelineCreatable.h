// The creators of the pipeline directory: the fog environment, the render
// targets, the shadow caster and masters, the screen transition manager and the null pipeline
// (known to the factory, never made by it). A program includes this list once.
#pragma once

#include "voPipeline/voCubicRenderTargetModifier.h"
#include "voPipeline/voDynamicEnvMap.h"
#include "voPipeline/voFogEnvironment.h"
#include "voPipeline/voNullPipeline.h"
#include "voPipeline/voPostEffectMod.h"
#include "voPipeline/voRenderTarget.h"
#include "voPipeline/voShadowCaster.h"
#include "voPipeline/voShadowMaster.h"
#include "voPipeline/voTransitionMgr.h"

VO_REGISTER_CREATABLE(voFogEnvironment);
VO_REGISTER_CREATABLE(voRenderTarget);
VO_REGISTER_CREATABLE(voCubicRenderTarget);
VO_REGISTER_CREATABLE(voCubicRenderTargetModifier);
VO_REGISTER_CREATABLE(voDynamicEnvMap);
VO_REGISTER_CREATABLE(voPostEffectMod);
VO_REGISTER_CREATABLE(voShadowCaster);
VO_REGISTER_ABSTRACT(voShadowMaster);
VO_REGISTER_CREATABLE(voDirectShadowMaster);
VO_REGISTER_CREATABLE(voPointShadowMaster);
VO_REGISTER_CREATABLE(voTransitionMgr);
VO_REGISTER_ABSTRACT(voNullPipeline);
