// A whole seeded particle frame, pinned: three emitters fed by generators,
// with life controllers, a force, a flock and a constraint, stepped for two
// seconds of frames. Any change to the frame's arithmetic or order shows up
// here as a changed particle, so the frame can be made faster without
// changing what it makes.
#include "voParticleSystem/voParticleSystem.h"

#include "support/TestResMgr.h"
#include "voInterp/crKeys.h"
#include "voInterp/voController.h"
#include "voParticleSystem/voParticleEffect.h"
#include "voParticleSystem/voParticleEmitter.h"
#include "voParticleSystem/voParticleGenerator.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Turns each particle about the z axis, harder for lighter ones. (The
// engine's winds draw from random numbers that other tests advance.)
class SwirlForce : public voParticleEffect {
public:
    // Pushes at right angles to the particle's place in the xy plane, more strongly the farther it
    // is from the axis. At (3, 0) with an inverse mass of 1 and a step of 1/30 s, k is 0.0667 and
    // the velocity gains 0.2 along y. Returning false keeps the particle; true would remove it.
    bool ApplyEffect(const voEffectTargetInfo& target, uint32_t i) override {
        const crPoint3& p = target.Pos(i);
        const float k = 2.f * target.InvMass(i) * target.fContext.fDelSecs;
        target.Velocity(i) += crVector3(-p.fY * k, p.fX * k, 0.f);
        return false;
    }
};

// Removes every particle that has fallen below z = -3.
class FloorConstraint : public voParticleEffect {
public:
    // The comparison is strict, so a particle at exactly -3 stays. Immortality is no shield: slot
    // 0 holds an immortal in the runs without effects, but a mortal with flags 0 in the run with
    // them.
    bool ApplyEffect(const voEffectTargetInfo& target, uint32_t i) override {
        return target.Pos(i).fZ < -3.f;
    }
};

// Keys are stored in the order given, and the callers list them by rising frame.
voLeafController* Scalars(std::initializer_list<std::pair<uint16_t, float>> keys) {
    auto* ctl = new voLeafController;
    ctl->AllocKeys(uint32_t(keys.size()), crKeyFrame::kScalarKeyFrame);
    // The key type asked for here has to match the kind passed to AllocKeys, which decides how the
    // array is laid out.
    auto* k = ctl->GetKeys<crScalarKey>();
    // n moves on in the second of the two writes below, so a frame and its value land in the same
    // key.
    size_t n = 0;
    for (const auto& [frame, value] : keys) {
        (*k)[n].fFrame = frame;
        (*k)[n++].fValue = value;
    }
    return ctl;
}

// Does the same for keys of three numbers, used here for a colour as red, green and blue.
voLeafController* Points(std::initializer_list<std::pair<uint16_t, crPoint3>> keys) {
    auto* ctl = new voLeafController;
    ctl->AllocKeys(uint32_t(keys.size()), crKeyFrame::kPoint3KeyFrame);
    auto* k = ctl->GetKeys<crPoint3Key>();
    size_t n = 0;
    for (const auto& [frame, value] : keys) {
        (*k)[n].fFrame = frame;
        (*k)[n++].fValue = value;
    }
    return ctl;
}

// Lives between 0.5 and 2.5 s mean that within the two seconds some particles die and others
// outlast the run, so the pins cover both removal and survival. The two sources start particles
// from different places and in different directions.
voSimpleParticleGenerator* Generator(float rate, float lifeMin, float lifeMax, float spin) {
    auto* gen = new voSimpleParticleGenerator;
    gen->Init(-1.f, lifeMin, lifeMax, rate,
              {{crPoint3(0.f, 0.f, 0.f), 0.2f, 0.f}, {crPoint3(3.f, -1.f, 2.f), -0.4f, 1.f}}, 0.6f,
              4.f, 9.f, 0.5f, 0.75f, 0.8f, 1.4f, 2.f, spin);
    return gen;
}

// Nine significant digits are enough to tell any two floats apart. A number takes at most 15
// characters, as in -1.23456789e-38, so three of them with brackets and spaces need 49 and fit the
// buffer.
std::string Vec(float x, float y, float z) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.9g %.9g %.9g)", x, y, z);
    return buf;
}

// Every field of a few particles of each emitter and its box, printed so that
// equal text means equal bits.
std::string Snapshot(const voParticleSystem& sys) {
    std::string s;
    for (uint32_t e = 0; e < sys.GetNumValidEmitters(); ++e) {
        const voParticleEmitter* em = sys.GetEmitter(e);
        const uint32_t n = em->GetNumValidParticles();
        s += "emitter " + std::to_string(e) + ": " + std::to_string(n) + " particles\n";
        // An empty emitter has no last particle: n - 1 would wrap round to 4294967295 and index
        // far outside the array.
        if (n == 0)
            continue;
        const crBounds3Ext& box = em->GetBoundingBox();
        s += " box " + Vec(box.GetMins().fX, box.GetMins().fY, box.GetMins().fZ) + " " +
             Vec(box.GetMaxs().fX, box.GetMaxs().fY, box.GetMaxs().fZ) + "\n";
        // For 84 particles these are slots 0, 28, 56 and 83. Removals move particles between
        // slots, so reading fixed slots also pins the order in which particles died. With fewer
        // than four particles some slots are printed twice.
        for (uint32_t i : {0u, n / 3, 2 * n / 3, n - 1}) {
            const voParticleCore& c = em->GetParticleArray()[i];
            const voParticleExt& x = em->GetParticleExts()[i];
            // The colour prints as alpha, red, green and blue, two hex digits each: cce5b27f is
            // 0.8, 0.9, 0.7 and 0.5 of 255, truncated.
            char misc[128];
            std::snprintf(misc, sizeof misc, " color %08x size %.9g %.9g life %.9g flags %u\n",
                          c.fColor, c.fHSize, c.fVSize, x.fLife, x.fMiscFlags);
            s += " [" + std::to_string(i) + "] pos " + Vec(c.fPos.fX, c.fPos.fY, c.fPos.fZ) +
                 " vel " + Vec(x.fVelocity.fX, x.fVelocity.fY, x.fVelocity.fZ) + "\n  normal " +
                 Vec(c.fNormal.fX, c.fNormal.fY, c.fNormal.fZ) + " orient " +
                 Vec(c.fOrientation.fX, c.fOrientation.fY, c.fOrientation.fZ) + misc;
        }
    }
    return s;
}

class ParticleFrameTest : public test::TestResMgrFixture {
protected:
    // Two seconds of 30-Hz frames of the three emitters, with or without the
    // effects, and what they hold at the end. The generators may stop after
    // the first second, so that the particles only age and move.
    std::string Run(bool withEffects, bool stopHalfway = false) {
        // Seeding has to come before the generators draw their first number; the source is shared,
        // so otherwise the result would hang on the tests run earlier.
        voParticleRandom().SetSeed(1);
        voParticleSystem sys;
        // The controllers give colour, opacity in percent, width and height, and their frames 0 to
        // 30 are spread over each particle's own life, however long it is. A newly made particle
        // shows the first keys: colour ffff3319 is opacity 100 with (1, 0.2, 0.1), and its height
        // is twice its width, as in 1.32777917 by 2.65555835.
        sys.Init(4, 2, 3000, 3, nullptr,
                 Points({{0, crPoint3(1.f, 0.2f, 0.1f)}, {30, crPoint3(0.1f, 0.6f, 1.f)}}),
                 Scalars({{0, 100.f}, {20, 60.f}, {30, 0.f}}), Scalars({{0, 1.f}, {30, 3.f}}),
                 Scalars({{0, 2.f}, {15, 1.f}, {30, 0.5f}}));
        // At 30 frames a second this scales the velocity by 1 - 0.3 / 30 = 0.99 in each frame.
        sys.SetDrag(-0.3f);
        // The three sets of flags send the emitters down different paths for normals, orientation
        // and colour. In the pinned text the second emitter keeps e5b27f and fades in alpha alone,
        // while the third keeps the normal (0 0 1) and has the frame's movement as its
        // orientation.
        const uint32_t flags[3] = {
            voParticleEmitter::kNeedsUpdate | voParticleEmitter::kNormalFromCenter,
            voParticleEmitter::kNeedsUpdate | voParticleEmitter::kNormalVelUpVel |
                voParticleEmitter::kMatIsEmissive,
            voParticleEmitter::kNeedsUpdate | voParticleEmitter::kOrientationVelocityBased};
        const float spin[3] = {3.f, 0.f, 1.f};
        for (uint32_t e = 0; e < 3; ++e) {
            auto* em = new voParticleEmitter;
            // Rates of 120, 160 and 200 per second give at most 400 particles in two seconds, so
            // the room for 1000 is not used up and no pinned count is just a capacity limit.
            em->Init(&sys, 1000, e, flags[e], crColorRGBA(0.9f, 0.7f, 0.5f, 0.8f),
                     Generator(120.f + 40.f * float(e), 0.5f, 2.5f, spin[e]));
            // A few immortal ones that keep their colour and size.
            for (int i = 0; i < 5; ++i)
                em->AddParticle(crPoint3(float(i), 1.f, 0.f), crVector3(1.f, -2.f, 12.f),
                                uint32_t(i), 1.f, 1.f, 1.f, 1.f, -1.f, crPoint3(0.f, 1.f, 0.f), 0,
                                0.5f);
            // The immortals are in place before the first frame and so fill slots 0 to 4. Their
            // last argument, 0.5, is a spin in turns per second: two seconds make one full turn,
            // which is why slot 0 of the first two emitters is back at (0 1 0), but for rounding,
            // in the runs without effects.
            sys.AddEmitter(em);
        }

        // These two are declared after sys and so are destroyed before it, which is why they are
        // removed again below. The flock is made by the manager and does not end with this scope.
        SwirlForce swirl;
        FloorConstraint floor;
        if (withEffects) {
            auto* flock = fMgr->AddLoaded<voParticleFlockEffect>("flock");
            // 40 is below the 84, 109 and 134 particles that the emitters end up with, so the pins
            // cover emitters holding more than this limit.
            flock->SetMaxParticles(40);
            flock->SetInfluence(4.f, 1.f, 0.5f, 0.5f);
            flock->SetGoal(1.f, 2.f, 25.f, 100.f, 8.f, 16.f);
            sys.IAddEffect(&swirl, voParticleSystem::kEffectForce);
            sys.IAddEffect(flock, voParticleSystem::kEffectMisc);
            sys.IAddEffect(&floor, voParticleSystem::kEffectConstraint);
        }

        voParticleContext ctx;
        ctx.fSystem = &sys;
        // Counting from 1 makes the clock read 1/30 s at the first step and 2 s at the last. The
        // time is worked out from the frame number, not summed, so no rounding builds up in it.
        for (int frame = 1; frame <= 60; ++frame) {
            // Frame 31 is the first after a full second, so 30 frames generate and 30 do not. A
            // negative time to live stops the generators but leaves existing particles alone.
            if (stopHalfway && frame == 31)
                for (uint32_t e = 0; e < sys.GetNumValidEmitters(); ++e)
                    sys.GetEmitter(e)->SetTimeToLive(-1.f);
            ctx.fSecs = frame / 30.0;
            ctx.fDelSecs = 1.f / 30.f;
            // The context has to be set before the emitters run, because effects read the step
            // length from it, as SwirlForce does.
            sys.SetContext(ctx);
            // The emitters share one random source, so updating them in another order would hand
            // out the numbers differently and change the pins.
            for (uint32_t e = 0; e < sys.GetNumValidEmitters(); ++e)
                sys.GetEmitter(e)->IUpdate(ctx.fDelSecs);
        }
        // Removing the effects while they still exist leaves sys with no pointer to a dead one.
        // Runs without effects come through here too, so removal has to accept an effect that was
        // not added.
        sys.IRemoveEffect(&swirl);
        sys.IRemoveEffect(&floor);
        return Snapshot(sys);
    }
};

// The floor shows in the boxes, whose lowest z is -2.97281003, and in the counts: the first
// emitter holds 84 particles here against 174 without effects.
TEST_F(ParticleFrameTest, SeededFramesWithEffectsMakeThePinnedParticles) {
    // The text starts right after the bracket and ends with a line break, just as Snapshot ends an
    // emitter, so one space or line more or less fails the comparison.
    const char* const kPinned = R"(emitter 0: 84 particles
 box (-1.39794362 -3.85545444 -2.97281003) (3.08752203 2.77421713 2.70189142)
 [0] pos (0.403406352 0.621961772 0.669896901) vel (1.07316887 1.57138979 -4.39015198)
  normal (-0.29791826 0.784701884 0.543587744) orient (-0.792381287 -0.610962987 0) color e8dc423b size 1.38045859 1.81042457 life 1.52377665 flags 0
 [28] pos (2.37434602 -1.66129804 2.51036716) vel (-3.88289595 -4.30944014 0.0339094624)
  normal (0.46989131 -0.344281107 0.812817693) orient (-0.201167569 0.979556978 0) color f8f43723 size 1.37735796 2.4179635 life 2.15406966 flags 0
 [56] pos (1.85073256 2.77421713 -2.19282198) vel (1.83166921 4.06651402 -13.937295)
  normal (0.249675989 0.822745085 -0.510639131) orient (-0.99796015 -0.112623766 0) color c2a35b74 size 1.93893814 1.30446124 life 0.963107228 flags 0
 [83] pos (1.53261292 -0.733177125 -0.710945666) vel (2.71389723 -0.899877131 -10.2350512)
  normal (0.749868274 -0.209928036 -0.627397597) orient (-0.999433994 -0.0995679498 0) color d3bd505a size 1.458184 1.32772851 life 1.25364542 flags 0
emitter 1: 109 particles
 box (-1.77080023 -4.00776958 -2.79627466) (2.86717963 2.86898398 2.45919347)
 [0] pos (0.635721624 -0.40338552 -0.525394678) vel (0.0880498663 -1.31017673 -7.89149427)
  normal (0.0661438629 -0.98421675 0.164141521) orient (0.278829545 -0.0925862864 0.955867887) color cfe5b27f size 1.47843623 1.25440037 life 0.957853675 flags 0
 [36] pos (-1.60216784 1.66273165 -0.583046257) vel (-1.7761327 2.71987057 -7.31079102)
  normal (-0.49966085 0.765152752 0.406054616) orient (-0.422594219 0.360166371 0.831699967) color d8e5b27f size 1.42639732 1.43088937 life 1.40884447 flags 0
 [72] pos (2.71981049 -1.58789086 2.41860437) vel (-2.0556643 -4.31241274 1.06046498)
  normal (0.0932475999 0.195616633 0.976237237) orient (-0.334989339 -0.706627309 0.623685002) color f2e5b27f size 1.36063433 2.15216255 life 0.756331801 flags 0
 [108] pos (0.0711687803 0.200680837 0.239471257) vel (1.81161273 5.10881042 5.05472946)
  normal (-0.22793451 -0.642783165 0.731351972) orient (0.221711352 0.624850512 0.748749554) color ffe5b27f size 0.870302916 1.74060583 life 2.16254187 flags 0
emitter 2: 134 particles
 box (-2.66187358 -4.7104702 -2.88609481) (2.81348085 3.52115297 2.66640615)
 [0] pos (0.999217451 0.666897595 0.76878351) vel (2.7078855 1.51138425 -4.23529387)
  normal (0 0 1) orient (0.0903094411 0.055087436 -0.103255548) color e3d64542 size 1.14017677 1.38669658 life 1.24136674 flags 0
 [44] pos (1.06472087 -0.502243042 2.16144967) vel (-5.97183132 1.97429061 -4.75025654)
  normal (0 0 1) orient (-0.201071769 0.0664744303 -0.124026589) color c5a8596f size 1.98595846 1.41550922 life 0.442968428 flags 0
 [89] pos (0.671839237 0.314264566 -2.09499979) vel (-2.61870408 2.4533143 -16.8584442)
  normal (0 0 1) orient (-0.0881718621 0.0826031789 -0.531709671) color c6a9586e size 2.26076698 1.63479316 life 1.18925214 flags 0
 [133] pos (2.67156649 -1.23188031 1.97143972) vel (-4.81634808 -3.33403516 -2.01930833)
  normal (0 0 1) orient (-0.16216661 -0.112257078 -0.0320754759) color fcfa341d size 0.952594042 1.80581367 life 1.8171823 flags 0
)";
    EXPECT_EQ(Run(true), kPinned);
}

// Without effects the step takes its plain loop.
TEST_F(ParticleFrameTest, SeededFramesWithoutEffectsMakeThePinnedParticles) {
    // Slot 0 is an immortal particle that can be checked by hand. Its x velocity starts at 1 and
    // loses 1% a frame: 0.99^60 = 0.547157. A frame moves it by the velocity it had before drag,
    // so x ends at (1 - 0.547157) / (0.01 * 30) = 1.50948. Its life runs from -1 to -3, while size
    // and colour stay as made.
    const char* const kPinned = R"(emitter 0: 174 particles
 box (-6.06273508 -11.0086298 -45.9230499) (5.50948048 6.86826468 2.7840991)
 [0] pos (1.50947821 -2.01895666 -34.2086449) vel (0.547157049 -1.0943141 -41.7374306)
  normal (0.139923736 0.00401304336 -0.990154147) orient (-5.96046448e-06 1 0) color cce5b27f size 1 1 life -2.99999809 flags 1
 [58] pos (1.86092579 1.28167534 -11.3255997) vel (1.43260968 0.986681402 -25.7269001)
  normal (0.194531277 0.305040926 0.93225944) orient (0.974292338 0.239277929 0) color ac836a95 size 2.56577635 1.18450189 life 0.880690455 flags 0
 [116] pos (0.774370909 -0.415789932 0.817918301) vel (1.66443264 -0.893698871 -5.55859137)
  normal (0.0467670932 0.0736168101 0.996189475) orient (0.00241067051 -0.999997079 0) color d4be4f59 size 1.30559361 1.20829535 life 1.03354573 flags 0
 [173] pos (2.77708125 -1.21025288 2.00730419) vel (-3.78324938 -3.56829166 -0.603276908)
  normal (0.12836498 0.0361478031 0.991068006) orient (-0.0852003619 -0.996363819 0) color ffff3319 size 1.32777917 2.65555835 life 1.34974134 flags 0
emitter 1: 239 particles
 box (-7.78425598 -9.29168129 -44.6348038) (5.50948048 5.26443529 2.50990272)
 [0] pos (1.50947821 -2.01895666 -34.2086449) vel (0.547157049 -1.0943141 -41.7374306)
  normal (0.447021574 -0.894043148 0.0293011572) orient (-5.96046448e-06 1 0) color cce5b27f size 1 1 life -2.99999809 flags 1
 [79] pos (0.211923614 -1.75118279 0.551585555) vel (-6.64716768 -1.79092562 -10.0376825)
  normal (-0.796286821 -0.214541078 0.565596521) orient (-0.95634675 -0.257665515 0.162035048) color e4e5b27f size 1.59296966 1.95513403 life 1.58849812 flags 0
 [159] pos (2.03040934 -1.32784188 2.03410721) vel (-4.24450827 -1.43517065 -3.73293591)
  normal (-0.606370866 -0.205028608 0.768295288) orient (-0.827359915 -0.279750347 0.489101797) color cfe5b27f size 1.48596132 1.27017009 life 0.373194754 flags 0
 [238] pos (0.270025909 -0.0507808104 0.420175314) vel (4.37441969 -0.822649062 6.14017344)
  normal (-0.795695245 0.149637669 0.586922228) orient (0.516441345 -0.0971214473 0.850835145) color ffe5b27f size 1.00293899 2.00587797 life 0.929183841 flags 0
emitter 2: 296 particles
 box (-6.70307159 -8.95366573 -43.7207909) (5.67718077 6.75770283 2.69230604)
 [0] pos (1.50947821 -2.01895666 -34.2086449) vel (0.547157049 -1.0943141 -41.7374306)
  normal (0 0 1) orient (0.0184227973 -0.0368455946 -1.36938608) color cce5b27f size 1 1 life -2.99999809 flags 1
 [98] pos (-0.576757431 -0.3732737 0.197025567) vel (-2.14808273 -1.39022529 -3.70998859)
  normal (0 0 1) orient (-0.0723260194 -0.046808932 -0.0890007392) color ede43e33 size 1.69543433 2.44496465 life 1.55087388 flags 0
 [197] pos (-3.14581633 -2.15167356 -7.5934701) vel (-5.51259947 -1.03301394 -23.679306)
  normal (0 0 1) orient (-0.185609415 -0.0347816162 -0.761368334) color c0a05c77 size 2.1081965 1.36486149 life 1.29233098 flags 0
 [295] pos (0.14330706 0.145258382 0.185341418) vel (2.29181051 2.32301688 2.3151288)
  normal (0 0 1) orient (0.0771653354 0.0782160535 0.113865167) color ffff3319 size 1.15751839 2.31503677 life 1.37388623 flags 0
)";
    EXPECT_EQ(Run(false), kPinned);
}

// Without generation or effects each particle is aged and stepped in one
// visit.
TEST_F(ParticleFrameTest, SeededFramesThatOnlyAgeMakeThePinnedParticles) {
    // With no births in the second half the first emitter ends with 61 particles instead of 174,
    // and even the highest have fallen below z = -7. Slot 0 has the same position, velocity and
    // orientation as in the run before, to the last digit: this path and the plain loop have to do
    // the same arithmetic, so a change to one must be matched in the other.
    const char* const kPinned = R"(emitter 0: 61 particles
 box (-6.06273508 -11.0086298 -45.9230499) (5.50948048 6.86826468 -7.8878746)
 [0] pos (1.50947821 -2.01895666 -34.2086449) vel (0.547157049 -1.0943141 -41.7374306)
  normal (0.23755841 0.00681322766 -0.971349359) orient (-5.96046448e-06 1 0) color cce5b27f size 1 1 life -2.99999809 flags 1
 [20] pos (-4.30490589 3.80636597 -41.2864685) vel (-1.64174163 1.45161521 -44.0972977)
  normal (-0.250996858 0.366160244 -0.896062076) orient (-0.905064821 0.429084361 0) color 684d81ca size 2.64734745 0.757581532 life 0.55130899 flags 0
 [40] pos (0.268788427 -2.67773676 -32.0818672) vel (-1.17205262 -0.719972134 -40.7975044)
  normal (0.104079075 -0.115936652 -0.987788498) orient (-0.12515682 -0.992136955 0) color 102195f6 size 2.76692224 0.505118847 life 0.0615105592 flags 0
 [60] pos (0.121466503 -5.42161417 -18.3759327) vel (-1.6566937 -2.54478908 -32.9474106)
  normal (0.0433985554 -0.365359336 0.929854393) orient (-0.846276402 -0.534509361 0) color a77b6d9c size 2.65038085 1.14586818 life 0.995351732 flags 0
emitter 1: 92 particles
 box (-7.78425598 -9.29168129 -44.6348038) (5.50948048 5.26443529 -8.2980938)
 [0] pos (1.50947821 -2.01895666 -34.2086449) vel (0.547157049 -1.0943141 -41.7374306)
  normal (0.447021574 -0.894043148 0.0293011572) orient (-5.96046448e-06 1 0) color cce5b27f size 1 1 life -2.99999809 flags 1
 [30] pos (-7.78425598 -2.33410954 -42.1593475) vel (-4.20351982 -0.520013332 -45.1515274)
  normal (-0.988096714 -0.122236483 0.0933976993) orient (-0.980570853 -0.121305436 0.176747382) color 6ee5b27f size 3.01157355 0.886345088 life 0.582285583 flags 0
 [61] pos (2.46452665 5.22973204 -28.3749065) vel (1.11551881 2.36713338 -38.071064)
  normal (0.425285876 0.902457595 0.0685731322) orient (0.230884254 0.489937067 0.840654552) color 87e5b27f size 1.96554983 0.649559557 life 0.686299682 flags 0
 [91] pos (-1.21449244 -5.70506811 -24.0114651) vel (-2.26074219 -2.52389717 -36.3174667)
  normal (-0.664322495 -0.741650999 0.0928950459) orient (-0.58920455 -0.657789111 0.470159739) color 26e5b27f size 3.2358005 0.668768942 life 0.133028686 flags 0
emitter 2: 106 particles
 box (-6.70307159 -8.95366573 -43.7207909) (5.67718077 6.75770283 -8.90373993)
 [0] pos (1.50947821 -2.01895666 -34.2086449) vel (0.547157049 -1.0943141 -41.7374306)
  normal (0 0 1) orient (0.0184227973 -0.0368455946 -1.36938608) color cce5b27f size 1 1 life -2.99999809 flags 1
 [35] pos (1.15468383 3.76470137 -12.1311378) vel (0.899148345 2.93156028 -26.3231335)
  normal (0 0 1) orient (0.0302743576 0.0987057313 -0.850386083) color b48f6489 size 1.72418904 0.893462598 life 1.0840795 flags 0
 [70] pos (-1.31504834 -3.10144615 -12.4103251) vel (-3.32608938 -1.6198194 -28.101511)
  normal (0 0 1) orient (-0.111989543 -0.0545393787 -0.910264134) color b28b668c size 1.79815853 0.895275652 life 1.02460742 flags 0
 [105] pos (-0.312028587 -4.35654211 -27.3308678) vel (-1.73747754 -1.76082909 -38.1181679)
  normal (0 0 1) orient (-0.0585009269 -0.0592871793 -1.24752533) color 504187d6 size 2.6519165 0.677633762 life 0.314173818 flags 0
)";
    EXPECT_EQ(Run(false, true), kPinned);
}

} // namespace
