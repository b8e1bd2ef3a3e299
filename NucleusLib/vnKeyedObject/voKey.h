// Keys: how engine objects name one another.
//
// A voKey is a small counted handle to one identity record (voKeyData, whose
// only implementation is voKeyImp). The resource manager creates and owns the
// records; handles only count them, and the manager is told when a record
// gains its first handle and loses its last (page bookkeeping, and deleting
// clone records). Handle counts are 32-bit: a busy key (a scene node every
// object of a large age refers to) can have more than 65,535 handles, and a
// count that wrapped to 0 would report the last handle gone while handles
// remain.
//
// Handles compare by record identity, never by unique id: two records with
// equal ids are different keys.
#pragma once

#include <atomic>

#include "CoreLib/stString.h"
#include "vnKeyedObject/voUoid.h"

#include <compare>
#include <cstddef>
#include <cstdint>

class crBitVector;
class crKeyedObject;
class voKey;
class voRefMsg;

// How a reference between objects is held. An active reference keeps the
// target loaded and counts towards its life; a passive one only asks to be
// told when the target comes and goes.
struct voRefFlags {
    enum Type : uint8_t { kActiveRef = 0, kPassiveRef = 1 };
};

// voKeyData: the identity record behind a key. Owned by the resource
// manager; fRefCount counts the voKey handles that point at it and says
// nothing about its lifetime, which the manager decides.
class voKeyData {
public:
    voKeyData(const voKeyData&) = delete;
    voKeyData& operator=(const voKeyData&) = delete;

    // Identity
    virtual const voUoid& GetUoid() const = 0;
    virtual ST::string GetName() const = 0;

    // The object. Neither of the first two loads anything; VerifyLoaded asks
    // the resource manager to read it when it is missing.
    virtual crKeyedObject* GetObjectPtr() = 0;
    virtual crKeyedObject* ObjectIsLoaded() const = 0;
    virtual crKeyedObject* VerifyLoaded() = 0;

    // References from other objects.
    virtual crKeyedObject* RefObject(voRefFlags::Type flags = voRefFlags::kActiveRef) = 0;
    virtual void UnRefObject(voRefFlags::Type flags = voRefFlags::kActiveRef) = 0;
    // This key's object gives up its reference to targetKey's object.
    virtual void Release(const voKey& targetKey) = 0;

    // Reference bookkeeping, for inspection.
    virtual uint16_t GetActiveRefs() const = 0;
    virtual uint16_t GetNumNotifyCreated() const = 0;
    virtual voRefMsg* GetNotifyCreated(int i) const = 0;
    virtual const crBitVector& GetActiveBits() const = 0;

    virtual ~voKeyData() = default;

    // Number of handles now pointing at this record.
    uint32_t GetRefCount() const { return fRefCount.load(std::memory_order_relaxed); }

protected:
    voKeyData() = default;

private:
    friend class voKey;

    // voKey handles on this record. Atomic because the loader thread copies
    // keys into the dispatcher's registrations while the main thread copies
    // the same keys out of them to deliver.
    std::atomic<uint32_t> fRefCount{0};
};

// voKey: counted handle to a voKeyData, or null.
class voKey {
public:
    // Construction and assignment keep the record's handle count: +1 for each
    // handle made, -1 for each dropped.
    voKey() = default;
    voKey(std::nullptr_t) {}
    explicit voKey(voKeyData* data) : fKeyData(data) { IIncRef(); }
    voKey(const voKey& other) : fKeyData(other.fKeyData) { IIncRef(); }
    voKey(voKey&& other) noexcept : fKeyData(other.fKeyData) { other.fKeyData = nullptr; }
    ~voKey() { IDecRef(); }

    // Assigning a handle of the same record changes nothing; otherwise the
    // old record is released before the new one is counted.
    voKey& operator=(const voKey& other);
    voKey& operator=(voKey&& other) noexcept;
    voKey& operator=(std::nullptr_t);

    // Identity comparisons (by record address).
    bool operator==(const voKey& other) const { return fKeyData == other.fKeyData; }
    bool operator==(const voKeyData* data) const { return fKeyData == data; }
    bool operator==(std::nullptr_t) const { return fKeyData == nullptr; }
    std::strong_ordering operator<=>(const voKey& other) const {
        return std::compare_three_way{}(fKeyData, other.fKeyData);
    }
    std::strong_ordering operator<=>(const voKeyData* data) const {
        return std::compare_three_way{}(static_cast<const voKeyData*>(fKeyData), data);
    }

    explicit operator bool() const { return fKeyData != nullptr; }

    // The record.
    voKeyData* operator->() const { return fKeyData; }
    voKeyData& operator*() const { return *fKeyData; }
    voKeyData* GetKeyData() const { return fKeyData; }

protected:
    // Count changes; the first handle and the last are reported to the
    // resource manager. Handles are copied and dropped on every message and
    // registration, so the count itself changes inline and only the first
    // and the last handle make a call.
    void IIncRef() {
        if (fKeyData && fKeyData->fRefCount.fetch_add(1, std::memory_order_relaxed) == 0)
            IFirstHandle(fKeyData);
    }
    void IDecRef() {
        voKeyData* data = fKeyData;
        if (!data)
            return;
        // Never below zero: a count already at zero is left alone.
        uint32_t count = data->fRefCount.load(std::memory_order_relaxed);
        do {
            if (count == 0)
                return;
        } while (
            !data->fRefCount.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel));
        if (count == 1)
            ILastHandleGone(data);
    }

private:
    static void IFirstHandle(voKeyData* data);
    static void ILastHandleGone(voKeyData* data);

    voKeyData* fKeyData = nullptr; // the record, null for a null key
};
