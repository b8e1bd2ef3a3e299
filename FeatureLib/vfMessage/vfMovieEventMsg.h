// vfMovieEventMsg: what the movie player sends when a movie ends.
#pragma once

#include "CoreLib/voFileName.h"
#include "vnMessage/voMessage.h"

#include <cstdint>

class vfMovieEventMsg : public voMessage {
    VO_CREATABLE(vfMovieEventMsg, voMessage)
public:
    enum Reason : uint8_t {
        kMovieDone = 0,
    };

    vfMovieEventMsg() = default;
    explicit vfMovieEventMsg(const voFileName& movieName, Reason reason = kMovieDone)
        : fReason(reason), fMovieName(movieName) {}

    uint8_t fReason = kMovieDone; // Reason; one byte on the stream
    voFileName fMovieName;        // the movie that played

    // Record: base record, u8 reason, safe string movie name.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
};
