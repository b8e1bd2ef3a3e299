// voCreatableStream: a block of bytes as a creatable, so that arbitrary
// streamed data can travel wherever a creatable can (net messages, argument
// lists). The object owns its memory stream; GetStream hands it out for
// filling and reading.
#pragma once

#include "CoreLib/crStream.h"
#include "voCreatable.h"

class voCreatableStream : public voCreatable {
    VO_CREATABLE(voCreatableStream, voCreatable)
public:
    voCreatableStream() = default;

    crStream* GetStream() { return &fStream; }

    // Record: u32 length, then the bytes. Both leave the memory stream
    // rewound. Read writes the bytes over the start of the memory stream
    // (bytes beyond them stay); a length larger than what is left is refused
    // with a log line and nothing is written.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    crRAMStream fStream; // empty when made
};
