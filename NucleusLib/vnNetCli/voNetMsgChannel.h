// vnNetCli::NetMsgChannel: one protocol's tables and key-exchange
// constants, shared by every connection of that protocol.
//
// The protocol client makes the channel (one reference) and each connection
// state that uses it holds one more ("ChannelLock"); the last release
// destroys it. The tables point at the protocol's constant descriptors,
// which the channel does not own. Read-only once made, so any thread may
// use it.
#pragma once

#include "CoreLib/crRefCnt.h"
#include "vnEncryption/voBigNum.h"
#include "vnNetCli/voNetMsg.h"

#include <vector>

namespace vnNetCli {

class NetMsgChannel : public crRefCnt {
public:
    NetMsgChannel() = default;

    // The send descriptor of an id, or null.
    const NetMsg* SendMsg(uint32_t messageId) const {
        return messageId < m_sendMsgs.size() ? m_sendMsgs[messageId].msg : nullptr;
    }
    // The receive slot of an id, or null when the id has no message with
    // fields (such an id has no handler).
    const NetMsgInitRecv* RecvMsg(uint32_t messageId) const;

    uint32_t m_protocol = 0;                // ENetProtocol
    std::vector<NetMsgInitSend> m_sendMsgs; // indexed by message id; empty slots null
    std::vector<NetMsgInitRecv> m_recvMsgs; // indexed by message id; empty slots null
    uint32_t m_dh_g = 0;
    voBigNum m_dh_x;
    voBigNum m_dh_n;
};

} // namespace vnNetCli

// A new channel with one reference. Each table is as long as its highest
// message id + 1, every descriptor at the slot of its own id.
vnNetCli::NetMsgChannel* NetMsgChannelCreate(uint32_t protocol, const NetMsgInitSend sendMsgs[],
                                             uint32_t sendMsgCount, const NetMsgInitRecv recvMsgs[],
                                             uint32_t recvMsgCount, const NetDhConstants& dh);
