// The interesting modifier announces its object, once evaluated, to the
// watchers of interesting-object messages; its record is the plain
// modifier's.
#include "CameraTestSupport.h"

#include "support/RecordBytes.h"
#include "support/RecordingReceiver.h"
#include "vfCamera/voInterestingModifier.h"
#include "vnMessage/voTimeMsg.h"
#include "vnSceneObject/voDrawInterface.h"
#include "voMessage/voInterestingModMsg.h"

#include <optional>
#include <vector>

namespace {

using namespace camtest;

// Checks what an interesting modifier sends out when it is evaluated and what it writes to a
// stream. The fixture registers a recording receiver for the exact message type, and its callback
// copies each announcement into fSeen. The announcement test builds a scene object with Drawn,
// links a modifier to it, clears fSeen, calls Evaluate and reads the copies. Of its cases, only
// the object with both a draw interface and a filled box is expected to be announced.
class InterestingTest : public CameraFixture {
protected:
    void SetUp() override {
        CameraFixture::SetUp();
        fWatcher = fMgr->AddLoaded<test::RecordingReceiver>("Watcher");
        fMgr->GetDispatch()->RegisterForExactType(voInterestingModMsg::Index(), fWatcher->GetKey());
        fWatcher->fOnReceive = [this](voMessage* msg) {
            if (auto* m = voInterestingModMsg::ConvertNoRef(msg))
                fSeen.push_back(*m);
        };
    }
    // A scene object drawn by one drawable with the given world box (none:
    // no draw interface; an empty box when lo is null).
    voSceneObject* Drawn(const std::string& name, bool withDraw, const crPoint3* lo,
                         const crPoint3* hi) {
        voSceneObject* so = Place(name, 0, 0, 0);
        if (!withDraw)
            return so;
        auto* di = fMgr->AddLoaded<voDrawInterface>(name + "Draw");
        LinkInterface(so, di);
        auto* drawable = fMgr->AddLoaded<TestDrawable>(name + "Drawable");
        di->ICheckDrawableIndex(0);
        di->ISetDrawable(0, drawable);
        // The box starts as the single point lo and grows to take in hi, so a caller that gives lo
        // must give hi too.
        if (lo) {
            drawable->fWorldBounds.Reset(lo);
            drawable->fWorldBounds.Union(hi);
        }
        return so;
    }
    void Evaluate(voModifier* mod) {
        // No queue is run after this, yet the test reads fSeen at once, so evaluation and
        // announcement must both finish inside Send.
        auto* eval = new voEvalMsg;
        eval->Send(mod->GetKey());
    }

    test::RecordingReceiver* fWatcher = nullptr;
    struct Seen {
        Seen(const voInterestingModMsg& m)
            : fPos(m.fPos), fSize(m.fSize), fWeight(m.fWeight), fRadius(m.fRadius), fObj(m.fObj),
              fType(m.fType) {}
        crPoint3 fPos;
        float fSize, fWeight, fRadius;
        voKey fObj;
        uint8_t fType;
    };
    std::vector<Seen> fSeen;
};

TEST_F(InterestingTest, AnEvaluatedModifierAnnouncesItsObjectsBounds) {
    const crPoint3 lo(2, 4, 0), hi(6, 5, 10);
    struct Case {
        const char* what;
        bool withDraw;
        bool box;
        bool announced;
    };
    const std::vector<Case> cases = {
        {"drawn with a box", true, true, true},
        {"drawn without a box", true, false, false},
        {"not drawn", false, false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string tag = std::to_string(++n);
        voSceneObject* so =
            Drawn("Obj" + tag, c.withDraw, c.box ? &lo : nullptr, c.box ? &hi : nullptr);
        auto* mod = fMgr->AddLoaded<voInterestingModifier>("Interest" + tag);
        mod->SetType(voInterestingModifier::kTypeLookAtMod);
        LinkModifier(so, mod);
        // A modifier that failed to link could stay silent as well, and the two silent cases would
        // then pass for the wrong reason.
        ASSERT_EQ(mod->GetTarget(), so);
        fSeen.clear();
        Evaluate(mod);
        ASSERT_EQ(fSeen.size(), c.announced ? 1u : 0u);
        if (!c.announced)
            continue;
        const Seen& m = fSeen.front();
        // The position is the middle of the box: (2 + 6) / 2 = 4, (4 + 5) / 2 = 4.5, (0 + 10) / 2
        // = 5.
        EXPECT_EQ(m.fPos, crPoint3(4, 4.5f, 5));
        // The size is the longest of the sides 4, 1 and 10, not the diagonal, which would be about
        // 10.8.
        EXPECT_EQ(m.fSize, 10.f);
        EXPECT_EQ(m.fWeight, 1.f);
        EXPECT_EQ(m.fRadius, 100.f);
        EXPECT_EQ(m.fObj, so->GetKey());
        EXPECT_EQ(m.fType, voInterestingModifier::kTypeLookAtMod);
    }
}

TEST_F(InterestingTest, TheRecordIsThePlainModifiersAndRoundTrips) {
    auto* mod = fMgr->AddLoaded<voInterestingModifier>("Interest");
    crRAMStream a;
    mod->Write(&a, fMgr);
    crRAMStream plain;
    // The qualified call skips virtual dispatch and writes the base class's record of the same
    // object, so any bytes the derived class added would show as a difference.
    static_cast<voSingleModifier*>(mod)->voSingleModifier::Write(&plain, fMgr);
    EXPECT_EQ(test::StreamBytes(a), test::StreamBytes(plain));

    // Read back and written again, the same bytes (unkeyed, so that no key
    // moves between live objects).
    crRef<voInterestingModifier> src(new voInterestingModifier, crStealRef);
    crRAMStream rec;
    src->Write(&rec, fMgr);
    rec.Rewind();
    crRef<voInterestingModifier> back(new voInterestingModifier, crStealRef);
    back->Read(&rec, fMgr);
    // Read must take exactly the bytes Write made; leftovers would put whatever follows in a
    // stream out of step.
    EXPECT_TRUE(rec.AtEnd());
    crRAMStream again;
    back->Write(&again, fMgr);
    EXPECT_EQ(test::StreamBytes(again), test::StreamBytes(rec));
}

} // namespace
