// Messages that carry a stream record, above all one engine message
// (voMessage) for the other clients: as it is, for a list of players, or
// with the id of the clone it loads.
//
// The stream record holds the engine message as the resource manager
// writes a creatable (u16 class index, then the message), so its stream
// type is the carried message's class index.
#pragma once

#include "voNetMessage/voNetMessage.h"
#include "voNetMessage/voNetMsgHelpers.h"

#include <cstdint>

class voNetMsgStream : public voNetMessage {
    VO_NETMSG_CREATABLE(voNetMsgStream, voNetMessage)
public:
    int IPokeBuffer(crStream* stream, uint32_t peekOptions) override;
    int IPeekBuffer(crStream* stream, uint32_t peekOptions) override;

    voNetMsgStreamHelper* StreamInfo() { return &fStreamHelper; }
    const voNetMsgStreamHelper* StreamInfo() const { return &fStreamHelper; }

protected:
    const voCreatable* IEmbeddedRecord(uint16_t index) const {
        return index == voNetMsgStreamHelperIDX ? &fStreamHelper : nullptr;
    }

private:
    voNetMsgStreamHelper fStreamHelper;
};

// One engine message and the time it is to be delivered (zero: at once).
class voNetMsgGameMessage : public voNetMsgStream {
    VO_NETMSG_CREATABLE(voNetMsgGameMessage, voNetMsgStream)
    VO_NETMSG_VERSIONED
public:
    enum ContentsFlags { kNetGameMsgDeliveryTime = 0, kNetGameMsgGameMsg };

    voNetMsgGameMessage() { SetBit(kNeedsReliableSend); }

    // After the stream record: one byte saying whether a delivery time
    // follows, then its u32 seconds (low 32 bits) and u32 microseconds.
    int IPokeBuffer(crStream* stream, uint32_t peekOptions) override;
    int IPeekBuffer(crStream* stream, uint32_t peekOptions) override;
    ST::string AsString() const override;
    bool NeedsBroadcast() const override { return true; }

    const voUnifiedTime& GetDeliveryTime() const { return fDeliveryTime; }
    void SetDeliveryTime(const voUnifiedTime& time) { fDeliveryTime = time; }

protected:
    // The versioned form carries the engine message in its own versioned
    // form, through the resource manager (mgr, or the process's manager).
    bool IReadVer(crStream* stream, crResMgr* mgr);
    void IWriteVer(crStream* stream, crResMgr* mgr);

private:
    void IPokeDeliveryTime(crStream* stream) const;
    bool IPeekDeliveryTime(crStream* stream);

    voUnifiedTime fDeliveryTime; // zero: deliver at once
};

// An engine message for a list of receiving players.
class voNetMsgGameMessageDirected : public voNetMsgGameMessage {
    VO_NETMSG_CREATABLE(voNetMsgGameMessageDirected, voNetMsgGameMessage)
    VO_NETMSG_VERSIONED
public:
    enum ContentFlags { kRecievers = 0 };

    int IPokeBuffer(crStream* stream, uint32_t peekOptions) override;
    int IPeekBuffer(crStream* stream, uint32_t peekOptions) override;
    bool NeedsBroadcast() const override { return true; }

    voNetMsgReceiversListHelper* Receivers() { return &fReceivers; }
    const voNetMsgReceiversListHelper* Receivers() const { return &fReceivers; }

protected:
    const voCreatable* IEmbeddedRecord(uint16_t index) const {
        if (index == voNetMsgReceiversListHelperIDX)
            return &fReceivers;
        return voNetMsgGameMessage::IEmbeddedRecord(index);
    }
    // The receivers are not part of the versioned form.
    bool IReadVer(crStream* stream, crResMgr* mgr);
    void IWriteVer(crStream* stream, crResMgr* mgr);

private:
    voNetMsgReceiversListHelper fReceivers;
};

// A clone-load engine message and the clone's unique id.
class voNetMsgLoadClone : public voNetMsgGameMessage {
    VO_NETMSG_CREATABLE(voNetMsgLoadClone, voNetMsgGameMessage)
    VO_NETMSG_VERSIONED
public:
    enum ContentFlags { kObjectHelper = 0, kIsPlayer, kIsLoading, kIsInitialState };

    int IPokeBuffer(crStream* stream, uint32_t peekOptions) override;
    int IPeekBuffer(crStream* stream, uint32_t peekOptions) override;
    ST::string AsString() const override;
    bool NeedsBroadcast() const override { return true; }

    voNetMsgObjectHelper* ObjectInfo() { return &fObjectHelper; }
    const voNetMsgObjectHelper* ObjectInfo() const { return &fObjectHelper; }
    bool GetIsPlayer() const { return fIsPlayer; }
    void SetIsPlayer(bool on) { fIsPlayer = on; }
    bool GetIsLoading() const { return fIsLoading; }
    void SetIsLoading(bool on) { fIsLoading = on; }
    bool GetIsInitialState() const { return fIsInitialState; }
    void SetIsInitialState(bool on) { fIsInitialState = on; }

protected:
    const voCreatable* IEmbeddedRecord(uint16_t index) const {
        if (index == voNetMsgObjectHelperIDX)
            return &fObjectHelper;
        return voNetMsgGameMessage::IEmbeddedRecord(index);
    }
    bool IReadVer(crStream* stream, crResMgr* mgr);
    void IWriteVer(crStream* stream, crResMgr* mgr);

private:
    bool fIsPlayer = true;        // the clone is a player's avatar
    bool fIsLoading = true;       // true: load; false: unload
    bool fIsInitialState = false; // part of the age's initial state
    voNetMsgObjectHelper fObjectHelper;
};
