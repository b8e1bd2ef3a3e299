// Test support for the network-common tests.
//
// Bytes(): the content of a memory stream, for comparing records with the
// byte vectors they must produce. ReadView: a read-only view of given bytes,
// which throws on any read past its end, so that a reader that does not
// check what is left fails loudly.
//
// NetAppDouble: a network client application that records what is handed
// to it (game messages, log lines) and answers the ownership and age
// questions as the test sets them.
//
// RefusalLines(): the lines that readers wrote to "resources.log" about
// records they refused, read from the test process's own user data
// directory (a temporary folder set up before the first test).
//
// AdvanceSysSeconds: moves the process's game clock on by exact steps. Steps longer
// than the timer's hitch limit (0.15 s) are taken whole, so tests use those.
#pragma once

#include "CoreLib/crStream.h"
#include "vnNetCommon/voSynchedObject.h"
#include "vnTimer/crTimer.h"
#include "voNetApp.h"

#include <cstdint>
#include <string>
#include <vector>

namespace nettest {

// Lines of "resources.log" that report a dropped record.
std::vector<std::string> RefusalLines();

inline std::vector<uint8_t> Bytes(crRAMStream& stream) {
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetEOF());
}

class ReadView {
public:
    explicit ReadView(std::vector<uint8_t> bytes)
        : fBytes(std::move(bytes)), fStream(static_cast<int>(fBytes.size()), fBytes.data()) {}
    crStream* operator->() { return &fStream; }
    crStream* Get() { return &fStream; }

private:
    std::vector<uint8_t> fBytes;
    crReadOnlyStream fStream;
};

class NetAppDouble : public voNetClientApp {
public:
    // Answers
    int fOwned = voSynchedObject::kYes;
    bool fInLocalAge = false;
    voNetGroupId fSelectedGroup = voNetGroup::kNetGroupLocalPhysicals;

    // Records
    std::vector<voMessage*> fSent; // borrowed: valid only during the send
    std::vector<std::string> fSentClasses;
    std::vector<std::string> fLines;

    void ISendGameMessage(voMessage* msg) override {
        fSent.push_back(msg);
        fSentClasses.emplace_back(msg->ClassName());
    }
    int IsLocallyOwned(const voSynchedObject* obj) const override {
        (void)obj;
        return fOwned;
    }
    bool ObjectInLocalAge(const voSynchedObject* obj) const override {
        (void)obj;
        return fInLocalAge;
    }
    voNetGroupId SelectNetGroup(voSynchedObject* obj, const voKey& groupKey) override {
        (void)obj;
        (void)groupKey;
        return fSelectedGroup;
    }
    void Log(const ST::string& text) override { fLines.emplace_back(text.c_str()); }
};

// Moves the process's game clock far ahead once, so that the steps of
// AdvanceSysSeconds after it are exact whatever the clock went through
// before. Tests that compare with the clock call it before they start.
inline double& SyncedRawSeconds() {
    static double raw = 0.0;
    if (raw == 0.0) {
        raw = 1.0e6;
        crTimer::GetTheTimer().IIncSysSeconds(raw);
    }
    return raw;
}
inline void SyncClock() {
    SyncedRawSeconds();
}

// Advances the process's system seconds by exactly secs (more than 0.15).
inline void AdvanceSysSeconds(double secs) {
    double& raw = SyncedRawSeconds();
    raw += secs;
    crTimer::GetTheTimer().IIncSysSeconds(raw);
}

} // namespace nettest
