/*
 * Drives a cube map that re-renders its six faces through render requests and paces them by the
 * system clock. Init registers the map for its driving messages and configures the requests; each
 * voRenderMsg then reaches IOnRender, which sends the whole cube, a few faces or nothing. Sending
 * a face raises fOutStanding and its acknowledgement lowers it, while an fLastRefresh of zero
 * means that a full cube is due. Reference messages attach the visibility regions and the root
 * object that Read asks for. The free functions hold the message handling and record parts shared
 * with another kind of dynamic map.
 */
#include "voPipeline/voDynamicEnvMap.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "vnMessage/voPipeResMakeMsg.h"
#include "vnMessage/voRefMsg.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnTimer/crTimer.h"
#include "voDispatchBase.h"
#include "voMessage/voAgeLoadedMsg.h"
#include "voMessage/voDynamicEnvMapMsg.h"
#include "voMessage/voRenderMsg.h"
#include "voMessage/voRenderRequestMsg.h"
#include "voPipeline.h"
#include "voPipeline/voRenderRequest.h"
#include "voResMgr/voKeyFinder.h"
#include "voScene/voVisRegion.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>

namespace {
// Contexts that attach a reference; MsgReceive treats a context with none of these bits as a
// detachment.
constexpr uint8_t kAttach = voRefMsg::kOnCreate | voRefMsg::kOnRequest | voRefMsg::kOnReplace;
} // namespace

// Works on the caller's own counters by reference, so a restart takes effect at the map's next
// IOnRender, where a zero lastRefresh leads to a full cube.
voDynamicMapShared voDynamicMapSharedMsg(voMessage* msg, int32_t& outStanding,
                                         double& lastRefresh) {
    auto restart = [&]() {
        outStanding = 0;
        lastRefresh = 0.0;
    };
    if (voRenderRequestAck::ConvertNoRef(msg)) {
        --outStanding;
        return voDynamicMapShared::kDone;
    }
    if (voPipeRTMakeMsg::ConvertNoRef(msg)) {
        restart();
        return voDynamicMapShared::kPassToBase;
    }
    if (voAgeLoadedMsg* loaded = voAgeLoadedMsg::ConvertNoRef(msg)) {
        // A message with fLoaded false is still consumed, but leaves the refresh timing alone.
        if (loaded->fLoaded)
            restart();
        return voDynamicMapShared::kDone;
    }
    if (voInitialAgeStateLoadedMsg::ConvertNoRef(msg)) {
        restart();
        return voDynamicMapShared::kDone;
    }
    return voDynamicMapShared::kNotShared;
}

// Checks the count against the bytes left before looping, so a damaged count is refused up front:
// 1,000 names need at least 2,000 bytes. A refused count leaves *names as it was; the vector is
// cleared only after that check.
bool voDynamicMapReadRegionNames(crCheckedReader& in, crResMgr* notifyMgr, const voKey& map,
                                 int8_t refType, const char* className,
                                 std::vector<ST::string>* names) {
    uint32_t numNames = 0;
    // A safe string takes at least its two-byte length word.
    if (!in.LE32(&numNames) || !in.Fits(numNames, 2)) {
        voStatusLog::RefuseRecord(className, ST::format("{} region names", numNames));
        return false;
    }
    names->clear();
    for (uint32_t i = 0; i < numNames; ++i) {
        ST::string name;
        if (!in.SafeString(&name, ST::substitute_invalid)) {
            voStatusLog::RefuseRecord(className, "region name cut short");
            return false;
        }
        // Kept before the search, so a name whose region isn't found now is still written back by
        // voDynamicMapWriteRegions.
        names->push_back(name);
        const voKey key = voKeyFinder::Instance().StupidSearch(ST::string(), ST::string(),
                                                               voVisRegion::Index(), name);
        if (key) {
            // The region arrives later as a reference message to the map, whose kOnCreate context
            // counts as attaching.
            notifyMgr->AddViaNotify(key, new voGenRefMsg(map, voRefMsg::kOnCreate, -1, refType),
                                    voRefFlags::kPassiveRef);
        }
    }
    return true;
}

// The order must match the readers: key count, keys, name count, names. A region found by name can
// also be in the region list and so be written both ways; MsgReceive lists it once when both
// references arrive.
void voDynamicMapWriteRegions(crStream* stream, crResMgr* mgr,
                              const std::vector<voVisRegion*>& regions,
                              const std::vector<ST::string>& names) {
    stream->WriteLE32(static_cast<uint32_t>(regions.size()));
    for (voVisRegion* region : regions)
        mgr->WriteKey(stream, region);
    stream->WriteLE32(static_cast<uint32_t>(names.size()));
    for (const ST::string& name : names)
        stream->WriteSafeString(name);
}

voDynamicEnvMap::voDynamicEnvMap() {
    IMakeRequests();
}

// Registers for no messages and leaves the requests unconfigured; Init does both, and needs the
// key to be set by then.
voDynamicEnvMap::voDynamicEnvMap(uint16_t width, uint16_t height, uint8_t bitDepth, uint8_t zDepth,
                                 uint8_t stencilDepth)
    : voCubicRenderTarget(kIsTexture, width, height, bitDepth, zDepth, stencilDepth) {
    IMakeRequests();
    SetCameraMatrix(fPos);
}

// Undoes Init's registrations, then gives up one reference per request instead of deleting it,
// because a queued message may still hold the request.
voDynamicEnvMap::~voDynamicEnvMap() {
    if (GetKey()) {
        if (voDispatchBase* dispatch = crgResMgr::Dispatch()) {
            for (uint16_t idx : {voPipeRTMakeMsg::Index(), voInitialAgeStateLoadedMsg::Index(),
                                 voAgeLoadedMsg::Index(), voRenderMsg::Index()})
                dispatch->UnRegisterForExactType(idx, GetKey());
        }
    }
    for (voRenderRequest*& req : fReqs) {
        if (req)
            req->UnRef();
        req = nullptr;
    }
}

// For constructors only: a second call would overwrite the pointers without releasing their
// references.
void voDynamicEnvMap::IMakeRequests() {
    for (voRenderRequest*& req : fReqs)
        req = new voRenderRequest;
}

// Without a key there is nothing to register, but the requests are still set up.
void voDynamicEnvMap::Init() {
    if (GetKey()) {
        if (voDispatchBase* dispatch = crgResMgr::Dispatch()) {
            for (uint16_t idx : {voPipeRTMakeMsg::Index(), voInitialAgeStateLoadedMsg::Index(),
                                 voAgeLoadedMsg::Index(), voRenderMsg::Index()})
                dispatch->RegisterForExactType(idx, GetKey());
        }
    }
    ISetupRenderRequests();
}

void voDynamicEnvMap::SetPosition(const crPoint3& pos) {
    fPos = pos;
    SetCameraMatrix(fPos);
}

// Only the map's own set changes here. The requests are given a copy, so they see the new bit
// after the next ISetupRenderRequests.
void voDynamicEnvMap::SetIncludeCharacters(bool on) {
    fIncCharacters = on;
    fVisSet.SetBit(kCharacterVisBit, on);
}

// Copies the map's current settings into all six requests. It has to run again after a change to
// the planes, fog, colour or visibility set, since the requests don't read those fields
// themselves.
void voDynamicEnvMap::ISetupRenderRequests() {
    for (int i = 0; i < kNumFaces; ++i) {
        voRenderRequest* req = fReqs[i];
        req->SetRenderState(voPipeline::kRenderClearColor | voPipeline::kRenderClearDepth);
        req->SetDrawableMask(1);
        req->SetSubDrawableMask(0xFFFFFFFF);
        req->GetViewTransform().SetView(crPoint3(-1.f, -1.f, fHither), crPoint3(1.f, 1.f, fYon));
        req->SetFogStart(fFogStart);
        req->SetClearColor(fColor);
        req->SetClearDepth(1.f);
        req->SetClearDrawable(nullptr);
        // A default-constructed map has no faces until it is read, so a missing face is skipped.
        // The screen size is set together with the target and only when the target changes.
        if (voRenderTarget* face = GetFace(i); face && req->GetRenderTarget() != face) {
            req->SetRenderTarget(face);
            req->GetViewTransform().SetScreenSize(face->GetWidth(), face->GetHeight());
        }
        req->SetCameraTransform(GetWorldToCamera(i), GetCameraToWorld(i));
        req->SetVisForce(fVisSet.Empty() ? crBitVector() : fVisSet);
        // The acknowledgement is addressed to this map's key and comes back through
        // voDynamicMapSharedMsg, which lowers fOutStanding.
        req->RequestAck(GetKey());
    }
}

// Follows the root object's world translation, or stays at fPos when there is no root or it has no
// coordinate interface. Comparing first saves recomputing the camera matrix while nothing moves.
void voDynamicEnvMap::IUpdatePosition() {
    crPoint3 pos = fPos;
    if (fRootNode) {
        if (const voCoordinateInterface* ci = fRootNode->GetCoordinateInterface())
            pos = crPoint3(ci->GetLocalToWorld().GetTranslate());
    }
    if (!(pos == fPos))
        SetPosition(pos);
}

void voDynamicEnvMap::ISubmitFace(int face) {
    (new voRenderRequestMsg(voKey(), fReqs[face]))->Send();
    ++fOutStanding;
}

void voDynamicEnvMap::ISubmitRenderRequests() {
    IUpdatePosition();
    for (int i = 0; i < kNumFaces; ++i)
        ISubmitFace(i);
    // A positive stamp ends the state in which a full cube is due and starts the first per-face
    // period.
    fLastRefresh = crTimer::GetSysSeconds();
}

// Chooses how much to send on each render message: a full cube after unanswered requests, a reset
// or a long delay, otherwise one face per elapsed period.
void voDynamicEnvMap::IOnRender() {
    if (fOutStanding != 0) {
        // Last round's requests are not all answered: start over.
        IResetRefresh();
        // The count was zeroed first, so it restarts at six and not at six plus the leftovers.
        ISubmitRenderRequests();
        return;
    }
    if (fLastRefresh <= 0.0) {
        ISubmitRenderRequests();
        return;
    }
    // With no positive rate the cube is drawn once and then waits for a reset. Without this exit,
    // a rate of 0 would resend the whole cube whenever the clock had advanced.
    if (fRefreshRate <= 0.f)
        return;
    const double now = crTimer::GetSysSeconds();
    // More than six periods behind, every face is due, so one full round replaces the catch-up. At
    // 0.5 seconds per face that is a delay of over 3 seconds.
    if (now > fLastRefresh + 6.0 * fRefreshRate) {
        ISubmitRenderRequests();
    } else if (now > fLastRefresh + fRefreshRate) {
        // Catches up one face per missed period. With a rate of 0.5, a last refresh at 10.0 and
        // now at 11.2, two faces go out and the stamp ends at 11.0. Adding the period instead of
        // storing now keeps the remaining 0.2 seconds for the next face.
        do {
            IUpdatePosition();
            // Moves on before sending, so the first single face is 1, and face 5 is followed by 0.
            fLastRender = (fLastRender + 1) % kNumFaces;
            ISubmitFace(fLastRender);
            fLastRefresh += fRefreshRate;
        } while (now > fLastRefresh + fRefreshRate);
    }
}

bool voDynamicEnvMap::MsgReceive(voMessage* msg) {
    switch (voDynamicMapSharedMsg(msg, fOutStanding, fLastRefresh)) {
    case voDynamicMapShared::kDone:
        return true;
    case voDynamicMapShared::kPassToBase:
        return voCubicRenderTarget::MsgReceive(msg);
    case voDynamicMapShared::kNotShared:
        break;
    }
    if (voRenderMsg::ConvertNoRef(msg)) {
        IOnRender();
        return true;
    }
    // One message can carry several commands. The settings are stored first and kReRender is
    // handled last, so the requests are rebuilt from the new values.
    if (voDynamicEnvMapMsg* cmd = voDynamicEnvMapMsg::ConvertNoRef(msg)) {
        if (cmd->fCmd & voDynamicEnvMapMsg::kSetPosition)
            SetPosition(cmd->fPos);
        if (cmd->fCmd & voDynamicEnvMapMsg::kSetHither)
            fHither = cmd->fHither;
        if (cmd->fCmd & voDynamicEnvMapMsg::kSetFogStart)
            fFogStart = cmd->fFogStart;
        if (cmd->fCmd & voDynamicEnvMapMsg::kSetYon)
            fYon = cmd->fYon;
        if (cmd->fCmd & voDynamicEnvMapMsg::kSetColor)
            fColor = cmd->fColor;
        if (cmd->fCmd & voDynamicEnvMapMsg::kSetRefresh) {
            // The message gives the period of a whole cube.
            fRefreshRate = cmd->fRefresh / 6.f;
            if (GetKey()) {
                if (voDispatchBase* dispatch = crgResMgr::Dispatch())
                    dispatch->RegisterForExactType(voRenderMsg::Index(), GetKey());
            }
        }
        if (cmd->fCmd & voDynamicEnvMapMsg::kReRender) {
            ISetupRenderRequests();
            // Zeroing the stamp sends nothing by itself; the next voRenderMsg submits all six
            // faces.
            IResetRefresh();
        }
        return true;
    }
    if (voGenRefMsg* ref = voGenRefMsg::ConvertNoRef(msg)) {
        const bool attach = (ref->GetContext() & kAttach) != 0;
        if (ref->GetType() == kRefVisSet) {
            if (voVisRegion* region = voVisRegion::ConvertNoRef(ref->GetRef())) {
                auto it = std::find(fVisRegions.begin(), fVisRegions.end(), region);
                if (attach) {
                    // The same region can arrive by key and by name, and must be listed once so
                    // that a single detach removes it.
                    if (it == fVisRegions.end())
                        fVisRegions.push_back(region);
                    // A negative index has no bit in the set; such a region is listed without
                    // affecting visibility.
                    if (region->GetIndex() >= 0)
                        fVisSet.SetBit(uint32_t(region->GetIndex()));
                } else if (it != fVisRegions.end()) {
                    fVisRegions.erase(it);
                    if (region->GetIndex() >= 0)
                        fVisSet.ClearBit(uint32_t(region->GetIndex()));
                }
            }
            // Passes the changed visibility set on to the requests, which hold copies.
            ISetupRenderRequests();
            return true;
        }
        if (ref->GetType() == kRefRootNode) {
            // Detaching clears the borrowed pointer, so IUpdatePosition falls back to fPos.
            fRootNode = attach ? voSceneObject::ConvertNoRef(ref->GetRef()) : nullptr;
            return true;
        }
    }
    return voCubicRenderTarget::MsgReceive(msg);
}

// Reads in exactly the order Write uses. The keyed object comes first because the reference
// messages below need GetKey(). A refused record returns before Init, leaving the map unregistered
// by this call.
void voDynamicEnvMap::Read(crStream* stream, crResMgr* mgr) {
    crKeyedObject::Read(stream, mgr);
    voCubicRenderTarget::Read(stream);

    crCheckedReader in(stream);
    float pos[3] = {};
    float color[4] = {};
    uint8_t incChars = 0;
    uint32_t numRegions = 0;
    // The chain stops at the first short read. Position and colour go through locals and are
    // stored only when all settings were read, while the planes, fog start and refresh rate are
    // filled in directly.
    if (!in.Float(&pos[0]) || !in.Float(&pos[1]) || !in.Float(&pos[2]) || !in.Float(&fHither) ||
        !in.Float(&fYon) || !in.Float(&fFogStart) || !in.Float(&color[0]) || !in.Float(&color[1]) ||
        !in.Float(&color[2]) || !in.Float(&color[3]) || !in.Float(&fRefreshRate) ||
        !in.Byte(&incChars) || !in.LE32(&numRegions)) {
        voStatusLog::RefuseRecord(ClassName(), "environment map settings cut short");
        return;
    }
    fPos = crPoint3(pos[0], pos[1], pos[2]);
    fColor = crColorRGBA(color[0], color[1], color[2], color[3]);
    SetIncludeCharacters(incChars != 0);

    // Every key takes at least one byte.
    if (!in.Fits(numRegions, 1)) {
        voStatusLog::RefuseRecord(ClassName(), ST::format("{} region keys", numRegions));
        return;
    }
    for (uint32_t i = 0; i < numRegions; ++i)
        mgr->ReadKeyNotifyMe(stream, new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, -1, kRefVisSet),
                             voRefFlags::kPassiveRef);

    if (!voDynamicMapReadRegionNames(in, crgResMgr::ResMgr(), GetKey(), kRefVisSet, ClassName(),
                                     &fVisRegionNames))
        return;
    mgr->ReadKeyNotifyMe(stream, new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, -1, kRefRootNode),
                         voRefFlags::kPassiveRef);

    // The camera matrices must be current before Init, which copies them into the requests.
    SetCameraMatrix(fPos);
    Init();
}

void voDynamicEnvMap::Write(crStream* stream, crResMgr* mgr) {
    crKeyedObject::Write(stream, mgr);
    voCubicRenderTarget::Write(stream);
    stream->WriteLEFloat(fPos.fX);
    stream->WriteLEFloat(fPos.fY);
    stream->WriteLEFloat(fPos.fZ);
    stream->WriteLEFloat(fHither);
    stream->WriteLEFloat(fYon);
    stream->WriteLEFloat(fFogStart);
    const float color[4] = {fColor.r, fColor.g, fColor.b, fColor.a};
    stream->WriteLEFloat(4, color);
    // Stored as seconds per face, the unit Read expects, and not as the whole-cube period used in
    // messages.
    stream->WriteLEFloat(fRefreshRate);
    stream->WriteBool(fIncCharacters);
    voDynamicMapWriteRegions(stream, mgr, fVisRegions, fVisRegionNames);
    // Written even when there is no root object, since Read asks for a key at this place
    // unconditionally.
    mgr->WriteKey(stream, fRootNode);
}
