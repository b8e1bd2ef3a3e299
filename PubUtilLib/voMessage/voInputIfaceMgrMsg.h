// voInputIfaceMgrMsg: commands to the input-interface manager itself: add or
// remove an input layer, switch clickables (all, or one avatar's), and run
// the offer-book mode in which one player shares an age with another.
//
// The message holds one counted reference on the interface it carries, from
// SetIFace until it is destroyed. The input layers live in the input library,
// which sits above this one, so voInputInterface is only declared here; the
// templated accessors are compiled where the caller knows the class (which
// derives from crRefCnt). Neither the interface nor the age instance id is
// streamed.
#pragma once

#include "CoreLib/crRefCnt.h"
#include "vnMessage/voMessage.h"
#include "vnUUID/voUUID.h"

#include <cstdint>

class voInputInterface;

class voInputIfaceMgrMsg : public voMessage {
    VO_CREATABLE(voInputIfaceMgrMsg, voMessage)
public:
    // Commands (fCommand).
    enum {
        kAddInterface = 0,
        kRemoveInterface = 1,
        kEnableClickables = 2,
        kDisableClickables = 3,
        kSetOfferBookMode = 4,
        kClearOfferBookMode = 5,
        kNotifyOfferAccepted = 6,
        kNotifyOfferRejected = 7,
        kNotifyOfferCompleted = 8,
        kDisableAvatarClickable = 9,
        kEnableAvatarClickable = 10,
        kGUIDisableAvatarClickable = 11,
        kGUIEnableAvatarClickable = 12,
        kSetShareSpawnPoint = 13,
        kSetShareAgeInstanceGuid = 14,
    };

    // Broadcast to the receivers registered for this exact class (the input
    // interface manager).
    explicit voInputIfaceMgrMsg(uint8_t command = 0, uint32_t pageID = 0)
        : fCommand(command), fPageID(pageID) {
        SetBCastFlag(kBCastByExactType);
    }

    uint8_t GetCommand() const { return fCommand; }
    uint32_t GetPageID() const { return fPageID; }

    // The interface to add or remove. SetIFace takes a reference of its own
    // (the caller keeps its reference); GetIFace does not add one.
    template <class Iface>
    void SetIFace(Iface* iface) {
        fInterface = iface; // Iface derives from crRefCnt
    }
    template <class Iface = voInputInterface>
    Iface* GetIFace() const {
        return static_cast<Iface*>(fInterface.Get());
    }

    // The offer-book share.
    const ST::string& GetAgeName() const { return fAgeName; }
    void SetAgeName(const ST::string& name) { fAgeName = name; }
    const ST::string& GetAgeFileName() const { return fAgeFileName; }
    void SetAgeFileName(const ST::string& name) { fAgeFileName = name; }
    const ST::string& GetSpawnPoint() const { return fSpawnPoint; }
    void SetSpawnPoint(const ST::string& name) { fSpawnPoint = name; }
    const voUUID& GetAgeInstanceGuid() const { return fAgeInstanceGuid; }
    void SetAgeInstanceGuid(const voUUID& guid) { fAgeInstanceGuid = guid; }

    // The avatar concerned (offerer or offeree).
    const voKey& GetAvKey() const { return fAvKey; }
    void SetAvKey(const voKey& key) { fAvKey = key; }

    // Record: base record, u8 command, u32 page id, safe strings age name,
    // age file name and spawn point, avatar key.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    uint8_t fCommand;
    crRef<crRefCnt> fInterface; // one reference held; not streamed
    uint32_t fPageID;
    ST::string fAgeName;
    ST::string fAgeFileName;
    ST::string fSpawnPoint;
    voUUID fAgeInstanceGuid; // not streamed
    voKey fAvKey;
};
