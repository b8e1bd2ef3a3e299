// Pieces of the tables of message classes that the message test programs
// share: a message seen as class T (a test failure when it is not one),
// makers of a new message of class T (filled by a function, or left with
// its defaults) and the record bytes a message writes.
#pragma once

#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "support/RecordBytes.h"
#include "vnMessage/voMessage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace test {

template <class T>
T* As(voMessage* msg) {
    T* typed = T::ConvertNoRef(msg);
    EXPECT_NE(typed, nullptr);
    return typed;
}

template <class T, class Fill>
std::function<voMessage*()> Make(Fill fill) {
    return [fill] {
        T* msg = new T;
        fill(*msg);
        return msg;
    };
}

template <class T>
std::function<voMessage*()> MakeDefault() {
    return [] { return new T; };
}

// The record a message writes through mgr (no class index).
inline std::vector<uint8_t> RecordOf(voMessage* msg, crResMgr* mgr, bool versioned = false) {
    crRAMStream stream;
    if (versioned)
        msg->WriteVersion(&stream, mgr);
    else
        msg->Write(&stream, mgr);
    return StreamBytes(stream);
}

} // namespace test
