#include "voSDL/voSDLStream.h"

#include "voSDL/voSDL.h"

namespace {

// The budget of the record read in progress on this thread.
thread_local bool gBudgetOpen = false;
thread_local uint64_t gBudgetLeft = 0;

} // namespace

voSDL::ReadBudget::ReadBudget() : fOutermost(!gBudgetOpen) {
    if (!fOutermost)
        return;
    gBudgetOpen = true;
    gBudgetLeft = kMaxRecordBytes;
}

voSDL::ReadBudget::~ReadBudget() {
    if (fOutermost) {
        gBudgetOpen = false;
        gBudgetLeft = 0;
    }
}

bool voSDL::ReadBudget::Take(uint64_t bytes) {
    if (!gBudgetOpen)
        return true;
    if (bytes > gBudgetLeft)
        return false;
    gBudgetLeft -= bytes;
    return true;
}

bool voSDL::ReadCount(crCheckedReader* in, uint32_t size, uint32_t* value) {
    switch (CountWidth(size)) {
    case 1: {
        uint8_t v = 0;
        if (!in->Byte(&v))
            return false;
        *value = v;
        return true;
    }
    case 2: {
        uint16_t v = 0;
        if (!in->LE16(&v))
            return false;
        *value = v;
        return true;
    }
    default:
        return in->LE32(value);
    }
}

void voSDL::WriteCount(crStream* stream, uint32_t size, uint32_t value) {
    switch (CountWidth(size)) {
    case 1:
        stream->WriteByte(static_cast<uint8_t>(value));
        break;
    case 2:
        stream->WriteLE16(static_cast<uint16_t>(value));
        break;
    default:
        stream->WriteLE32(value);
        break;
    }
}
