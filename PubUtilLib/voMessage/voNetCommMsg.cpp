// The net-comm result messages are defined in their header; this file keeps
// the family's header compiled on its own.
#include "voMessage/voNetCommMsg.h"
