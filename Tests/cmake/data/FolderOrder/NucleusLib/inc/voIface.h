# The interface folder stands in no order, so what it includes counts for
# whoever includes it.
#pragma once

#include "vnHigh/voHigh.h"
