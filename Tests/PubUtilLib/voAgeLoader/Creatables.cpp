// The classes the age loader tests make or register for by type.
#include "vnMessage/vnMessageCreatable.h"
#include "voAgeLoader/voAgeLoaderCreatable.h"
#include "voMessage/voAgeMsgCreatable.h"
#include "voMessage/voMessageCreatable.h"
#include "voScene/voSceneCreatable.h"
