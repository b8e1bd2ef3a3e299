// The creators of this directory's creatable classes. A program includes
// this list once (any file will do) to make these classes known to the
// factory.
#pragma once

#include "voIntersect/voHardRegion.h"
#include "voIntersect/voRegionBase.h"
#include "voIntersect/voSoftVolume.h"
#include "voIntersect/voVolumeIsect.h"

VO_REGISTER_ABSTRACT(voVolumeIsect);
VO_REGISTER_CREATABLE(voSphereIsect);
VO_REGISTER_CREATABLE(voConeIsect);
VO_REGISTER_CREATABLE(voCylinderIsect);
VO_REGISTER_CREATABLE(voParallelIsect);
VO_REGISTER_CREATABLE(voConvexIsect);
VO_REGISTER_ABSTRACT(voComplexIsect);
VO_REGISTER_CREATABLE(voUnionIsect);
VO_REGISTER_CREATABLE(voIntersectionIsect);
VO_REGISTER_CREATABLE(voBoundsIsect);

VO_REGISTER_ABSTRACT(voRegionBase);
VO_REGISTER_ABSTRACT(voSoftVolume);
VO_REGISTER_CREATABLE(voSoftVolumeSimple);
VO_REGISTER_ABSTRACT(voSoftVolumeComplex);
VO_REGISTER_CREATABLE(voSoftVolumeUnion);
VO_REGISTER_CREATABLE(voSoftVolumeIntersect);
VO_REGISTER_CREATABLE(voSoftVolumeInvert);
VO_REGISTER_ABSTRACT(voHardRegion);
VO_REGISTER_CREATABLE(voHardRegionPlanes);
VO_REGISTER_ABSTRACT(voHardRegionComplex);
VO_REGISTER_CREATABLE(voHardRegionUnion);
VO_REGISTER_CREATABLE(voHardRegionIntersect);
VO_REGISTER_CREATABLE(voHardRegionInvert);
