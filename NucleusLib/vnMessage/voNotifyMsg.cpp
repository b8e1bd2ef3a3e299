#include "vnMessage/voNotifyMsg.h"

#include "CoreLib/crBitVector.h"
#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "crResMgr.h"
#include "voNetApp.h"

#include <algorithm>

namespace {

// Every event record takes at least four bytes: the plain form's type word,
// or the versioned form's word count of its frame bits.
constexpr uint32_t kMinEventRecordBytes = 4;

// A safe string from a record that may come from outside: text cut short or
// not UTF-8 refuses the record instead of ending the program.
bool IReadText(crStream* stream, ST::string& text) {
    return crCheckedReader(stream).SafeString(&text, ST::check_validity);
}

// The content bits a writer sets: every bit of the kind's enumeration.
void IWriteAllContents(crStream* stream, uint32_t numBits) {
    crBitVector contents;
    for (uint32_t bit = 0; bit < numBits; ++bit)
        contents.SetBit(bit);
    contents.Write(stream);
}

void IWritePoint(crStream* stream, const crPoint3& pt) {
    stream->WriteLEFloat(pt.fX);
    stream->WriteLEFloat(pt.fY);
    stream->WriteLEFloat(pt.fZ);
}

void IReadPoint(crStream* stream, crPoint3& pt) {
    pt.fX = stream->ReadLEFloat();
    pt.fY = stream->ReadLEFloat();
    pt.fZ = stream->ReadLEFloat();
}

int32_t IReadI32(crStream* stream) {
    return static_cast<int32_t>(stream->ReadLE32());
}

void IWriteI32(crStream* stream, int32_t value) {
    stream->WriteLE32(static_cast<uint32_t>(value));
}

} // namespace

// ---------------------------------------------------------------------------
// proEventData

std::unique_ptr<proEventData> proEventData::ICreateEventDataType(int32_t type) {
    switch (type) {
    case kCollision:
        return std::make_unique<proCollisionEventData>();
    case kPicked:
        return std::make_unique<proPickedEventData>();
    case kControlKey:
        return std::make_unique<proControlKeyEventData>();
    case kVariable:
        return std::make_unique<proVariableEventData>();
    case kFacing:
        return std::make_unique<proFacingEventData>();
    case kContained:
        return std::make_unique<proContainedEventData>();
    case kActivate:
        return std::make_unique<proActivateEventData>();
    case kCallback:
        return std::make_unique<proCallbackEventData>();
    case kResponderState:
        return std::make_unique<proResponderStateEventData>();
    case kMultiStage:
        return std::make_unique<proMultiStageEventData>();
    case kSpawned:
        return std::make_unique<proSpawnedEventData>();
    case kCoop:
        return std::make_unique<proCoopEventData>();
    case kOfferLinkingBook:
        return std::make_unique<proOfferLinkingBookEventData>();
    case kBook:
        return std::make_unique<proBookEventData>();
    case kClimbingBlockerHit:
        return std::make_unique<proClimbingBlockerHitEventData>();
    default:
        // Click-drag records carry nothing across; kNone and unknown types
        // have no kind.
        return nullptr;
    }
}

std::unique_ptr<proEventData> proEventData::Read(crStream* stream, crResMgr* mgr, bool& refused) {
    refused = false;
    std::unique_ptr<proEventData> ed = ICreateEventDataType(IReadI32(stream));
    if (ed && !ed->IRead(stream, mgr)) {
        refused = true;
        return nullptr;
    }
    return ed;
}

void proEventData::Write(crStream* stream, crResMgr* mgr) {
    IWriteI32(stream, fEventType);
    IWrite(stream, mgr);
}

std::unique_ptr<proEventData> proEventData::ReadVersion(crStream* stream, crResMgr* mgr,
                                                        bool& refused) {
    refused = false;
    crBitVector frame;
    if (!IReadContents(stream, frame)) {
        refused = true;
        return nullptr;
    }
    if (!frame.IsBitSet(kProEventDataType))
        return nullptr;
    std::unique_ptr<proEventData> ed = ICreateEventDataType(IReadI32(stream));
    if (ed && !ed->IReadVersion(stream, mgr)) {
        refused = true;
        return nullptr;
    }
    return ed;
}

void proEventData::WriteVersion(crStream* stream, crResMgr* mgr) {
    IWriteAllContents(stream, 1);
    IWriteI32(stream, fEventType);
    IWriteVersion(stream, mgr);
}

bool proEventData::IRead(crStream*, crResMgr*) {
    return true;
}
void proEventData::IWrite(crStream*, crResMgr*) {}
bool proEventData::IReadVersion(crStream*, crResMgr*) {
    return true;
}
void proEventData::IWriteVersion(crStream*, crResMgr*) {}

bool proEventData::IReadContents(crStream* stream, crBitVector& contents) {
    return contents.Read(stream);
}

// ---- collision ----

bool proCollisionEventData::IRead(crStream* stream, crResMgr* mgr) {
    fEnter = stream->ReadBool();
    fHitter = mgr->ReadKey(stream);
    fHittee = mgr->ReadKey(stream);
    return true;
}

void proCollisionEventData::IWrite(crStream* stream, crResMgr* mgr) {
    stream->WriteBool(fEnter);
    mgr->WriteKey(stream, fHitter);
    mgr->WriteKey(stream, fHittee);
}

bool proCollisionEventData::IReadVersion(crStream* stream, crResMgr* mgr) {
    crBitVector contents;
    if (!IReadContents(stream, contents))
        return false;
    if (contents.IsBitSet(kProCollisionEnter))
        fEnter = stream->ReadBool();
    if (contents.IsBitSet(kProCollisionHitter))
        fHitter = mgr->ReadKey(stream);
    if (contents.IsBitSet(kProCollisionHittee))
        fHittee = mgr->ReadKey(stream);
    return true;
}

void proCollisionEventData::IWriteVersion(crStream* stream, crResMgr* mgr) {
    IWriteAllContents(stream, 3);
    IWrite(stream, mgr);
}

// ---- pick ----

bool proPickedEventData::IRead(crStream* stream, crResMgr* mgr) {
    fPicker = mgr->ReadKey(stream);
    fPicked = mgr->ReadKey(stream);
    fEnabled = stream->ReadBool();
    IReadPoint(stream, fHitPoint);
    return true;
}

void proPickedEventData::IWrite(crStream* stream, crResMgr* mgr) {
    mgr->WriteKey(stream, fPicker);
    mgr->WriteKey(stream, fPicked);
    stream->WriteBool(fEnabled);
    IWritePoint(stream, fHitPoint);
}

bool proPickedEventData::IReadVersion(crStream* stream, crResMgr* mgr) {
    crBitVector contents;
    if (!IReadContents(stream, contents))
        return false;
    if (contents.IsBitSet(kProPickedPicker))
        fPicker = mgr->ReadKey(stream);
    if (contents.IsBitSet(kProPickedPicked))
        fPicked = mgr->ReadKey(stream);
    if (contents.IsBitSet(kProPickedEnabled))
        fEnabled = stream->ReadBool();
    if (contents.IsBitSet(kProPickedHitPoint))
        IReadPoint(stream, fHitPoint);
    return true;
}

void proPickedEventData::IWriteVersion(crStream* stream, crResMgr* mgr) {
    IWriteAllContents(stream, 4);
    IWrite(stream, mgr);
}

// ---- control key ----

bool proControlKeyEventData::IRead(crStream* stream, crResMgr*) {
    fControlKey = IReadI32(stream);
    fDown = stream->ReadBool();
    return true;
}

void proControlKeyEventData::IWrite(crStream* stream, crResMgr*) {
    IWriteI32(stream, fControlKey);
    stream->WriteBool(fDown);
}

bool proControlKeyEventData::IReadVersion(crStream* stream, crResMgr*) {
    crBitVector contents;
    if (!IReadContents(stream, contents))
        return false;
    if (contents.IsBitSet(kProControlKey))
        fControlKey = IReadI32(stream);
    if (contents.IsBitSet(kProControlDown))
        fDown = stream->ReadBool();
    return true;
}

void proControlKeyEventData::IWriteVersion(crStream* stream, crResMgr* mgr) {
    IWriteAllContents(stream, 2);
    IWrite(stream, mgr);
}

// ---- variable ----

void proVariableEventData::IReadNumber(crStream* stream) {
    switch (fDataType) {
    case kFloat:
        fNumber.f = stream->ReadLEFloat();
        break;
    case kInt:
        fNumber.i = IReadI32(stream);
        break;
    default:
        stream->ReadLE32(); // a placeholder without a value
        break;
    }
}

void proVariableEventData::IWriteNumber(crStream* stream) {
    switch (fDataType) {
    case kFloat:
        stream->WriteLEFloat(fNumber.f);
        break;
    case kInt:
        IWriteI32(stream, fNumber.i);
        break;
    default:
        stream->WriteLE32(0);
        break;
    }
}

bool proVariableEventData::IRead(crStream* stream, crResMgr* mgr) {
    if (!IReadText(stream, fName))
        return false;
    fDataType = IReadI32(stream);
    IReadNumber(stream);
    fKey = mgr->ReadKey(stream);
    return true;
}

void proVariableEventData::IWrite(crStream* stream, crResMgr* mgr) {
    stream->WriteSafeString(fName);
    IWriteI32(stream, fDataType);
    IWriteNumber(stream);
    mgr->WriteKey(stream, fKey);
}

bool proVariableEventData::IReadVersion(crStream* stream, crResMgr* mgr) {
    crBitVector contents;
    if (!IReadContents(stream, contents))
        return false;
    if (contents.IsBitSet(kProVariableName) && !IReadText(stream, fName))
        return false;
    if (contents.IsBitSet(kProVariableDataType))
        fDataType = IReadI32(stream);
    if (contents.IsBitSet(kProVariableNumber))
        IReadNumber(stream);
    if (contents.IsBitSet(kProVariableKey))
        fKey = mgr->ReadKey(stream);
    return true;
}

void proVariableEventData::IWriteVersion(crStream* stream, crResMgr* mgr) {
    IWriteAllContents(stream, 4);
    IWrite(stream, mgr);
}

// ---- facing ----

bool proFacingEventData::IRead(crStream* stream, crResMgr* mgr) {
    fFacer = mgr->ReadKey(stream);
    fFacee = mgr->ReadKey(stream);
    dot = stream->ReadLEFloat();
    enabled = stream->ReadBool();
    return true;
}

void proFacingEventData::IWrite(crStream* stream, crResMgr* mgr) {
    mgr->WriteKey(stream, fFacer);
    mgr->WriteKey(stream, fFacee);
    stream->WriteLEFloat(dot);
    stream->WriteBool(enabled);
}

bool proFacingEventData::IReadVersion(crStream* stream, crResMgr* mgr) {
    crBitVector contents;
    if (!IReadContents(stream, contents))
        return false;
    if (contents.IsBitSet(kProFacingFacer))
        fFacer = mgr->ReadKey(stream);
    if (contents.IsBitSet(kProFacingFacee))
        fFacee = mgr->ReadKey(stream);
    if (contents.IsBitSet(kProFacingDot))
        dot = stream->ReadLEFloat();
    if (contents.IsBitSet(kProFacingEnabled))
        enabled = stream->ReadBool();
    return true;
}

void proFacingEventData::IWriteVersion(crStream* stream, crResMgr* mgr) {
    IWriteAllContents(stream, 4);
    IWrite(stream, mgr);
}

// ---- contained ----

bool proContainedEventData::IRead(crStream* stream, crResMgr* mgr) {
    fContained = mgr->ReadKey(stream);
    fContainer = mgr->ReadKey(stream);
    fEntering = stream->ReadBool();
    return true;
}

void proContainedEventData::IWrite(crStream* stream, crResMgr* mgr) {
    mgr->WriteKey(stream, fContained);
    mgr->WriteKey(stream, fContainer);
    stream->WriteBool(fEntering);
}

bool proContainedEventData::IReadVersion(crStream* stream, crResMgr* mgr) {
    crBitVector contents;
    if (!IReadContents(stream, contents))
        return false;
    if (contents.IsBitSet(kProContainedContained))
        fContained = mgr->ReadKey(stream);
    if (contents.IsBitSet(kProContainedContainer))
        fContainer = mgr->ReadKey(stream);
    if (contents.IsBitSet(kProContainedEntering))
        fEntering = stream->ReadBool();
    return true;
}

void proContainedEventData::IWriteVersion(crStream* stream, crResMgr* mgr) {
    IWriteAllContents(stream, 3);
    IWrite(stream, mgr);
}

// ---- activate ----

bool proActivateEventData::IRead(crStream* stream, crResMgr*) {
    fActive = stream->ReadBool();
    fActivate = stream->ReadBool();
    return true;
}

void proActivateEventData::IWrite(crStream* stream, crResMgr*) {
    stream->WriteBool(fActive);
    stream->WriteBool(fActivate);
}

bool proActivateEventData::IReadVersion(crStream* stream, crResMgr*) {
    crBitVector contents;
    if (!IReadContents(stream, contents))
        return false;
    if (contents.IsBitSet(kProActivateActive))
        fActive = stream->ReadBool();
    if (contents.IsBitSet(kProActivateActivate))
        fActivate = stream->ReadBool();
    return true;
}

void proActivateEventData::IWriteVersion(crStream* stream, crResMgr* mgr) {
    IWriteAllContents(stream, 2);
    IWrite(stream, mgr);
}

// ---- callback ----

bool proCallbackEventData::IRead(crStream* stream, crResMgr*) {
    fEventType = IReadI32(stream);
    return true;
}

void proCallbackEventData::IWrite(crStream* stream, crResMgr*) {
    IWriteI32(stream, fEventType);
}

bool proCallbackEventData::IReadVersion(crStream* stream, crResMgr*) {
    crBitVector contents;
    if (!IReadContents(stream, contents))
        return false;
    if (contents.IsBitSet(kProCallbackEventType))
        fEventType = IReadI32(stream);
    return true;
}

void proCallbackEventData::IWriteVersion(crStream* stream, crResMgr* mgr) {
    IWriteAllContents(stream, 1);
    IWrite(stream, mgr);
}

// ---- responder state ----

bool proResponderStateEventData::IRead(crStream* stream, crResMgr*) {
    fState = IReadI32(stream);
    return true;
}

void proResponderStateEventData::IWrite(crStream* stream, crResMgr*) {
    IWriteI32(stream, fState);
}

bool proResponderStateEventData::IReadVersion(crStream* stream, crResMgr*) {
    crBitVector contents;
    if (!IReadContents(stream, contents))
        return false;
    if (contents.IsBitSet(kProResponderState))
        fState = IReadI32(stream);
    return true;
}

void proResponderStateEventData::IWriteVersion(crStream* stream, crResMgr* mgr) {
    IWriteAllContents(stream, 1);
    IWrite(stream, mgr);
}

// ---- multi-stage ----

bool proMultiStageEventData::IRead(crStream* stream, crResMgr* mgr) {
    fStage = IReadI32(stream);
    fEvent = IReadI32(stream);
    fAvatar = mgr->ReadKey(stream);
    return true;
}

void proMultiStageEventData::IWrite(crStream* stream, crResMgr* mgr) {
    IWriteI32(stream, fStage);
    IWriteI32(stream, fEvent);
    mgr->WriteKey(stream, fAvatar);
}

bool proMultiStageEventData::IReadVersion(crStream* stream, crResMgr* mgr) {
    crBitVector contents;
    if (!IReadContents(stream, contents))
        return false;
    if (contents.IsBitSet(kProMultiStageStage))
        fStage = IReadI32(stream);
    if (contents.IsBitSet(kProMultiStageEvent))
        fEvent = IReadI32(stream);
    if (contents.IsBitSet(kProMultiStageAvatar))
        fAvatar = mgr->ReadKey(stream);
    return true;
}

void proMultiStageEventData::IWriteVersion(crStream* stream, crResMgr* mgr) {
    IWriteAllContents(stream, 3);
    IWrite(stream, mgr);
}

// ---- spawned ----

bool proSpawnedEventData::IRead(crStream* stream, crResMgr* mgr) {
    fSpawner = mgr->ReadKey(stream);
    fSpawnee = mgr->ReadKey(stream);
    return true;
}

void proSpawnedEventData::IWrite(crStream* stream, crResMgr* mgr) {
    mgr->WriteKey(stream, fSpawner);
    mgr->WriteKey(stream, fSpawnee);
}

bool proSpawnedEventData::IReadVersion(crStream* stream, crResMgr* mgr) {
    crBitVector contents;
    if (!IReadContents(stream, contents))
        return false;
    if (contents.IsBitSet(kProSpawnedSpawner))
        fSpawner = mgr->ReadKey(stream);
    if (contents.IsBitSet(kProSpawnedSpawnee))
        fSpawnee = mgr->ReadKey(stream);
    return true;
}

void proSpawnedEventData::IWriteVersion(crStream* stream, crResMgr* mgr) {
    IWriteAllContents(stream, 2);
    IWrite(stream, mgr);
}

// ---- coop ----

bool proCoopEventData::IRead(crStream* stream, crResMgr*) {
    fID = stream->ReadLE32();
    fSerial = stream->ReadLE16();
    return true;
}

void proCoopEventData::IWrite(crStream* stream, crResMgr*) {
    stream->WriteLE32(fID);
    stream->WriteLE16(fSerial);
}

bool proCoopEventData::IReadVersion(crStream* stream, crResMgr*) {
    crBitVector contents;
    if (!IReadContents(stream, contents))
        return false;
    if (contents.IsBitSet(kProCoopID))
        fID = stream->ReadLE32();
    if (contents.IsBitSet(kProCoopSerial))
        fSerial = stream->ReadLE16();
    return true;
}

void proCoopEventData::IWriteVersion(crStream* stream, crResMgr* mgr) {
    IWriteAllContents(stream, 2);
    IWrite(stream, mgr);
}

// ---- offer linking book ----

bool proOfferLinkingBookEventData::IRead(crStream* stream, crResMgr* mgr) {
    offerer = mgr->ReadKey(stream);
    targetAge = IReadI32(stream);
    offeree = IReadI32(stream);
    return true;
}

void proOfferLinkingBookEventData::IWrite(crStream* stream, crResMgr* mgr) {
    mgr->WriteKey(stream, offerer);
    IWriteI32(stream, targetAge);
    IWriteI32(stream, offeree);
}

bool proOfferLinkingBookEventData::IReadVersion(crStream* stream, crResMgr* mgr) {
    crBitVector contents;
    if (!IReadContents(stream, contents))
        return false;
    if (contents.IsBitSet(kProOfferOfferer))
        offerer = mgr->ReadKey(stream);
    if (contents.IsBitSet(kProOfferTargetAge))
        targetAge = IReadI32(stream);
    if (contents.IsBitSet(kProOfferOfferee))
        offeree = IReadI32(stream);
    return true;
}

void proOfferLinkingBookEventData::IWriteVersion(crStream* stream, crResMgr* mgr) {
    IWriteAllContents(stream, 3);
    IWrite(stream, mgr);
}

// ---- book ----

bool proBookEventData::IRead(crStream* stream, crResMgr*) {
    fEvent = stream->ReadLE32();
    fLinkID = stream->ReadLE32();
    return true;
}

void proBookEventData::IWrite(crStream* stream, crResMgr*) {
    stream->WriteLE32(fEvent);
    stream->WriteLE32(fLinkID);
}

bool proBookEventData::IReadVersion(crStream* stream, crResMgr*) {
    crBitVector contents;
    if (!IReadContents(stream, contents))
        return false;
    if (contents.IsBitSet(kProBookEvent))
        fEvent = stream->ReadLE32();
    if (contents.IsBitSet(kProBookLinkID))
        fLinkID = stream->ReadLE32();
    return true;
}

void proBookEventData::IWriteVersion(crStream* stream, crResMgr* mgr) {
    IWriteAllContents(stream, 2);
    IWrite(stream, mgr);
}

// ---- climbing blocker ----

bool proClimbingBlockerHitEventData::IRead(crStream* stream, crResMgr* mgr) {
    fBlockerKey = mgr->ReadKey(stream);
    return true;
}

void proClimbingBlockerHitEventData::IWrite(crStream* stream, crResMgr* mgr) {
    mgr->WriteKey(stream, fBlockerKey);
}

bool proClimbingBlockerHitEventData::IReadVersion(crStream* stream, crResMgr* mgr) {
    crBitVector contents;
    if (!IReadContents(stream, contents))
        return false;
    if (contents.IsBitSet(kProClimbingBlockerKey))
        fBlockerKey = mgr->ReadKey(stream);
    return true;
}

void proClimbingBlockerHitEventData::IWriteVersion(crStream* stream, crResMgr* mgr) {
    IWriteAllContents(stream, 1);
    IWrite(stream, mgr);
}

// ---------------------------------------------------------------------------
// voNotifyMsg

voNotifyMsg::voNotifyMsg() {
    IInit();
}

voNotifyMsg::voNotifyMsg(const voKey& sender, const voKey& receiver) {
    IInit();
    SetSender(sender);
    AddReceiver(receiver);
}

voNotifyMsg::~voNotifyMsg() = default;

void voNotifyMsg::IInit() {
    SetBCastFlag(kNetPropagate);
    fType = kActivator;
    fState = 0.f;
    fID = 0;
}

void voNotifyMsg::IAddEvent(std::unique_ptr<proEventData> ed, bool replace) {
    if (replace) {
        auto same = std::find_if(fEvents.begin(), fEvents.end(), [&](const auto& slot) {
            return slot && slot->fEventType == ed->fEventType;
        });
        if (same != fEvents.end())
            fEvents.erase(same);
    }
    fEvents.push_back(std::move(ed));
}

void voNotifyMsg::AddCollisionEvent(bool enter, const voKey& hitter, const voKey& hittee,
                                    bool onlyOneCollision) {
    auto ed = std::make_unique<proCollisionEventData>();
    ed->fEnter = enter;
    ed->fHitter = hitter;
    ed->fHittee = hittee;
    IAddEvent(std::move(ed), onlyOneCollision);
}

void voNotifyMsg::AddPickEvent(const voKey& picker, const voKey& picked, bool enabled,
                               const crPoint3& hitPoint) {
    auto ed = std::make_unique<proPickedEventData>();
    ed->fPicker = picker;
    ed->fPicked = picked;
    ed->fEnabled = enabled;
    ed->fHitPoint = hitPoint;
    IAddEvent(std::move(ed), true);
}

void voNotifyMsg::AddControlKeyEvent(int32_t controlKey, bool down) {
    auto ed = std::make_unique<proControlKeyEventData>();
    ed->fControlKey = controlKey;
    ed->fDown = down;
    IAddEvent(std::move(ed), true);
}

void voNotifyMsg::AddVariableEvent(const ST::string& name, float number) {
    auto ed = std::make_unique<proVariableEventData>();
    ed->fName = name;
    ed->fDataType = proEventData::kFloat;
    ed->fNumber.f = number;
    IAddEvent(std::move(ed), false);
}

void voNotifyMsg::AddVariableEvent(const ST::string& name, int32_t number) {
    auto ed = std::make_unique<proVariableEventData>();
    ed->fName = name;
    ed->fDataType = proEventData::kInt;
    ed->fNumber.i = number;
    IAddEvent(std::move(ed), false);
}

void voNotifyMsg::AddVariableEvent(const ST::string& name) {
    auto ed = std::make_unique<proVariableEventData>();
    ed->fName = name;
    ed->fDataType = proEventData::kNull;
    IAddEvent(std::move(ed), false);
}

void voNotifyMsg::AddVariableEvent(const ST::string& name, const voKey& key) {
    auto ed = std::make_unique<proVariableEventData>();
    ed->fName = name;
    ed->fDataType = proEventData::kKey;
    ed->fKey = key;
    IAddEvent(std::move(ed), false);
}

void voNotifyMsg::AddFacingEvent(const voKey& facer, const voKey& facee, float dot, bool enabled) {
    auto ed = std::make_unique<proFacingEventData>();
    ed->fFacer = facer;
    ed->fFacee = facee;
    ed->dot = dot;
    ed->enabled = enabled;
    IAddEvent(std::move(ed), true);
}

void voNotifyMsg::AddContainerEvent(const voKey& container, const voKey& contained, bool entering) {
    auto ed = std::make_unique<proContainedEventData>();
    ed->fContainer = container;
    ed->fContained = contained;
    ed->fEntering = entering;
    IAddEvent(std::move(ed), true);
}

void voNotifyMsg::AddActivateEvent(bool activate) {
    auto ed = std::make_unique<proActivateEventData>();
    ed->fActive = true;
    ed->fActivate = activate;
    IAddEvent(std::move(ed), true);
}

void voNotifyMsg::AddCallbackEvent(int32_t event) {
    auto ed = std::make_unique<proCallbackEventData>();
    ed->fEventType = event;
    IAddEvent(std::move(ed), true);
}

void voNotifyMsg::AddResponderStateEvent(int32_t state) {
    auto ed = std::make_unique<proResponderStateEventData>();
    ed->fState = state;
    IAddEvent(std::move(ed), true);
}

void voNotifyMsg::AddMultiStageEvent(int32_t stage, int32_t event, const voKey& avatar) {
    auto ed = std::make_unique<proMultiStageEventData>();
    ed->fStage = stage;
    ed->fEvent = event;
    ed->fAvatar = avatar;
    IAddEvent(std::move(ed), false);
}

void voNotifyMsg::AddSpawnedEvent(const voKey& spawner, const voKey& spawnee) {
    auto ed = std::make_unique<proSpawnedEventData>();
    ed->fSpawner = spawner;
    ed->fSpawnee = spawnee;
    IAddEvent(std::move(ed), false);
}

void voNotifyMsg::AddClickDragEvent(const voKey& picker, const voKey& picked, float animPos) {
    auto ed = std::make_unique<proClickDragEventData>();
    ed->picker = picker;
    ed->picked = picked;
    ed->animPos = animPos;
    IAddEvent(std::move(ed), true);
}

void voNotifyMsg::AddCoopEvent(uint32_t id, uint16_t serial) {
    auto ed = std::make_unique<proCoopEventData>();
    ed->fID = id;
    ed->fSerial = serial;
    IAddEvent(std::move(ed), false);
}

void voNotifyMsg::AddOfferBookEvent(const voKey& offerer, int32_t targetAge, int32_t offeree) {
    auto ed = std::make_unique<proOfferLinkingBookEventData>();
    ed->offerer = offerer;
    ed->targetAge = targetAge;
    ed->offeree = offeree;
    IAddEvent(std::move(ed), true);
}

void voNotifyMsg::AddBookEvent(uint32_t event, uint32_t linkID) {
    auto ed = std::make_unique<proBookEventData>();
    ed->fEvent = event;
    ed->fLinkID = linkID;
    IAddEvent(std::move(ed), true);
}

void voNotifyMsg::AddHitClimbingBlockerEvent(const voKey& blocker) {
    auto ed = std::make_unique<proClimbingBlockerHitEventData>();
    ed->fBlockerKey = blocker;
    IAddEvent(std::move(ed), true);
}

void voNotifyMsg::AddEvent(const proEventData* ed) {
    if (!ed)
        return;
    switch (ed->fEventType) {
    case proEventData::kCollision: {
        auto* c = static_cast<const proCollisionEventData*>(ed);
        AddCollisionEvent(c->fEnter, c->fHitter, c->fHittee, true);
        break;
    }
    case proEventData::kPicked: {
        auto* p = static_cast<const proPickedEventData*>(ed);
        AddPickEvent(p->fPicker, p->fPicked, p->fEnabled, p->fHitPoint);
        break;
    }
    case proEventData::kControlKey: {
        auto* k = static_cast<const proControlKeyEventData*>(ed);
        AddControlKeyEvent(k->fControlKey, k->fDown);
        break;
    }
    case proEventData::kVariable: {
        auto* v = static_cast<const proVariableEventData*>(ed);
        switch (v->fDataType) {
        case proEventData::kFloat:
            AddVariableEvent(v->fName, v->fNumber.f);
            break;
        case proEventData::kInt:
            AddVariableEvent(v->fName, v->fNumber.i);
            break;
        case proEventData::kNull:
            AddVariableEvent(v->fName);
            break;
        case proEventData::kKey:
            AddVariableEvent(v->fName, v->fKey);
            break;
        default:
            break;
        }
        break;
    }
    case proEventData::kFacing: {
        auto* f = static_cast<const proFacingEventData*>(ed);
        AddFacingEvent(f->fFacer, f->fFacee, f->dot, f->enabled);
        break;
    }
    case proEventData::kContained: {
        auto* c = static_cast<const proContainedEventData*>(ed);
        AddContainerEvent(c->fContainer, c->fContained, c->fEntering);
        break;
    }
    case proEventData::kActivate:
        AddActivateEvent(static_cast<const proActivateEventData*>(ed)->fActivate);
        break;
    case proEventData::kCallback:
        AddCallbackEvent(static_cast<const proCallbackEventData*>(ed)->fEventType);
        break;
    case proEventData::kResponderState:
        AddResponderStateEvent(static_cast<const proResponderStateEventData*>(ed)->fState);
        break;
    case proEventData::kMultiStage: {
        auto* m = static_cast<const proMultiStageEventData*>(ed);
        AddMultiStageEvent(m->fStage, m->fEvent, m->fAvatar);
        break;
    }
    case proEventData::kSpawned: {
        auto* s = static_cast<const proSpawnedEventData*>(ed);
        AddSpawnedEvent(s->fSpawner, s->fSpawnee);
        break;
    }
    case proEventData::kClickDrag: {
        auto* d = static_cast<const proClickDragEventData*>(ed);
        AddClickDragEvent(d->picker, d->picked, d->animPos);
        break;
    }
    case proEventData::kCoop: {
        auto* c = static_cast<const proCoopEventData*>(ed);
        AddCoopEvent(c->fID, c->fSerial);
        break;
    }
    case proEventData::kOfferLinkingBook: {
        auto* o = static_cast<const proOfferLinkingBookEventData*>(ed);
        AddOfferBookEvent(o->offerer, o->targetAge, o->offeree);
        break;
    }
    case proEventData::kBook: {
        auto* b = static_cast<const proBookEventData*>(ed);
        AddBookEvent(b->fEvent, b->fLinkID);
        break;
    }
    case proEventData::kClimbingBlockerHit:
        AddHitClimbingBlockerEvent(
            static_cast<const proClimbingBlockerHitEventData*>(ed)->fBlockerKey);
        break;
    default:
        break;
    }
}

proEventData* voNotifyMsg::FindEventRecord(int32_t type) const {
    for (const auto& slot : fEvents) {
        if (slot && slot->fEventType == type)
            return slot.get();
    }
    return nullptr;
}

void voNotifyMsg::ClearEvents() {
    fEvents.clear();
}

voKey voNotifyMsg::GetAvatarKey() const {
    for (const auto& slot : fEvents) {
        if (!slot)
            continue;
        switch (slot->fEventType) {
        case proEventData::kCollision:
            return static_cast<const proCollisionEventData*>(slot.get())->fHitter;
        case proEventData::kPicked:
            return static_cast<const proPickedEventData*>(slot.get())->fPicker;
        case proEventData::kMultiStage:
            return static_cast<const proMultiStageEventData*>(slot.get())->fAvatar;
        case proEventData::kSpawned:
            return static_cast<const proSpawnedEventData*>(slot.get())->fSpawnee;
        default:
            break;
        }
    }
    return voKey();
}

uint32_t voNotifyMsg::IPresentCount() const {
    return static_cast<uint32_t>(
        std::count_if(fEvents.begin(), fEvents.end(), [](const auto& slot) { return !!slot; }));
}

bool voNotifyMsg::IReadEvents(crStream* stream, crResMgr* mgr, bool versioned) {
    const uint32_t count = stream->ReadLE32();
    if (!ICountFits(stream, count, kMinEventRecordBytes)) {
        IRefuseRecord(ClassName(), ST::format("event record count {} exceeds the {} bytes left",
                                              count, stream->GetSizeLeft()));
        ClearEvents();
        IMakeInert();
        return false;
    }
    ClearEvents();
    fEvents.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        bool refused = false;
        fEvents[i] = versioned ? proEventData::ReadVersion(stream, mgr, refused)
                               : proEventData::Read(stream, mgr, refused);
        if (refused) {
            IRefuseRecord(ClassName(),
                          ST::format("event record {} of {} is malformed", i + 1, count));
            ClearEvents();
            IMakeInert();
            return false;
        }
    }
    return true;
}

void voNotifyMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr)) {
        ClearEvents();
        return;
    }
    fType = IReadI32(stream);
    fState = stream->ReadLEFloat();
    fID = IReadI32(stream);
    IReadEvents(stream, mgr, false);
}

void voNotifyMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    IWriteI32(stream, fType);
    stream->WriteLEFloat(fState);
    IWriteI32(stream, fID);
    // Empty slots (left by reading records without a kind) are not written,
    // so the count says exactly how many records follow.
    stream->WriteLE32(IPresentCount());
    for (const auto& slot : fEvents) {
        if (slot)
            slot->Write(stream, mgr);
    }
}

void voNotifyMsg::ReadVersion(crStream* stream, crResMgr* mgr) {
    if (!IMsgReadVersion(stream, mgr)) {
        ClearEvents();
        return;
    }
    crBitVector contents;
    if (!contents.Read(stream)) {
        IRefuseRecord(ClassName(), "content bit vector longer than the record");
        ClearEvents();
        IMakeInert();
        return;
    }
    if (contents.IsBitSet(kNotifyMsgType))
        fType = IReadI32(stream);
    if (contents.IsBitSet(kNotifyMsgState))
        fState = stream->ReadLEFloat();
    if (contents.IsBitSet(kNotifyMsgID))
        fID = IReadI32(stream);
    if (contents.IsBitSet(kNotifyMsgEDs) && !IReadEvents(stream, mgr, true))
        return;

    // A notification about the local player's own avatar that comes back
    // from the network is handled here as a local message starting its own
    // cascade, not as another player's.
    const voNetClientApp* app = voNetClientApp::GetConstInstance();
    if (app && GetAvatarKey() == app->GetLocalPlayerKey()) {
        SetBCastFlag(kNetPropagate, false);
        SetBCastFlag(kNetNonLocal, false);
        SetBCastFlag(kNetStartCascade);
    }
}

void voNotifyMsg::WriteVersion(crStream* stream, crResMgr* mgr) {
    IMsgWriteVersion(stream, mgr);
    IWriteAllContents(stream, 4);
    IWriteI32(stream, fType);
    stream->WriteLEFloat(fState);
    IWriteI32(stream, fID);
    stream->WriteLE32(IPresentCount());
    for (const auto& slot : fEvents) {
        if (slot)
            slot->WriteVersion(stream, mgr);
    }
}
