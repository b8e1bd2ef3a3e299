/*
 * Copies and streams a named list of variables that the state owns. Read builds the list one
 * variable at a time and gives up at the first failure, while Write puts out the same fields in
 * the same order.
 */
#include "vnMessage/voNetSharedState.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "vnMessage/voMessage.h"
#include "voStatusLog/voStatusLog.h"

namespace {
// The smallest variable record: an empty safe string (2 bytes) and a kind
// byte. A count is trusted only when that many could follow.
constexpr uint32_t kMinVarRecord = 3;
} // namespace

void voNetSharedState::Copy(const voNetSharedState* other) {
    // Copying from itself would otherwise destroy the variables in Reset before they could be
    // copied.
    if (other == this)
        return;
    Reset();
    if (!other)
        return;
    fName = other->fName;
    fServerMayDelete = other->fServerMayDelete;
    fVars.reserve(other->fVars.size());
    for (const auto& var : other->fVars)
        fVars.push_back(std::make_unique<voGenericVar>(*var));
}

bool voNetSharedState::Read(crStream* stream) {
    Reset();
    voMsgStringHelper::Peek(fName, stream);

    // Five bytes are the u32 count and the flag byte that follow the name.
    if (stream->GetSizeLeft() < 5) {
        voStatusLog::RefuseRecord("voNetSharedState", "the record ends before the variable count");
        return false;
    }
    const uint32_t count = stream->ReadLE32();
    fServerMayDelete = stream->ReadBool();
    if (!crCheckedReader(stream).Fits(count, kMinVarRecord)) {
        voStatusLog::RefuseRecord("voNetSharedState",
                                  ST::format("variable count {} exceeds the {} bytes left", count,
                                             stream->GetSizeLeft()));
        return false;
    }

    // The check above limits this allocation: 10 variables need at least 30 bytes, so with 29 left
    // the record is refused.
    fVars.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        auto var = std::make_unique<voGenericVar>();
        if (!var->Read(stream)) {
            voStatusLog::RefuseRecord("voNetSharedState",
                                      ST::format("variable {} of {} failed to read", i, count));
            // Drops the variables read before the failing one, so no partial list remains.
            Reset();
            return false;
        }
        fVars.push_back(std::move(var));
    }
    return true;
}

void voNetSharedState::Write(crStream* stream) const {
    voMsgStringHelper::Poke(fName.data(), static_cast<uint32_t>(fName.size()), stream);
    stream->WriteLE32(static_cast<uint32_t>(fVars.size()));
    stream->WriteBool(fServerMayDelete);
    for (const auto& var : fVars)
        var->Write(stream);
}
