// The creators of this directory's classes. The link-effects manager, whose
// interface the messages' folder holds and this folder fills, is abstract
// here: the factory knows its name and base but makes none. A program
// includes this list once.
#pragma once

#include "voMessage/voLinkEffectsMgr.h"

VO_REGISTER_ABSTRACT(voLinkEffectsMgr);

#include "voNetClient/voNetClientMgr.h"

VO_REGISTER_CREATABLE(voNetClientMgr);

#include "voNetClient/voNetTransport.h"

VO_REGISTER_ABSTRACT(voNetMember);
VO_REGISTER_CREATABLE(voNetTransportMember);
