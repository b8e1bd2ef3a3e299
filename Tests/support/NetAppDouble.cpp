/*
 * Answers the client's questions from fields the test sets and keeps what is sent or logged in
 * lists. Both sends record the message before running the test's hook, so the hook already finds
 * it listed.
 */
#include "support/NetAppDouble.h"

namespace test {

bool NetAppDouble::Logged(const std::string& part) const {
    for (const std::string& line : fLines) {
        if (line.find(part) != std::string::npos)
            return true;
    }
    return false;
}

void NetAppDouble::ISendGameMessage(voMessage* msg) {
    fSent.push_back(msg);
    // A null message adds an empty name, so entries of both lists stay paired by index.
    fSentClasses.emplace_back(msg ? msg->ClassName() : "");
    if (fOnGameMessage)
        fOnGameMessage(msg);
}

int NetAppDouble::SendMsg(voNetMessage* msg) {
    fNetSent.push_back(msg);
    if (fOnNetMessage)
        fOnNetMessage(msg);
    // Read after the hook, so a hook can still choose the result of its own send.
    return fSendResult;
}

ST::string NetAppDouble::GetPlayerName(const voKey& avatarKey) const {
    // With member records, another avatar's key names its member, as the
    // client manager answers.
    if (fMembers.empty() || !avatarKey || avatarKey == fLocalPlayer)
        return fPlayerName;
    for (const MemberInfo& member : fMembers)
        if (member.fAvatarKey == avatarKey)
            return member.fPlayerName;
    // With member records, a key that matches none gives an empty name, not fPlayerName.
    return {};
}

bool NetAppDouble::IsRemotePlayerKey(const voKey& key, int* index) {
    for (size_t i = 0; i < fRemotePlayers.size(); ++i) {
        // A null key matches nothing, not even a null entry; index is written only on a match.
        if (key && fRemotePlayers[i] == key) {
            if (index)
                *index = static_cast<int>(i);
            return true;
        }
    }
    return false;
}

bool NetAppDouble::ObjectInLocalAge(const voSynchedObject* obj) const {
    (void)obj;
    return fInLocalAge;
}

voNetGroupId NetAppDouble::SelectNetGroup(voSynchedObject* obj, const voKey& groupKey) {
    (void)obj;
    (void)groupKey;
    return fSelectedGroup;
}

int NetAppDouble::IsLocallyOwned(const voSynchedObject* obj) const {
    (void)obj;
    return fOwned;
}

int NetAppDouble::IsLocallyOwned(const voUoid& uoid) const {
    (void)uoid;
    return fOwned;
}

voNetGroupId NetAppDouble::GetEffectiveNetGroup(const voSynchedObject* obj) const {
    (void)obj;
    return fEffectiveGroup;
}

void NetAppDouble::Log(const ST::string& text) {
    fLines.emplace_back(text.c_str());
}

NetAppScope::NetAppScope() : fApp(new NetAppDouble, crStealRef) {
    voNetApp::SetInstance(fApp.Get());
}

NetAppScope::~NetAppScope() {
    // An instance installed since then stays in place. This runs before fApp is destroyed, while
    // its pointer can still be compared.
    if (voNetApp::GetInstance() == fApp.Get())
        voNetApp::SetInstance(nullptr);
}

} // namespace test
