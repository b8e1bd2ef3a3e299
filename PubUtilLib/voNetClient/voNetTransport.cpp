/*
 * Keeps the session's member list in step with the client manager's listen and talk lists.
 * AddMember takes over one reference and puts the member on both voice lists; RemoveMember takes
 * it off both before it gives the reference back, because those lists hold bare pointers.
 * ClearMembers releases the references without that step, so a caller that goes on using the voice
 * lists has to empty them itself.
 */
#include "voNetClient/voNetTransport.h"

#include "voNetApp.h"
#include "voNetClient/voNetClientMgr.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>

namespace {

void VoiceLog(const ST::string& line) {
    voStatusLog::AddLineS("voice.log", line);
}

} // namespace

// ---------------------------------------------------------------------------
// Members

bool voNetTransportMember::IsEqualTo(const voNetMember* other) const {
    // ConvertNoRef gives null for a member of another class, which then counts as unequal. The
    // const_cast is there for the conversion; the member is not changed.
    const auto* member =
        other ? voNetTransportMember::ConvertNoRef(const_cast<voNetMember*>(other)) : nullptr;
    return member && member->fPlayerID == fPlayerID;
}

ST::string voNetTransportMember::AsString() const {
    return IsServer() ? ST::string("(server)") : fPlayerName;
}

// ---------------------------------------------------------------------------
// Voice lists

int voNetVoiceList::FindMember(const voNetTransportMember* member) const {
    const auto it = std::find(fMembers.begin(), fMembers.end(), member);
    return it == fMembers.end() ? -1 : static_cast<int>(it - fMembers.begin());
}

bool voNetVoiceList::IAdd(voNetTransportMember* member) {
    if (!member || FindMember(member) >= 0)
        return false;
    fMembers.push_back(member);
    return true;
}

bool voNetVoiceList::IRemove(voNetTransportMember* member) {
    const int index = FindMember(member);
    if (index < 0)
        return false;
    fMembers.erase(fMembers.begin() + index);
    return true;
}

void voNetListenList::AddMember(voNetTransportMember* member) {
    // IAdd makes the same test, but it is needed here as well so that the log line is written for
    // a real addition and not for a duplicate.
    if (!member || FindMember(member) >= 0)
        return;
    VoiceLog(ST::format("Adding {} to listen list ", member->AsString()));
    IAdd(member);
}

void voNetListenList::RemoveMember(voNetTransportMember* member) {
    if (IRemove(member))
        VoiceLog(ST::format("Removing {} from listen list", member->AsString()));
}

void voNetTalkList::AddMember(voNetTransportMember* member) {
    if (!member || FindMember(member) >= 0)
        return;
    VoiceLog(ST::format("Adding {} to talk list", member->AsString()));
    IAdd(member);
}

void voNetTalkList::RemoveMember(voNetTransportMember* member) {
    if (IRemove(member))
        VoiceLog(ST::format("Removing {} from talklist", member->AsString()));
}

// ---------------------------------------------------------------------------
// The member list

int voNetTransport::AddMember(voNetTransportMember* member) {
    if (!member || FindMember(member) >= 0)
        return -1;
    // From here on the list owns the caller's reference. On the refusal above the caller still
    // holds it and has to release it.
    fMembers.push_back(member);
    if (voNetClientMgr* mgr = voNetClientMgr::GetInstance()) {
        mgr->GetListenList().AddMember(member);
        mgr->GetTalkList().AddMember(member);
    }
    DumpState();
    // The index holds until an earlier member is removed: with three members, removing index 0
    // moves the last one from 2 to 1.
    return static_cast<int>(fMembers.size()) - 1;
}

void voNetTransport::RemoveMember(size_t index) {
    if (index >= fMembers.size() || !fMembers[index])
        return;
    voNetTransportMember* member = fMembers[index];
    if (voNetClientMgr* mgr = voNetClientMgr::GetInstance()) {
        mgr->GetTalkList().RemoveMember(member);
        mgr->GetListenList().RemoveMember(member);
    }
    fMembers.erase(fMembers.begin() + static_cast<std::ptrdiff_t>(index));
    DumpState();
    // The release comes last because it may delete the member, while the voice lists above still
    // need it for the search and for the name in their log lines.
    member->UnRef();
}

void voNetTransport::RemoveMember(voNetTransportMember* member) {
    const int index = FindMember(member);
    if (index >= 0)
        RemoveMember(static_cast<size_t>(index));
}

void voNetTransport::ClearMembers() {
    // The swap empties fMembers before the first release, so code that runs while a member is
    // being deleted finds an empty list and not one with released pointers.
    std::vector<voNetTransportMember*> members;
    members.swap(fMembers);
    for (voNetTransportMember* member : members) {
        if (member)
            member->UnRef();
    }
}

voNetTransportMember* voNetTransport::GetMemberByID(uint32_t playerID) const {
    for (voNetTransportMember* member : fMembers) {
        if (member && member->GetPlayerID() == playerID)
            return member;
    }
    return nullptr;
}

voNetTransportMember* voNetTransport::GetMemberByKey(const voKey& key) const {
    for (voNetTransportMember* member : fMembers) {
        if (!member)
            continue;
        const voKey& avatar = member->GetAvatarKey();
        if (key ? (avatar && avatar == key) : !avatar)
            return member;
    }
    return nullptr;
}

std::vector<voNetTransportMember*> voNetTransport::GetMemberListDistSorted() const {
    std::vector<voNetTransportMember*> sorted = fMembers;
    // A null entry counts as infinitely far in practice and sorts behind the measured members, so
    // the comparison can take nulls.
    const auto dist = [](const voNetTransportMember* m) {
        return m ? m->GetDistSq() : voNetTransportMember::kUnknownDistSq;
    };
    std::sort(sorted.begin(), sorted.end(),
              [&](const voNetTransportMember* a, const voNetTransportMember* b) {
                  return dist(a) < dist(b);
              });
    return sorted;
}

int voNetTransport::FindMember(const voNetTransportMember* member) const {
    const auto it = std::find(fMembers.begin(), fMembers.end(), member);
    return it == fMembers.end() ? -1 : static_cast<int>(it - fMembers.begin());
}

void voNetTransport::DumpState() const {
    if (voNetApp* app = voNetApp::GetInstance())
        app->DebugMsg(ST::format("Num Mbrs={}\n", fMembers.size()));
}
