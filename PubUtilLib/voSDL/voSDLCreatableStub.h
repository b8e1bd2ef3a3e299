// voSDLCreatableStub: stands in for a creatable, inside a state record, whose
// class this program cannot make.
//
// It keeps the class index and the raw payload bytes exactly as they
// arrived and writes them back unchanged, so a record passes through a client
// that does not know every class without losing anything. Owned (reference
// counted) by the state variable that read it.
#pragma once

#include "voCreatable.h"

#include <cstdint>
#include <vector>

class voSDLCreatableStub : public voCreatable {
public:
    voSDLCreatableStub(uint16_t classIndex, std::vector<uint8_t> data)
        : fClassIndex(classIndex), fData(std::move(data)) {}

    // Identity: the class it stands for, under its own name.
    const char* ClassName() const override { return "SDLCreatable"; }
    uint16_t ClassIndex() const override { return fClassIndex; }

    // Read takes exactly GetDataLen() bytes; Write gives them back.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    const std::vector<uint8_t>& GetData() const { return fData; }
    uint32_t GetDataLen() const { return static_cast<uint32_t>(fData.size()); }

private:
    uint16_t fClassIndex;       // the class index read from the stream
    std::vector<uint8_t> fData; // the payload, as read
};
