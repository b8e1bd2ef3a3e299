// Net-comm result messages: when a request of the comm layer completes, it
// sends one of these with the request's result code and the value the
// requester gave, broadcast by exact type, so that each receiver registers
// for exactly the result it wants (the network client manager for log-in
// and active player, the age joiner for the join, the client for the
// log-in, script modifiers for the public age list).
//
// They never leave the process: only the base record is streamed; the
// result, the caller's value and the lists stay behind. The caller's value
// is handed back unchanged and never owned. The two list-carrying messages
// own their lists, whose record types belong to the server protocols (a
// later layer): the lists are set where those types are known, and the
// message records how to destroy them.
//
// voNetCommReplyMsg is the common base and is no creatable class of its
// own: it answers with the index and name of voMessage.
#pragma once

#include "vnMessage/voMessage.h"

#include <cstdint>
#include <memory>
#include <vector>

// A network result code (kNetSuccess 0, kNetPending -1, errors above 0);
// defined by the server-protocol layer.
enum ENetError : int32_t;

struct NetAgeInfo;
struct NetCliAuthFileInfo;

class voNetCommReplyMsg : public voMessage {
public:
    ENetError result = static_cast<ENetError>(0); // kNetSuccess
    void* param = nullptr;                        // the requester's value; not owned

    // Record: the base record alone.
    void Read(crStream* stream, crResMgr* mgr) override { IMsgRead(stream, mgr); }
    void Write(crStream* stream, crResMgr* mgr) override { IMsgWrite(stream, mgr); }

protected:
    voNetCommReplyMsg() { SetBCastFlag(kBCastByExactType); }
};

// The log-in completed, or choosing the player did; also broadcast once by
// the program entry when loading has finished.
class voNetCommAuthMsg : public voNetCommReplyMsg {
    VO_CREATABLE(voNetCommAuthMsg, voNetCommReplyMsg)
public:
    voNetCommAuthMsg() = default;
};

// The auth server's file list; defined for its index, not sent.
class voNetCommFileListMsg : public voNetCommReplyMsg {
    VO_CREATABLE(voNetCommFileListMsg, voNetCommReplyMsg)
public:
    voNetCommFileListMsg() = default;

    // Owned list of file entries, null when none was set.
    template <class Info = NetCliAuthFileInfo>
    void SetFileInfoArr(std::vector<Info> entries) {
        fileInfoArr = ListPtr(new std::vector<Info>(std::move(entries)),
                              [](std::vector<NetCliAuthFileInfo>* owned) {
                                  delete static_cast<std::vector<Info>*>(owned);
                              });
    }

private:
    using ListPtr = std::unique_ptr<std::vector<NetCliAuthFileInfo>,
                                    void (*)(std::vector<NetCliAuthFileInfo>*)>;
    ListPtr fileInfoArr{nullptr, [](std::vector<NetCliAuthFileInfo>*) {}};
};

// The game server answered the join-age request.
class voNetCommLinkToAgeMsg : public voNetCommReplyMsg {
    VO_CREATABLE(voNetCommLinkToAgeMsg, voNetCommReplyMsg)
public:
    voNetCommLinkToAgeMsg() = default;
};

// Defined for its index, not sent.
class voNetCommPlayerListMsg : public voNetCommReplyMsg {
    VO_CREATABLE(voNetCommPlayerListMsg, voNetCommReplyMsg)
public:
    voNetCommPlayerListMsg() = default;
};

// The active player was set, or the player's initialisation completed.
class voNetCommActivePlayerMsg : public voNetCommReplyMsg {
    VO_CREATABLE(voNetCommActivePlayerMsg, voNetCommReplyMsg)
public:
    voNetCommActivePlayerMsg() = default;
};

// Defined for its index, not sent.
class voNetCommCreatePlayerMsg : public voNetCommReplyMsg {
    VO_CREATABLE(voNetCommCreatePlayerMsg, voNetCommReplyMsg)
public:
    voNetCommCreatePlayerMsg() = default;
};

// Defined for its index, not sent.
class voNetCommDeletePlayerMsg : public voNetCommReplyMsg {
    VO_CREATABLE(voNetCommDeletePlayerMsg, voNetCommReplyMsg)
public:
    voNetCommDeletePlayerMsg() = default;
};

// The public age list request completed.
class voNetCommPublicAgeListMsg : public voNetCommReplyMsg {
    VO_CREATABLE(voNetCommPublicAgeListMsg, voNetCommReplyMsg)
public:
    voNetCommPublicAgeListMsg() = default;

    // Owned list of public-age records, null when none was set.
    template <class Info = NetAgeInfo>
    void SetAges(std::vector<Info> ageList) {
        ages =
            ListPtr(new std::vector<Info>(std::move(ageList)), [](std::vector<NetAgeInfo>* owned) {
                delete static_cast<std::vector<Info>*>(owned);
            });
    }
    const std::vector<NetAgeInfo>* GetAges() const { return ages.get(); }

private:
    using ListPtr = std::unique_ptr<std::vector<NetAgeInfo>, void (*)(std::vector<NetAgeInfo>*)>;
    ListPtr ages{nullptr, [](std::vector<NetAgeInfo>*) {}};
};

// Defined for its index, not sent.
class voNetCommPublicAgeMsg : public voNetCommReplyMsg {
    VO_CREATABLE(voNetCommPublicAgeMsg, voNetCommReplyMsg)
public:
    voNetCommPublicAgeMsg() = default;
};

// Defined for its index, not sent.
class voNetCommRegisterAgeMsg : public voNetCommReplyMsg {
    VO_CREATABLE(voNetCommRegisterAgeMsg, voNetCommReplyMsg)
public:
    voNetCommRegisterAgeMsg() = default;
};

// The connection to the auth server is up.
class voNetCommAuthConnectedMsg : public voMessage {
    VO_CREATABLE(voNetCommAuthConnectedMsg, voMessage)
public:
    voNetCommAuthConnectedMsg() { SetBCastFlag(kBCastByExactType); }

    // Record: the base record alone.
    void Read(crStream* stream, crResMgr* mgr) override { IMsgRead(stream, mgr); }
    void Write(crStream* stream, crResMgr* mgr) override { IMsgWrite(stream, mgr); }
};
