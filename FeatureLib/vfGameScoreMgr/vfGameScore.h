// vfGameScore: the client's copy of one score that the auth server keeps
// (points per owner and game name).
//
// It is reference counted: the score messages that carry a score each hold
// one reference, and so does whoever asked for it. The record itself is plain
// data; the asynchronous score operations (create, find, add, set, transfer,
// delete) that fill and send it belong to the score service.
#pragma once

#include "CoreLib/crRefCnt.h"
#include "CoreLib/stString.h"

#include <cstdint>

class vfGameScore : public crRefCnt {
public:
    vfGameScore() = default;
    vfGameScore(uint32_t scoreId, uint32_t ownerId, const ST::string& name, uint32_t gameType,
                int32_t value)
        : fScoreId(scoreId), fOwnerId(ownerId), fName(name), fGameType(gameType), fValue(value) {}

    uint32_t fScoreId = 0;  // the server's id of the score
    uint32_t fOwnerId = 0;  // a vault node id, or 0 for a global score
    ST::string fName;       // the game name
    uint32_t fGameType = 0; // the kind of score list
    int32_t fValue = 0;     // the points
};
