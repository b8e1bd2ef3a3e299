// The classes the console command tests make or register for by type.
#include "vfAudio/vfAudioCreatable.h"
#include "vnMessage/vnMessageCreatable.h"
#include "vnSceneObject/vnSceneObjectCreatable.h"
#include "voAgeLoader/voAgeLoaderCreatable.h"
#include "voAvatar/voAvatarCreatable.h"
#include "voMessage/voMessageCreatable.h"
