// voClothingMsg, voClothingUpdateBCMsg and voElementRefMsg: the messages of an
// avatar's clothing outfit.
//
// voClothingMsg carries commands to an outfit (add, remove, tint or morph an
// item, tint or blend the skin, save the customisation); the outfit's
// state-sync sends it to other players in its versioned form, which leaves
// out layer, delta and weight. voClothingUpdateBCMsg tells every outfit,
// by exact type, that the clothing changed. voElementRefMsg attaches a
// texture element to a clothing layout; its name and layer stay in this
// client, the stream carries it as a plain voGenRefMsg.
#pragma once

#include "CoreLib/crColor.h"
#include "CoreLib/stString.h"
#include "vnKeyedObject/voKey.h"
#include "vnMessage/voMessage.h"
#include "vnMessage/voRefMsg.h"

#include <cstdint>

class voClothingMsg : public voMessage {
    VO_CREATABLE(voClothingMsg, voMessage)
public:
    // Bits of fCommands.
    enum Commands : uint32_t {
        kAddItem = 0x1,
        kRemoveItem = 0x2,
        kUpdateTexture = 0x4,
        kTintItem = 0x8,
        kRetry = 0x10,
        kTintSkin = 0x20,
        kBlendSkin = 0x40,
        kMorphItem = 0x80,
        kSaveCustomizations = 0x100,
    };

    // Content bits of the versioned record.
    enum ClothingFlags {
        kClothingCommands = 0,
        kClothingItemKey = 1,
        kClothingColor = 2,
    };

    voClothingMsg() = default;

    uint32_t fCommands = 0;                       // Commands bits
    voKey fItemKey;                               // the clothing item; may be null
    crColorRGBA fColor = crColorRGBA(1, 1, 1, 1); // tint
    uint8_t fLayer = 0;                           // tint or blend layer
    uint8_t fDelta = 0;                           // morph delta
    float fWeight = 0.f;                          // blend or morph weight

    // Record: base record, u32 commands, a has-item byte and the key only
    // when it is set, the colour as four floats (r, g, b, a), u8 layer,
    // u8 delta, f32 weight.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
    // Versioned record: versioned base record, the ClothingFlags bit vector,
    // then each present field in that order (commands; has-item byte and
    // key; colour). The writer marks all three present.
    void ReadVersion(crStream* stream, crResMgr* mgr) override;
    void WriteVersion(crStream* stream, crResMgr* mgr) override;

private:
    // The has-item byte and the key, and the colour; false when cut short.
    bool IReadItem(crStream* stream, crResMgr* mgr);
    void IWriteItem(crStream* stream, crResMgr* mgr);
    bool IReadColor(crStream* stream);
    void IWriteColor(crStream* stream);
    void IRefuse();
};

class voClothingUpdateBCMsg : public voMessage {
    VO_CREATABLE(voClothingUpdateBCMsg, voMessage)
public:
    voClothingUpdateBCMsg();

    // Record: the base record alone.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
};

class voElementRefMsg : public voGenRefMsg {
    VO_CREATABLE(voElementRefMsg, voGenRefMsg)
public:
    voElementRefMsg() = default;
    voElementRefMsg(const voKey& receiver, uint8_t context, int32_t which, int8_t type,
                    const ST::string& elementName, uint32_t layer)
        : voGenRefMsg(receiver, context, which, type), fElementName(elementName), fLayer(layer) {}

    ST::string fElementName; // the layout element the texture goes to
    uint32_t fLayer = 1;     // the texture layer within the element

    // Streamed exactly as voGenRefMsg: name and layer stay behind.
};
