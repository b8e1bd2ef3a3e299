/*
 * Gives score messages empty stream methods and fills the list message, keeping the scores in the
 * order given.
 */
#include "vfGameScoreMgr/vfGameScoreMsg.h"

// Score results are made and used in this client only.

void vfGameScoreMsg::Read(crStream* stream, crResMgr* mgr) {
    (void)stream;
    (void)mgr;
}

void vfGameScoreMsg::Write(crStream* stream, crResMgr* mgr) {
    (void)stream;
    (void)mgr;
}

vfGameScoreListMsg::vfGameScoreListMsg(ENetError result, const std::vector<vfGameScore*>& scores,
                                       uint32_t ownerId, const ST::string& name)
    : vfGameScoreMsg(result), fOwnerId(ownerId), fName(name) {
    fScores.reserve(scores.size());
    // Building a crRef from the raw pointer adds a reference, so the caller's own must still be
    // released.
    for (vfGameScore* score : scores)
        fScores.emplace_back(score);
}
