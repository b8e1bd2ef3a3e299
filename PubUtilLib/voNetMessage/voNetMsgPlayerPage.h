// What the local avatar tells the game server about itself: that its page
// was loaded or unloaded, and the relevance regions it is in and cares
// about (the server limits what it forwards by them).
#pragma once

#include "CoreLib/crBitVector.h"
#include "vnKeyedObject/voUoid.h"
#include "voNetMessage/voNetMessage.h"

#include <cstdint>

class voNetMsgPlayerPage : public voNetMessage {
    VO_NETMSG_CREATABLE(voNetMsgPlayerPage, voNetMessage)
public:
    voNetMsgPlayerPage() { SetBit(kNeedsReliableSend); }

    // After the header: the unload byte, then the avatar's unique id.
    int IPokeBuffer(crStream* stream, uint32_t peekOptions) override;
    int IPeekBuffer(crStream* stream, uint32_t peekOptions) override;

    const voUoid& GetUoid() const { return fUoid; }
    void SetUoid(const voUoid& uoid) { fUoid = uoid; }
    bool GetUnload() const { return fUnload; }
    void SetUnload(bool unload) { fUnload = unload; }

private:
    voUoid fUoid;         // the player's avatar
    bool fUnload = false; // true: the page was unloaded
};

class voNetMsgRelevanceRegions : public voNetMessage {
    VO_NETMSG_CREATABLE(voNetMsgRelevanceRegions, voNetMessage)
public:
    voNetMsgRelevanceRegions() { SetBit(kNeedsReliableSend); }

    // After the header: the regions cared about, then the regions the
    // avatar is in, each as a bit vector.
    int IPokeBuffer(crStream* stream, uint32_t peekOptions) override;
    int IPeekBuffer(crStream* stream, uint32_t peekOptions) override;
    ST::string AsString() const override;

    const crBitVector& GetRegionsImIn() const { return fRegionsImIn; }
    void SetRegionsImIn(const crBitVector& regions) { fRegionsImIn = regions; }
    const crBitVector& GetRegionsICareAbout() const { return fRegionsICareAbout; }
    void SetRegionsICareAbout(const crBitVector& regions) { fRegionsICareAbout = regions; }

private:
    crBitVector fRegionsImIn;       // one bit per region the avatar is in
    crBitVector fRegionsICareAbout; // one bit per region it cares about
};
