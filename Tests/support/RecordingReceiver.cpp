/*
 * Notes each delivered message in the receiver's own list and, for named receivers, in a shared
 * log whose mutex lets several threads add entries. The test's hook runs after both notes, and the
 * keyed object's own handling comes last.
 */
#include "support/RecordingReceiver.h"

#include "vnMessage/voRefMsg.h"

#include <algorithm>

namespace test {

TestMsg::~TestMsg() {
    // The hook runs before the counters change, so it still finds this message counted in sAlive.
    if (fOnRelease)
        fOnRelease();
    --sAlive;
    ++sReleased;
}

std::string LabelOf(voMessage* msg) {
    if (auto* test = dynamic_cast<TestMsg*>(msg))
        return test->Label();
    return msg->ClassName();
}

void ReceiveLog::Add(std::string entry) {
    std::lock_guard lock(fMutex);
    fEntries.push_back(std::move(entry));
}

std::vector<std::string> ReceiveLog::Take() {
    std::lock_guard lock(fMutex);
    std::vector<std::string> out;
    out.swap(fEntries);
    return out;
}

bool RecordingReceiver::MsgReceive(voMessage* msg) {
    // The depth passes 1 only if a delivery starts while the hook of an earlier one is running;
    // "NESTED" is then logged ahead of the inner message's label.
    if (++fDepth > 1 && fLog)
        fLog->Add(fName + ":NESTED");
    Received r{msg->ClassIndex(), 0, nullptr, msg->GetSender(), msg, msg->GetAllBCastFlags()};
    // Other message types keep context 0 and a null reference.
    if (const voRefMsg* ref = voRefMsg::ConvertNoRef(msg)) {
        r.fContext = ref->GetContext();
        r.fRef = ref->GetRef();
    }
    fReceived.push_back(r);
    if (fLog)
        fLog->Add(fName + ":" + LabelOf(msg));
    if (fOnReceive)
        fOnReceive(msg);
    // Must precede the base call, after which fDepth may no longer exist.
    --fDepth;
    // May delete this object (self-destruct): nothing after it.
    return crKeyedObject::MsgReceive(msg);
}

size_t RecordingReceiver::Count(uint16_t classIndex) const {
    return static_cast<size_t>(
        std::count_if(fReceived.begin(), fReceived.end(),
                      [&](const Received& r) { return r.fClass == classIndex; }));
}

std::vector<uint32_t> RecordingReceiver::FlagsSeen() const {
    std::vector<uint32_t> flags;
    for (const Received& r : fReceived)
        flags.push_back(r.fFlags);
    return flags;
}

} // namespace test
