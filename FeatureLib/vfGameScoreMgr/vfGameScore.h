// vfGameScore: the client's copy of one score that the auth server keeps
// (points per owner and game name).
//
// It is reference counted: the score messages that carry a score each hold
// one reference, and so does whoever asked for it. The operations are
// asynchronous: each sends one auth request and, once the reply has been
// pumped (main thread), posts a game-score message with the network result
// and the scores concerned to the receiver key the caller named; the
// receiver key is held until then. Local points change only on success.
#pragma once

#include "CoreLib/crRefCnt.h"
#include "CoreLib/stString.h"
#include "vnKeyedObject/voKey.h"

#include <cstdint>

enum EGameScoreTypes : uint32_t {
    kScoreTypeFixed = 0,
    kScoreTypeAccumulative = 1,
    kScoreTypeAccumAllowNegative = 2,
};

class vfGameScore : public crRefCnt {
public:
    vfGameScore() = default;
    vfGameScore(uint32_t scoreId, uint32_t ownerId, const ST::string& name, uint32_t gameType,
                int32_t value)
        : fScoreId(scoreId), fOwnerId(ownerId), fName(name), fGameType(gameType), fValue(value) {}

    // ---- Reading ----
    uint32_t GetOwner() const { return fOwnerId; }
    const ST::string& GetGameName() const { return fName; }
    uint32_t GetGameType() const { return fGameType; }
    int32_t GetPoints() const { return fValue; }

    // ---- Asking the server ----
    // A new score; its update message carries a new record with the reply's
    // score id (made even when the request failed).
    static void Create(uint32_t ownerId, const ST::string& name, uint32_t gameType, int32_t value,
                       const voKey& receiver);
    // The owner's scores of that game, as a list message.
    static void Find(uint32_t ownerId, const ST::string& name, const voKey& receiver);
    // The age's best scores; without the server's leader boards a list
    // message with kNetErrNotSupported is posted at once.
    static void FindHighScores(uint32_t ageId, uint32_t maxScores, const ST::string& name,
                               const voKey& receiver);

    // ---- Changing this score ----
    void SetPoints(int32_t value, const voKey& receiver);
    // The points are added to the value this score holds when the reply
    // arrives, so that adds still under way sum.
    void AddPoints(int32_t points, const voKey& receiver);
    void TransferPoints(vfGameScore* destination, int32_t points, const voKey& receiver);
    // All of this score's points.
    void TransferPoints(vfGameScore* destination, const voKey& receiver) {
        TransferPoints(destination, fValue, receiver);
    }
    // No message; a failure goes unnoticed.
    void Delete();

    uint32_t fScoreId = 0;  // the server's id of the score
    uint32_t fOwnerId = 0;  // a vault node id, or 0 for a global score
    ST::string fName;       // the game name
    uint32_t fGameType = 0; // EGameScoreTypes
    int32_t fValue = 0;     // the points as last known
};
