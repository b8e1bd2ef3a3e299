#include "voLow/voLow.h"

// Refused: a folder above.
#include "voHigh/voHigh.h"
// Allowed: the layer below, and a system header.
#include "vnHigh/voHigh.h"
#include <vector>
