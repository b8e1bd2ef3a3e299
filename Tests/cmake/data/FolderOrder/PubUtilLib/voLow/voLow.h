#pragma once

#include "vnLow/voLow.h"
