#include "voMessage/voLinkEffectsMgr.h"
