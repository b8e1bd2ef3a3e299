// voStateDataRecord: the values of one state description — one state
// variable per variable of the description — and their binary form.
//
// The simple variables and the nested-record variables are kept in two
// lists, each in description order; in the stream a variable is named by its
// position within its own list. The record points at its description without
// owning it (the state-description manager keeps descriptions for the life
// of the process) and owns its variables. The binary form is: an optional
// stream header naming the description and version, then the body with the
// used (or dirty) variables. Reading merges into the values already held and
// converts a record of an older version to the newest description.
//
// A creatable (class index 1128) so that messages and vault nodes can carry
// it; main thread only.
#pragma once

#include "CoreLib/stString.h"
#include "vnKeyedObject/voUoid.h"
#include "voCreatable.h"
#include "voSDL/voSDL.h"
#include "voSDL/voSDStateVariable.h"
#include "voSDL/voSimpleStateVariable.h"

#include <cstdint>
#include <memory>
#include <vector>

class crStream;
class voStateDescriptor;

class voStateDataRecord : public voCreatable {
    VO_CREATABLE(voStateDataRecord, voCreatable)
public:
    enum Flags : uint32_t {
        kVolatile = 0x1, // stored and sent, not interpreted here
    };

    // Format byte of a record body.
    static constexpr uint8_t kIOVersion = 6;

    using SimpleVarsList = std::vector<std::unique_ptr<voSimpleStateVariable>>;
    using SDVarsList = std::vector<std::unique_ptr<voSDStateVariable>>;

    // An empty record (no description).
    voStateDataRecord() = default;
    // A record of the named description (voSDL::kLatestVersion: the
    // newest); empty when the manager has none.
    voStateDataRecord(const ST::string& name, int version = voSDL::kLatestVersion);
    explicit voStateDataRecord(const voStateDescriptor* desc);
    ~voStateDataRecord() override;

    // Description
    const voStateDescriptor* GetDescriptor() const { return fDescriptor; }
    // Rebuilds the variables for desc (allocated and reset); null empties.
    void SetDescriptor(const voStateDescriptor* desc) { IInitDescriptor(desc); }
    void IInitDescriptor(const voStateDescriptor* desc);

    // Record fields
    uint32_t GetFlags() const { return fFlags; }
    void SetFlags(uint32_t flags) { fFlags = flags; }
    const voUoid& GetAssocObject() const { return fAssocObject; }
    void SetAssocObject(const voUoid& uoid) { fAssocObject = uoid; }

    // Variables. The finders compare names without ASCII case, through the
    // description's index, and log "Failed to find SDL var" for a missing
    // name.
    voSimpleStateVariable* FindVar(const ST::string& name) const;
    voSDStateVariable* FindSDVar(const ST::string& name) const;
    int GetNumVars() const { return static_cast<int>(fVarsList.size()); }
    voSimpleStateVariable* GetVar(int i) const;
    int GetNumSDVars() const { return static_cast<int>(fSDVarsList.size()); }
    voSDStateVariable* GetSDVar(int i) const;

    // Used and dirty variables
    int GetNumUsedVars() const;
    int GetUsedVars(std::vector<voSimpleStateVariable*>* out) const;
    bool HasUsedVars() const { return GetNumUsedVars() > 0; }
    int GetNumDirtyVars() const;
    int GetDirtyVars(std::vector<voSimpleStateVariable*>* out) const;
    bool HasDirtyVars() const { return GetNumDirtyVars() > 0; }
    int GetNumUsedSDVars() const;
    int GetUsedSDVars(std::vector<voSDStateVariable*>* out) const;
    bool HasUsedSDVars() const { return GetNumUsedSDVars() > 0; }
    int GetNumDirtySDVars() const;
    int GetDirtySDVars(std::vector<voSDStateVariable*>* out) const;
    bool HasDirtySDVars() const { return GetNumDirtySDVars() > 0; }
    bool IsUsed() const { return HasUsedVars() || HasUsedSDVars(); }
    bool IsDirty() const { return HasDirtyVars() || HasDirtySDVars(); }

    // Every simple variable, then every nested one, from its defaults.
    void SetFromDefaults(bool timeStampNow);

    // Binary form. The header names the description (an object id follows
    // when one is given); ReadStreamHeader gives false for a header without
    // the format bit or cut short. The body is written with the used (or,
    // with voSDL::kDirtyOnly, the dirty) variables; Write gives false, and
    // writes nothing, when a list of nested records cannot be written. Read
    // gives false for a body it refuses; the record then holds whatever was
    // read before the fault.
    void WriteStreamHeader(crStream* stream, const voUoid* objectID = nullptr) const;
    static bool ReadStreamHeader(crStream* stream, ST::string* name, int* version,
                                 voUoid* objectID = nullptr);
    bool Write(crStream* stream, float timeConvert = 0.f, uint32_t writeOptions = 0);
    bool Read(crStream* stream, float timeConvert = 0.f, uint32_t readOptions = 0);
    // The creatable record forms are not used for state records.
    using voCreatable::Read;
    using voCreatable::Write;

    // Copying, conversion and merging. CopyFrom makes this record a copy of
    // other. ConvertTo carries the values over to another version of the
    // description (false, nothing changed, without a description, and with a
    // refusal line when the record would grow by more than
    // voSDL::kMaxRecordBytes of memory or, during a read, than the read's
    // budget has left: lists keep their lengths, so a newer description with larger
    // nested records would multiply what they build). UpdateFrom
    // merges other's used (dirty with kDirtyOnly) values into this record
    // and sends change notices; false, nothing merged, when other follows
    // another description or cannot be matched.
    void CopyFrom(const voStateDataRecord& other, uint32_t options = 0);
    bool ConvertTo(const voStateDescriptor* desc, bool force = false);
    bool UpdateFrom(const voStateDataRecord& other, uint32_t options = 0);

    // Same description, equal simple and nested variables.
    bool IsEqualTo(const voStateDataRecord& other) const;

    // Debug text to the object debugger's log (nothing without one), or to
    // a stream, one line per item.
    void DumpToObjectDebugger(const char* msg, bool dirtyOnly = false, int level = 0) const;
    void DumpToStream(crStream* stream, bool dirtyOnly = false, int level = 0) const;

private:
    // The finders without the line for a missing name.
    voSimpleStateVariable* IFindVar(const ST::string& name) const;
    voSDStateVariable* IFindSDVar(const ST::string& name) const;
    // The header line of a dump.
    ST::string IDumpLine(bool dirtyOnly, int level) const;
    // Sends notices to simple variable i's notifiers when incoming differs.
    void INotifyChange(voSimpleStateVariable* held, const voSimpleStateVariable* incoming) const;
    // The body writer, into a stream that the caller throws away on failure.
    bool IWrite(crStream* stream, float timeConvert, uint32_t writeOptions);
    bool IReadBody(crStream* stream, float timeConvert, uint32_t readOptions);
    // ConvertTo without its bound; nested records are carried over by it.
    void IConvertTo(const voStateDescriptor* desc, bool force);
    // What the record takes in memory now, and what it would take carried
    // over to desc (voSDLMemory.h).
    uint64_t IBuiltBytes() const;
    uint64_t IConvertedBytes(const voStateDescriptor* desc) const;

    const voStateDescriptor* fDescriptor = nullptr; // not owned; null for an empty record
    voUoid fAssocObject;                            // the object the record belongs to
    SimpleVarsList fVarsList;                       // simple variables, description order
    SDVarsList fSDVarsList;                         // nested variables, description order
    uint32_t fFlags = 0;                            // Flags bits
};
