// Intrusive reference counting: crRefCnt, crRef<T>, crWeakRef<T>.
//
// crRefCnt is the base of nearly every engine object whose lifetime is shared
// (messages, keyed objects, creatables, vault nodes). An object starts with
// one reference, owned by whoever made it; each holder adds one with Ref and
// gives it back with UnRef; the UnRef that releases the last reference deletes
// the object through its virtual destructor. Counts are atomic, so any thread
// that holds a reference may add or release one.
//
// crRef<T> is the owning handle that does the Ref/UnRef pairing for you;
// crWeakRef<T> is a plain observer that never touches the count and is only
// valid while someone else keeps a reference.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

class crRefCnt {
public:
    // Every object made in this system starts with one reference, held by its
    // creator.
    explicit crRefCnt(int32_t initRefs = 1) : fRefCnt(initRefs) {}
    virtual ~crRefCnt();

    // A copy is a new object, so it gets a fresh count of its own instead of
    // sharing the source's; assignment copies the value, never the count.
    crRefCnt(const crRefCnt&) : fRefCnt(1) {}
    crRefCnt& operator=(const crRefCnt&) { return *this; }

    // Counting. The tags are debugging labels that are ignored; callers pass
    // null. Subclasses may replace Ref/UnRef; callers always go through the
    // virtual table (crRef passes the tag explicitly, so an override need not
    // repeat the default argument).
    virtual int32_t RefCnt() const { return fRefCnt.load(std::memory_order_acquire); }
    virtual void UnRef(const char* tag = nullptr);
    virtual void Ref(const char* tag = nullptr);

    // Moves a reference from one debugging label to another; labels are not
    // tracked, so this does nothing.
    void TransferRef(const char* oldTag, const char* newTag) {
        (void)oldTag;
        (void)newTag;
    }

private:
    std::atomic<int32_t> fRefCnt; // references held; the object dies when the last goes
};

// Tag that tells crRef to adopt a reference the caller already holds.
struct crStealRef_Type {};
inline constexpr crStealRef_Type crStealRef{};

template <class T>
class crRef;

// Non-owning observer of a counted object. It never changes the count and is
// only valid while somebody else holds a reference.
template <class T>
class crWeakRef {
public:
    crWeakRef() : fObj(nullptr) {}
    crWeakRef(std::nullptr_t) : fObj(nullptr) {}
    crWeakRef(T* obj) : fObj(obj) {}
    crWeakRef(const crRef<T>& ref) : fObj(ref.Get()) {}

    T* Get() const { return fObj; }
    T* operator->() const { return fObj; }
    T& operator*() const { return *fObj; }
    explicit operator bool() const { return fObj != nullptr; }

    template <class U>
    bool operator==(const U& other) const {
        return fObj == crRefDetail_Ptr(other);
    }
    template <class U>
    auto operator<=>(const U& other) const {
        return static_cast<const void*>(fObj) <=> static_cast<const void*>(crRefDetail_Ptr(other));
    }

private:
    template <class U>
    static U* crRefDetail_Ptr(U* p) {
        return p;
    }
    template <class U>
    static U* crRefDetail_Ptr(const crRef<U>& r) {
        return r.Get();
    }
    template <class U>
    static U* crRefDetail_Ptr(const crWeakRef<U>& r) {
        return r.Get();
    }
    static std::nullptr_t crRefDetail_Ptr(std::nullptr_t) { return nullptr; }

    T* fObj; // observed object, may be null
};

// Owning counted handle: holds exactly one reference to fObj while not empty.
template <class T>
class crRef {
public:
    // Construction
    crRef() : fObj(nullptr) {}
    crRef(std::nullptr_t) : fObj(nullptr) {}
    crRef(T* obj) : fObj(obj) {
        if (fObj)
            fObj->Ref(nullptr);
    }
    crRef(T* obj, crStealRef_Type) : fObj(obj) {}
    crRef(const crRef& other) : fObj(other.fObj) {
        if (fObj)
            fObj->Ref(nullptr);
    }
    crRef(crRef&& other) noexcept : fObj(other.fObj) { other.fObj = nullptr; }
    template <class U>
    crRef(const crRef<U>& other) : fObj(other.Get()) {
        if (fObj)
            fObj->Ref(nullptr);
    }
    ~crRef() {
        if (fObj)
            fObj->UnRef(nullptr);
    }

    // Assignment. The new object is referenced before the old one is
    // released, so assigning a handle to itself is harmless.
    crRef& operator=(const crRef& other) { return operator=(other.fObj); }
    crRef& operator=(T* obj) {
        if (obj)
            obj->Ref(nullptr);
        T* old = fObj;
        fObj = obj;
        if (old)
            old->UnRef(nullptr);
        return *this;
    }
    crRef& operator=(crRef&& other) noexcept {
        if (this != &other) {
            T* old = fObj;
            fObj = other.fObj;
            other.fObj = nullptr;
            if (old)
                old->UnRef(nullptr);
        }
        return *this;
    }
    crRef& operator=(std::nullptr_t) {
        T* old = fObj;
        fObj = nullptr;
        if (old)
            old->UnRef(nullptr);
        return *this;
    }

    // Access
    T* Get() const { return fObj; }
    T* operator->() const { return fObj; }
    T& operator*() const { return *fObj; }
    explicit operator bool() const { return fObj != nullptr; }

    // Ownership transfer without touching the count: Steal adopts a reference
    // the caller held, Release hands the held reference back to the caller.
    // Handed the object it already holds, the handle keeps its own
    // reference and gives back the caller's, so the count stays one for it.
    void Steal(T* obj) {
        T* old = fObj;
        fObj = obj;
        if (old)
            old->UnRef(nullptr);
    }
    [[nodiscard]] T* Release() {
        T* obj = fObj;
        fObj = nullptr;
        return obj;
    }

    // Comparison by address with handles, observers and plain pointers.
    template <class U>
    bool operator==(const U& other) const {
        return crWeakRef<T>(fObj) == other;
    }
    template <class U>
    auto operator<=>(const U& other) const {
        return crWeakRef<T>(fObj) <=> other;
    }

private:
    T* fObj; // referenced object, may be null
};
