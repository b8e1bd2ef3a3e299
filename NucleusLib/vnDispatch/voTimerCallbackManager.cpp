#include "vnDispatch/voTimerCallbackManager.h"

#include "vnMessage/voMessage.h"
#include "vnMessage/voTimeMsg.h"
#include "vnTimer/crTimer.h"

#include <algorithm>

voTimerCallback::~voTimerCallback() {
    if (fMsg)
        fMsg->UnRef();
}

voTimerCallbackManager::voTimerCallbackManager() {
    if (!vogTimerCallbackMgr::Mgr())
        vogTimerCallbackMgr::SetTheTimerCallbackMgr(this);
}

voTimerCallbackManager::~voTimerCallbackManager() {
    if (vogTimerCallbackMgr::Mgr() == this)
        vogTimerCallbackMgr::SetTheTimerCallbackMgr(nullptr);
    fCallbacks.clear();
}

voTimerCallback* voTimerCallbackManager::NewTimer(float secs, voMessage* msg) {
    auto callback = std::make_unique<voTimerCallback>(crTimer::GetSysSeconds() + secs, msg);
    voTimerCallback* result = callback.get();
    fCallbacks.push_back(std::move(callback));
    // Latest first; the whole list is put in order again on every insertion.
    std::stable_sort(fCallbacks.begin(), fCallbacks.end(),
                     [](const auto& a, const auto& b) { return a->fTime > b->fTime; });
    return result;
}

bool voTimerCallbackManager::MsgReceive(voMessage* msg) {
    if (voTimeMsg::ConvertNoRef(msg)) {
        if (!fCallbacks.empty() && msg->GetTimeStamp() >= fCallbacks.back()->fTime) {
            // Taken off the list before sending: whatever the delivery does
            // to the list (new timers, cancellations) no longer touches it.
            std::unique_ptr<voTimerCallback> due = std::move(fCallbacks.back());
            fCallbacks.pop_back();
            voMessage* send = due->fMsg;
            due->fMsg = nullptr;
            if (send)
                send->Send(voKey(), false); // the dispatcher owns it now
        }
        return true;
    }
    crKeyedObject::MsgReceive(msg);
    return true;
}

void voTimerCallbackManager::CancelCallbacksToKey(const voKey& key) {
    for (size_t i = fCallbacks.size(); i-- > 0;) {
        const voMessage* msg = fCallbacks[i]->fMsg;
        if (!msg)
            continue;
        const auto& receivers = msg->GetReceivers();
        if (std::find(receivers.begin(), receivers.end(), key) != receivers.end())
            fCallbacks.erase(fCallbacks.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

voTimerCallback* vogTimerCallbackMgr::NewTimer(float secs, voMessage* msg) {
    if (!fMgr) {
        // Nobody to keep it: the message goes, as a cancelled one would.
        if (msg)
            msg->UnRef();
        return nullptr;
    }
    return fMgr->NewTimer(secs, msg);
}

void vogTimerCallbackMgr::CancelCallbacksToKey(const voKey& key) {
    if (fMgr)
        fMgr->CancelCallbacksToKey(key);
}
