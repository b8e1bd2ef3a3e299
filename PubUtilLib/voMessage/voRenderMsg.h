// The renderer's per-frame messages and the messages around them.
//
// Every frame the client broadcasts voRenderMsg and then voPreResourceMsg,
// both carrying the pipeline, so that objects update what they draw before
// the page tree renders. voShadowCastMsg offers a shadow caster to the
// shadow masters for the frame; voNodeCleanupMsg is handled by scene nodes;
// voMatrixUpdateMsg carries a matrix; voDisplayScaleChangedMsg tells the
// mouse device that the display's scale changed; voDeviceRecreateMsg
// announces that the graphics device was recreated; voCaptureRenderMsg hands
// a captured image to the requester of a render capture.
//
// Pipeline and caster pointers are borrowed for the delivery only and never
// streamed. The capture message is the one owner here: it holds a counted
// reference to its image until it is destroyed.
#pragma once

#include "CoreLib/crMatrix44.h"
#include "CoreLib/crRefCnt.h"
#include "vnMessage/voMessage.h"

#include <cstddef>
#include <cstdint>
#include <optional>

class voMipmap;
class voPipeline;
class voShadowCaster;

// Stamped with the current system seconds and broadcast to the receivers
// registered for exactly this class.
class voRenderMsg : public voMessage {
    VO_CREATABLE(voRenderMsg, voMessage)
public:
    voRenderMsg() : voRenderMsg(nullptr) {}
    explicit voRenderMsg(voPipeline* pipe) : voMessage(voKey(), voKey(), nullptr), fPipe(pipe) {
        SetBCastFlag(kBCastByExactType);
    }

    voPipeline* Pipeline() const { return fPipe; }

    // Record: the base record alone.
    void Read(crStream* stream, crResMgr* mgr) override { IMsgRead(stream, mgr); }
    void Write(crStream* stream, crResMgr* mgr) override { IMsgWrite(stream, mgr); }

private:
    voPipeline* fPipe = nullptr; // borrowed
};

// Sent right after the render message, before the page tree renders; made
// and broadcast the same way, but never streamed.
class voPreResourceMsg : public voMessage {
    VO_CREATABLE(voPreResourceMsg, voMessage)
public:
    voPreResourceMsg() : voPreResourceMsg(nullptr) {}
    explicit voPreResourceMsg(voPipeline* pipe)
        : voMessage(voKey(), voKey(), nullptr), fPipe(pipe) {
        SetBCastFlag(kBCastByExactType);
    }

    voPipeline* Pipeline() const { return fPipe; }

    // Not streamed, not even the base record.
    void Read(crStream*, crResMgr*) override {}
    void Write(crStream*, crResMgr*) override {}

private:
    voPipeline* fPipe = nullptr; // borrowed
};

// Broadcast by type to the shadow masters; never streamed. It waits in the
// dispatcher, so its caster is followed only while the sender's key (the
// caster's own) still names it.
class voShadowCastMsg : public voMessage {
    VO_CREATABLE(voShadowCastMsg, voMessage)
public:
    voShadowCastMsg() { SetBCastFlag(kBCastByType); }
    // No sender; stamped with the current system seconds.
    voShadowCastMsg(const voKey& receiver, voShadowCaster* caster, voPipeline* pipe)
        : voMessage(voKey(), receiver, nullptr), fPipe(pipe), fCaster(caster) {
        SetBCastFlag(kBCastByType);
    }

    voPipeline* Pipeline() const { return fPipe; }
    voShadowCaster* Caster() const { return fCaster; }

    // Not streamed, not even the base record.
    void Read(crStream*, crResMgr*) override {}
    void Write(crStream*, crResMgr*) override {}

private:
    voPipeline* fPipe = nullptr;       // borrowed
    voShadowCaster* fCaster = nullptr; // borrowed
};

// Stamped with the current system seconds and broadcast to exactly this
// class; nothing in the engine sends it.
class voNodeCleanupMsg : public voMessage {
    VO_CREATABLE(voNodeCleanupMsg, voMessage)
public:
    voNodeCleanupMsg() : voMessage(voKey(), voKey(), nullptr) { SetBCastFlag(kBCastByExactType); }

    // Record: the base record alone.
    void Read(crStream* stream, crResMgr* mgr) override { IMsgRead(stream, mgr); }
    void Write(crStream* stream, crResMgr* mgr) override { IMsgWrite(stream, mgr); }
};

// A matrix for the receiver, passed on to its modifiers. It starts all zero
// and not marked as the identity.
class voMatrixUpdateMsg : public voMessage {
    VO_CREATABLE(voMatrixUpdateMsg, voMessage)
public:
    voMatrixUpdateMsg();

    const crMatrix44& GetMatrix() const { return fMatrix; }
    void SetMatrix(const crMatrix44& matrix) { fMatrix = matrix; }

    // Record: base record, the matrix record.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    crMatrix44 fMatrix;
};

// The display's scale changed; the rectangle, when given, is where the
// client window should go. The factory knows the class but never makes one.
class voDisplayScaleChangedMsg : public voMessage {
    VO_CREATABLE(voDisplayScaleChangedMsg, voMessage)
public:
    // A client-window rectangle in screen pixels.
    struct ClientWindow {
        int32_t fLeft = 0;
        int32_t fTop = 0;
        int32_t fRight = 0;
        int32_t fBottom = 0;
    };

    explicit voDisplayScaleChangedMsg(float scale,
                                      const std::optional<ClientWindow>& newLocation = {})
        : fScale(scale), fNewLocation(newLocation) {}

    float GetScale() const { return fScale; }
    const std::optional<ClientWindow>& GetSuggestedLocation() const { return fNewLocation; }

    // Not streamed, not even the base record.
    void Read(crStream*, crResMgr*) override {}
    void Write(crStream*, crResMgr*) override {}

private:
    float fScale;
    std::optional<ClientWindow> fNewLocation;
};

// The pipeline whose graphics device was recreated.
class voDeviceRecreateMsg : public voMessage {
    VO_CREATABLE(voDeviceRecreateMsg, voMessage)
public:
    voDeviceRecreateMsg() = default;
    explicit voDeviceRecreateMsg(voPipeline* pipe) : fPipe(pipe) {}

    voPipeline* Pipeline() const { return fPipe; }

    // Record: the base record alone.
    void Read(crStream* stream, crResMgr* mgr) override { IMsgRead(stream, mgr); }
    void Write(crStream* stream, crResMgr* mgr) override { IMsgWrite(stream, mgr); }

private:
    voPipeline* fPipe = nullptr; // borrowed
};

// A captured image for the requester of a render capture. The image class
// lives in the image library above this one, so the templated accessors are
// compiled where the caller knows it (it derives from crRefCnt).
class voCaptureRenderMsg : public voMessage {
    VO_CREATABLE(voCaptureRenderMsg, voMessage)
public:
    voCaptureRenderMsg() = default;

    // SetMipmap takes a reference of its own (the caller keeps its one) and
    // drops the one held on an earlier image; GetMipmap adds none.
    template <class Mip>
    void SetMipmap(Mip* mipmap) {
        fMipmap = mipmap;
    }
    void SetMipmap(std::nullptr_t) { fMipmap = nullptr; }
    template <class Mip = voMipmap>
    Mip* GetMipmap() const {
        return static_cast<Mip*>(fMipmap.Get());
    }

    // Not streamed, not even the base record.
    void Read(crStream*, crResMgr*) override {}
    void Write(crStream*, crResMgr*) override {}

private:
    crRef<crRefCnt> fMipmap; // a voMipmap; one reference held
};
