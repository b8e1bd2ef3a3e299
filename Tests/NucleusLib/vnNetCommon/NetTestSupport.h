// Test support for the network-common tests.
//
// ReadView: a read-only view of given bytes, which throws on any read past
// its end, so that a reader that does not check what is left fails loudly.
//
// NetAppDouble: a network client application that records what is handed
// to it (game messages, log lines) and answers the ownership and age
// questions as the test sets them.
#pragma once

#include "CoreLib/crStream.h"
#include "vnNetCommon/voSynchedObject.h"
#include "voNetApp.h"

#include <cstdint>
#include <string>
#include <vector>

namespace nettest {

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

} // namespace nettest
