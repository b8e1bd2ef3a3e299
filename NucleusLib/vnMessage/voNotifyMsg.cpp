/*
 * Builds notification messages out of typed event records and streams them in a plain and a
 * versioned form. The Add methods create a record, put it in the message's list and then fill it
 * in, some of them replacing an earlier record of the same kind. On reading, a type word selects
 * the class to create, and that class takes its fields through proFieldReader. A malformed event
 * refuses the whole message: its events are dropped and the base is made inert. A versioned read
 * ends by adjusting the broadcast flags when the notification concerns the local player.
 */
#include "vnMessage/voNotifyMsg.h"

#include "CoreLib/crBitVector.h"
#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "crResMgr.h"
#include "voNetApp.h"
#include "voStatusLog/voStatusLog.h"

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
    // With numBits 3 this sets bits 0, 1 and 2. The number must cover each bit that the matching
    // reader tests: with one too few, the reader skips a field whose bytes are in the stream and
    // takes them for the next one.
    for (uint32_t bit = 0; bit < numBits; ++bit)
        contents.SetBit(bit);
    contents.Write(stream);
}

int32_t IReadI32(crStream* stream) {
    // The cast keeps the bit pattern, so a stored 0xFFFFFFFF comes back as -1.
    return static_cast<int32_t>(stream->ReadLE32());
}

void IWriteI32(crStream* stream, int32_t value) {
    stream->WriteLE32(static_cast<uint32_t>(value));
}

} // namespace

// proFieldReader: reads one kind's fields in either form, so that each kind
// lists its fields once (IReadFields). The plain record holds every field;
// the versioned one first carries the kind's content bits, then only the
// fields whose bit is set, and a field without its bit keeps its value.
// Writers need no such help: they always set every bit and write the plain
// fields after them. Lives on the stack of one read; owns nothing.
class proFieldReader {
public:
    proFieldReader(crStream* stream, crResMgr* mgr) : fStream(stream), fMgr(mgr) {}

    // Switches to the versioned form by reading the kind's content bits;
    // false when they are longer than the record.
    bool ReadContents() {
        // From here on Has consults the bits. When the read below fails, the caller returns before
        // it asks for a field.
        fVersioned = true;
        return fContents.Read(fStream);
    }
    // In the plain form the answer is yes for each bit, which lets one field list serve both
    // forms.
    bool Has(uint32_t bit) const { return !fVersioned || fContents.IsBitSet(bit); }
    crStream* Stream() const { return fStream; }

    // Each reads its field when the form holds it.
    void Bool(uint32_t bit, bool& value) {
        if (Has(bit))
            value = fStream->ReadBool();
    }
    void I32(uint32_t bit, int32_t& value) {
        if (Has(bit))
            value = IReadI32(fStream);
    }
    void U32(uint32_t bit, uint32_t& value) {
        if (Has(bit))
            value = fStream->ReadLE32();
    }
    void U16(uint32_t bit, uint16_t& value) {
        if (Has(bit))
            value = fStream->ReadLE16();
    }
    void Float(uint32_t bit, float& value) {
        if (Has(bit))
            value = fStream->ReadLEFloat();
    }
    void Point(uint32_t bit, crPoint3& pt) {
        // One bit stands for the whole point, so its three floats (12 bytes) are present or absent
        // together.
        if (!Has(bit))
            return;
        pt.fX = fStream->ReadLEFloat();
        pt.fY = fStream->ReadLEFloat();
        pt.fZ = fStream->ReadLEFloat();
    }
    void Key(uint32_t bit, voKey& key) {
        if (Has(bit))
            key = fMgr->ReadKey(fStream);
    }
    // False for malformed text, which refuses the record.
    bool Text(uint32_t bit, ST::string& text) { return !Has(bit) || IReadText(fStream, text); }

private:
    crStream* fStream;
    crResMgr* fMgr;
    crBitVector fContents;   // the versioned form's content bits
    bool fVersioned = false; // false: every field is present
};

// ---------------------------------------------------------------------------
// proEventData

std::unique_ptr<proEventData> proEventData::ICreateEventDataType(int32_t type) {
    // A new kind needs a case here as well as in voNotifyMsg::AddEvent; without this one, its
    // records come back as null even though they were written.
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

std::unique_ptr<proEventData> proEventData::IReadTyped(crStream* stream, crResMgr* mgr,
                                                       bool versioned, bool& refused) {
    // The type word comes first because it decides which class reads the rest. A null result has
    // two meanings that only refused tells apart: false means a type without a kind, which leaves
    // an empty slot, and true means malformed fields, which ends the read of the message.
    std::unique_ptr<proEventData> ed = ICreateEventDataType(IReadI32(stream));
    if (ed && !(versioned ? ed->IReadVersion(stream, mgr) : ed->IRead(stream, mgr))) {
        refused = true;
        return nullptr;
    }
    return ed;
}

std::unique_ptr<proEventData> proEventData::Read(crStream* stream, crResMgr* mgr, bool& refused) {
    // Cleared here because IReadTyped only ever sets it to true.
    refused = false;
    return IReadTyped(stream, mgr, false, refused);
}

void proEventData::Write(crStream* stream, crResMgr* mgr) {
    // The type word is written here and not by the kinds' IWrite, matching IReadTyped, which
    // consumes it before it calls the kind's own hook.
    IWriteI32(stream, fEventType);
    IWrite(stream, mgr);
}

std::unique_ptr<proEventData> proEventData::ReadVersion(crStream* stream, crResMgr* mgr,
                                                        bool& refused) {
    refused = false;
    crBitVector frame;
    // The versioned event has two bit vectors: this frame vector, which says whether a type word
    // follows, and after the type word the kind's own vector, read in IReadVersion.
    if (!IReadContents(stream, frame)) {
        refused = true;
        return nullptr;
    }
    // No type word means no kind and no fields, so the result is an empty slot and not a refusal.
    if (!frame.IsBitSet(kProEventDataType))
        return nullptr;
    return IReadTyped(stream, mgr, true, refused);
}

void proEventData::WriteVersion(crStream* stream, crResMgr* mgr) {
    // The single frame bit announces the type word. The stream then holds the frame bits, the type
    // word, the kind's content bits and the kind's fields, in that order.
    IWriteAllContents(stream, 1);
    IWriteI32(stream, fEventType);
    IWriteVersion(stream, mgr);
}

// The base hooks move no bytes and succeed, so a kind that does not override them consists of its
// type word, with the frame bits before it in the versioned form.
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

// Each kind below lists its fields once in IReadFields and writes them in
// IWrite; this defines the hooks that are alike for every kind: both reads
// go through the field list (the versioned one after the kind's content
// bits), and the versioned write sets all numBits bits of the kind's
// enumeration before the plain fields.
#define PRO_EVENT_DATA_DEFINE_HOOKS(Kind, numBits)                                                 \
    bool Kind::IRead(crStream* stream, crResMgr* mgr) {                                            \
        proFieldReader in(stream, mgr);                                                            \
        return IReadFields(in);                                                                    \
    }                                                                                              \
    bool Kind::IReadVersion(crStream* stream, crResMgr* mgr) {                                     \
        proFieldReader in(stream, mgr);                                                            \
        return in.ReadContents() && IReadFields(in);                                               \
    }                                                                                              \
    void Kind::IWriteVersion(crStream* stream, crResMgr* mgr) {                                    \
        IWriteAllContents(stream, numBits);                                                        \
        IWrite(stream, mgr);                                                                       \
    }

// ---- collision ----

bool proCollisionEventData::IReadFields(proFieldReader& in) {
    // In this and the kinds below, the order of the calls is the stream order and must match
    // IWrite line for line. The bit only decides whether a field is present, not where it stands.
    in.Bool(kProCollisionEnter, fEnter);
    in.Key(kProCollisionHitter, fHitter);
    in.Key(kProCollisionHittee, fHittee);
    return true;
}

void proCollisionEventData::IWrite(crStream* stream, crResMgr* mgr) {
    stream->WriteBool(fEnter);
    mgr->WriteKey(stream, fHitter);
    mgr->WriteKey(stream, fHittee);
}

// The number is the count of fields listed in IReadFields: enter, hitter and hittee. A new field
// needs its bit, a line in both methods and a higher number here.
PRO_EVENT_DATA_DEFINE_HOOKS(proCollisionEventData, 3)

// ---- pick ----

bool proPickedEventData::IReadFields(proFieldReader& in) {
    in.Key(kProPickedPicker, fPicker);
    in.Key(kProPickedPicked, fPicked);
    in.Bool(kProPickedEnabled, fEnabled);
    in.Point(kProPickedHitPoint, fHitPoint);
    return true;
}

void proPickedEventData::IWrite(crStream* stream, crResMgr* mgr) {
    mgr->WriteKey(stream, fPicker);
    mgr->WriteKey(stream, fPicked);
    stream->WriteBool(fEnabled);
    stream->WriteLEFloat(fHitPoint.fX);
    stream->WriteLEFloat(fHitPoint.fY);
    stream->WriteLEFloat(fHitPoint.fZ);
}

// Four bits for six written values, since the three floats of the hit point share one bit.
PRO_EVENT_DATA_DEFINE_HOOKS(proPickedEventData, 4)

// ---- control key ----

bool proControlKeyEventData::IReadFields(proFieldReader& in) {
    in.I32(kProControlKey, fControlKey);
    in.Bool(kProControlDown, fDown);
    return true;
}

void proControlKeyEventData::IWrite(crStream* stream, crResMgr*) {
    IWriteI32(stream, fControlKey);
    stream->WriteBool(fDown);
}

PRO_EVENT_DATA_DEFINE_HOOKS(proControlKeyEventData, 2)

// ---- variable ----

void proVariableEventData::IReadNumber(crStream* stream) {
    // Depends on fDataType, which IReadFields must therefore have read already. Each branch takes
    // four bytes, so the key that follows starts at the same distance whatever the data type is.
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
        // Key and null variables have no number but still fill the four bytes that IReadNumber
        // skips for them.
        stream->WriteLE32(0);
        break;
    }
}

bool proVariableEventData::IReadFields(proFieldReader& in) {
    // Text is the one field type here that can be malformed, so this is the only kind whose field
    // list can return false. It stops at once, because the stream position after bad text is not
    // that of the next field.
    if (!in.Text(kProVariableName, fName))
        return false;
    in.I32(kProVariableDataType, fDataType);
    // The number goes through IReadNumber because its form depends on the data type. In a
    // versioned record without the data type bit, the type the object already has decides.
    if (in.Has(kProVariableNumber))
        IReadNumber(in.Stream());
    in.Key(kProVariableKey, fKey);
    return true;
}

void proVariableEventData::IWrite(crStream* stream, crResMgr* mgr) {
    stream->WriteSafeString(fName);
    IWriteI32(stream, fDataType);
    IWriteNumber(stream);
    // The key is written for every data type, not only kKey, so that the record has one fixed list
    // of fields.
    mgr->WriteKey(stream, fKey);
}

PRO_EVENT_DATA_DEFINE_HOOKS(proVariableEventData, 4)

// ---- facing ----

bool proFacingEventData::IReadFields(proFieldReader& in) {
    in.Key(kProFacingFacer, fFacer);
    in.Key(kProFacingFacee, fFacee);
    in.Float(kProFacingDot, dot);
    in.Bool(kProFacingEnabled, enabled);
    return true;
}

void proFacingEventData::IWrite(crStream* stream, crResMgr* mgr) {
    mgr->WriteKey(stream, fFacer);
    mgr->WriteKey(stream, fFacee);
    stream->WriteLEFloat(dot);
    stream->WriteBool(enabled);
}

PRO_EVENT_DATA_DEFINE_HOOKS(proFacingEventData, 4)

// ---- contained ----

bool proContainedEventData::IReadFields(proFieldReader& in) {
    // On the stream the contained object comes before the container, the reverse of
    // AddContainerEvent's parameters. Both are keys, so a swap would compile and quietly exchange
    // the two roles.
    in.Key(kProContainedContained, fContained);
    in.Key(kProContainedContainer, fContainer);
    in.Bool(kProContainedEntering, fEntering);
    return true;
}

void proContainedEventData::IWrite(crStream* stream, crResMgr* mgr) {
    mgr->WriteKey(stream, fContained);
    mgr->WriteKey(stream, fContainer);
    stream->WriteBool(fEntering);
}

PRO_EVENT_DATA_DEFINE_HOOKS(proContainedEventData, 3)

// ---- activate ----

bool proActivateEventData::IReadFields(proFieldReader& in) {
    in.Bool(kProActivateActive, fActive);
    in.Bool(kProActivateActivate, fActivate);
    return true;
}

void proActivateEventData::IWrite(crStream* stream, crResMgr*) {
    stream->WriteBool(fActive);
    stream->WriteBool(fActivate);
}

PRO_EVENT_DATA_DEFINE_HOOKS(proActivateEventData, 2)

// ---- callback ----

bool proCallbackEventData::IReadFields(proFieldReader& in) {
    in.I32(kProCallbackEventType, fEventType);
    return true;
}

void proCallbackEventData::IWrite(crStream* stream, crResMgr*) {
    IWriteI32(stream, fEventType);
}

PRO_EVENT_DATA_DEFINE_HOOKS(proCallbackEventData, 1)

// ---- responder state ----

bool proResponderStateEventData::IReadFields(proFieldReader& in) {
    in.I32(kProResponderState, fState);
    return true;
}

void proResponderStateEventData::IWrite(crStream* stream, crResMgr*) {
    IWriteI32(stream, fState);
}

PRO_EVENT_DATA_DEFINE_HOOKS(proResponderStateEventData, 1)

// ---- multi-stage ----

bool proMultiStageEventData::IReadFields(proFieldReader& in) {
    in.I32(kProMultiStageStage, fStage);
    in.I32(kProMultiStageEvent, fEvent);
    in.Key(kProMultiStageAvatar, fAvatar);
    return true;
}

void proMultiStageEventData::IWrite(crStream* stream, crResMgr* mgr) {
    IWriteI32(stream, fStage);
    IWriteI32(stream, fEvent);
    mgr->WriteKey(stream, fAvatar);
}

PRO_EVENT_DATA_DEFINE_HOOKS(proMultiStageEventData, 3)

// ---- spawned ----

bool proSpawnedEventData::IReadFields(proFieldReader& in) {
    in.Key(kProSpawnedSpawner, fSpawner);
    in.Key(kProSpawnedSpawnee, fSpawnee);
    return true;
}

void proSpawnedEventData::IWrite(crStream* stream, crResMgr* mgr) {
    mgr->WriteKey(stream, fSpawner);
    mgr->WriteKey(stream, fSpawnee);
}

PRO_EVENT_DATA_DEFINE_HOOKS(proSpawnedEventData, 2)

// ---- coop ----

bool proCoopEventData::IReadFields(proFieldReader& in) {
    in.U32(kProCoopID, fID);
    // The serial takes two bytes where the id takes four, so the fields of a plain coop record are
    // 6 bytes long.
    in.U16(kProCoopSerial, fSerial);
    return true;
}

void proCoopEventData::IWrite(crStream* stream, crResMgr*) {
    stream->WriteLE32(fID);
    stream->WriteLE16(fSerial);
}

PRO_EVENT_DATA_DEFINE_HOOKS(proCoopEventData, 2)

// ---- offer linking book ----

bool proOfferLinkingBookEventData::IReadFields(proFieldReader& in) {
    in.Key(kProOfferOfferer, offerer);
    in.I32(kProOfferTargetAge, targetAge);
    in.I32(kProOfferOfferee, offeree);
    return true;
}

void proOfferLinkingBookEventData::IWrite(crStream* stream, crResMgr* mgr) {
    mgr->WriteKey(stream, offerer);
    IWriteI32(stream, targetAge);
    IWriteI32(stream, offeree);
}

PRO_EVENT_DATA_DEFINE_HOOKS(proOfferLinkingBookEventData, 3)

// ---- book ----

bool proBookEventData::IReadFields(proFieldReader& in) {
    in.U32(kProBookEvent, fEvent);
    in.U32(kProBookLinkID, fLinkID);
    return true;
}

void proBookEventData::IWrite(crStream* stream, crResMgr*) {
    stream->WriteLE32(fEvent);
    stream->WriteLE32(fLinkID);
}

PRO_EVENT_DATA_DEFINE_HOOKS(proBookEventData, 2)

// ---- climbing blocker ----

bool proClimbingBlockerHitEventData::IReadFields(proFieldReader& in) {
    in.Key(kProClimbingBlockerKey, fBlockerKey);
    return true;
}

void proClimbingBlockerHitEventData::IWrite(crStream* stream, crResMgr* mgr) {
    mgr->WriteKey(stream, fBlockerKey);
}

PRO_EVENT_DATA_DEFINE_HOOKS(proClimbingBlockerHitEventData, 1)

#undef PRO_EVENT_DATA_DEFINE_HOOKS

// ---------------------------------------------------------------------------
// voNotifyMsg

voNotifyMsg::voNotifyMsg() {
    IInit();
}

voNotifyMsg::voNotifyMsg(const voKey& sender, const voKey& receiver) {
    // The base is default-constructed, so the time stamp stays 0; the current system seconds are
    // not taken as in the base's three-argument constructor.
    IInit();
    SetSender(sender);
    AddReceiver(receiver);
}

voNotifyMsg::~voNotifyMsg() = default;

void voNotifyMsg::IInit() {
    // Added to the default kLocalPropagate and not put in its place: a new notification has flags
    // 0x840, that is 0x800 and 0x40, and goes both to this process and to the game server.
    SetBCastFlag(kNetPropagate);
    fType = kActivator;
    fState = 0.f;
    fID = 0;
}

void voNotifyMsg::IAddEvent(std::unique_ptr<proEventData> ed, bool replace) {
    if (replace) {
        // Looks for the first record of the same kind. Slots can be null after a read, hence the
        // test before the type is compared.
        auto same = std::find_if(fEvents.begin(), fEvents.end(), [&](const auto& slot) {
            return slot && slot->fEventType == ed->fEventType;
        });
        if (same != fEvents.end())
            fEvents.erase(same);
    }
    // The new record goes to the end and not into the place of the old one: replacing the pick in
    // a list of pick, facing gives facing, pick. GetAvatarKey depends on this order.
    fEvents.push_back(std::move(ed));
}

// Creates a record of the given kind, adds it to the message and returns it for the caller to fill
// in. The kind's constructor must already have set fEventType, because IAddEvent compares it
// before any field is assigned.
template <class Kind>
Kind& voNotifyMsg::IAdd(bool replace) {
    auto ed = std::make_unique<Kind>();
    // Taken before the pointer is moved away. The record itself stays where it is on the heap even
    // when the list grows, so the reference holds until the record is removed.
    Kind& added = *ed;
    IAddEvent(std::move(ed), replace);
    return added;
}

proVariableEventData& voNotifyMsg::IAddVariable(const ST::string& name, int32_t dataType) {
    // Never replaces, so one message can carry several variables, even several of the same name.
    auto& ed = IAdd<proVariableEventData>(false);
    ed.fName = name;
    ed.fDataType = dataType;
    return ed;
}

void voNotifyMsg::AddCollisionEvent(bool enter, const voKey& hitter, const voKey& hittee,
                                    bool onlyOneCollision) {
    // The caller chooses: with false, one message can report several collisions side by side.
    auto& ed = IAdd<proCollisionEventData>(onlyOneCollision);
    ed.fEnter = enter;
    ed.fHitter = hitter;
    ed.fHittee = hittee;
}

void voNotifyMsg::AddPickEvent(const voKey& picker, const voKey& picked, bool enabled,
                               const crPoint3& hitPoint) {
    // Replaces an earlier pick, so adding a second one does not leave two pick records where there
    // was one.
    auto& ed = IAdd<proPickedEventData>(true);
    ed.fPicker = picker;
    ed.fPicked = picked;
    ed.fEnabled = enabled;
    ed.fHitPoint = hitPoint;
}

void voNotifyMsg::AddControlKeyEvent(int32_t controlKey, bool down) {
    auto& ed = IAdd<proControlKeyEventData>(true);
    ed.fControlKey = controlKey;
    ed.fDown = down;
}

void voNotifyMsg::AddVariableEvent(const ST::string& name, float number) {
    // The data type set in IAddVariable has to agree with the member of fNumber filled here, since
    // IWriteNumber picks the member by that type.
    IAddVariable(name, proEventData::kFloat).fNumber.f = number;
}

void voNotifyMsg::AddVariableEvent(const ST::string& name, int32_t number) {
    // The argument's type selects the overload: 1 goes here and 1.0f to the float form, while a
    // plain double such as 1.0 is ambiguous and does not compile.
    IAddVariable(name, proEventData::kInt).fNumber.i = number;
}

void voNotifyMsg::AddVariableEvent(const ST::string& name) {
    // A variable with a name alone: on the stream its number is a zero word.
    IAddVariable(name, proEventData::kNull);
}

void voNotifyMsg::AddVariableEvent(const ST::string& name, const voKey& key) {
    IAddVariable(name, proEventData::kKey).fKey = key;
}

void voNotifyMsg::AddFacingEvent(const voKey& facer, const voKey& facee, float dot, bool enabled) {
    auto& ed = IAdd<proFacingEventData>(true);
    ed.fFacer = facer;
    ed.fFacee = facee;
    ed.dot = dot;
    ed.enabled = enabled;
}

void voNotifyMsg::AddContainerEvent(const voKey& container, const voKey& contained, bool entering) {
    // Note the crossing with the stream form: here the container comes first, so assign by name
    // and not by position.
    auto& ed = IAdd<proContainedEventData>(true);
    ed.fContainer = container;
    ed.fContained = contained;
    ed.fEntering = entering;
}

void voNotifyMsg::AddActivateEvent(bool activate) {
    auto& ed = IAdd<proActivateEventData>(true);
    ed.fActive = true;
    ed.fActivate = activate;
}

void voNotifyMsg::AddCallbackEvent(int32_t event) {
    IAdd<proCallbackEventData>(true).fEventType = event;
}

void voNotifyMsg::AddResponderStateEvent(int32_t state) {
    IAdd<proResponderStateEventData>(true).fState = state;
}

void voNotifyMsg::AddMultiStageEvent(int32_t stage, int32_t event, const voKey& avatar) {
    // Added without replacing, so the records of several stages can stand in one message in the
    // order they were reported.
    auto& ed = IAdd<proMultiStageEventData>(false);
    ed.fStage = stage;
    ed.fEvent = event;
    ed.fAvatar = avatar;
}

void voNotifyMsg::AddSpawnedEvent(const voKey& spawner, const voKey& spawnee) {
    auto& ed = IAdd<proSpawnedEventData>(false);
    ed.fSpawner = spawner;
    ed.fSpawnee = spawnee;
}

void voNotifyMsg::AddClickDragEvent(const voKey& picker, const voKey& picked, float animPos) {
    // Replaces the earlier drag record, so repeated calls keep the newest position instead of
    // piling up records.
    auto& ed = IAdd<proClickDragEventData>(true);
    ed.picker = picker;
    ed.picked = picked;
    ed.animPos = animPos;
}

void voNotifyMsg::AddCoopEvent(uint32_t id, uint16_t serial) {
    auto& ed = IAdd<proCoopEventData>(false);
    ed.fID = id;
    ed.fSerial = serial;
}

void voNotifyMsg::AddOfferBookEvent(const voKey& offerer, int32_t targetAge, int32_t offeree) {
    auto& ed = IAdd<proOfferLinkingBookEventData>(true);
    ed.offerer = offerer;
    ed.targetAge = targetAge;
    ed.offeree = offeree;
}

void voNotifyMsg::AddBookEvent(uint32_t event, uint32_t linkID) {
    auto& ed = IAdd<proBookEventData>(true);
    ed.fEvent = event;
    ed.fLinkID = linkID;
}

void voNotifyMsg::AddHitClimbingBlockerEvent(const voKey& blocker) {
    IAdd<proClimbingBlockerHitEventData>(true).fBlockerKey = blocker;
}

// Copies a record into this message by way of the matching Add method; the caller keeps ownership
// of ed. The replacement rule of that method applies, so copying a pick can remove one already
// here. The casts rely on fEventType naming the object's real class.
void voNotifyMsg::AddEvent(const proEventData* ed) {
    if (!ed)
        return;
    switch (ed->fEventType) {
    case proEventData::kCollision: {
        auto* c = static_cast<const proCollisionEventData*>(ed);
        // Passing true means that a copied collision takes the place of an earlier one, whatever
        // was chosen when the source was added.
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
        // The data type selects the overload, so that only the member of the record that holds its
        // value is read.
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
        // A variable of any other data type is dropped, and nothing is added to the message.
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
    // Kinds without a case are ignored without a log line.
    default:
        break;
    }
}

proEventData* voNotifyMsg::FindEventRecord(int32_t type) const {
    // Gives the first record of the kind in list order; further ones, such as several variables,
    // are not reached this way. The message still owns the record, so the pointer ends with
    // ClearEvents or with an Add call that replaces it.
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
    // The first event of one of the four kinds below decides, even if its key is null. For a list
    // of variable, pick, collision the variable is passed over and the picker is returned; the
    // hitter is not looked at.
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
            // For a spawn it is the spawned object that counts, not the one that spawned it.
            return static_cast<const proSpawnedEventData*>(slot.get())->fSpawnee;
        default:
            break;
        }
    }
    return voKey();
}

void voNotifyMsg::IRefuse(const ST::string& reason) {
    voStatusLog::RefuseRecord(ClassName(), reason);
    // IMakeInert resets only the base fields, so without this the events read so far would stay in
    // a message that was refused.
    ClearEvents();
    IMakeInert();
}

bool voNotifyMsg::IReadEvents(crStream* stream, crResMgr* mgr, bool versioned) {
    const uint32_t count = stream->ReadLE32();
    if (!crCheckedReader(stream).Fits(count, kMinEventRecordBytes)) {
        IRefuse(ST::format("event record count {} exceeds the {} bytes left", count,
                           crCheckedReader(stream).Left()));
        return false;
    }
    ClearEvents();
    // Makes all slots at once, each null. The check above bounds the size: 100 records need at
    // least 400 bytes to be left. A record without a kind leaves its slot null, so the others keep
    // their index from the record.
    fEvents.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        bool refused = false;
        fEvents[i] = versioned ? proEventData::ReadVersion(stream, mgr, refused)
                               : proEventData::Read(stream, mgr, refused);
        // A null slot alone is no error; only this flag is. Reading cannot go on after it, as the
        // start of the next record is then unknown.
        if (refused) {
            // The log counts from 1: a failure at i = 0 among three records reads "event record 1
            // of 3".
            IRefuse(ST::format("event record {} of {} is malformed", i + 1, count));
            return false;
        }
    }
    return true;
}

void voNotifyMsg::IWriteEvents(crStream* stream, crResMgr* mgr, bool versioned) {
    // Empty slots (left by reading records without a kind) are not written,
    // so the count says exactly how many records follow.
    stream->WriteLE32(static_cast<uint32_t>(
        std::count_if(fEvents.begin(), fEvents.end(), [](const auto& slot) { return !!slot; })));
    // Must skip exactly the slots that the count above leaves out; otherwise the reader would
    // expect more or fewer records than follow.
    for (const auto& slot : fEvents) {
        if (slot && versioned)
            slot->WriteVersion(stream, mgr);
        else if (slot)
            slot->Write(stream, mgr);
    }
}

void voNotifyMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr)) {
        // The base has already made itself inert, but events from an earlier use of this object
        // are known only here.
        ClearEvents();
        return;
    }
    fType = IReadI32(stream);
    fState = stream->ReadLEFloat();
    fID = IReadI32(stream);
    // The result can be ignored: nothing is read after the events, and IRefuse has already logged
    // the fault and emptied the message.
    IReadEvents(stream, mgr, false);
}

void voNotifyMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    // Type, state, id and then the events, the order in which Read takes them after the base
    // record.
    IWriteI32(stream, fType);
    stream->WriteLEFloat(fState);
    IWriteI32(stream, fID);
    IWriteEvents(stream, mgr, false);
}

void voNotifyMsg::ReadVersion(crStream* stream, crResMgr* mgr) {
    if (!IMsgReadVersion(stream, mgr)) {
        ClearEvents();
        return;
    }
    // A second vector, separate from the one inside the base record: that one covers sender,
    // receivers, time stamp and flags, this one the fields of the notification.
    crBitVector contents;
    if (!IReadBitVector(stream, contents)) {
        ClearEvents();
        return;
    }
    if (contents.IsBitSet(kNotifyMsgType))
        fType = IReadI32(stream);
    if (contents.IsBitSet(kNotifyMsgState))
        fState = stream->ReadLEFloat();
    if (contents.IsBitSet(kNotifyMsgID))
        fID = IReadI32(stream);
    // Without the events bit the list stays as it was. After a refusal the method must return
    // here: going on could set kNetStartCascade on a message that IMakeInert has just left without
    // flags.
    if (contents.IsBitSet(kNotifyMsgEDs) && !IReadEvents(stream, mgr, true))
        return;

    // A notification about the local player's own avatar that comes back
    // from the network is handled here as a local message starting its own
    // cascade, not as another player's.
    const voNetClientApp* app = voNetClientApp::GetConstInstance();
    // Has to follow the event read, because GetAvatarKey looks in the events. Without a client
    // application there is no local player to compare with, and the flags stay as the record gave
    // them.
    if (app && GetAvatarKey() == app->GetLocalPlayerKey()) {
        // For example, flags 0xC40 (kNetPropagate, kNetNonLocal and kLocalPropagate) become
        // 0x2800: the first two are removed, local delivery stays and kNetStartCascade is added.
        // With kNetPropagate gone, that flag no longer sends the message to the game server again.
        SetBCastFlag(kNetPropagate, false);
        SetBCastFlag(kNetNonLocal, false);
        SetBCastFlag(kNetStartCascade);
    }
}

void voNotifyMsg::WriteVersion(crStream* stream, crResMgr* mgr) {
    IMsgWriteVersion(stream, mgr);
    // Four bits for type, state, id and events, the ones ReadVersion tests. The events bit is set
    // even for an empty list, in which case a count of 0 follows and the reader's list is emptied.
    IWriteAllContents(stream, 4);
    IWriteI32(stream, fType);
    stream->WriteLEFloat(fState);
    IWriteI32(stream, fID);
    // Passing true makes each event carry its own frame and content bits; it must go with
    // ReadVersion, which reads the events in that form.
    IWriteEvents(stream, mgr, true);
}
