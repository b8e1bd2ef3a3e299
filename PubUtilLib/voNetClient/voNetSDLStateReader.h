// voNetSDLStateReader: the state record that a state net message carries.
//
// The message's stream part must read back as exactly one record: a stream
// header naming a description the state manager knows at that version, then
// that record's body, and nothing after it. Anything else is refused with a
// line in the resources log and gives no record at all, so a message that
// breaks off half-way never reaches a state glue in part. Main thread only
// (it reads the state manager's descriptions).
#pragma once

#include <cstdint>
#include <memory>

class voNetMsgSDLState;
class voStateDataRecord;

class voNetSDLStateReader {
public:
    // The record of msg read with readOptions (voSDL read options), or null
    // when refused.
    static std::unique_ptr<voStateDataRecord> Read(const voNetMsgSDLState& msg,
                                                   uint32_t readOptions = 0);
};
