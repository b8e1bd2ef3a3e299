/*
 * Makes the particles of an emitter, either as a timed stream from a set of sources or as one
 * burst at fixed places, and reads and writes the records that describe both kinds. Both
 * AddAutoParticles methods draw from one shared random sequence, take the matrix, flags and tile
 * count from the emitter, and hand each finished particle to its AddParticle. The stream carries a
 * running sum between steps and returns true; the burst clears the emitter's kNeedsUpdate and
 * returns false. Each Read gathers its values in locals and ends in Init, and a refused record
 * leaves a generator that makes nothing.
 */
#include "voParticleSystem/voParticleGenerator.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crFastMath.h"
#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "voMessage/voParticleUpdateMsg.h"
#include "voParticleSystem/voParticle.h"
#include "voParticleSystem/voParticleEmitter.h"
#include "voParticleSystem/voParticleSystem.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>

// The generator is made on the first call with seed 1 and then shared, so the same calls in the
// same order give the same particles. Adding, dropping or reordering a draw in either
// AddAutoParticles shifts what every later particle gets.
voRandom& voParticleRandom() {
    static voRandom random(1);
    return random;
}

void voSimpleParticleGenerator::Init(float genLife, float partLifeMin, float partLifeMax,
                                     float particlesPerSecond, const std::vector<Source>& sources,
                                     float angleRange, float velMin, float velMax, float xSize,
                                     float ySize, float scaleMin, float scaleMax, float massRange,
                                     float radsPerSecRange) {
    fGenLife = genLife;
    fPartLifeMin = partLifeMin;
    fPartLifeMax = partLifeMax;
    fParticlesPerSecond = particlesPerSecond;
    // fInitPos, fInitPitch and fInitYaw are parallel: entry i of each belongs to source i, and all
    // three hold fNumSources entries. They are cleared first because Init may run again on a
    // generator already in use.
    fNumSources = uint32_t(sources.size());
    fInitPos.clear();
    fInitPitch.clear();
    fInitYaw.clear();
    for (const Source& s : sources) {
        fInitPos.push_back(s.fPos);
        fInitPitch.push_back(s.fPitch);
        fInitYaw.push_back(s.fYaw);
    }
    fAngleRange = angleRange;
    fVelMin = velMin;
    fVelMax = velMax;
    fXSize = xSize;
    fYSize = ySize;
    fScaleMin = scaleMin;
    fScaleMax = scaleMax;
    // Turns a spread of mass into a range of inverse mass that ends at 1. A massRange of 1 gives a
    // minimum of 0.5 and a range of 0.5, so draws fall between 0.5 and 1; a massRange of 0 gives
    // exactly 1 and no range.
    fPartInvMassMin = 1.f / (1.f + massRange);
    fPartInvMassRange = 1.f - fPartInvMassMin;
    fPartRadsPerSecRange = radsPerSecRange;
    fParticleSum = 0.f;
    // Assigns the whole flag word, so a new Init also lifts kDisabled.
    fMiscFlags = genLife < 0.f ? kImmortal : 0;
}

bool voSimpleParticleGenerator::AddAutoParticles(voParticleEmitter* emitter, float step,
                                                 uint32_t numForced) {
    int32_t count = 0;
    if (numForced != 0) {
        count = int32_t(numForced);
        // Forced particles are borrowed from the stream: with a sum of 0.4, forcing 3 leaves -2.6,
        // and timed generation stays silent until the sum has climbed back to 1. This path looks
        // at neither the generator's life nor kDisabled.
        fParticleSum -= float(numForced);
    } else {
        // The life runs down even while the generator is disabled. An immortal one only goes
        // further below zero, which is why the flag and not the sign decides here.
        fGenLife -= step;
        if ((fGenLife < 0.f && !(fMiscFlags & kImmortal)) || (fMiscFlags & kDisabled))
            return true;
        // The fraction left over is carried to the next step, so the rate holds over time whatever
        // the step length. At 10 a second and steps of 0.125 the sum grows by 1.25, and four steps
        // make 1, 1, 1 and 2 particles.
        fParticleSum += step * fParticlesPerSecond;
        if (fParticlesPerSecond == 0.f)
            return true;
        count = int32_t(fParticleSum);
        if (count < 1)
            return true;
        fParticleSum -= float(count);
    }
    // Without a source or a tile no particle has a place or a texture cell;
    // the sum is still spent so that nothing piles up.
    const uint32_t tiles = emitter->GetNumTiles();
    if (fNumSources == 0 || tiles == 0)
        return true;

    voRandom& rnd = voParticleRandom();
    // Each min and max pair becomes a middle and a half width, so that one draw from -1 to 1
    // covers the range: lives of 2 to 4 give 3 plus or minus 1. They are worked out anew on each
    // call, so changes by UpdateParam need no further upkeep.
    const float lifeMid = (fPartLifeMin + fPartLifeMax) / 2.f;
    const float lifeHalf = lifeMid - fPartLifeMin;
    const float velMid = (fVelMin + fVelMax) / 2.f;
    const float velHalf = velMid - fVelMin;
    const float scaleMid = (fScaleMin + fScaleMax) / 2.f;
    const float scaleHalf = scaleMid - fScaleMin;
    // Spreads the births evenly over the step. With a step of 0.1 and 4 particles, lifeSoFar runs
    // 0, 0.025, 0.05, 0.075: the age each particle has already reached when it is added.
    const float perParticle = step / float(count);
    float lifeSoFar = 0.f;
    float spin = 0.f;
    const crMatrix44& l2w = emitter->GetLocalToWorld();
    voParticleSystem* sys = emitter->GetSystem();
    const crVector3 accel = sys ? sys->GetAccel() : crVector3();

    for (int32_t k = 0; k < count; ++k, lifeSoFar += perParticle) {
        const float life = lifeMid + rnd.RandMinusOneToOne() * lifeHalf - lifeSoFar;
        // Drops a particle whose drawn life ended within this step: a draw of 0.02 at age 0.05
        // leaves -0.03, while the draw itself was not negative. A negative draw passes and is
        // added with its negative life. The loop header still advances lifeSoFar after the
        // continue.
        if (life <= 0.f && life + lifeSoFar >= 0.f)
            continue;
        uint32_t source = uint32_t(rnd.RandZeroToOne() * float(fNumSources));
        // A draw of 1 would give fNumSources itself, one past the last entry; the tile below is
        // held in range the same way.
        if (source >= fNumSources)
            source = fNumSources - 1;
        const float yaw = fInitYaw[source] + fAngleRange * rnd.RandMinusOneToOne();
        const float pitch = fInitPitch[source] + fAngleRange * rnd.RandMinusOneToOne();
        float sy, cy, sp, cp;
        crFastMath::SinCos(yaw, sy, cy);
        crFastMath::SinCos(pitch, sp, cp);
        // A unit vector before the matrix is applied: yaw and pitch of 0 point along +Z, and a
        // positive pitch tilts towards +Y.
        const crVector3 direction = l2w * crVector3(-sy * cp, sp, cy * cp);
        const float speed = velMid + velHalf * rnd.RandMinusOneToOne();
        // Moves the particle ahead by the age it already has, so that those born in one step are
        // strung out along their path instead of starting in one clump.
        const crPoint3 start =
            l2w * fInitPos[source] + direction * speed * lifeSoFar + accel * lifeSoFar * lifeSoFar;
        const crPoint3 orientation = (emitter->GetMiscFlags() & voParticleEmitter::kOrientationUp)
                                         ? crPoint3(0.f, -1.f, 0.f)
                                         : crPoint3(direction.fX, direction.fY, direction.fZ);
        uint32_t tile = uint32_t(rnd.RandZeroToOne() * float(tiles));
        if (tile >= tiles)
            tile = tiles - 1;
        const float scale = scaleMid + scaleHalf * rnd.RandMinusOneToOne();
        float invMass = fPartInvMassMin;
        // Without a range no number is drawn, so the setting also affects the random sequence; the
        // spin below works alike and then stays 0.
        if (fPartInvMassRange > 0.f)
            invMass += fPartInvMassRange * rnd.RandZeroToOne();
        if (fPartRadsPerSecRange > 0.f)
            spin = fPartRadsPerSecRange * rnd.RandMinusOneToOne();
        emitter->AddParticle(start, direction * speed, tile, fXSize, fYSize, scale, invMass, life,
                             orientation, 0, spin);
    }
    return true;
}

void voSimpleParticleGenerator::UpdateParam(uint32_t paramID, float value) {
    switch (paramID) {
    case voParticleUpdateMsg::kParamParticlesPerSecond:
        fParticlesPerSecond = value;
        break;
    case voParticleUpdateMsg::kParamInitPitchRange:
    // Pitch and yaw share one range, so whichever parameter arrives last sets both.
    case voParticleUpdateMsg::kParamInitYawRange:
        fAngleRange = value;
        break;
    case voParticleUpdateMsg::kParamVelMin:
        fVelMin = value;
        break;
    case voParticleUpdateMsg::kParamVelMax:
        fVelMax = value;
        break;
    case voParticleUpdateMsg::kParamXSize:
        fXSize = value;
        break;
    case voParticleUpdateMsg::kParamYSize:
        fYSize = value;
        break;
    case voParticleUpdateMsg::kParamScaleMin:
        fScaleMin = value;
        break;
    case voParticleUpdateMsg::kParamScaleMax:
        fScaleMax = value;
        break;
    case voParticleUpdateMsg::kParamGenLife:
        // Replaces the life still left, so a positive value starts an expired generator again. The
        // flag must follow the sign, as Init does it, since AddAutoParticles tests the flag.
        fGenLife = value;
        if (value < 0.f)
            fMiscFlags |= kImmortal;
        else
            fMiscFlags &= ~uint32_t(kImmortal);
        break;
    case voParticleUpdateMsg::kParamPartLifeMin:
        fPartLifeMin = value;
        break;
    case voParticleUpdateMsg::kParamPartLifeMax:
        fPartLifeMax = value;
        break;
    case voParticleUpdateMsg::kParamEnabled:
        if (value == 0.f)
            fMiscFlags |= kDisabled;
        else
            fMiscFlags &= ~uint32_t(kDisabled);
        break;
    default:
        break;
    }
}

void voSimpleParticleGenerator::Read(crStream* stream, crResMgr* mgr) {
    (void)mgr;
    crCheckedReader in(stream);
    float genLife = 0, lifeMin = 0, lifeMax = 0, pps = 0;
    uint32_t numSources = 0;
    std::vector<Source> sources;
    float angle = 0, velMin = 0, velMax = 0, xs = 0, ys = 0, sMin = 0, sMax = 0, mass = 0, rads = 0;
    bool ok = in.Float(&genLife) && in.Float(&lifeMin) && in.Float(&lifeMax) && in.Float(&pps) &&
              in.LE32(&numSources);
    // Five floats a source: the count must fit in what is left.
    if (ok && !in.Fits(numSources, 20)) {
        voStatusLog::RefuseRecord("voSimpleParticleGenerator",
                                  ST::format("{} sources do not fit the record", numSources));
        Init(0, 0, 0, 0, {}, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        return;
    }
    if (ok) {
        sources.resize(numSources);
        // Once a read fails, ok stays false and short-circuits all the reads that follow,
        // including those after the loop.
        for (Source& s : sources)
            ok = ok && in.Float(&s.fPos.fX) && in.Float(&s.fPos.fY) && in.Float(&s.fPos.fZ) &&
                 in.Float(&s.fPitch) && in.Float(&s.fYaw);
    }
    ok = ok && in.Float(&angle) && in.Float(&velMin) && in.Float(&velMax) && in.Float(&xs) &&
         in.Float(&ys) && in.Float(&sMin) && in.Float(&sMax) && in.Float(&mass) && in.Float(&rads);
    if (!ok) {
        voStatusLog::RefuseRecord("voSimpleParticleGenerator", "record ends early");
        Init(0, 0, 0, 0, {}, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        return;
    }
    Init(genLife, lifeMin, lifeMax, pps, sources, angle, velMin, velMax, xs, ys, sMin, sMax, mass,
         rads);
}

// The field order must match Read. The running sum is not part of the record; Init sets it back to
// 0 on reading.
void voSimpleParticleGenerator::Write(crStream* stream, crResMgr* mgr) {
    (void)mgr;
    stream->WriteLEFloat(fGenLife);
    stream->WriteLEFloat(fPartLifeMin);
    stream->WriteLEFloat(fPartLifeMax);
    stream->WriteLEFloat(fParticlesPerSecond);
    stream->WriteLE32(fNumSources);
    for (uint32_t i = 0; i < fNumSources; ++i) {
        stream->WriteLEFloat(fInitPos[i].fX);
        stream->WriteLEFloat(fInitPos[i].fY);
        stream->WriteLEFloat(fInitPos[i].fZ);
        stream->WriteLEFloat(fInitPitch[i]);
        stream->WriteLEFloat(fInitYaw[i]);
    }
    stream->WriteLEFloat(fAngleRange);
    stream->WriteLEFloat(fVelMin);
    stream->WriteLEFloat(fVelMax);
    stream->WriteLEFloat(fXSize);
    stream->WriteLEFloat(fYSize);
    stream->WriteLEFloat(fScaleMin);
    stream->WriteLEFloat(fScaleMax);
    // Undoes the conversion in Init, since the record holds the mass range: a range of 3 is kept
    // as 0.25, and 1 / 0.25 - 1 gives 3 again.
    stream->WriteLEFloat(1.f / fPartInvMassMin - 1.f);
    stream->WriteLEFloat(fPartRadsPerSecRange);
}

void voOneTimeParticleGenerator::Init(const std::vector<crPoint3>& positions,
                                      const std::vector<crVector3>& directions, float xSize,
                                      float ySize, float scaleMin, float scaleMax,
                                      float radsPerSecRange) {
    // Positions and directions are used in pairs, so the longer list is cut: 3 positions with 2
    // directions make 2 particles.
    const size_t n = std::min(positions.size(), directions.size());
    fPosition.assign(positions.begin(), positions.begin() + n);
    fDirection.assign(directions.begin(), directions.begin() + n);
    fCount = float(n);
    fXSize = xSize;
    fYSize = ySize;
    fScaleMin = scaleMin;
    fScaleMax = scaleMax;
    fPartRadsPerSecRange = radsPerSecRange;
}

bool voOneTimeParticleGenerator::AddAutoParticles(voParticleEmitter* emitter, float step,
                                                  uint32_t numForced) {
    (void)step;
    (void)numForced;
    voRandom& rnd = voParticleRandom();
    const float scaleMid = (fScaleMin + fScaleMax) / 2.f;
    const float scaleHalf = scaleMid - fScaleMin;
    float spin = 0.f;
    const uint32_t tiles = emitter->GetNumTiles();
    // Testing tiles here keeps the remainder below from dividing by zero. With no tiles nothing is
    // added, yet the emitter's flag is still cleared and the burst counts as done.
    for (size_t k = 0; k < fPosition.size() && float(k) < fCount && tiles != 0; ++k) {
        const crMatrix44& m = emitter->GetLocalToWorld();
        const crPoint3 position = m * fPosition[k];
        const crVector3 direction = m * fDirection[k];
        const crPoint3 orientation = (emitter->GetMiscFlags() & voParticleEmitter::kOrientationUp)
                                         ? crPoint3(0.f, -1.f, 0.f)
                                         : crPoint3(direction.fX, direction.fY, direction.fZ);
        // A raw draw is the advanced seed itself.
        rnd.RandZeroToOne();
        // The remainder is always below tiles, so no clamp is needed here.
        const uint32_t tile = rnd.GetSeed() % tiles;
        const float scale = scaleMid + scaleHalf * rnd.RandMinusOneToOne();
        if (fPartRadsPerSecRange > 0.f)
            spin = fPartRadsPerSecRange * rnd.RandMinusOneToOne();
        // These particles start at rest with an inverse mass of 1 and a life of -1. The stored
        // direction serves only as the orientation, and not even that when the emitter has
        // kOrientationUp.
        emitter->AddParticle(position, crVector3(0.f, 0.f, 0.f), tile, fXSize, fYSize, scale, 1.f,
                             -1.f, orientation, 0, spin);
    }
    emitter->SetMiscFlags(emitter->GetMiscFlags() & ~uint32_t(voParticleEmitter::kNeedsUpdate));
    return false;
}

void voOneTimeParticleGenerator::Read(crStream* stream, crResMgr* mgr) {
    (void)mgr;
    crCheckedReader in(stream);
    uint32_t count = 0;
    float xs = 0, ys = 0, sMin = 0, sMax = 0, rads = 0;
    bool ok = in.LE32(&count) && in.Float(&xs) && in.Float(&ys) && in.Float(&sMin) &&
              in.Float(&sMax) && in.Float(&rads);
    // A particle takes six floats, 24 bytes, so a count of 100 needs 2400 bytes still unread. The
    // vectors are sized only after this test.
    if (ok && !in.Fits(count, 24)) {
        voStatusLog::RefuseRecord("voOneTimeParticleGenerator",
                                  ST::format("{} particles do not fit the record", count));
        Init({}, {}, 0, 0, 0, 0, 0);
        return;
    }
    std::vector<crPoint3> pos(ok ? count : 0);
    std::vector<crVector3> dir(ok ? count : 0);
    for (uint32_t i = 0; ok && i < count; ++i)
        ok = in.Float(&pos[i].fX) && in.Float(&pos[i].fY) && in.Float(&pos[i].fZ) &&
             in.Float(&dir[i].fX) && in.Float(&dir[i].fY) && in.Float(&dir[i].fZ);
    if (!ok) {
        voStatusLog::RefuseRecord("voOneTimeParticleGenerator", "record ends early");
        Init({}, {}, 0, 0, 0, 0, 0);
        return;
    }
    Init(pos, dir, xs, ys, sMin, sMax, rads);
}

void voOneTimeParticleGenerator::Write(crStream* stream, crResMgr* mgr) {
    (void)mgr;
    // Read takes this many pairs, so fCount must equal the length of the arrays written below;
    // Init sets them together.
    stream->WriteLE32(uint32_t(fCount));
    stream->WriteLEFloat(fXSize);
    stream->WriteLEFloat(fYSize);
    stream->WriteLEFloat(fScaleMin);
    stream->WriteLEFloat(fScaleMax);
    stream->WriteLEFloat(fPartRadsPerSecRange);
    for (size_t i = 0; i < fPosition.size(); ++i) {
        stream->WriteLEFloat(fPosition[i].fX);
        stream->WriteLEFloat(fPosition[i].fY);
        stream->WriteLEFloat(fPosition[i].fZ);
        stream->WriteLEFloat(fDirection[i].fX);
        stream->WriteLEFloat(fDirection[i].fY);
        stream->WriteLEFloat(fDirection[i].fZ);
    }
}
