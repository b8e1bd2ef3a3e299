// voMessage: the base of every event, command and notification that engine
// objects send one another.
//
// A message names its sender, the keys that receive it, the system-clock time
// it is due and the broadcast flags that tell the dispatcher how to deliver
// it and whether it also goes to the game server. It is reference counted:
// whoever builds it holds the first reference, and Send hands that reference
// to the dispatcher, which releases it after the last receiver has seen the
// message. A sender must not touch a message after Send; SendAndKeep keeps a
// reference for a sender that sends the same message again later.
//
// A message is built and filled on one thread; once sent, the dispatcher's
// locks apply. Every subclass writes the base record (IMsgWrite) before its
// own fields and reads it back first (IMsgRead).
#pragma once

#include "CoreLib/stString.h"
#include "vnKeyedObject/voKey.h"
#include "voCreatable.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class crBitVector;
class crStream;
class crResMgr;

class voMessage : public voCreatable {
    VO_CREATABLE(voMessage, voCreatable)
public:
    // How the dispatcher and the network layer treat the message.
    enum voBCastFlags : uint32_t {
        kBCastNone = 0x0,
        kBCastByType = 0x1, // to the receivers registered for this class index
        kBCastUNUSED_0 = 0x2,
        kPropagateToChildren = 0x4,   // a scene object passes it on to its children
        kBCastByExactType = 0x8,      // delivered like kBCastByType
        kPropagateToModifiers = 0x10, // a scene object passes it on to its modifiers
        kClearAfterBCast = 0x20,      // the by-type registrations are dropped once used
        kNetPropagate = 0x40,         // also goes to the game server
        kNetSent = 0x80,              // already handed to the network
        kNetUseRelevanceRegions = 0x100,
        kNetForce = 0x200, // to the network even when already sent
        kNetNonDeterministic = kNetForce,
        kNetNonLocal = 0x400,    // not for objects that refuse game messages
        kLocalPropagate = 0x800, // delivered in this process
        kMsgWatch = 0x1000,
        kNetStartCascade = 0x2000, // keeps its own kNetSent/kNetNonLocal when sent from a handler
        kNetAllowInterAge = 0x4000,
        kNetSendUnreliable = 0x8000,
        kQSASendToAllPlayers = 0x10000, // to the network even when already sent
        kNetCreatedRemotely = 0x20000,
    };

    // Content bits of the versioned base record.
    enum MsgFlags {
        kMsgSender,
        kMsgReceivers,
        kMsgTimeStamp,
        kMsgBCastFlags,
    };

    // Construction. The plain form has no sender or receivers, time stamp 0
    // and kLocalPropagate; the other takes the time stamp from timeStamp, or
    // the timer's current system seconds when it is null.
    voMessage();
    voMessage(const voKey& sender, const voKey& receiver, const double* timeStamp);
    ~voMessage() override;

    // Sender
    const voKey& GetSender() const { return fSender; }
    void SetSender(const voKey& sender) { fSender = sender; }

    // Explicit receivers, in the order added.
    size_t GetNumReceivers() const { return fReceivers.size(); }
    const voKey& GetReceiver(size_t i) const { return fReceivers[i]; }
    const std::vector<voKey>& GetReceivers() const { return fReceivers; }
    void AddReceiver(const voKey& key) { fReceivers.push_back(key); }
    void AddReceivers(const std::vector<voKey>& keys);
    void RemoveReceiver(size_t i);
    void ClearReceivers() { fReceivers.clear(); }

    // Time stamp, in system seconds.
    double GetTimeStamp() const { return fTimeStamp; }
    void SetTimeStamp(double seconds) { fTimeStamp = seconds; }

    // Broadcast flags
    bool HasBCastFlag(uint32_t flag) const { return (fBCastFlags & flag) != 0; }
    void SetBCastFlag(uint32_t flag, bool on = true) {
        fBCastFlags = on ? (fBCastFlags | flag) : (fBCastFlags & ~flag);
    }
    uint32_t GetAllBCastFlags() const { return fBCastFlags; }
    void SetAllBCastFlags(uint32_t flags) { fBCastFlags = flags; }

    // Players that the network layer addresses. The list exists only after
    // the first AddNetReceiver; GetNetReceivers gives null before that.
    void AddNetReceiver(uint32_t playerID);
    void AddNetReceivers(const std::vector<uint32_t>& playerIDs);
    const std::vector<uint32_t>* GetNetReceivers() const { return fNetRcvrPlayerIDs.get(); }

    // Sending. Send appends receiver (when not null) and hands the caller's
    // reference to the dispatcher; SendAndKeep first takes one more, which
    // the caller must release. Both return the dispatcher's MsgSend result.
    bool Send(const voKey& receiver = voKey(), bool async = false);
    bool SendAndKeep(const voKey& receiver = voKey(), bool async = false);

    // Streaming: every subclass has its own record.
    void Read(crStream* stream, crResMgr* mgr) override = 0;
    void Write(crStream* stream, crResMgr* mgr) override = 0;

    // The base record and the versioned base record, for subclasses' readers
    // and writers. The readers return false for a record they refused (a
    // count larger than the bytes left): the fault is logged and the message
    // is left inert (no receivers, no broadcast flags), so sending it
    // delivers nothing.
    bool IMsgRead(crStream* stream, crResMgr* mgr);
    void IMsgWrite(crStream* stream, crResMgr* mgr);
    bool IMsgReadVersion(crStream* stream, crResMgr* mgr);
    void IMsgWriteVersion(crStream* stream, crResMgr* mgr);

protected:
    // Makes the message inert after a refused record.
    void IMakeInert();

    // Reads a bit vector (content bits, command bits) from a record. A vector
    // longer than the bytes left is refused: reason goes to the log, the
    // message is made inert and the result is false.
    bool IReadBitVector(crStream* stream, crBitVector& bits,
                        const char* reason = "content bit vector longer than the record");

private:
    voKey fSender;                                            // may be null
    std::vector<voKey> fReceivers;                            // explicit receivers
    double fTimeStamp = 0.0;                                  // due time, system seconds
    uint32_t fBCastFlags = kLocalPropagate;                   // voBCastFlags bits
    std::unique_ptr<std::vector<uint32_t>> fNetRcvrPlayerIDs; // null until first used
};

// voMsgStringHelper: the string form inside message records, a u16 length
// followed by the bytes, not inverted. Text is Latin-1 on the stream.
class voMsgStringHelper {
public:
    // Both return the stream position after the string. The string form
    // converts to Latin-1; the byte form writes the bytes unchanged. At most
    // 0xFFFF bytes are written, as many as the length word can count.
    static uint32_t Poke(const ST::string& text, crStream* stream, uint32_t options = 0);
    static uint32_t Poke(const char* bytes, uint32_t length, crStream* stream,
                         uint32_t options = 0);

    // A length of 0, or one larger than the bytes left, gives an empty string
    // and reads nothing more. The ST::string form converts from Latin-1; the
    // std::string form keeps the bytes.
    static uint32_t Peek(ST::string& text, crStream* stream, uint32_t options = 0);
    static uint32_t Peek(std::string& text, crStream* stream, uint32_t options = 0);
};
