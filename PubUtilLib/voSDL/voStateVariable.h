// voStateVariable: the base of the values a state record holds, one per
// variable of the record's description.
//
// A variable is "used" once a value was set, defaulted or read into it and
// "dirty" once it was set since its flags were last cleared (only a new
// Alloc clears them). Every variable block in a record stream begins with a
// notification block that carries the variable's hint text. Variables belong
// to their record and are used on the main thread only.
//
// Also here: voStateVarNotificationInfo (the hint) and voStateChangeNotifier
// (one registration for change notices on a simple variable).
#pragma once

#include "CoreLib/stString.h"
#include "vnKeyedObject/voKey.h"
#include "voUnifiedTime/voUnifiedTime.h"

#include <cstdint>
#include <vector>

class crStream;
class voSDStateVariable;
class voSimpleStateVariable;
class voVarDescriptor;

// The text that travels with a value in its notification block.
class voStateVarNotificationInfo {
public:
    const ST::string& GetHintString() const { return fHintString; }
    void SetHintString(const ST::string& hint) { fHintString = hint; }

    ST::string fHintString;
};

// Who is told when a simple variable's value changes by more than fDelta
// (0: any change). Holds handles on its receivers' keys.
class voStateChangeNotifier {
public:
    voStateChangeNotifier() = default;
    voStateChangeNotifier(float delta, const voKey& key) : fDelta(delta) { fKeys.push_back(key); }

    // Appends the key unless this notifier already has it.
    void AddNotificationKey(const voKey& key);
    // Removes the key; true when it was there.
    bool RemoveNotificationKey(const voKey& key);

    float fDelta = 0.f;       // smallest change worth a notice
    std::vector<voKey> fKeys; // the receivers

    // The player whose change is being applied, put into every notice.
    inline static int32_t fCurrentPlayerID = 0;
};

class voStateVariable {
public:
    enum Flags : uint32_t {
        kDirty = 0x1, // changed since last cleared
        kUsed = 0x2,  // holds a value that was set or read
    };

    voStateVariable() = default;
    virtual ~voStateVariable() = default;
    voStateVariable(const voStateVariable&) = delete;
    voStateVariable& operator=(const voStateVariable&) = delete;

    // Shape
    virtual int GetCount() const = 0;
    virtual voSimpleStateVariable* GetAsSimpleStateVar() { return nullptr; }
    virtual voSDStateVariable* GetAsSDStateVar() { return nullptr; }
    virtual voVarDescriptor* GetVarDescriptor() = 0;
    virtual const voVarDescriptor* GetVarDescriptor() const = 0;
    // Makes room for count elements (-1: the descriptor's count).
    virtual void Alloc(int count = -1) = 0;

    // State
    virtual bool IsDirty() const { return (fFlags & kDirty) != 0; }
    virtual bool IsUsed() const { return (fFlags & kUsed) != 0; }
    virtual void SetFromDefaults(bool timeStampNow) = 0;
    virtual void TimeStamp(const voUnifiedTime& time) { (void)time; }
    virtual voUnifiedTime GetTimeStamp() const { return voUnifiedTime(); }

    // Debug text (the base writes nothing).
    virtual void DumpToObjectDebugger(bool dirtyOnly, int level) const {
        (void)dirtyOnly;
        (void)level;
    }
    virtual void DumpToStream(crStream* stream, bool dirtyOnly, int level) const {
        (void)stream;
        (void)dirtyOnly;
        (void)level;
    }

    // The variable's block in a record stream, notification block first.
    // ReadData gives false for a block it refuses; WriteData gives false
    // when the value cannot be written (nothing is then of use).
    virtual bool ReadData(crStream* stream, float timeConvert, uint32_t readOptions);
    virtual bool WriteData(crStream* stream, float timeConvert, uint32_t writeOptions);

    // Names
    ST::string GetName() const;
    bool IsNamed(const ST::string& name) const;

    // Flags
    void SetDirty(bool on) { fFlags = on ? (fFlags | kDirty) : (fFlags & ~kDirty); }
    void SetUsed(bool on) { fFlags = on ? (fFlags | kUsed) : (fFlags & ~kUsed); }

    voStateVarNotificationInfo& GetNotificationInfo() { return fNotificationInfo; }
    const voStateVarNotificationInfo& GetNotificationInfo() const { return fNotificationInfo; }

protected:
    // Notification block: one byte 0 with kSkipNotificationInfo, else
    // kHasNotificationInfo, a byte 0 and the hint as a safe string.
    void IWriteNotificationInfo(crStream* stream, uint32_t writeOptions) const;
    bool IReadNotificationInfo(crStream* stream, uint32_t readOptions);

    uint32_t fFlags = 0;                          // Flags bits
    voStateVarNotificationInfo fNotificationInfo; // hint carried with the value
};
