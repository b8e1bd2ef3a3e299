// voNetSDLStateReader: the state record that a state net message carries.
//
// The message's stream part must read back as exactly one record: a stream
// header naming a description the state manager knows at that version, then
// that record's body, and nothing after it. Anything else is refused with a
// line in the resources log and gives no record at all, so a message that
// breaks off half-way never reaches a state glue in part. Main thread only
// (it reads the state manager's descriptions).
//
// A reader reads the header once, in place in the message, so that a caller
// can look at what it names (the incoming handler's checks) before the body
// is read from where the header ended.
#pragma once

#include "CoreLib/crStream.h"
#include "CoreLib/stString.h"

#include <cstdint>
#include <memory>
#include <optional>

class voNetMsgSDLState;
class voStateDataRecord;
class voStateDescriptor;

class voNetSDLStateReader {
public:
    // Reads msg's stream header; msg must outlive the reader.
    explicit voNetSDLStateReader(const voNetMsgSDLState& msg);

    // The header's description name (empty when the message has no stream,
    // a packed one or no valid header) and version, and the description the
    // state manager knows by them, or null.
    const ST::string& GetName() const { return fName; }
    int GetVersion() const { return fVersion; }
    const voStateDescriptor* GetDescriptor() const { return fDesc; }

    // The record read with readOptions (voSDL read options), or null when
    // refused. Reads the body once: a second call gives null.
    std::unique_ptr<voStateDataRecord> ReadRecord(uint32_t readOptions = 0);

    // The record of msg, or null when refused.
    static std::unique_ptr<voStateDataRecord> Read(const voNetMsgSDLState& msg,
                                                   uint32_t readOptions = 0);

private:
    const voNetMsgSDLState& fMsg;
    std::optional<crReadOnlyStream> fStream; // after the header, when it was read
    bool fHeaderRead = false;                // the header was valid
    bool fBodyRead = false;                  // ReadRecord ran
    ST::string fName;
    int fVersion = 0;
    const voStateDescriptor* fDesc = nullptr;
};
