#include "vfGameScoreMgr/vfGameScore.h"

#include "vfGameScoreMgr/vfGameScoreMsg.h"
#include "vnAsyncCore/voNetError.h"
#include "voNetGameLib/voNetCliAuth.h"

#include <vector>

namespace {

// Score messages stay in this client: the default broadcast flags, the
// receiver the caller named as the only one.
void Post(vfGameScoreMsg* msg, const voKey& receiver) {
    msg->Send(receiver);
}

// One reply of either list request: every returned score becomes a new
// record whose only reference the list message ends up holding.
void PostList(ENetError result, const std::vector<NetGameScore>& found, uint32_t ownerId,
              const ST::string& name, const voKey& receiver) {
    std::vector<vfGameScore*> scores;
    scores.reserve(found.size());
    for (const NetGameScore& s : found)
        scores.push_back(new vfGameScore(s.scoreId, s.ownerId, s.gameName, s.gameType, s.value));
    auto* msg = new vfGameScoreListMsg(result, scores, ownerId, name);
    for (vfGameScore* score : scores)
        score->UnRef();
    Post(msg, receiver);
}

// The update message of a score after a change that sets it to value when
// the server agreed.
void PostUpdate(ENetError result, vfGameScore* score, int32_t value, const voKey& receiver) {
    if (result == kNetSuccess)
        score->fValue = value;
    Post(new vfGameScoreUpdateMsg(result, score), receiver);
}

} // namespace

void vfGameScore::Create(uint32_t ownerId, const ST::string& name, uint32_t gameType, int32_t value,
                         const voKey& receiver) {
    NetCliAuthScoreCreate(ownerId, name, gameType, value,
                          [=](ENetError result, uint32_t scoreId, uint32_t /*createdTime*/) {
                              crRef<vfGameScore> score(
                                  new vfGameScore(scoreId, ownerId, name, gameType, value),
                                  crStealRef);
                              PostUpdate(result, score.Get(), value, receiver);
                          });
}

void vfGameScore::Find(uint32_t ownerId, const ST::string& name, const voKey& receiver) {
    NetCliAuthScoreGetScores(ownerId, name,
                             [=](ENetError result, const std::vector<NetGameScore>& scores) {
                                 PostList(result, scores, ownerId, name, receiver);
                             });
}

void vfGameScore::FindHighScores(uint32_t ageId, uint32_t maxScores, const ST::string& name,
                                 const voKey& receiver) {
    // The check takes the auth connection's lock; no connection counts as
    // a server without leader boards.
    if (!NetCliAuthCheckCap(kCapsScoreLeaderBoards)) {
        PostList(kNetErrNotSupported, {}, ageId, name, receiver);
        return;
    }
    NetCliAuthScoreGetHighScores(ageId, maxScores, name,
                                 [=](ENetError result, const std::vector<NetGameScore>& scores) {
                                     PostList(result, scores, ageId, name, receiver);
                                 });
}

void vfGameScore::SetPoints(int32_t value, const voKey& receiver) {
    crRef<vfGameScore> self(this);
    NetCliAuthScoreSetPoints(fScoreId, value, [=](ENetError result) {
        PostUpdate(result, self.Get(), value, receiver);
    });
}

void vfGameScore::AddPoints(int32_t points, const voKey& receiver) {
    crRef<vfGameScore> self(this);
    NetCliAuthScoreAddPoints(fScoreId, points, [=](ENetError result) {
        // The server adds to what it holds, so the client adds to what it
        // holds when the answer comes: two adds in flight both count.
        PostUpdate(result, self.Get(), self->fValue + points, receiver);
    });
}

void vfGameScore::TransferPoints(vfGameScore* destination, int32_t points, const voKey& receiver) {
    crRef<vfGameScore> source(this);
    crRef<vfGameScore> dest(destination);
    NetCliAuthScoreTransferPoints(
        fScoreId, destination ? destination->fScoreId : 0, points, [=](ENetError result) {
            if (result == kNetSuccess) {
                source->fValue -= points;
                if (dest)
                    dest->fValue += points;
            }
            Post(new vfGameScoreTransferMsg(result, source.Get(), dest.Get()), receiver);
        });
}

void vfGameScore::Delete() {
    NetCliAuthScoreDelete(fScoreId, [](ENetError) {});
}
