// Environmental regions: their record, their soft region, and their
// registration with the audio system (on the null back-end, in a child).
#include "voAudio/voEAXListenerMod.h"
#include "AudioTestSupport.h"
#include "CoreLib/crStream.h"
#include "support/TestResMgr.h"
#include "vnMessage/voAudioSysMsg.h"
#include "voAudio/voAudioCreatable.h"
#include "voAudio/voAudioSystem.h"
#include "voAudio/vogAudioSys.h"
#include "voIntersect/voSoftVolume.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using audiotest::InChild;
using audiotest::StartAudio;

// Copies the whole stream whatever its position: GetEOF gives the size, and the rewind is needed
// because writing leaves the position at the end.
std::vector<uint8_t> Bytes(crRAMStream& stream) {
    std::vector<uint8_t> bytes(stream.GetEOF());
    stream.Rewind();
    stream.Read(static_cast<uint32_t>(bytes.size()), bytes.data());
    return bytes;
}

TEST(voEAXListenerModTest, RecordRoundTripsAndTakesItsRegion) {
    test::TestResMgrScope mgr;
    voKey regionKey;
    voSoftVolumeSimple* region = mgr->AddLoaded<voSoftVolumeSimple>("region", &regionKey);
    // The starting state matters: the last check of this test expects this flag to have turned
    // true, which proves something only if it is false here.
    ASSERT_FALSE(region->GetCheckListener());

    voKey writerKey;
    std::vector<uint8_t> record;
    {
        auto* writer = mgr->AddLoaded<voEAXListenerMod>("cave", &writerKey);
        // crStealRef hands the new message's first reference to the temporary crRef, which drops
        // it at the end of the statement, so the message needs no UnRef.
        writer->MsgReceive(crRef<voGenRefMsg>(new voGenRefMsg(writerKey, voRefMsg::kOnCreate, 0,
                                                              voEAXListenerMod::kRefSoftRegion),
                                              crStealRef)
                               .Get());
        ASSERT_EQ(writer->GetSoftRegion(), nullptr); // no object in the message
        // A reference into the writer, so the assignments below change what Write stores.
        voEAXReverbProperties& p = *writer->GetListenerProps();
        p.ulEnvironment = 8;
        p.lRoom = -2000;
        p.flDecayTime = 3.5f;
        p.flRoomRolloffFactor = 0.75f;
        p.ulFlags = 0x21;
        p.vReverbPan = crVector3(1.f, 2.f, 3.f); // not stored
        crRAMStream out;
        writer->Write(&out, mgr.Get());
        record = Bytes(out);
    }
    // The region is asked for through the record's key (null here) and given
    // afterwards, as its reference would be.
    voKey readerKey = mgr->AddKey("cave2", voEAXListenerMod::Index());
    auto* reader = new voEAXListenerMod; // its reference goes to the key it reads
    // The same record under the reader's own key.
    crRAMStream writerKeyBytes, again;
    // Written only to measure it: a record starts with its object's key, and the names "cave" and
    // "cave2" may take different numbers of bytes.
    mgr->WriteKey(&writerKeyBytes, writerKey);
    mgr->WriteKey(&again, readerKey);
    const uint32_t skip = writerKeyBytes.GetEOF();
    // Appends the record without its key behind the reader's key. With a 20-byte key and a
    // 100-byte record, the 80 bytes from offset 20 on would follow.
    again.Write(static_cast<uint32_t>(record.size()) - skip, record.data() + skip);
    again.Rewind();
    reader->Read(&again, mgr.Get());
    // The read must use up the record exactly; stopping short would mean Read and Write disagree
    // on the layout.
    EXPECT_EQ(again.GetPosition(), again.GetEOF());
    const voEAXReverbProperties& p = *reader->GetListenerProps();
    EXPECT_EQ(p.ulEnvironment, 8u);
    EXPECT_EQ(p.lRoom, -2000);
    EXPECT_FLOAT_EQ(p.flDecayTime, 3.5f);
    EXPECT_FLOAT_EQ(p.flRoomRolloffFactor, 0.75f);
    EXPECT_EQ(p.ulFlags, 0x21u);
    // The writer held (1, 2, 3), so zeros here show that the pan did not travel through the
    // record.
    EXPECT_EQ(p.vReverbPan, crVector3(0.f, 0.f, 0.f));

    auto* ref =
        new voGenRefMsg(readerKey, voRefMsg::kOnCreate, 0, voEAXListenerMod::kRefSoftRegion);
    // Delivers the region to the reader. Both ends are checked: the reader points to the region,
    // and the region now checks the listener.
    mgr->SendRef(regionKey, ref, voRefFlags::kActiveRef);
    EXPECT_EQ(reader->GetSoftRegion(), region);
    EXPECT_TRUE(region->GetCheckListener());
}

TEST(voEAXListenerModTest, RegistersWithTheAudioSystemOnce) {
    // The steps build on each other: each part of the output shows the state left by the steps
    // before it, and the whole string is compared at the end.
    EXPECT_EQ(InChild(0,
                      [](std::ostream& out) {
                          StartAudio();
                          // StartAudio has to come first, since this unchecked cast takes the
                          // current global manager to be a TestResMgr.
                          auto* mgr = static_cast<test::TestResMgr*>(crgResMgr::ResMgr());
                          voKey key;
                          voEAXListenerMod* mod = mgr->AddLoaded<voEAXListenerMod>("hall", &key);
                          voAudioSystem* sys = vogAudioSys::Sys();
                          // Three calls must leave a single entry, hence "regions 1" in the
                          // expected text.
                          for (int i = 0; i < 3; ++i)
                              mod->IRegister();
                          mod->IEval(0.0, 0.f, 0);
                          out << "regions " << sys->GetEAXRegions().size() << " registered "
                              << mod->IsRegistered() << " messages " << mod->GetsMessages();

                          // A value other than -1 is planted so that the "cache -1" printed after
                          // deactivation can only come from a reset.
                          voEAXListener::GetInstance().fLastModCount = 4;
                          (new voAudioSysMsg(voAudioSysMsg::kDeActivate))->Send(key);
                          out << " | off " << sys->GetEAXRegions().size() << " "
                              << mod->IsRegistered() << " cache "
                              << voEAXListener::GetInstance().fLastModCount;
                          (new voAudioSysMsg(voAudioSysMsg::kActivate))->Send(key);
                          out << " | on " << sys->GetEAXRegions().size();

                          // Stopping audio deactivates everything first.
                          vogAudioSys::Activate(false);
                          out << " | stopped " << sys->GetEAXRegions().size() << " "
                              << mod->IsRegistered();
                          vogAudioSys::Activate(true);
                          // The test sends no message after the restart, so the count of 1 shows
                          // that restarting registers the region again.
                          out << " | restarted " << vogAudioSys::Sys()->GetEAXRegions().size();
                          // Only the system's list is looked at after this, not the mod, which has
                          // lost its key.
                          mod->SetKey(voKey()); // unloads it
                          out << " | unloaded " << vogAudioSys::Sys()->GetEAXRegions().size();
                      }),
              "regions 1 registered 1 messages 1 | off 0 0 cache -1 | on 1 | stopped 0 0 "
              "| restarted 1 | unloaded 0");
}

} // namespace
