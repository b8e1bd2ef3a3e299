// voResManager: loading and unloading objects, and reading one object from
// its page record.
#include "voResMgr/voResManager.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "vnDispatch/voDispatch.h"
#include "vnFactory/voFactory.h"
#include "vnKeyedObject/crKeyedObject.h"
#include "vnKeyedObject/voKeyImp.h"
#include "voResMgr/voRegistryNode.h"
#include "voResMgr/voResManagerDetail.h"
#include "voResMgr/voResMgrLog.h"
#include "voStatusLog/voStatusLog.h"

#include <array>
#include <climits>
#include <cstddef>
#include <exception>
#include <memory_resource>
#include <unordered_set>
#include <vector>

using voResManagerDetail::IImp;
using voResManagerDetail::INowNanos;
using voResManagerDetail::IRecordDepth;
using voResManagerDetail::kUnreadableKey;

namespace {

const char* IClassName(uint16_t classIndex) {
    const char* name = voFactory::GetNameOfClass(classIndex);
    return name ? name : "(unknown class)";
}

// Time spent in object reads, nested reads included, for the read timing.
uint64_t gReadTimeNanos = 0;

// The bytes of the record being read. Most records are small and read one
// after another, so one buffer serves them all instead of an allocation per
// record; a read nested in another (an object loading one it refers to
// while it reads) or a large record gets a buffer of its own, so the kept
// buffer never holds a big record's bytes after it.
class IRecordBuffer {
public:
    IRecordBuffer() : fShared(!tInUse) {
        if (fShared)
            tInUse = true;
    }
    ~IRecordBuffer() {
        if (fShared)
            tInUse = false;
    }
    IRecordBuffer(const IRecordBuffer&) = delete;
    IRecordBuffer& operator=(const IRecordBuffer&) = delete;

    uint8_t* Get(uint32_t length) {
        std::vector<uint8_t>& bytes = fShared && length <= kKeptBytes ? tBytes : fOwn;
        if (bytes.size() < length)
            bytes.resize(length);
        return bytes.data();
    }

private:
    static constexpr uint32_t kKeptBytes = 64 * 1024;
    static thread_local std::vector<uint8_t> tBytes;
    static thread_local bool tInUse;
    bool fShared;
    std::vector<uint8_t> fOwn;
};
thread_local std::vector<uint8_t> IRecordBuffer::tBytes;
thread_local bool IRecordBuffer::tInUse = false;

} // namespace

// ===========================================================================
// Loading objects

bool voResManager::Load(const voKey& objKey) {
    if (!objKey)
        return false;
    if (fReadingObject) {
        fQueuedReads.push_back(objKey);
        return true;
    }
    return objKey->VerifyLoaded() != nullptr;
}

bool voResManager::Unload(const voKey& objKey) {
    if (!objKey)
        return false;
    IImp(objKey)->UnRegister();
    if (fDispatch)
        fDispatch->UnRegisterAll(objKey);
    return true;
}

bool voResManager::ReadObject(voKeyImp* key) {
    if (!key)
        return false;
    // Reading a loaded object again would leave its first copy attached to
    // nothing.
    if (key->ObjectIsLoaded())
        return true;

    // Loads queued during a read run after it, depth first, and the key's
    // waiting references are delivered once they are done. An explicit list
    // of steps instead of nested calls keeps a long chain of references from
    // exhausting the stack.
    struct Step {
        voKey fKey;
        voRegistryPageNode* fPage; // notify steps: the page whose stream to close
        bool fNotify;
    };
    std::vector<Step> steps;
    steps.reserve(4); // the read and its notice, and a few loads it queues
    steps.push_back({voKey(key), nullptr, false});
    // Each key is read at most once a cascade: a record that fails after
    // asking for loads of others (which ask for it again) would otherwise be
    // read again and again for ever. The first key is read first and is not
    // kept in the set: most reads are of one object and make no set at all.
    // A room's cascade holds every object of the room: the set's nodes come
    // from one growing buffer, let go of together with the set, and it
    // holds the records by address, each kept alive by a handle in
    // attemptedHeld so that no other record takes its address meanwhile.
    std::array<std::byte, 1024> firstNodes;
    std::pmr::monotonic_buffer_resource nodes(firstNodes.data(), firstNodes.size());
    std::pmr::unordered_set<const voKeyImp*> attempted(&nodes);
    std::vector<voKey> attemptedHeld;
    bool result = false;
    bool first = true;

    while (!steps.empty()) {
        Step step = std::move(steps.back());
        steps.pop_back();
        voKeyImp* imp = IImp(step.fKey);

        if (step.fNotify) {
            INotifyCreated(imp);
            if (step.fPage)
                step.fPage->CloseStream();
            continue;
        }
        if (!first) {
            if (imp->ObjectIsLoaded() || imp == key || !attempted.insert(imp).second)
                continue;
            attemptedHeld.push_back(step.fKey);
        }

        voRegistryPageNode* page = nullptr;
        bool openedStream = false;
        const bool ok = IReadOne(imp, &page, &openedStream);
        if (first) {
            result = ok;
            first = false;
        }
        if (!page)
            continue;

        steps.push_back({step.fKey, openedStream ? page : nullptr, true});
        std::vector<voKey> queued = std::move(fQueuedReads);
        fQueuedReads.clear();
        for (auto it = queued.rbegin(); it != queued.rend(); ++it)
            steps.push_back({std::move(*it), nullptr, false});
    }
    return result;
}

bool voResManager::IReadOne(voKeyImp* key, voRegistryPageNode** page, bool* openedStream) {
    const voLocation& location = key->GetUoid().GetLocation();
    // The location's text is made only for the line: this runs for every
    // object read, mostly with the details off.
    if (voResMgrLog::IsLogging(voResMgrLog::kDetails)) {
        voResMgrLog::Line(voResMgrLog::kDetails,
                          "   ...Opening page data stream for location {}...",
                          location.StringIze());
    }
    *page = FindPage(location);
    if (!*page) {
        voResMgrLog::Line(voResMgrLog::kReads, "   ...Data stream failed to open on read!");
        return false;
    }

    const bool wasReading = fReadingObject;
    fReadingObject = true;
    crStream* stream = (*page)->OpenStream();
    const bool ok = stream && IReadObject(key, stream);
    fReadingObject = wasReading;
    *openedStream = stream != nullptr;
    return ok;
}

void voResManager::INotifyCreated(voKeyImp* key) {
    // A read that gave no object has nothing to announce: its requesters stay
    // waiting for a later read.
    crKeyedObject* obj = key->ObjectIsLoaded();
    if (!obj)
        return;
    obj->Ref();
    key->NotifyCreated();
    obj->UnRef();
}

crKeyedObject* voResManager::IGetSharedObject(voKeyImp* key) {
    voKeyImp* original = IImp(key->GetCloneOwner());
    if (!original)
        return nullptr;
    for (size_t i = 0; i < original->GetNumClones(); ++i) {
        voKeyImp* clone = original->GetCloneByIdx(i);
        crKeyedObject* loaded = clone ? clone->ObjectIsLoaded() : nullptr;
        if (!loaded)
            continue;
        if (crKeyedObject* shared = loaded->GetSharedObject())
            return shared;
    }
    return nullptr;
}

bool voResManager::IReadObject(voKeyImp* key, crStream* stream) {
    const uint64_t startNanos = fLogReadTimes ? INowNanos() : 0;
    const uint64_t startAccum = gReadTimeNanos;

    const voUoid& uoid = key->GetUoid();
    if (!uoid.GetLoadMask().MatchesCurrent() || key->GetStartPos() == voKeyImp::kUnknownPos ||
        key->GetDataLen() == voKeyImp::kUnknownPos) {
        return false;
    }

    const char* className = IClassName(uoid.GetClassType());
    voResMgrLog::Line(voResMgrLog::kReads, "   Reading object {}::{}", className,
                      uoid.GetObjectName());

    const bool isClone = uoid.IsClone();
    bool setClone = false;
    crKeyedObject* shared = nullptr;
    voResMgrLog::Line(voResMgrLog::kDetails, "   ...is{} a clone", isClone ? "" : " not");
    if (isClone) {
        if (fCurCloneID != uoid.GetCloneID()) {
            voResMgrLog::Line(voResMgrLog::kDetails, "   ...fCurCloneID = {}, uoid's cloneID = {}",
                              fCurCloneID, uoid.GetCloneID());
            if (fCurCloneID != 0) {
                voResMgrLog::Line(voResMgrLog::kReads,
                                  "   ...RECURSIVE CLONE DETECTED. ABORTING READ...");
                return false;
            }
            fCurCloneID = uoid.GetCloneID();
            fCurClonePlayerID = uoid.GetClonePlayerID();
            setClone = true;
            voResMgrLog::Line(voResMgrLog::kDetails,
                              "   ...now fCurCloneID = {}, fCurClonePlayerID = {}", fCurCloneID,
                              fCurClonePlayerID);
        }
        voResMgrLog::Line(voResMgrLog::kDetails, "   ...Trying to get shared object...");
        shared = IGetSharedObject(key);
        voResMgrLog::Line(voResMgrLog::kDetails, "   ...IGetSharedObject() {}",
                          shared ? "succeeded" : "failed");
    }

    crKeyedObject* obj = nullptr;
    if (!shared) {
        voResMgrLog::Line(voResMgrLog::kDetails, "   ...Reading from position {} bytes...",
                          key->GetStartPos());
        obj = IReadRecord(key, stream);
        if (obj) {
            voResMgrLog::Line(voResMgrLog::kDetails, "   ...Creatable read and valid");
            if (fProgressProc) {
                const voKey held(key);
                fProgressProc(held);
            }
        } else {
            voResMgrLog::Line(voResMgrLog::kReads,
                              "   ...ERROR: Unable to read creatable from stream!");
        }
    }

    if (setClone) {
        fCurCloneID = 0;
        fCurClonePlayerID = 0;
    }
    voResMgrLog::Line(voResMgrLog::kDetails, "   ...Read complete for object {}::{}", className,
                      uoid.GetObjectName());

    if (fLogReadTimes) {
        const uint64_t elapsed = INowNanos() - startNanos;
        const uint64_t nested = gReadTimeNanos - startAccum;
        const uint64_t own = elapsed > nested ? elapsed - nested : 0;
        voResMgrLog::ReadTiming(ST::format("{}, {}, {}, {.1f}", uoid.GetObjectName(), className,
                                           key->GetDataLen(), double(own) / 1e6));
        gReadTimeNanos = startAccum + elapsed;
    }
    return obj != nullptr || shared != nullptr;
}

crKeyedObject* voResManager::IReadRecord(voKeyImp* key, crStream* stream) {
    const voUoid& uoid = key->GetUoid();
    const char* className = IClassName(uoid.GetClassType());
    const auto refuse = [&](const ST::string& why) {
        voStatusLog::RefuseRecord(className, ST::format("page {} object {}: {}",
                                                        uoid.GetLocation().StringIze(),
                                                        uoid.GetObjectName(), why));
    };
    const uint32_t start = key->GetStartPos();
    const uint32_t length = key->GetDataLen();

    // The record is read from a copy of its bytes: reading past its end
    // throws instead of running into the next record.
    if (uint64_t(start) + length > stream->GetEOF() || length > uint32_t(INT_MAX) || length < 2) {
        refuse(ST::format("record ({} bytes at {}) lies outside the page file", length, start));
        return nullptr;
    }
    stream->SetPosition(start);
    IRecordBuffer buffer;
    uint8_t* bytes = buffer.Get(length);
    if (stream->Read(length, bytes) != length) {
        refuse("record cut short");
        return nullptr;
    }
    crReadOnlyStream record(static_cast<int>(length), bytes);

    const uint16_t classIndex = record.ReadLE16();
    if (classIndex != uoid.GetClassType()) {
        refuse(ST::format("record of class {#x} where the key says {#x}", classIndex,
                          uoid.GetClassType()));
        return nullptr;
    }
    voCreatable* cre = voFactory::Create(classIndex);
    if (!cre)
        return nullptr;
    crKeyedObject* obj = crKeyedObject::ConvertNoRef(cre);
    if (!obj) {
        voResMgrLog::Line(voResMgrLog::kReads,
                          "   ...Creatable read from stream not keyed object!");
        cre->UnRef();
        return nullptr;
    }

    // Every keyed record starts with its own key; a record naming another
    // key would attach itself there.
    {
        crCheckedReader reader(&record);
        uint8_t present = 0;
        voUoid named;
        const bool namesKey =
            reader.Byte(&present) && present != 0 && named.Read(&reader) &&
            named.GetLocation().GetSequenceNumber() == uoid.GetLocation().GetSequenceNumber() &&
            named.GetClassType() == uoid.GetClassType() &&
            named.GetObjectID() == uoid.GetObjectID() &&
            (!named.IsClone() || (named.GetCloneID() == uoid.GetCloneID() &&
                                  named.GetClonePlayerID() == uoid.GetClonePlayerID()));
        if (!namesKey) {
            refuse("record does not name its own key");
            obj->UnRef();
            return nullptr;
        }
        record.Rewind();
        record.Skip(2);
    }

    const uint32_t refusalsBefore = voStatusLog::RefusalsOnThisThread();
    const auto discard = [&](const ST::string& why) -> crKeyedObject* {
        // A key that could not be read may have led the reader to refuse
        // something after it: that line stands for the record.
        if (!record.ReadFailed() || voStatusLog::RefusalsOnThisThread() == refusalsBefore)
            refuse(why);
        // The key held the only reference. The object leaves it with one of
        // this reader's: a SetKey of a subclass goes on with the object once
        // the base has let go of the key, so it must not go inside the call.
        if (obj->GetKey()) {
            obj->Ref();
            obj->SetKey(voKey());
        }
        obj->UnRef();
        return nullptr;
    };
    // The record is the outermost of the records read for it: nested ones
    // that fail drop it, and it writes the one refusal line. A key
    // reference that cannot be read leaves the view failed; reading on past
    // it may also be what ran out of bytes.
    //
    // What the record sets off while it is read may have its key let go of
    // the object (a nested record that goes gives back the last reference
    // another record asked for on it): the object is held until its read is
    // over, and one let go of on the way is refused.
    obj->Ref();
    ST::string failure;
    bool failed = false;
    try {
        const IRecordDepth depth(true);
        obj->Read(&record, this);
    } catch (const std::exception& e) {
        failed = true;
        failure = ST::format("record refused ({})", e.what());
    } catch (const char* what) {
        failed = true;
        failure = ST::format("record refused ({})", what);
    } catch (...) {
        failed = true;
        failure = "record refused";
    }
    if (obj->GetKey() == key && key->ObjectIsLoaded() != obj) {
        refuse("the record's object was let go of while it was read");
        obj->UnRef(); // the hold, now the last reference
        return nullptr;
    }
    obj->UnRef(); // the hold; the key or the reader has the object
    if (failed)
        return discard(record.ReadFailed() ? ST::string(kUnreadableKey) : failure);
    if (record.ReadFailed())
        return discard(kUnreadableKey);
    if (obj->GetKey() != key)
        return discard("record did not attach to its key");
    return obj;
}
