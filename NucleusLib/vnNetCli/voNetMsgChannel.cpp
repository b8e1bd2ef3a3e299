/*
 * Builds a protocol's send and receive tables as arrays indexed by message id, so finding a
 * descriptor during encoding or decoding is a bounds check and one access. Descriptors are
 * referenced by pointer and must outlive the channel.
 */
#include "vnNetCli/voNetMsgChannel.h"

#include <algorithm>

const NetMsgInitRecv* vnNetCli::NetMsgChannel::RecvMsg(uint32_t messageId) const {
    if (messageId >= m_recvMsgs.size())
        return nullptr;
    const NetMsgInitRecv& slot = m_recvMsgs[messageId];
    // Catches gaps between ids as well as messages without fields, so the decoder refuses both as
    // having no handler.
    if (!slot.msg || slot.msg->count == 0)
        return nullptr;
    return &slot;
}

vnNetCli::NetMsgChannel* NetMsgChannelCreate(uint32_t protocol, const NetMsgInitSend sendMsgs[],
                                             uint32_t sendMsgCount, const NetMsgInitRecv recvMsgs[],
                                             uint32_t recvMsgCount, const NetDhConstants& dh) {
    auto* channel = new vnNetCli::NetMsgChannel;
    channel->m_protocol = protocol;

    uint32_t sendSlots = 0;
    // Sizes the table before filling it: ids 0 and 3 give four slots, with 1 and 2 left null. Each
    // entry needs a non-null msg, and if two share an id the later one stays.
    for (uint32_t i = 0; i < sendMsgCount; ++i)
        sendSlots = std::max(sendSlots, sendMsgs[i].msg->messageId + 1);
    channel->m_sendMsgs.assign(sendSlots, NetMsgInitSend{nullptr});
    for (uint32_t i = 0; i < sendMsgCount; ++i)
        channel->m_sendMsgs[sendMsgs[i].msg->messageId] = sendMsgs[i];

    uint32_t recvSlots = 0;
    for (uint32_t i = 0; i < recvMsgCount; ++i)
        recvSlots = std::max(recvSlots, recvMsgs[i].msg->messageId + 1);
    channel->m_recvMsgs.assign(recvSlots, NetMsgInitRecv{nullptr, nullptr});
    for (uint32_t i = 0; i < recvMsgCount; ++i)
        channel->m_recvMsgs[recvMsgs[i].msg->messageId] = recvMsgs[i];

    channel->m_dh_g = dh.g;
    channel->m_dh_n.FromData_BE(kNetDhKeyBytes, dh.n.data());
    channel->m_dh_x.FromData_BE(kNetDhKeyBytes, dh.x.data());
    return channel;
}
