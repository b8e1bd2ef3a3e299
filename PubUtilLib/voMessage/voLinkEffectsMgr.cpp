#include "voNetClient/voLinkEffectsMgr.h"
