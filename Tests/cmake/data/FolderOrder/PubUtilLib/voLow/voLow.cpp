#include "voLow/voLow.h"

// Refused: a folder above, in either form, and a layer above.
#include "voHigh/voHigh.h"
#include <voHigh/voHigh.h>
#include "vfTop/vfTop.h"
// Allowed: the layer below, and a system header.
#include "vnHigh/voHigh.h"
#include <vector>
