#pragma once

// Refused: the layer above.
#include "vnLow/voLow.h"
