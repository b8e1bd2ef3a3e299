// vfGameScoreMsg and its subclasses: the answers of the score service's
// asynchronous operations, sent to the key the caller named.
//
// They travel only inside one client and are never streamed: Read and Write
// do nothing at all, not even the base record, so such a message written to
// a stream leaves no bytes. Each holds one reference on every score it
// carries and releases it when it goes.
#pragma once

#include "CoreLib/crRefCnt.h"
#include "CoreLib/stString.h"
#include "vfGameScoreMgr/vfGameScore.h"
#include "vnMessage/voMessage.h"

#include <cstdint>
#include <vector>

enum ENetError : int32_t;

class vfGameScoreMsg : public voMessage {
    VO_CREATABLE(vfGameScoreMsg, voMessage)
public:
    vfGameScoreMsg() = default;
    explicit vfGameScoreMsg(ENetError result) : fResult(result) {}

    ENetError fResult = static_cast<ENetError>(0); // kNetSuccess: the network's result

    // Never streamed.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
};

// The scores a find or high-score query returned, in the server's order.
class vfGameScoreListMsg : public vfGameScoreMsg {
    VO_CREATABLE(vfGameScoreListMsg, vfGameScoreMsg)
public:
    vfGameScoreListMsg() = default;
    // Takes a reference of its own on each score (the caller keeps its own).
    vfGameScoreListMsg(ENetError result, const std::vector<vfGameScore*>& scores, uint32_t ownerId,
                       const ST::string& name);

    std::vector<crRef<vfGameScore>> fScores;
    uint32_t fOwnerId = 0; // the owner that was searched for
    ST::string fName;      // the game name that was searched for
};

// Points moved from one score to another.
class vfGameScoreTransferMsg : public vfGameScoreMsg {
    VO_CREATABLE(vfGameScoreTransferMsg, vfGameScoreMsg)
public:
    vfGameScoreTransferMsg() = default;
    vfGameScoreTransferMsg(ENetError result, vfGameScore* source, vfGameScore* destination)
        : vfGameScoreMsg(result), fSource(source), fDestination(destination) {}

    crRef<vfGameScore> fSource;      // may be null
    crRef<vfGameScore> fDestination; // may be null
};

// A score created or changed.
class vfGameScoreUpdateMsg : public vfGameScoreMsg {
    VO_CREATABLE(vfGameScoreUpdateMsg, vfGameScoreMsg)
public:
    vfGameScoreUpdateMsg() = default;
    vfGameScoreUpdateMsg(ENetError result, vfGameScore* score)
        : vfGameScoreMsg(result), fScore(score) {}

    crRef<vfGameScore> fScore; // may be null
};
