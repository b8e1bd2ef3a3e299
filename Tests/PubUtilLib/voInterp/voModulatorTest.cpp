// Modulator records: with a volume, without one, and with a creatable that
// is not a volume in the volume's place.
#include "voInterp/voModulator.h"
#include "CoreLib/crStream.h"
#include "voInterp/voAnimTimeConvert.h"
#include "voInterp/voInterpCreatable.h"
#include "voIntersect/voIntersectCreatable.h"
#include "voIntersect/voVolumeIsect.h"

#include "PubUtilLib/voInterp/InterpTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(voModulator, RecordsRoundTripWithAndWithoutAVolume) {
    test::TestResMgrScope mgr;
    for (bool withVolume : {true, false}) {
        SCOPED_TRACE(withVolume);
        crRef<voModulator> mod(new voModulator, crStealRef);
        EXPECT_EQ(mod->GetVolume(), nullptr);
        EXPECT_EQ(mod->GetSoftDist(), 0.f);
        if (withVolume) {
            auto* sphere = new voSphereIsect;
            sphere->SetRadius(4.f);
            mod->SetVolume(sphere);
        }
        mod->SetSoftDist(2.5f);
        crRAMStream s;
        mgr->WriteCreatable(&s, mod.Get());
        s.Rewind();
        crRef<voModulator> back(voModulator::ConvertNoRef(mgr->ReadCreatable(&s)), crStealRef);
        ASSERT_TRUE(back);
        EXPECT_TRUE(s.AtEnd());
        EXPECT_EQ(back->GetSoftDist(), 2.5f);
        auto* sphere = voSphereIsect::ConvertNoRef(back->GetVolume());
        EXPECT_EQ(sphere != nullptr, withVolume);
        if (sphere) {
            EXPECT_EQ(sphere->GetRadius(), 4.f);
        }
    }

    // Something else in the volume's place is dropped; the distance still
    // reads.
    crRAMStream other;
    crRef<voAnimTimeConvert> atc(new voAnimTimeConvert, crStealRef);
    mgr->WriteCreatable(&other, atc.Get());
    other.WriteLEFloat(7.f);
    other.Rewind();
    voModulator mod;
    mod.Read(&other, mgr.Get());
    EXPECT_EQ(mod.GetVolume(), nullptr);
    EXPECT_EQ(mod.GetSoftDist(), 7.f);
}

} // namespace
