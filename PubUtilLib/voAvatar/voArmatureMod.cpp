#include "voAvatar/voArmatureMod.h"

// The operations are abstract; this file gives the library its object.
