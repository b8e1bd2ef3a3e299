#include "voAvatar/voSwimRegionInterface.h"

void voSwimRegionInterface::GetCurrent(voPhysicalControllerCore*, crVector3& linearResult,
                                       float& angularResult, float) {
    linearResult = crVector3(0, 0, 0);
    angularResult = 0.f;
}
