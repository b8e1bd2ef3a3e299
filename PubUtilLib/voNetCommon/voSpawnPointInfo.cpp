/*
 * Streams a spawn point as content bits followed by its texts, and defines the default spawn
 * point. Read takes the texts in the order in which Write puts them out, so the two must change
 * together.
 */
#include "voNetCommon/voSpawnPointInfo.h"

#include "CoreLib/crBitVector.h"
#include "CoreLib/crStream.h"
#include "vnMessage/voMessage.h"

const voSpawnPointInfo kDefaultSpawnPoint("Default", "LinkInPointDefault");

bool voSpawnPointInfo::Read(crStream* stream) {
    crBitVector contents;
    if (!contents.Read(stream))
        return false;
    // Only the first word carries bits this record knows.
    if (contents.GetNumBitVectors() == 0)
        return true;
    // A text whose bit is clear keeps the value it had before the call, so only a fresh object
    // ends up with empty texts there.
    if (contents.IsBitSet(kHasTitle))
        voMsgStringHelper::Peek(fTitle, stream);
    if (contents.IsBitSet(kHasName))
        voMsgStringHelper::Peek(fSpawnPt, stream);
    if (contents.IsBitSet(kHasCameraStack))
        voMsgStringHelper::Peek(fCameraStack, stream);
    return true;
}

void voSpawnPointInfo::Write(crStream* stream) const {
    crBitVector contents;
    contents.SetBit(kHasTitle);
    contents.SetBit(kHasName);
    contents.SetBit(kHasCameraStack);
    contents.Write(stream);
    voMsgStringHelper::Poke(fTitle, stream);
    voMsgStringHelper::Poke(fSpawnPt, stream);
    voMsgStringHelper::Poke(fCameraStack, stream);
}
