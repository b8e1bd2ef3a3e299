/*
 * Implements the bottom layer of a chain, one that holds every channel value itself and neither
 * evaluates nor asks a layer below. Read decodes the fixed values into locals, stores them
 * together, and then requests the texture and shaders, whose arrival ends in MsgReceive. There a
 * texture coming or going also switches the registration for the texture-remake message. Write
 * puts out the same fields in the same order, so the two must change together.
 */
#include "voSurface/voLayer.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnMessage/voPipeResMakeMsg.h"
#include "voCreatableIndex.h"
#include "voDispatchBase.h"
#include "voGImage/voBitmap.h"
#include "voMessage/voMatRefMsg.h"
#include "voPipeline.h"
#include "voStatusLog/voStatusLog.h"
#include "voSurface/voShader.h"

namespace {

// A matrix in its stream form (a presence byte, then 16 floats unless it is
// the identity), read only when the bytes are there.
bool ReadMatrix(crCheckedReader& in, crMatrix44* xfm) {
    uint8_t present = 0;
    if (!in.Byte(&present))
        return false;
    // A zero presence byte has no floats after it, so an identity matrix takes 1 byte of the
    // stream and another matrix takes 1 + 16 * 4 = 65.
    if (present == 0) {
        xfm->Reset();
        return true;
    }
    // The 64 bytes are checked before the loop, so a short record fails before an element of the
    // matrix is overwritten.
    if (!in.Fits(16, 4))
        return false;
    for (auto& row : xfm->fMap) {
        for (float& v : row)
            in.Float(&v);
    }
    // The return value is dropped; the call matters only for what it does to the matrix itself.
    xfm->IsIdentity();
    return true;
}

// Checks for all 16 bytes first, so a colour that is cut short leaves `col` untouched instead of
// half filled.
bool ReadColor(crCheckedReader& in, crColorRGBA* col) {
    if (!in.Fits(4, 4))
        return false;
    return in.Float(&col->r) && in.Float(&col->g) && in.Float(&col->b) && in.Float(&col->a);
}

} // namespace

voLayer::voLayer() {
    IOwnChannels(kAllChannels);
    fTransform->Reset();
    fBumpEnvXfm->Reset();
}

voLayer::~voLayer() = default;

// Stores through the channel pointers instead of replacing them, so whoever already reads a
// channel through its pointer sees the default at once.
void voLayer::InitToDefault() {
    fState->Clear();
    *fTexture = nullptr;
    *fPreshadeColor = crColorRGBA(0.5f, 0.5f, 0.5f, 1.f);
    *fRuntimeColor = crColorRGBA(0.5f, 0.5f, 0.5f, 1.f);
    *fAmbientColor = crColorRGBA(0.f, 0.f, 0.f, 1.f);
    *fSpecularColor = crColorRGBA(0.f, 0.f, 0.f, 1.f);
    *fOpacity = 1.f;
    fTransform->Reset();
    *fUVWSrc = 0;
    *fLODBias = -1.f;
    *fSpecularPower = 1.f;
    *fVertexShader = nullptr;
    *fPixelShader = nullptr;
    fBumpEnvXfm->Reset();
}

namespace {

voLayer* TheDefaultLayer() {
    // Never freed: layers anywhere may lie over it until the process ends.
    static voLayer* const defaultLayer = new voLayer;
    return defaultLayer;
}

} // namespace

voLayer* voLayer::DefaultLayer() {
    voLayer* layer = TheDefaultLayer();
    // The instance is shared, so a value that a caller stores in it lasts only until the next
    // call.
    layer->InitToDefault();
    return layer;
}

// Compares addresses and nothing else: a different layer holding the same default values gives
// false, and so does null.
bool voLayer::IsDefaultLayer(const voLayerInterface* layer) {
    return layer && layer == TheDefaultLayer();
}

void voLayer::SetTransform(const crMatrix44& xfm, bool isIdentity) {
    *fTransform = xfm;
    // The flag has to be set after the copy, which brings along the flags of the source matrix.
    if (isIdentity)
        fTransform->fFlags |= crMatrix44::kIsIdent;
    else
        fTransform->NotIdentity();
}

// Returns 0 for "no channel changed". Animated layers above start from this value and add the bits
// of the channels they compute.
uint32_t voLayer::Eval(double, uint32_t, uint32_t) {
    return 0;
}

// ---------------------------------------------------------------------------
// Record

void voLayer::Read(crStream* stream, crResMgr* mgr) {
    if (!IReadLayerRecord(stream, mgr))
        return;

    crCheckedReader in(stream);
    crGMatState state;
    crMatrix44 xfm;
    crColorRGBA preshade, runtime, ambient, specular;
    uint32_t uvwSrc = 0;
    float opacity = 0.f, lodBias = 0.f, specPower = 0.f;
    // The chain reads strictly left to right and stops at the first failure. In full it takes 101
    // bytes with an identity transform (20 for the state words, 1, 64 for the colours, 16 for the
    // rest) and 165 otherwise.
    const bool fixedOk = in.LE32(&state.fBlendFlags) && in.LE32(&state.fClampFlags) &&
                         in.LE32(&state.fShadeFlags) && in.LE32(&state.fZFlags) &&
                         in.LE32(&state.fMiscFlags) && ReadMatrix(in, &xfm) &&
                         ReadColor(in, &preshade) && ReadColor(in, &runtime) &&
                         ReadColor(in, &ambient) && ReadColor(in, &specular) && in.LE32(&uvwSrc) &&
                         in.Float(&opacity) && in.Float(&lodBias) && in.Float(&specPower);
    // Nothing has been stored yet, so a short record leaves the channels as they were and requests
    // no references.
    if (!fixedOk) {
        voStatusLog::RefuseRecord(ClassName(), "layer values are cut short");
        return;
    }
    *fState = state;
    *fTransform = xfm;
    *fPreshadeColor = preshade;
    *fRuntimeColor = runtime;
    *fAmbientColor = ambient;
    *fSpecularColor = specular;
    *fUVWSrc = uvwSrc;
    *fOpacity = opacity;
    *fLODBias = lodBias;
    *fSpecularPower = specPower;

    // The three references arrive by message, now when their objects are
    // loaded or later.
    for (int8_t type : {int8_t(voLayRefMsg::kTexture), int8_t(voLayRefMsg::kVertexShader),
                        int8_t(voLayRefMsg::kPixelShader)}) {
        // Returning from here keeps the values stored above and the references already requested;
        // the bump-environment transform is not read.
        if (!in.Fits(1, 1)) {
            voStatusLog::RefuseRecord(ClassName(), "texture or shader key is cut short");
            return;
        }
        // The type in the message is what tells MsgReceive which channel the object belongs to.
        // The loop order is the order in which Write puts out the keys.
        mgr->ReadKeyNotifyMe(stream, new voLayRefMsg(GetKey(), voRefMsg::kOnCreate, 0, type),
                             voRefFlags::kActiveRef);
    }

    // `xfm` can be used again because fTransform already has its own copy.
    if (!ReadMatrix(in, &xfm)) {
        voStatusLog::RefuseRecord(ClassName(), "bump-environment transform is cut short");
        return;
    }
    *fBumpEnvXfm = xfm;
}

void voLayer::Write(crStream* stream, crResMgr* mgr) {
    voLayerInterface::Write(stream, mgr);

    stream->WriteLE32(fState->fBlendFlags);
    stream->WriteLE32(fState->fClampFlags);
    stream->WriteLE32(fState->fShadeFlags);
    stream->WriteLE32(fState->fZFlags);
    stream->WriteLE32(fState->fMiscFlags);
    fTransform->Write(stream);
    fPreshadeColor->Write(stream);
    fRuntimeColor->Write(stream);
    fAmbientColor->Write(stream);
    fSpecularColor->Write(stream);
    stream->WriteLE32(*fUVWSrc);
    stream->WriteLEFloat(*fOpacity);
    stream->WriteLEFloat(*fLODBias);
    stream->WriteLEFloat(*fSpecularPower);
    mgr->WriteKey(stream, *fTexture);
    mgr->WriteKey(stream, *fVertexShader);
    mgr->WriteKey(stream, *fPixelShader);
    fBumpEnvXfm->Write(stream);
}

// ---------------------------------------------------------------------------
// Messages

void voLayer::IRegisterForTexMake(bool on) {
    // When the dispatcher or the key is missing, fTexMakeRegistered stays unchanged, so a later
    // call can still register. The comparison with the flag keeps a second texture from
    // registering the layer twice.
    voDispatchBase* dispatch = crgResMgr::Dispatch();
    if (!dispatch || !GetKey() || on == fTexMakeRegistered)
        return;
    if (on)
        dispatch->RegisterForExactType(voPipeTexMakeMsg::Index(), GetKey());
    else
        dispatch->UnRegisterForExactType(voPipeTexMakeMsg::Index(), GetKey());
    fTexMakeRegistered = on;
}

bool voLayer::MsgReceive(voMessage* msg) {
    if (voLayRefMsg* refMsg = voLayRefMsg::ConvertNoRef(msg)) {
        const uint8_t context = refMsg->GetContext();
        // Being gained is tested before being lost below, so a message carrying bits of both kinds
        // stores the object.
        const bool gained =
            (context & (voRefMsg::kOnCreate | voRefMsg::kOnRequest | voRefMsg::kOnReplace)) != 0;
        const bool lost = (context & (voRefMsg::kOnDestroy | voRefMsg::kOnRemove)) != 0;
        switch (refMsg->GetType()) {
        case voLayRefMsg::kVertexShader:
        case voLayRefMsg::kPixelShader: {
            voShader** channel =
                refMsg->GetType() == voLayRefMsg::kVertexShader ? fVertexShader : fPixelShader;
            if (gained) {
                *channel = voShader::ConvertNoRef(refMsg->GetRef());
            } else if (lost) {
                *channel = nullptr;
            }
            return true;
        }
        case voLayRefMsg::kTexture: {
            if (gained) {
                // An object that is not a bitmap converts to null; the channel is then cleared and
                // the next call ends the registration.
                voBitmap* tex = voBitmap::ConvertNoRef(refMsg->GetRef());
                *fTexture = tex;
                IRegisterForTexMake(tex != nullptr);
            } else if (lost) {
                *fTexture = nullptr;
                IRegisterForTexMake(false);
            }
            return true;
        }
        // Other reference types go on to the layer interface at the end of the method.
        default:
            break;
        }
    } else if (voPipeTexMakeMsg* texMake = voPipeTexMakeMsg::ConvertNoRef(msg)) {
        // Without a pipeline there is nothing to check the texture against, but the message still
        // counts as handled.
        if (voPipeline* pipe = texMake->Pipeline())
            pipe->CheckTextureRef(this);
        return true;
    }
    return voLayerInterface::MsgReceive(msg);
}
