// Refused: the interface header brings in the folder above.
#include "voIface.h"
#include "vnLow/voLow.h"
