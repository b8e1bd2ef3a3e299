// The random sound modifier over a real audible of a real scene object,
// with a seeded random source. Picking needs a running audio system, so the
// cases that play run in a child on OpenAL Soft's null back-end.
#include "vfAudio/voRandomSoundMod.h"
#include "PubUtilLib/voAudible/AudibleTestSupport.h"
#include "PubUtilLib/voAudio/AudioTestSupport.h"
#include "support/RecordBytes.h"
#include "support/UserData.h"
#include "vfAudio/vfAudioCreatable.h"
#include "vnMessage/voRefMsg.h"
#include "vnSceneObject/voAudioInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAudible/voAudibleCreatable.h"
#include "voAudible/voWinAudible.h"
#include "voAudio/vogAudioSys.h"
#include "voAvatar/voArmatureEffects.h"
#include "voAvatar/voAvatarCreatable.h"
#include "voMessage/voAnimCmdMsg.h"
#include "voMessage/voArmatureEffectMsg.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Initialised before main runs, so the temporary user data is in place before any test starts.
[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

using audibletest::DeviceNoteSound;
using audibletest::SoundOf;
using audiotest::InChild;

// A scene object with an audio interface whose audible holds n sounds, and
// a random sound modifier aimed at it. Every key is the rig's: it goes
// before the manager does.
struct Rig {
    // The order here is the slot order in the audible, so an index into this list is the same
    // number the modifier uses for a sound when it has no groups.
    std::vector<voKey> fSounds;
    voKey fObj, fIface, fAudible, fMod;
    // Plain pointers to objects that are held through the keys above; the rig never deletes them.
    voRandomSoundMod* fModifier = nullptr;
    voSceneObject* fTarget = nullptr;

    // Builds the chain from the inside out: sounds, audible, scene object, audio interface, then
    // the modifier. The modifier gets its target last, when the object can already lead it to the
    // sounds. Priorities may be shorter than the number of sounds; the remaining sounds keep their
    // default, and surplus entries are ignored.
    Rig(int n, uint8_t mode, const std::vector<uint8_t>& priorities = {}) {
        auto* mgr = static_cast<test::TestResMgr*>(crgResMgr::ResMgr());
        std::vector<voKey> slots;
        for (int i = 0; i < n; ++i) {
            fSounds.push_back(audibletest::SoundKey(*mgr, ("step" + std::to_string(i)).c_str()));
            slots.push_back(fSounds.back());
        }
        fAudible = mgr->AddKey("feet", voWinAudible::Index());
        audibletest::SetAudibleRecord(*mgr, fAudible, voWinAudible::Index(), slots);
        // Loads the audible from the record just set, which names the sounds in its slots. This
        // must come before the priorities, which are set on the loaded sound objects.
        fAudible->VerifyLoaded();
        for (size_t i = 0; i < priorities.size() && i < fSounds.size(); ++i)
            SoundOf(fSounds[i])->SetPriority(priorities[i]);

        fTarget = mgr->AddLoaded<voSceneObject>("walker", &fObj);
        mgr->AddLoaded<voAudioInterface>("walkerAudio", &fIface);
        // Two links are made here: the interface is attached to the scene object, then the audible
        // is attached to the interface.
        mgr->AddViaNotify(fIface,
                          new voObjRefMsg(fObj, voRefMsg::kOnCreate, 0, voObjRefMsg::kInterface),
                          voRefFlags::kActiveRef);
        mgr->SendRef(fAudible,
                     new voIntRefMsg(fIface, voRefMsg::kOnCreate, 0, voIntRefMsg::kAudible),
                     voRefFlags::kActiveRef);

        fModifier = mgr->AddLoaded<voRandomSoundMod>("steps", &fMod);
        fModifier->SetMode(mode);
        // Pauses long enough that the wake-ups the modifier sends itself stay
        // held: the test wakes it instead.
        fModifier->SetDelays(5.f, 5.f);
        fModifier->SetTarget(fTarget);
        // The engine is shared, so every copy of the callable draws from one continuing sequence.
        // The standard fixes the output of mt19937 for a given seed, which makes the picks
        // repeatable.
        auto engine = std::make_shared<std::mt19937>(1234);
        fModifier->SetRandomSource(
            [engine] { return static_cast<float>((*engine)() % 32768u) / 32767.f; });
    }

    // The modifier's own wake-up, delivered now.
    void Wake() { (new voAnimCmdMsg(fMod, fMod))->Send(); }
    // Wakes it until it has played `plays` sounds after its first wake-up
    // (which only waits); gives the positions picked, -1 once it stops.
    std::vector<int> Plays(int plays) {
        std::vector<int> picks;
        for (int i = 0; i < plays; ++i) {
            Wake();
            // The stopped state is tested first because the current position can still hold a
            // valid pick after a stop, as it does in one-command mode.
            picks.push_back(fModifier->IsStopped() ? -1 : fModifier->GetCurrent());
        }
        return picks;
    }
    // The index must name an existing sound; the -1 that Plays reports for a stop must not be
    // passed in.
    DeviceNoteSound* Sound(int i) const { return SoundOf(fSounds[static_cast<size_t>(i)]); }
};

std::string Join(const std::vector<int>& v) {
    std::ostringstream out;
    for (size_t i = 0; i < v.size(); ++i)
        out << (i ? " " : "") << v[i];
    return out.str();
}

TEST(voRandomSoundModTest, SequentialPlaysInOrderAndOneCycleStops) {
    EXPECT_EQ(
        InChild(0,
                [](std::ostream& out) {
                    audiotest::StartAudio();
                    {
                        // Each rig has its own block because both use the same key names, so the
                        // first must be gone before the second is built.
                        Rig rig(3, voRandomCommandMod::kSequential);
                        rig.Wake(); // the first wake-up only waits
                        // Before the first pick the current position is -1. Four plays over three
                        // sounds then give 0 1 2 0, so the order wraps, and sound 0 is playing
                        // because it was picked last.
                        out << "first " << int(rig.fModifier->GetCurrent()) << " | "
                            << Join(rig.Plays(4)) << " | playing " << rig.Sound(0)->IsPlaying();
                    }
                    {
                        Rig rig(3, voRandomCommandMod::kSequential | voRandomCommandMod::kOneCycle);
                        rig.Wake();
                        // With one cycle, the fourth wake-up finds the cycle used up: it stops the
                        // modifier and resets the current position to -1 instead of wrapping to 0.
                        out << " | " << Join(rig.Plays(4)) << " current "
                            << int(rig.fModifier->GetCurrent());
                    }
                }),
        "first -1 | 0 1 2 0 | playing 1 | 0 1 2 -1 current -1");
}

TEST(voRandomSoundModTest, CoverallPlaysEachOncePerCycle) {
    EXPECT_EQ(InChild(0,
                      [](std::ostream& out) {
                          audiotest::StartAudio();
                          {
                              Rig rig(4, voRandomCommandMod::kCoverall);
                              rig.Wake();
                              // Eight plays of four sounds make two full cycles. A set of four
                              // distinct picks in each half proves that no sound was repeated or
                              // left out, without fixing the random order.
                              const std::vector<int> picks = rig.Plays(8);
                              const std::set<int> first(picks.begin(), picks.begin() + 4);
                              const std::set<int> second(picks.begin() + 4, picks.end());
                              out << "cycles " << first.size() << " " << second.size();
                          }
                          {
                              Rig rig(4, voRandomCommandMod::kCoverall |
                                             voRandomCommandMod::kOneCycle);
                              rig.Wake();
                              const std::vector<int> picks = rig.Plays(5);
                              // The first four picks cover all the sounds, and the fifth reports
                              // the stop.
                              out << " | one cycle "
                                  << std::set<int>(picks.begin(), picks.begin() + 4).size() << " "
                                  << picks[4];
                          }
                      }),
              "cycles 4 4 | one cycle 4 -1");
}

TEST(voRandomSoundModTest, NoRepeatsAndPlayingSoundsAreNotPickedAgain) {
    EXPECT_EQ(InChild(0,
                      [](std::ostream& out) {
                          audiotest::StartAudio();
                          {
                              Rig rig(3, voRandomCommandMod::kNoRepeats);
                              rig.Wake();
                              // Sixty picks make it very unlikely that a modifier without the rule
                              // would avoid equal neighbours by luck.
                              const std::vector<int> picks = rig.Plays(60);
                              int repeats = 0;
                              for (size_t i = 1; i < picks.size(); ++i)
                                  repeats += picks[i] == picks[i - 1];
                              // Exactly three kinds means that all the sounds were used and that
                              // the modifier never stopped, since a stop would add -1 as a fourth
                              // kind.
                              out << "repeats " << repeats << " kinds "
                                  << std::set<int>(picks.begin(), picks.end()).size();
                          }
                          {
                              // Long sounds: each is still playing at the next
                              // pick, so three picks use all three and the
                              // fourth finds none.
                              Rig rig(3, voRandomCommandMod::kNormal);
                              // The lengths are set before the first wake-up so that no sound can
                              // end during the test. Normal mode has no rule against repeats, so
                              // distinct picks can only come from leaving out sounds that are
                              // still playing.
                              for (int i = 0; i < 3; ++i)
                                  rig.Sound(i)->fLengthSecs = 1000.0;
                              rig.Wake();
                              const std::vector<int> picks = rig.Plays(4);
                              out << " | distinct "
                                  << std::set<int>(picks.begin(), picks.begin() + 3).size()
                                  << " then " << picks[3];
                          }
                      }),
              "repeats 0 kinds 3 | distinct 3 then -1");
}

TEST(voRandomSoundModTest, OneCommandPlaysAtOnceAndStops) {
    EXPECT_EQ(InChild(0,
                      [](std::ostream& out) {
                          audiotest::StartAudio();
                          // In this mode there is no waiting wake-up: the first one picks, plays
                          // and stops the modifier, leaving the current position at the pick.
                          Rig rig(3, voRandomCommandMod::kOneCmd | voRandomCommandMod::kSequential);
                          // The extended log is on for this one wake-up only, so the search below
                          // finds a single line.
                          vogAudioSys::EnableExtendedLogs(true);
                          rig.Wake();
                          vogAudioSys::EnableExtendedLogs(false);
                          out << audiotest::AudioLog::Find("Playing sound") << " ";
                          out << "picked " << int(rig.fModifier->GetCurrent()) << " stopped "
                              << rig.fModifier->IsStopped() << " playing "
                              << rig.Sound(0)->IsPlaying();
                          rig.Wake(); // stopped: a wake-up does nothing
                          // The position is still 0. A wake-up that had been acted on would have
                          // moved the sequence on to 1.
                          out << " | " << int(rig.fModifier->GetCurrent());
                          // The stop command stops the sound it picked.
                          auto* stop = new voAnimCmdMsg(voKey(), rig.fMod);
                          // The modifier has already stopped by itself at this point, yet the
                          // command must still reach the sound it started.
                          stop->SetCmd(voAnimCmdMsg::kStop);
                          stop->Send();
                          out << " | after stop " << rig.Sound(0)->IsPlaying();
                      }),
              "walker: Playing sound #0@ffffffff; picked 0 stopped 1 playing 1 | 0 | after stop 0");
}

TEST(voRandomSoundModTest, PriorityCutoffChoosesTheActiveList) {
    EXPECT_EQ(InChild(0,
                      [](std::ostream& out) {
                          audiotest::StartAudio();
                          // Priorities 0, 5 and 9 are checked against a cutoff that a sound may
                          // equal. With 4 only the first passes, giving one active sound; with 9
                          // all three pass, because 9 is not above 9.
                          Rig rig(3, voRandomCommandMod::kSequential, {0, 5, 9});
                          vogAudioSys::SetPriorityCutoff(4);
                          rig.Wake();
                          rig.Wake();
                          out << "low " << rig.fModifier->GetActiveList().size();
                          vogAudioSys::SetPriorityCutoff(9);
                          // The active list is read only after another wake-up, which is when the
                          // modifier takes the new cutoff into account.
                          rig.Wake();
                          out << " | raised " << rig.fModifier->GetActiveList().size();
                          // The speed command sets the volume of the last pick.
                          auto* speed = new voAnimCmdMsg(voKey(), rig.fMod);
                          speed->SetCmd(voAnimCmdMsg::kSetSpeed);
                          speed->fSpeed = 0.5f;
                          speed->Send();
                          // The speed of 0.5 becomes the volume of the sound picked last, so that
                          // sound is looked up through the current position.
                          const int pick = rig.fModifier->GetCurrent();
                          out << " | volume " << rig.Sound(pick)->GetDesiredVolume();
                      }),
              "low 1 | raised 3 | volume 0.5");
}

TEST(voRandomSoundModTest, GroupsKeepTheirOwnPickState) {
    EXPECT_EQ(
        InChild(0,
                [](std::ostream& out) {
                    audiotest::StartAudio();
                    Rig rig(4, voRandomCommandMod::kSequential);
                    voRandomSoundModGroup a, b, grouped;
                    // Group entries are positions in the audible, while the modifier's current
                    // position counts within the group. In group b, position 1 therefore means
                    // sound 3.
                    a.fIndices = {0, 1};
                    b.fIndices = {2, 3, 1};
                    grouped.fIndices = {0, 1};
                    grouped.fGroupedIdx = 3; // not a grouped sound: plays nothing
                    rig.fModifier->SetGroups({a, b, grouped});
                    rig.Wake();
                    rig.Wake();
                    // Prints the position and the playing flag side by side: 01 is position 0 with
                    // sound 0 playing.
                    out << "a " << int(rig.fModifier->GetCurrent()) << rig.Sound(0)->IsPlaying();
                    rig.fModifier->SetCurrentGroup(1);
                    // Only the very first wake-up of the modifier waits. After the switch this one
                    // already picks position 0 of group b, and the next picks position 1, which is
                    // sound 3.
                    rig.Wake();
                    vogAudioSys::EnableExtendedLogs(true);
                    rig.Wake();
                    vogAudioSys::EnableExtendedLogs(false);
                    const std::string logged = audiotest::AudioLog::Find("from group");
                    out << " b " << int(rig.fModifier->GetCurrent()) << rig.Sound(3)->IsPlaying();
                    rig.fModifier->SetCurrentGroup(0);
                    // Group a still has its own position 0, although group b has moved on to 1 in
                    // the meantime.
                    out << " back " << int(rig.fModifier->GetCurrent());
                    rig.fModifier->SetCurrentGroup(7); // no such group
                    // An unknown group number is ignored, so the current group remains 0.
                    out << " | " << rig.fModifier->GetCurrentGroup();
                    rig.fModifier->SetCurrentGroup(2);
                    rig.Wake();
                    // The pick itself is made and gives position 0. The 1 after it is sound 3
                    // still playing from group b, not something this wake-up started.
                    out << " | grouped " << int(rig.fModifier->GetCurrent())
                        << rig.Sound(3)->IsPlaying() << " | " << logged;
                }),
        "a 01 b 11 back 0 | 0 | grouped 01 | walker: Playing sound #1 from group 1@ffffffff;");
}

TEST(voRandomSoundModTest, RecordRoundTripsAndDamagedCountsAreRefused) {
    test::TestResMgrScope mgr;
    std::vector<uint8_t> record;
    {
        auto* writer = new voRandomSoundMod;
        voRandomSoundModGroup a, b;
        a.fIndices = {4, 5};
        b.fIndices = {1};
        b.fGroupedIdx = 2;
        writer->SetGroups({a, b});
        writer->SetMode(voRandomCommandMod::kCoverall);
        writer->SetDelays(1.f, 2.f);
        crRAMStream out;
        writer->Write(&out, mgr.Get());
        // The end position of the stream is the length of the record in bytes.
        record.assign(out.GetData(), out.GetData() + out.GetEOF());
        writer->UnRef();
    }
    auto readBack = [&](const std::vector<uint8_t>& bytes) {
        crRAMStream in;
        in.Write(static_cast<uint32_t>(bytes.size()), bytes.data());
        // Writing leaves the stream at its end, so it must be rewound before the modifier can read
        // from the start.
        in.Rewind();
        crRef<voRandomSoundMod> reader(new voRandomSoundMod, crStealRef);
        reader->Read(&in, mgr.Get());
        return reader;
    };
    {
        crRef<voRandomSoundMod> reader = readBack(record);
        ASSERT_EQ(reader->GetNumGroups(), 2u);
        EXPECT_EQ(reader->GetGroups()[0].fIndices, (std::vector<uint16_t>{4, 5}));
        // A group that was given no grouped index reads back as -1, the value that marks it as an
        // ordinary group.
        EXPECT_EQ(reader->GetGroups()[0].fGroupedIdx, -1);
        EXPECT_EQ(reader->GetGroups()[1].fIndices, std::vector<uint16_t>{1});
        EXPECT_EQ(reader->GetGroups()[1].fGroupedIdx, 2);
        EXPECT_EQ(reader->GetMode(), voRandomCommandMod::kCoverall);
    }
    // The group count is followed by the two groups, of 8 and 6 bytes.
    const size_t countAt = record.size() - 16;
    // One count is far too large and the other is small but still impossible: five groups need at
    // least 20 bytes, and only 14 follow the count.
    for (uint16_t bad : {uint16_t(0xFFFF), uint16_t(5)}) {
        std::vector<uint8_t> damaged = record;
        // The count is stored low byte first, so 5 is written as 05 00.
        damaged[countAt] = static_cast<uint8_t>(bad & 0xFF);
        damaged[countAt + 1] = static_cast<uint8_t>(bad >> 8);
        const size_t before = test::RefusalLines().size();
        crRef<voRandomSoundMod> reader = readBack(damaged);
        EXPECT_EQ(reader->GetNumGroups(), 0u) << bad;
        // Refusals accumulate over the process, so the test compares with the number before the
        // read. Exactly one line is expected for each damaged record, and no group is kept.
        EXPECT_EQ(test::RefusalLines().size(), before + 1) << bad;
    }
}

// The avatar's footstep effect plays the random-sound modifier of the
// surface on top of its stack, switching the group by the kind of step,
// only while audio runs and the surface is active.
TEST(voRandomSoundModTest, FootstepEffectPlaysTheCurrentSurfacesModifier) {
    // Runs the same steps with and without audio in a separate child each time and returns the
    // printed trace, so the two results can be compared field by field.
    auto run = [](bool audio) {
        return InChild(0, [audio](std::ostream& out) {
            if (audio)
                audiotest::StartAudio();
            auto* mgr = static_cast<test::TestResMgr*>(crgResMgr::ResMgr());
            Rig rig(3, voRandomCommandMod::kOneCmd | voRandomCommandMod::kSequential);
            voRandomSoundModGroup walk, run, turn;
            // Each group holds one sound with the same number as the group, so the playing flag of
            // a sound tells which group was played.
            walk.fIndices = {0};
            run.fIndices = {1};
            turn.fIndices = {2};
            rig.fModifier->SetGroups({walk, run, turn});
            rig.Wake(); // plays once and stops, as footstep modifiers wait

            voKey footKey, regionKey;
            auto* foot = mgr->AddLoaded<voArmatureEffectFootSound>("FootstepSounds", &footKey);
            mgr->AddLoaded<voSceneObject>("StoneRegion", &regionKey);
            // The message carries the surface as its index, which puts the modifier into the
            // effect's slot for stone.
            mgr->SendRef(
                rig.fMod,
                new voGenRefMsg(footKey, voRefMsg::kOnCreate, voArmatureEffectsMgr::kFootStone, -1),
                voRefFlags::kActiveRef);
            auto step = [&](int8_t idx) {
                crRef<voArmatureEffectMsg> msg(new voArmatureEffectMsg, crStealRef);
                msg->fTriggerIdx = idx;
                foot->HandleTrigger(msg.Get());
                // Each step prints three digits: the current group, then whether sounds 1 and 2
                // are playing.
                out << int(rig.fModifier->GetCurrentGroup()) << rig.Sound(1)->IsPlaying()
                    << rig.Sound(2)->IsPlaying() << " ";
            };
            step(1); // no surface yet: silent
            // The state message puts stone on the effect's surface stack, with the region as its
            // sender. Until then the effect has no surface to choose a modifier from.
            crRef<voArmatureEffectStateMsg> stone(new voArmatureEffectStateMsg, crStealRef);
            stone->SetSender(regionKey);
            stone->fSurface = voArmatureEffectsMgr::kFootStone;
            stone->fAddSurface = true;
            foot->HandleTrigger(stone.Get());
            foot->SetSurfaceActive(voArmatureEffectsMgr::kFootStone, false);
            step(1); // inactive surface
            foot->SetSurfaceActive(voArmatureEffectsMgr::kFootStone, true);
            step(1);
            step(9);  // no such group: the group stays
            step(-1); // no kind of step: the group stays
            // Gives 211: the group changes to 2 and sound 2 starts, while sound 1 from the earlier
            // steps is still playing.
            step(2);
            out << (foot->GetMod(voArmatureEffectsMgr::kFootStone) == rig.fModifier);
        });
    };
    EXPECT_EQ(run(true), "000 000 110 110 110 211 1");
    // Without audio the group is not even switched, yet the last field shows that the effect holds
    // its modifier all the same.
    EXPECT_EQ(run(false), "000 000 000 000 000 000 1");
}

// The footstep effect names its random-sound modifiers by surface: the
// record written with one modifier reads back into a new effect that holds
// it at the same surface, and positions past the last surface are skipped.
TEST(voRandomSoundModTest, FootstepEffectRecordKeepsModifiersBySurface) {
    struct Bytes : test::BasicKeyedBytes<Bytes> {
        using BasicKeyedBytes::BasicKeyedBytes;
    };
    test::TestResMgrScope mgr;
    voKey modKey, footKey;
    auto* mod = mgr->AddLoaded<voRandomSoundMod>("MetalSteps", &modKey);
    auto* foot = mgr->AddLoaded<voArmatureEffectFootSound>("FootstepSounds", &footKey);
    constexpr int kMetal = voArmatureEffectsMgr::kFootMetal;
    mgr->SendRef(modKey, new voGenRefMsg(footKey, voRefMsg::kOnCreate, kMetal, -1),
                 voRefFlags::kActiveRef);
    ASSERT_EQ(foot->GetMod(kMetal), mod);

    const voKey copyKey = mgr->AddKey("FootstepCopy", voArmatureEffectFootSound::Index());
    Bytes record(mgr.Get());
    // The record claims 21 slots, two more than the effect has. The modifier is named at metal and
    // again at position 20, so a reader that did not skip the surplus would have a real key to
    // misplace.
    record.Key(copyKey).U8(21);
    for (int i = 0; i < 21; ++i)
        record.Key(i == kMetal || i == 20 ? modKey : voKey());
    mgr->SetRecord(copyKey, record.Get(),
                   test::TestResMgr::FactoryMaker(voArmatureEffectFootSound::Index()));
    mgr->Load(copyKey);
    auto* copy = voArmatureEffectFootSound::ConvertNoRef(copyKey->ObjectIsLoaded());
    ASSERT_NE(copy, nullptr);
    // Checks every slot, so a modifier that landed at a wrong surface would be found as well as
    // one missing from metal.
    for (size_t i = 0; i < voArmatureEffectFootSound::kNumMods; ++i)
        EXPECT_EQ(copy->GetMod(i), i == kMetal ? mod : nullptr) << i;

    // Written back: always 19 slots, the modifier in its own.
    crRAMStream out;
    copy->Write(&out, mgr.Get());
    Bytes expected(mgr.Get());
    expected.Key(copyKey).U8(19);
    for (int i = 0; i < 19; ++i)
        expected.Key(i == kMetal ? modKey : voKey());
    // The bytes match the input layout, but with a count of 19 and without the surplus entries.
    EXPECT_EQ(std::vector<uint8_t>(out.GetData(), out.GetData() + out.GetEOF()), expected.Get());

    // Letting go of the modifier empties its slot.
    auto* drop = new voGenRefMsg(copyKey, voRefMsg::kOnRemove, kMetal, -1);
    drop->SetRef(mod);
    drop->Send();
    EXPECT_EQ(copy->GetMod(kMetal), nullptr);
}

} // namespace
