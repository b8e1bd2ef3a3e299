#pragma once

#include "voLow/voLow.h"
