#include "voAvatar/voAvatarMgr.h"

// The operations are abstract; this file gives the library its object.
