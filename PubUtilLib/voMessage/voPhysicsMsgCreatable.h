// The creators of the collision, line-of-sight and motion messages and the
// avatar movement and physics messages. Included through
// voMessageCreatable.h.
#pragma once

#include "voMessage/voCollideMsg.h"
#include "voMessage/voImpulseMsg.h"
#include "voMessage/voLOSRequestMsg.h"
#include "voMessage/voSpawnModMsg.h"
#include "voMessage/voSwimMsg.h"

// Collision and line of sight
VO_REGISTER_CREATABLE(voCollideMsg);
VO_REGISTER_CREATABLE(voLOSRequestMsg);
VO_REGISTER_CREATABLE(voLOSHitMsg);

// Physics commands
VO_REGISTER_CREATABLE(voImpulseMsg);
VO_REGISTER_CREATABLE(voDampMsg);
VO_REGISTER_CREATABLE(voAngularVelocityMsg);
VO_REGISTER_CREATABLE(voLinearVelocityMsg);

// Avatar movement and spawning
VO_REGISTER_CREATABLE(voSwimMsg);
VO_REGISTER_CREATABLE(voRideAnimatedPhysMsg);
VO_REGISTER_CREATABLE(voSubWorldMsg);
VO_REGISTER_CREATABLE(voSpawnModMsg);
VO_REGISTER_CREATABLE(voSpawnRequestMsg);
