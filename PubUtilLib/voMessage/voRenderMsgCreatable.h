// The creators of the dynamic-text, environment-map, capture, decal and
// bullet messages, the render, render-request and scene-graph messages, the
// geometry, material and light reference messages and the particle
// messages. Included through voMessageCreatable.h.
#pragma once

#include "voMessage/voDynaDecalEnableMsg.h"
#include "voMessage/voDynamicEnvMapMsg.h"
#include "voMessage/voDynamicTextMsg.h"
#include "voMessage/voMatRefMsg.h"
#include "voMessage/voParticleUpdateMsg.h"
#include "voMessage/voRenderMsg.h"
#include "voMessage/voRenderRequestMsg.h"
#include "voMessage/voReplaceGeometryMsg.h"

// Dynamic text, environment maps, captures, decals and bullets
VO_REGISTER_CREATABLE(voDynamicTextMsg);
VO_REGISTER_CREATABLE(voDynamicEnvMapMsg);
VO_REGISTER_CREATABLE(voCaptureRenderMsg);
VO_REGISTER_CREATABLE(voDeviceRecreateMsg);
VO_REGISTER_CREATABLE(voDynaDecalEnableMsg);
VO_REGISTER_CREATABLE(voBulletMsg);

// Render, render-request and scene-graph messages
VO_REGISTER_CREATABLE(voRenderMsg);
VO_REGISTER_CREATABLE(voPreResourceMsg);
VO_REGISTER_CREATABLE(voRenderRequestMsg);
VO_REGISTER_CREATABLE(voRenderRequestAck);
VO_REGISTER_CREATABLE(voShadowCastMsg);
VO_REGISTER_CREATABLE(voNodeCleanupMsg);
VO_REGISTER_CREATABLE(voMatrixUpdateMsg);
VO_REGISTER_ABSTRACT(voDisplayScaleChangedMsg);

// Geometry, material, layer and light references
VO_REGISTER_CREATABLE(voLayRefMsg);
VO_REGISTER_CREATABLE(voLightRefMsg);
VO_REGISTER_CREATABLE(voMeshRefMsg);
VO_REGISTER_CREATABLE(voMatRefMsg);
VO_REGISTER_CREATABLE(voSwapSpansRefMsg);
VO_REGISTER_CREATABLE(voReplaceGeometryMsg);
VO_REGISTER_CREATABLE(voRippleShapeMsg);

// Particles
VO_REGISTER_CREATABLE(voParticleUpdateMsg);
VO_REGISTER_CREATABLE(voParticleTransferMsg);
VO_REGISTER_CREATABLE(voParticleKillMsg);
VO_REGISTER_CREATABLE(voParticleFlockMsg);
