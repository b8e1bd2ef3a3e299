// Refused: the interface header brings in the folder above.
#include "voIface.h"
#include "vnLow/voLow.h"
// Allowed: the one folder of the layer above that the nucleus may use.
#include "voStatusLog/voStatusLog.h"
