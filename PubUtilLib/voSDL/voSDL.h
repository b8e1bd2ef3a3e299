// voSDL: constants shared by every reader and writer of state descriptions
// and state records, and the two process-wide hooks the state code reads.
//
// The enumerators are part of the binary record format (ContentsFlags) or of
// the callers' contracts (RWOptions); their values never change.
#pragma once

#include "CoreLib/stString.h"

#include <cstdint>

namespace voSDL {

// Ask FindDescriptor for the newest version of a description.
inline constexpr int kLatestVersion = -1;
// Upper bound (exclusive) of a variable-length list read from a stream.
inline constexpr int kMaxListSize = 9999;
// Bounds on what a description from the server may make one record build.
// The size of a fresh record is the memory it takes (voSDLMemory.h): the
// record, every variable with its copy of its descriptor's texts and its
// value components, and every nested record made for a fixed count; the
// depth counts the levels of nested descriptions (1: none). A description
// past either bound is refused when it is parsed. One record read, or one
// conversion, may make a record grow by at most kMaxRecordBytes more (the
// values of lists, the records of lists), besides the texts and objects
// whose bytes the stream itself carries.
inline constexpr uint64_t kMaxRecordBytes = uint64_t(4) << 20;
inline constexpr int kMaxNestingDepth = 16;
// Bytes of a string32 element.
inline constexpr int kMaxStringLen = 32;
// Name of an age's state-hook object.
inline constexpr const char* kAgeSDLObjectName = "AgeSDLHook";

// voSDLMgr behaviour bits.
enum BehaviorFlags : uint32_t {
    kDisallowTimeStamping = 0x1, // reading never takes the current time as a time stamp
};

// Bits written into headers, notification blocks and save-flags bytes.
enum ContentsFlags : uint32_t {
    kHasUoid = 0x1,
    kHasNotificationInfo = 0x2,
    kHasTimeStamp = 0x4,
    kSameAsDefault = 0x8,
    kHasDirtyFlag = 0x10,
    kWantTimeStamp = 0x20,
    kAddedVarLengthIO = 0x8000,
};

// Options of every record read and write.
enum RWOptions : uint32_t {
    kDirtyOnly = 0x1,
    kSkipNotificationInfo = 0x2,
    kBroadcast = 0x4,
    kWriteTimeStamps = 0x8,
    kTimeStampOnRead = 0x10,
    kTimeStampOnWrite = 0x20,
    kKeepDirty = 0x40,
    kDontWriteDirtyFlag = 0x80,
    kMakeDirty = 0x100,
    kDirtyNonDefaults = 0x200,
    kForceConvert = 0x400,
};

// The client's game-time offset in seconds (the engine timer's seconds minus
// the calendar seconds since 1970): subtracted when a script time is stored
// into a time variable, added when one is read. Zero until the client fixes
// it on its first frame. Both read and write the one offset of
// voClientUnifiedTime.
double GetGameTimeOffset();
void SetGameTimeOffset(double seconds);

// Where record dumps and merge diagnostics go: the network object debugger's
// log. Null (the default) means there is no debugger and dumps produce
// nothing. The pointer holds no ownership; whoever installs a log removes it
// before destroying it.
class ObjectDebugLog {
public:
    virtual ~ObjectDebugLog() = default;
    virtual bool GetDebugging() const = 0;
    virtual void LogMsg(const ST::string& text) = 0;
};
ObjectDebugLog* GetObjectDebugLog();
void SetObjectDebugLog(ObjectDebugLog* log);

} // namespace voSDL
