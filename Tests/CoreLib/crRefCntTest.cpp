/*
 * Checks the reference counting of crRefCnt and the handles crRef and crWeakRef built on it.
 * Tracked objects report their destruction through an int owned by the test, so each case can
 * compare the count and the moment of death after every step. A new object starts with one
 * reference that belongs to its creator: crStealRef and Steal take that reference over, while the
 * plain crRef constructor adds another. Counting replaces the virtual Ref and UnRef to show that
 * the handles call them.
 */
#include "CoreLib/crRefCnt.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Counts its own destructions so tests can see exactly when it dies.
class Tracked : public crRefCnt {
public:
    // The counter is borrowed and must outlive the object, since the destructor writes to it. A
    // copy of the object shares the same counter.
    explicit Tracked(int* destroyed) : fDestroyed(destroyed) {}
    ~Tracked() override { ++*fDestroyed; }

private:
    int* fDestroyed;
};

class TrackedChild : public Tracked {
public:
    using Tracked::Tracked;
};

// Replaces Ref/UnRef to prove handles go through the virtual table.
class Counting : public crRefCnt {
public:
    void Ref(const char* tag) override {
        ++fRefCalls;
        crRefCnt::Ref(tag);
    }
    void UnRef(const char* tag) override {
        ++fUnRefCalls;
        crRefCnt::UnRef(tag);
    }
    // The counters are static and so shared by all Counting objects; a test has to zero them
    // before it counts.
    static inline int fRefCalls = 0;
    static inline int fUnRefCalls = 0;
};

} // namespace

TEST(crRefCnt, StartsAtOneAndDiesOnLastUnRef) {
    int destroyed = 0;
    Tracked* obj = new Tracked(&destroyed);
    EXPECT_EQ(obj->RefCnt(), 1);

    obj->Ref();
    EXPECT_EQ(obj->RefCnt(), 2);
    obj->UnRef();
    EXPECT_EQ(obj->RefCnt(), 1);
    EXPECT_EQ(destroyed, 0);

    // Transferring a reference between tags leaves the count as it was.
    obj->TransferRef(nullptr, nullptr);
    EXPECT_EQ(obj->RefCnt(), 1);

    obj->UnRef();
    EXPECT_EQ(destroyed, 1);
}

TEST(crRefCnt, CopyIsANewObjectWithItsOwnCount) {
    int destroyed = 0;
    crRef<Tracked> a(new Tracked(&destroyed), crStealRef);
    a->Ref();
    {
        // The source has two references at this point, yet the copy starts at one. Its destruction
        // at the end of the block raises the shared counter to 1 while the heap object lives on.
        Tracked copy(*a);
        EXPECT_EQ(copy.RefCnt(), 1);
    }
    EXPECT_EQ(a->RefCnt(), 2);
    a->UnRef();
    EXPECT_EQ(destroyed, 1); // the stack copy
}

TEST(crRefCnt, ConcurrentReleasesDestroyExactlyOnce) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 500;
    int destroyed = 0;
    Tracked* obj = nullptr;

    // Each round the workers release their references together; the barrier
    // phases also publish obj and destroyed between the main thread and them.
    std::barrier sync(kThreads + 1);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&]() {
            for (int round = 0; round < kRounds; ++round) {
                // The first wait holds the workers until obj is ready; the second tells the main
                // thread that the releases are done. Without the second, the main thread could
                // read destroyed or replace obj while a worker is still in UnRef.
                sync.arrive_and_wait();
                obj->UnRef();
                sync.arrive_and_wait();
            }
        });
    }
    for (int round = 0; round < kRounds; ++round) {
        destroyed = 0;
        obj = new Tracked(&destroyed);
        // The creator's reference counts as the first, so seven more give each of the eight
        // workers one to release.
        for (int i = 1; i < kThreads; ++i)
            obj->Ref();
        sync.arrive_and_wait();
        sync.arrive_and_wait();
        EXPECT_EQ(destroyed, 1) << "round " << round;
    }
    for (auto& t : threads)
        t.join();
}

TEST(crRef, HoldsOneReferenceAndReleasesItOnDestruction) {
    int destroyed = 0;
    Tracked* raw = new Tracked(&destroyed);
    {
        crRef<Tracked> ref(raw); // adds a reference
        EXPECT_EQ(raw->RefCnt(), 2);
        crRef<Tracked> copy(ref);
        EXPECT_EQ(raw->RefCnt(), 3);
    }
    EXPECT_EQ(raw->RefCnt(), 1);
    {
        crRef<Tracked> adopted(raw, crStealRef); // takes over the creator's reference
        EXPECT_EQ(raw->RefCnt(), 1);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(crRef, SelfAssignmentKeepsTheObject) {
    int destroyed = 0;
    crRef<Tracked> ref(new Tracked(&destroyed), crStealRef);
    crRef<Tracked>& alias = ref;

    ref = alias;
    EXPECT_EQ(ref->RefCnt(), 1);
    // Assigning the held raw pointer works on a count of one. Dropping the old reference before
    // taking the new one would destroy the object in between.
    ref = alias.Get();
    EXPECT_EQ(ref->RefCnt(), 1);
    ref = std::move(alias);
    EXPECT_EQ(ref->RefCnt(), 1);
    EXPECT_EQ(destroyed, 0);
}

TEST(crRef, MoveLeavesSourceEmptyAndCountUnchanged) {
    int destroyed = 0;
    crRef<Tracked> a(new Tracked(&destroyed), crStealRef);
    Tracked* raw = a.Get();

    crRef<Tracked> b(std::move(a));
    EXPECT_FALSE(a);
    EXPECT_EQ(b.Get(), raw);
    EXPECT_EQ(raw->RefCnt(), 1);

    crRef<Tracked> c;
    c = std::move(b);
    EXPECT_FALSE(b);
    EXPECT_EQ(c.Get(), raw);
    EXPECT_EQ(raw->RefCnt(), 1);
    EXPECT_EQ(destroyed, 0);
}

TEST(crRef, AssignmentReleasesTheOldObject) {
    int destroyedA = 0, destroyedB = 0;
    crRef<Tracked> ref(new Tracked(&destroyedA), crStealRef);
    crRef<Tracked> other(new Tracked(&destroyedB), crStealRef);

    // The first object loses its only reference and dies, while the second is now held by both
    // handles.
    ref = other;
    EXPECT_EQ(destroyedA, 1);
    EXPECT_EQ(other->RefCnt(), 2);

    ref = nullptr;
    EXPECT_FALSE(ref);
    EXPECT_EQ(other->RefCnt(), 1);
    EXPECT_EQ(destroyedB, 0);
}

TEST(crRef, StealAndReleaseMoveReferencesWithoutCounting) {
    int destroyedA = 0, destroyedB = 0;
    crRef<Tracked> ref(new Tracked(&destroyedA), crStealRef);

    Tracked* b = new Tracked(&destroyedB);
    // Steal drops the object held before and takes over the creator's reference to b, so b stays
    // at one.
    ref.Steal(b);
    EXPECT_EQ(destroyedA, 1);
    EXPECT_EQ(b->RefCnt(), 1);

    // Release empties the handle without lowering the count. The reference now belongs to the
    // caller, who has to call UnRef.
    Tracked* released = ref.Release();
    EXPECT_FALSE(ref);
    EXPECT_EQ(released, b);
    EXPECT_EQ(b->RefCnt(), 1);
    released->UnRef();
    EXPECT_EQ(destroyedB, 1);
}

TEST(crRef, StealingTheHeldObjectKeepsOneReference) {
    int destroyed = 0;
    crRef<Tracked> ref(new Tracked(&destroyed), crStealRef);
    Tracked* same = ref.Get();
    same->Ref(); // the caller's reference, handed over below
    ASSERT_EQ(same->RefCnt(), 2);

    // Two references go in, the handle's and the caller's, and one remains. Keeping both would
    // leak the object once the handle is cleared.
    ref.Steal(same);
    EXPECT_EQ(ref.Get(), same);
    EXPECT_EQ(same->RefCnt(), 1);
    ref = nullptr;
    EXPECT_EQ(destroyed, 1);

    crRef<Tracked> empty;
    empty.Steal(nullptr);
    EXPECT_FALSE(empty);
}

TEST(crRef, GoesThroughOverriddenRefAndUnRef) {
    Counting::fRefCalls = 0;
    Counting::fUnRefCalls = 0;
    {
        crRef<Counting> a(new Counting, crStealRef);
        crRef<Counting> b(a);
        b = nullptr;
    }
    // Adopting the new object makes no Ref call; copying a into b makes the only one. Clearing b
    // and destroying a make the two UnRef calls.
    EXPECT_EQ(Counting::fRefCalls, 1);
    EXPECT_EQ(Counting::fUnRefCalls, 2);
}

TEST(crRef, ComparesByAddressWithHandlesObserversAndPointers) {
    int destroyed = 0;
    crRef<TrackedChild> child(new TrackedChild(&destroyed), crStealRef);
    crRef<Tracked> base(child); // converting copy adds a reference
    EXPECT_EQ(child->RefCnt(), 2);
    crRef<Tracked> other(new Tracked(&destroyed), crStealRef);
    crWeakRef<Tracked> weak(base);
    Tracked* raw = base.Get();

    EXPECT_TRUE(base == weak);
    EXPECT_TRUE(weak == base);
    EXPECT_TRUE(base == raw);
    EXPECT_TRUE(raw == base);
    EXPECT_TRUE(base == child);
    EXPECT_TRUE(base != other);
    EXPECT_TRUE(weak != other);
    EXPECT_TRUE(base != nullptr);
    EXPECT_TRUE(crRef<Tracked>() == nullptr);

    // The order of two separate heap objects is not known beforehand, so the expected result is
    // computed. std::less gives a total order even for unrelated pointers, which the built-in <
    // does not promise.
    const bool baseFirst = std::less<const void*>()(raw, other.Get());
    EXPECT_EQ(base < other, baseFirst);
    EXPECT_EQ(base > other, !baseFirst);
    EXPECT_TRUE(base <= weak);
    EXPECT_TRUE(base >= raw);

    // The observer never counted.
    EXPECT_EQ(weak->RefCnt(), 2);
}
