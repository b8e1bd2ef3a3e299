/*
 * Keeps the size, viewport and depth settings of an image to draw into, streams them, and gets its
 * device copy from the pipeline. Every constructor raises the shared resource request; a target
 * with a key and no parent also registers for the make message, and MsgReceive answers that by
 * storing a device reference. A cube builds on this with six owned faces that point back to it,
 * and its record is its own target record followed by theirs. The viewport is a union, and
 * fProportionalViewport tells which form it holds.
 */
#include "voPipeline/voRenderTarget.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnMessage/voPipeResMakeMsg.h"
#include "voDispatchBase.h"
#include "voPipeline.h"

// ---- voRenderTarget ----

voRenderTarget::voRenderTarget() {
    SetFlags(0);
    fPixelSize = 0;
    fViewport.fProportional = {0.f, 0.f, 1.f, 1.f};
    voPipeResReq::Request();
}

voRenderTarget::voRenderTarget(uint16_t flags, uint16_t width, uint16_t height, uint8_t bitDepth,
                               uint8_t zDepth, uint8_t stencilDepth)
    : fWidth(width), fHeight(height), fProportionalViewport(false), fZDepth(zDepth),
      fStencilDepth(stencilDepth) {
    SetFlags(flags);
    fPixelSize = bitDepth;
    fViewport.fAbsolute = {0, 0, width, height};
    voPipeResReq::Request();
}

voRenderTarget::voRenderTarget(uint16_t flags, float left, float top, float right, float bottom,
                               uint8_t bitDepth, uint8_t zDepth, uint8_t stencilDepth)
    : fProportionalViewport(true), fZDepth(zDepth), fStencilDepth(stencilDepth) {
    SetFlags(flags);
    fPixelSize = bitDepth;
    fViewport.fProportional = {left, top, right, bottom};
    voPipeResReq::Request();
}

void voRenderTarget::SetViewport(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom) {
    // Both forms share the same bytes, so the caller must pick the form that ViewIsProportional
    // reports; the readers do no conversion.
    fViewport.fAbsolute = {left, top, right, bottom};
}

void voRenderTarget::SetViewport(float left, float top, float right, float bottom) {
    fViewport.fProportional = {left, top, right, bottom};
}

// A face needs SetParent before SetKey, or it registers on its own. A null key registers nothing.
void voRenderTarget::SetKey(voKey key) {
    voBitmap::SetKey(key);
    // A face is made ready by its cube, which registers for all six.
    if (key && !fParent) {
        if (voDispatchBase* dispatch = crgResMgr::Dispatch())
            dispatch->RegisterForExactType(voPipeRTMakeMsg::Index(), key);
    }
}

bool voRenderTarget::MsgReceive(voMessage* msg) {
    if (voPipeRTMakeMsg* make = voPipeRTMakeMsg::ConvertNoRef(msg)) {
        crGDeviceRef* ref = GetDeviceRef();
        // An existing reference that is not dirty is kept. The message counts as handled even when
        // nothing is made, for instance without a pipeline.
        if ((!ref || ref->IsDirty()) && make->Pipeline())
            SetDeviceRef(make->Pipeline()->MakeRenderTargetRef(this));
        return true;
    }
    return voBitmap::MsgReceive(msg);
}

uint32_t voRenderTarget::Read(crStream* stream) {
    uint32_t count = voBitmap::Read(stream);
    crCheckedReader in(stream);
    uint8_t proportional = 0;
    if (!in.LE16(&fWidth) || !in.LE16(&fHeight) || !in.Byte(&proportional))
        return count;
    // Two 16-bit sizes and the flag byte. Each group is counted only once it is read whole, so a
    // full record adds 5 + 16 + 2 = 23 bytes to the bitmap's count, or 5 + 8 + 2 = 15 with an
    // absolute viewport.
    count += 5;
    fProportionalViewport = proportional != 0;
    bool ok;
    if (fProportionalViewport) {
        auto& vp = fViewport.fProportional;
        ok = in.Float(&vp.fLeft) && in.Float(&vp.fTop) && in.Float(&vp.fRight) &&
             in.Float(&vp.fBottom);
        count += ok ? 16 : 0;
    } else {
        auto& vp = fViewport.fAbsolute;
        ok = in.LE16(&vp.fLeft) && in.LE16(&vp.fTop) && in.LE16(&vp.fRight) && in.LE16(&vp.fBottom);
        count += ok ? 8 : 0;
    }
    if (ok && in.Byte(&fZDepth) && in.Byte(&fStencilDepth))
        count += 2;
    return count;
}

uint32_t voRenderTarget::Write(crStream* stream) {
    uint32_t count = voBitmap::Write(stream);
    stream->WriteLE16(fWidth);
    stream->WriteLE16(fHeight);
    stream->WriteByte(fProportionalViewport ? 1 : 0);
    if (fProportionalViewport) {
        const auto& vp = fViewport.fProportional;
        const float values[4] = {vp.fLeft, vp.fTop, vp.fRight, vp.fBottom};
        stream->WriteLEFloat(4, values);
        // Size and flag take 5 bytes and four floats 16; the absolute branch has 5 + 4 * 2 = 13.
        count += 21;
    } else {
        const auto& vp = fViewport.fAbsolute;
        const uint16_t values[4] = {vp.fLeft, vp.fTop, vp.fRight, vp.fBottom};
        stream->WriteLE16(4, values);
        count += 13;
    }
    stream->WriteByte(fZDepth);
    stream->WriteByte(fStencilDepth);
    return count + 2;
}

// ---- voCubicRenderTarget ----

voCubicRenderTarget::voCubicRenderTarget(uint16_t flags, uint16_t width, uint16_t height,
                                         uint8_t bitDepth, uint8_t zDepth, uint8_t stencilDepth)
    : voRenderTarget(flags, width, height, bitDepth, zDepth, stencilDepth) {
    for (auto& face : fFaces) {
        face =
            std::make_unique<voRenderTarget>(flags, width, height, bitDepth, zDepth, stencilDepth);
        face->SetParent(this);
    }
}

voCubicRenderTarget::~voCubicRenderTarget() {
    // Frees the faces while the cube they point to as parent still has its other members.
    for (auto& face : fFaces)
        face.reset();
}

void voCubicRenderTarget::SetCameraMatrix(const crPoint3& position) {
    crMatrix44::MakeEnvMapMatrices(position, fWorldToCameras, fCameraToWorlds);
}

uint32_t voCubicRenderTarget::GetTotalSize() const {
    uint32_t total = 0;
    // Six faces of 256 x 256 at 32 bits give 6 * 262144 = 1572864 bytes; a cube without faces
    // gives 0.
    for (const auto& face : fFaces)
        total += face ? face->GetTotalSize() : 0;
    return total;
}

uint32_t voCubicRenderTarget::Read(crStream* stream) {
    uint32_t count = voRenderTarget::Read(stream);
    // A cube always ends with six faces, even when the record is cut short:
    // the faces then keep their defaults.
    for (auto& face : fFaces) {
        // An existing face is read over in place, so pointers got from GetFace stay valid across a
        // second Read.
        if (!face)
            face = std::make_unique<voRenderTarget>();
        face->SetParent(this);
        count += face->Read(stream);
    }
    return count;
}

// Writing can change the cube: faces made here stay with it, and making them raises the resource
// request.
uint32_t voCubicRenderTarget::Write(crStream* stream) {
    uint32_t count = voRenderTarget::Write(stream);
    for (auto& face : fFaces) {
        if (!face) {
            // A default cube that was never read: write default faces so the
            // record still holds six.
            face = std::make_unique<voRenderTarget>();
            face->SetParent(this);
        }
        count += face->Write(stream);
    }
    return count;
}
