/*
 * Implements what every state variable shares: its name, taken from its descriptor, and the
 * notification block at the head of its stream form. The base ReadData and WriteData handle just
 * that block and ignore timeConvert. The notifier part keeps a list of receiver keys without
 * duplicates, searched linearly.
 */
#include "voSDL/voStateVariable.h"

#include "CoreLib/crStream.h"
#include "voSDL/voSDL.h"
#include "voSDL/voSDLStream.h"
#include "voSDL/voVarDescriptor.h"

#include <algorithm>

// ---- voStateChangeNotifier ----

void voStateChangeNotifier::AddNotificationKey(const voKey& key) {
    if (std::find(fKeys.begin(), fKeys.end(), key) == fKeys.end())
        fKeys.push_back(key);
}

bool voStateChangeNotifier::RemoveNotificationKey(const voKey& key) {
    auto it = std::find(fKeys.begin(), fKeys.end(), key);
    if (it == fKeys.end())
        return false;
    fKeys.erase(it);
    return true;
}

// ---- voStateVariable ----

ST::string voStateVariable::GetName() const {
    const voVarDescriptor* desc = GetVarDescriptor();
    return desc ? desc->GetName() : ST::string();
}

bool voStateVariable::IsNamed(const ST::string& name) const {
    return GetName().compare_i(name) == 0;
}

bool voStateVariable::ReadData(crStream* stream, float timeConvert, uint32_t readOptions) {
    (void)timeConvert;
    return IReadNotificationInfo(stream, readOptions);
}

bool voStateVariable::WriteData(crStream* stream, float timeConvert, uint32_t writeOptions) {
    (void)timeConvert;
    IWriteNotificationInfo(stream, writeOptions);
    return true;
}

void voStateVariable::IWriteNotificationInfo(crStream* stream, uint32_t writeOptions) const {
    if (writeOptions & voSDL::kSkipNotificationInfo) {
        // A zero byte lacks the kHasNotificationInfo bit, so IReadNotificationInfo stops after it
        // and the block is one byte long.
        stream->WriteByte(0);
        return;
    }
    stream->WriteByte(voSDL::kHasNotificationInfo);
    stream->WriteByte(0);
    stream->WriteSafeString(fNotificationInfo.GetHintString());
}

bool voStateVariable::IReadNotificationInfo(crStream* stream, uint32_t readOptions) {
    crCheckedReader in(stream);
    uint8_t contents = 0;
    if (!in.Byte(&contents))
        return false;
    if (contents & voSDL::kHasNotificationInfo) {
        uint8_t unused = 0;
        ST::string hint;
        // The bytes are consumed even when the caller skips the hint; otherwise whatever is read
        // next from the stream would start inside this block.
        if (!in.Byte(&unused) || !in.SafeString(&hint, ST::substitute_invalid))
            return false;
        // An empty hint does not erase the one already held, and a block cut short leaves it
        // unchanged too.
        if (!(readOptions & voSDL::kSkipNotificationInfo) && !hint.empty())
            fNotificationInfo.SetHintString(hint);
    }
    return true;
}
