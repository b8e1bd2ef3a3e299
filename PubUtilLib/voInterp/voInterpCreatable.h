// The creators of this directory's creatable classes: ease curves,
// controllers, the time converter, animation paths and modulators. A program includes this list
// once (any file will do) to make these classes known to the factory.
#pragma once

#include "voInterp/voATCEaseCurves.h"
#include "voInterp/voAnimPath.h"
#include "voInterp/voAnimTimeConvert.h"
#include "voInterp/voController.h"
#include "voInterp/voModulator.h"

VO_REGISTER_ABSTRACT(voATCEaseCurve);
VO_REGISTER_CREATABLE(voConstAccelEaseCurve);
VO_REGISTER_CREATABLE(voSplineEaseCurve);
VO_REGISTER_ABSTRACT(voController);
VO_REGISTER_CREATABLE(voLeafController);
VO_REGISTER_CREATABLE(voCompoundController);
VO_REGISTER_CREATABLE(voAnimTimeConvert);
VO_REGISTER_CREATABLE(voAnimPath);
VO_REGISTER_CREATABLE(voModulator);
