// The creators of the surface library's creatable classes (materials,
// layers, shaders and their modifiers). A program includes this list once
// (any file will do) to make these classes known to the factory.
#pragma once

#include "voSurface/crGMaterial.h"
#include "voSurface/voGrassShaderMod.h"
#include "voSurface/voLayer.h"
#include "voSurface/voLayerAnimation.h"
#include "voSurface/voLayerDepth.h"
#include "voSurface/voLayerInterface.h"
#include "voSurface/voLayerOr.h"
#include "voSurface/voLayerSDLModifier.h"
#include "voSurface/voLayerShadowBase.h"
#include "voSurface/voShader.h"

VO_REGISTER_CREATABLE(crGMaterial);
VO_REGISTER_ABSTRACT(voLayerInterface);
VO_REGISTER_CREATABLE(voLayer);
VO_REGISTER_CREATABLE(voLayerDepth);
VO_REGISTER_CREATABLE(voLayerOr);
VO_REGISTER_CREATABLE(voLayerShadowBase);
VO_REGISTER_CREATABLE(voLayerLightBase);
VO_REGISTER_CREATABLE(voShader);
VO_REGISTER_CREATABLE(voGrassShaderMod);
VO_REGISTER_ABSTRACT(voLayerAnimationBase);
VO_REGISTER_CREATABLE(voLayerAnimation);
VO_REGISTER_CREATABLE(voLayerLinkAnimation);
VO_REGISTER_CREATABLE(voLayerSDLAnimation);
VO_REGISTER_CREATABLE(voLayerSDLModifier);
