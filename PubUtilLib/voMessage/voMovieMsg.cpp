/*
 * Holds one reference per callback entry, taken in AddCallback and released by the destructor.
 */
#include "voMessage/voMovieMsg.h"

voMovieMsg::voMovieMsg(const ST::string& fileName, uint16_t cmd)
    : voMessage(voKey(), voKey(), nullptr), fFileName(fileName), fCmd(cmd) {
    SetBCastFlag(kBCastByType);
}

voMovieMsg::~voMovieMsg() {
    for (voMessage* callback : fCallbacks)
        callback->UnRef();
}

voMovieMsg& voMovieMsg::AddCallback(voMessage* msg) {
    // Null is skipped, so the destructor can release entries unchecked.
    if (msg) {
        msg->Ref();
        fCallbacks.push_back(msg);
    }
    return *this;
}
