// voNotifyMsg: how conditions, logic modifiers, avatars, the GUI and scripts
// tell responders and script modifiers what happened.
//
// A notification carries a type, a float state, an id chosen by the sender
// and an ordered list of event records (proEventData), each naming the keys
// and values of one event: a collision, a click, a region entered, an
// activation and so on. A logic modifier's trigger, for one, sends state 1.0
// with an activation record whose activate flag is true.
//
// The message owns its records: adders copy what they are given, ClearEvents
// and the destructor delete them. Reading a record of a type that has no kind
// leaves its slot empty, so anything that walks the list skips empty slots.
// Notifications travel to other players (kNetPropagate is set from birth), in
// the plain record or, inside versioned game messages, the versioned one.
#pragma once

#include "CoreLib/crGeometry3.h"
#include "CoreLib/stString.h"
#include "vnMessage/voMessage.h"

#include <cstdint>
#include <memory>
#include <vector>

class crBitVector;
class proFieldReader; // reads a kind's fields in either form; lives with the readers

// proEventData: one event record of a notification. Not a creatable: the
// record names its kind by the int32 fEventType, and the static readers make
// the kind's object from it. Each kind streams its own fields (IRead, IWrite)
// and its versioned form (IReadVersion, IWriteVersion: a content bit vector,
// then the fields whose bits are set).
class proEventData {
public:
    enum eventType {
        kCollision = 1,
        kPicked = 2,
        kControlKey = 3,
        kVariable = 4,
        kFacing = 5,
        kContained = 6,
        kActivate = 7,
        kCallback = 8,
        kResponderState = 9,
        kMultiStage = 10,
        kSpawned = 11,
        kClickDrag = 12,
        kCoop = 13,
        kOfferLinkingBook = 14,
        kBook = 15,
        kClimbingBlockerHit = 16,
        kNone = 17, // no kind has it
    };

    // The value kind of a variable record.
    enum dataType { kFloat = 1, kKey = 2, kInt = 3, kNull = 4, kNotta = 5 };

    // The fEvent of a multi-stage record.
    enum multiStageEventType {
        kEnterStage = 1,
        kBeginingOfLoop = 2,
        kAdvanceNextStage = 3,
        kRegressPrevStage = 4,
        kNothing = 5,
    };

    // Content bit of every versioned record's frame.
    enum proEventDataFlags { kProEventDataType = 0 };

    virtual ~proEventData() = default;

    int32_t fEventType; // eventType

    // A new, empty record of the kind for type; null for a type without one
    // (click-drag included: its record carries nothing to read).
    static std::unique_ptr<proEventData> ICreateEventDataType(int32_t type);

    // Plain form: int32 type, then the kind's fields. The reader gives null
    // for a type without a kind (nothing more is read); it sets refused and
    // gives null when the kind's fields were malformed.
    static std::unique_ptr<proEventData> Read(crStream* stream, crResMgr* mgr, bool& refused);
    void Write(crStream* stream, crResMgr* mgr);

    // Versioned form: a bit vector (kProEventDataType), the type when its bit
    // is set, then the kind's versioned fields. Without the bit or without a
    // kind the reader gives null and reads nothing more.
    static std::unique_ptr<proEventData> ReadVersion(crStream* stream, crResMgr* mgr,
                                                     bool& refused);
    void WriteVersion(crStream* stream, crResMgr* mgr);

protected:
    explicit proEventData(int32_t type) : fEventType(type) {}

    // Hooks of the kinds. The readers return false for a malformed record.
    virtual void IInit() {}
    virtual void IDestruct() {}
    virtual bool IRead(crStream* stream, crResMgr* mgr);
    virtual void IWrite(crStream* stream, crResMgr* mgr);
    virtual bool IReadVersion(crStream* stream, crResMgr* mgr);
    virtual void IWriteVersion(crStream* stream, crResMgr* mgr);

    // A kind's content bit vector; false (logged by the message) when it is
    // longer than the record.
    static bool IReadContents(crStream* stream, crBitVector& contents);

private:
    // After the record's type: makes its kind and reads its fields in one
    // form; sets refused and gives null when they were malformed.
    static std::unique_ptr<proEventData> IReadTyped(crStream* stream, crResMgr* mgr, bool versioned,
                                                    bool& refused);
};

// The hooks every streamed kind overrides, opening a protected section.
// IReadFields is the kind's one list of its fields, which both IRead and
// IReadVersion go through; IWrite writes them. The hook bodies that are alike
// for every kind are defined once, in the source file.
#define PRO_EVENT_DATA_HOOKS()                                                                     \
protected:                                                                                         \
    bool IRead(crStream* stream, crResMgr* mgr) override;                                          \
    void IWrite(crStream* stream, crResMgr* mgr) override;                                         \
    bool IReadVersion(crStream* stream, crResMgr* mgr) override;                                   \
    void IWriteVersion(crStream* stream, crResMgr* mgr) override;                                  \
    bool IReadFields(proFieldReader& in);

class proCollisionEventData : public proEventData {
public:
    enum proCollisionFlags {
        kProCollisionEnter = 0,
        kProCollisionHitter = 1,
        kProCollisionHittee = 2
    };
    proCollisionEventData() : proEventData(kCollision) {}

    bool fEnter = false; // true when the hitter enters, false when it leaves
    voKey fHitter;       // the object that moved in
    voKey fHittee;       // the object that was hit

    PRO_EVENT_DATA_HOOKS()
};

class proPickedEventData : public proEventData {
public:
    enum ProPickedFlags {
        kProPickedPicker = 0,
        kProPickedPicked = 1,
        kProPickedEnabled = 2,
        kProPickedHitPoint = 3
    };
    proPickedEventData() : proEventData(kPicked) {}

    voKey fPicker;
    voKey fPicked;
    bool fEnabled = false; // picking is enabled
    crPoint3 fHitPoint;    // the world point hit

    PRO_EVENT_DATA_HOOKS()
};

class proControlKeyEventData : public proEventData {
public:
    enum ProControlFlags { kProControlKey = 0, kProControlDown = 1 };
    proControlKeyEventData() : proEventData(kControlKey) {}

    int32_t fControlKey = 0; // control code
    bool fDown = false;      // pressed (true) or released

    PRO_EVENT_DATA_HOOKS()
};

class proVariableEventData : public proEventData {
public:
    enum ProVariableFlags {
        kProVariableName = 0,
        kProVariableDataType = 1,
        kProVariableNumber = 2,
        kProVariableKey = 3
    };
    proVariableEventData() : proEventData(kVariable) {}
    ~proVariableEventData() override { IDestruct(); }

    ST::string fName;
    int32_t fDataType = kNotta; // dataType
    voKey fKey;                 // the value when kKey
    // The value when kFloat or kInt; the same four bytes either way.
    union {
        float f;
        int32_t i;
    } fNumber = {0.f};

    PRO_EVENT_DATA_HOOKS()
    void IInit() override { fName = ST::string(); }
    void IDestruct() override { fName = ST::string(); }

    // The four number bytes: float for kFloat, int32 for kInt; any other
    // type writes int32 0 and reads four bytes that it drops.
    virtual void IReadNumber(crStream* stream);
    virtual void IWriteNumber(crStream* stream);
};

class proFacingEventData : public proEventData {
public:
    enum ProFacingFlags {
        kProFacingFacer = 0,
        kProFacingFacee = 1,
        kProFacingDot = 2,
        kProFacingEnabled = 3
    };
    proFacingEventData() : proEventData(kFacing) {}

    voKey fFacer;         // the facing object
    voKey fFacee;         // the object faced
    float dot = 0.f;      // dot product of their directions
    bool enabled = false; // the test is enabled

    PRO_EVENT_DATA_HOOKS()
};

class proContainedEventData : public proEventData {
public:
    enum ProContainedFlags {
        kProContainedContained = 0,
        kProContainedContainer = 1,
        kProContainedEntering = 2
    };
    proContainedEventData() : proEventData(kContained) {}

    voKey fContained;       // the object in the region
    voKey fContainer;       // the region
    bool fEntering = false; // entering (true) or leaving

    PRO_EVENT_DATA_HOOKS()
};

class proActivateEventData : public proEventData {
public:
    enum ProActivateFlags { kProActivateActive = 0, kProActivateActivate = 1 };
    proActivateEventData() : proEventData(kActivate) {}

    bool fActive = false;   // the sender is active
    bool fActivate = false; // activate (true) or deactivate

    PRO_EVENT_DATA_HOOKS()
};

class proCallbackEventData : public proEventData {
public:
    enum ProCallbackFlags { kProCallbackEventType = 0 };
    proCallbackEventData() : proEventData(kCallback) {}

    // The callback's event number. It hides the record's own type, which
    // stays kCallback (reach it as proEventData::fEventType).
    int32_t fEventType = 0;

    PRO_EVENT_DATA_HOOKS()
};

class proResponderStateEventData : public proEventData {
public:
    enum ProResponderFlags { kProResponderState = 0 };
    proResponderStateEventData() : proEventData(kResponderState) {}

    int32_t fState = 0; // the responder state to change to

    PRO_EVENT_DATA_HOOKS()
};

class proMultiStageEventData : public proEventData {
public:
    enum ProMultiStageFlags {
        kProMultiStageStage = 0,
        kProMultiStageEvent = 1,
        kProMultiStageAvatar = 2
    };
    proMultiStageEventData() : proEventData(kMultiStage) {}

    int32_t fStage = 0; // stage number
    int32_t fEvent = 0; // multiStageEventType
    voKey fAvatar;      // the avatar that runs the behaviour

    PRO_EVENT_DATA_HOOKS()
};

class proSpawnedEventData : public proEventData {
public:
    enum ProSpawnedFlags { kProSpawnedSpawner = 0, kProSpawnedSpawnee = 1 };
    proSpawnedEventData() : proEventData(kSpawned) {}

    voKey fSpawner;
    voKey fSpawnee;

    PRO_EVENT_DATA_HOOKS()
};

// A drag is for this process only: its record is the type word alone, and a
// record read back by type makes no object.
class proClickDragEventData : public proEventData {
public:
    proClickDragEventData() : proEventData(kClickDrag) {}

    voKey picker;        // who drags
    voKey picked;        // what is dragged
    float animPos = 0.f; // the animation position
};

class proCoopEventData : public proEventData {
public:
    enum ProCoopFlags { kProCoopID = 0, kProCoopSerial = 1 };
    proCoopEventData() : proEventData(kCoop) {}

    uint32_t fID = 0;     // initiator id of the cooperative behaviour
    uint16_t fSerial = 0; // its serial

    PRO_EVENT_DATA_HOOKS()
};

class proOfferLinkingBookEventData : public proEventData {
public:
    enum ProOfferFlags { kProOfferOfferer = 0, kProOfferTargetAge = 1, kProOfferOfferee = 2 };
    proOfferLinkingBookEventData() : proEventData(kOfferLinkingBook) {}

    voKey offerer;         // the offering avatar
    int32_t targetAge = 0; // the target age
    int32_t offeree = 0;   // the player offered to

    PRO_EVENT_DATA_HOOKS()
};

class proBookEventData : public proEventData {
public:
    enum ProBookFlags { kProBookEvent = 0, kProBookLinkID = 1 };
    proBookEventData() : proEventData(kBook) {}

    uint32_t fEvent = 0;
    uint32_t fLinkID = 0;

    PRO_EVENT_DATA_HOOKS()
};

class proClimbingBlockerHitEventData : public proEventData {
public:
    enum proClimbingBlockerHitFlags { kProClimbingBlockerKey = 0 };
    proClimbingBlockerHitEventData() : proEventData(kClimbingBlockerHit) {}

    voKey fBlockerKey; // the climbing blocker that was hit

    PRO_EVENT_DATA_HOOKS()
};

class voNotifyMsg : public voMessage {
    VO_CREATABLE(voNotifyMsg, voMessage)
public:
    enum notificationType {
        kActivator = 0,
        kVarNotification = 1,
        kNotifySelf = 2,
        kResponderFF = 3,
        kResponderChangeState = 4,
    };

    // Content bits of the versioned record.
    enum NotifyMsgFlags {
        kNotifyMsgType = 0,
        kNotifyMsgState = 1,
        kNotifyMsgID = 2,
        kNotifyMsgEDs = 3,
    };

    // No sender or receivers, time stamp 0, kLocalPropagate | kNetPropagate,
    // type kActivator, state 0, id 0, no records. The second form sets the
    // sender and appends the receiver, also when it is empty.
    voNotifyMsg();
    voNotifyMsg(const voKey& sender, const voKey& receiver);
    ~voNotifyMsg() override;

    int32_t fType = kActivator; // notificationType
    float fState = 0.f;         // carried to the receivers
    int32_t fID = 0;            // chosen by the sender

    void SetType(int32_t type) { fType = type; }
    void SetState(float state) { fState = state; }

    // Adders. Each appends a new record; the adders of kinds that a message
    // holds at most once first delete the first record of the same type.
    void AddCollisionEvent(bool enter, const voKey& hitter, const voKey& hittee,
                           bool onlyOneCollision = true);
    void AddPickEvent(const voKey& picker, const voKey& picked, bool enabled,
                      const crPoint3& hitPoint);
    void AddControlKeyEvent(int32_t controlKey, bool down);
    void AddVariableEvent(const ST::string& name, float number);
    void AddVariableEvent(const ST::string& name, int32_t number);
    void AddVariableEvent(const ST::string& name); // a name without a value
    void AddVariableEvent(const ST::string& name, const voKey& key);
    void AddFacingEvent(const voKey& facer, const voKey& facee, float dot, bool enabled);
    void AddContainerEvent(const voKey& container, const voKey& contained, bool entering);
    void AddActivateEvent(bool activate);
    void AddCallbackEvent(int32_t event);
    void AddResponderStateEvent(int32_t state);
    void AddMultiStageEvent(int32_t stage, int32_t event, const voKey& avatar);
    void AddSpawnedEvent(const voKey& spawner, const voKey& spawnee);
    void AddClickDragEvent(const voKey& picker, const voKey& picked, float animPos);
    void AddCoopEvent(uint32_t id, uint16_t serial);
    void AddOfferBookEvent(const voKey& offerer, int32_t targetAge, int32_t offeree);
    void AddBookEvent(uint32_t event, uint32_t linkID);
    void AddHitClimbingBlockerEvent(const voKey& blocker);

    // Adds a copy of a record of any kind through the adder of its type (so
    // the adders' replacement rules apply). A variable record of another
    // value kind than float, int, null or key, and a record of a type
    // without a kind, add nothing. The caller keeps its record.
    void AddEvent(const proEventData* ed);

    // Records. Slots may be empty after reading; GetEventRecord gives null
    // for them (and for an index past the end).
    proEventData* FindEventRecord(int32_t type) const;
    size_t GetEventCount() const { return fEvents.size(); }
    proEventData* GetEventRecord(size_t i) const {
        return i < fEvents.size() ? fEvents[i].get() : nullptr;
    }
    void ClearEvents();

    // The avatar of the first collision, pick, multi-stage or spawned
    // record (its hitter, picker, avatar or spawnee), even when that key is
    // empty; an empty key without such a record.
    voKey GetAvatarKey() const;

    // Plain record: base record, i32 type, f32 state, i32 id, u32 record
    // count, the records. Only present records are written and counted.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
    // Versioned record: versioned base record, content bits, then type,
    // state, id and the counted records as their bits say. A notification
    // about the local player's own avatar read this way is delivered as a
    // local message that starts a new cascade.
    void ReadVersion(crStream* stream, crResMgr* mgr) override;
    void WriteVersion(crStream* stream, crResMgr* mgr) override;

    // Sets kNetPropagate and zeroes type, state and id.
    virtual void IInit();

private:
    // Appends ed; with replace, first deletes the first record of its type.
    void IAddEvent(std::unique_ptr<proEventData> ed, bool replace);
    // A new, empty record of Kind added as IAddEvent does, for its adder to
    // fill; the message owns it.
    template <class Kind>
    Kind& IAdd(bool replace);
    // A new variable record with its name and value kind; never replaces.
    proVariableEventData& IAddVariable(const ST::string& name, int32_t dataType);
    // Reads count records in one form; false after a refused one (logged,
    // message left inert).
    bool IReadEvents(crStream* stream, crResMgr* mgr, bool versioned);
    // Writes the count of present records, then each in one form.
    void IWriteEvents(crStream* stream, crResMgr* mgr, bool versioned);
    // Logs reason, drops every record and leaves the message inert.
    void IRefuse(const ST::string& reason);

    std::vector<std::unique_ptr<proEventData>> fEvents; // owned; slots may be empty
};
