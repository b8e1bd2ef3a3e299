// vfObjectFlocker: fills the space around its target with a flock of clones
// of a template object and steers them every frame after Reynolds' boids
// (pursuit of a moving goal, wander, separation and cohesion; there is no
// alignment rule).
//
// Once the level's initial state has arrived the flocker hides the
// template, asks for one clone per boid and from then on moves every clone
// each frame. The goal is the world position of the flocker's target, so an
// animated target leads the flock. The classes it is built from follow: the
// flock, the goal, the steered vehicle and boid, and a flat proximity
// database whose every query scans all tokens (a step costs time in the
// square of the number of boids; a record holds at most 255).
//
// The flocker owns the flock, which owns its boids and the database; each
// boid owns its token. Random fractions come from a replaceable source
// (the C library's rand() over its maximum by default), so that tests
// repeat. Main thread only.
#pragma once

#include "CoreLib/crGeometry3.h"
#include "vnKeyedObject/voKey.h"
#include "vnModifier/voModifier.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class vfObjectFlocker;

// A token a vehicle holds in a proximity database.
template <class ContentType>
class vfTokenForProximityDatabase {
public:
    virtual ~vfTokenForProximityDatabase() = default;
    virtual void UpdateWithNewPosition(const crPoint3& pos) = 0;
    virtual void FindNeighbors(const crPoint3& center, float radius,
                               std::vector<ContentType>& results) = 0;
};

// The flat list of all tokens. Creating a token appends it; destroying it
// removes it. Beside the list the database keeps every token's position and
// vehicle in arrays of the same order, so that a query walks contiguous
// memory instead of chasing one pointer per token.
template <class ContentType>
class vfBasicProximityDatabase {
public:
    class tokenType : public vfTokenForProximityDatabase<ContentType> {
    public:
        tokenType(ContentType parent, vfBasicProximityDatabase& db)
            : fTokens(db.fGroup), fDatabase(db), fParent(parent) {
            db.IAdd(this);
        }
        ~tokenType() override { fDatabase.IRemove(this); }
        tokenType(const tokenType&) = delete;
        tokenType& operator=(const tokenType&) = delete;

        void UpdateWithNewPosition(const crPoint3& pos) override {
            fPosition = pos;
            fDatabase.fPositions[fIndex] = pos;
        }
        void FindNeighbors(const crPoint3& center, float radius,
                           std::vector<ContentType>& results) override {
            fDatabase.AppendWithin(center, radius, results);
        }
        // Calls fn(vehicle) for every token within radius of center, in list
        // order, without building a result list.
        template <class Fn>
        void ForEachNeighbor(const crPoint3& center, float radius, Fn&& fn) const {
            fDatabase.ForEachWithin(center, radius, fn);
        }

    private:
        friend class vfBasicProximityDatabase;
        std::vector<tokenType*>& fTokens; // the database's list
        vfBasicProximityDatabase& fDatabase;
        ContentType fParent;
        crPoint3 fPosition;
        size_t fIndex = 0; // place in the database's list
    };

    virtual ~vfBasicProximityDatabase() = default;

    std::unique_ptr<tokenType> AllocateToken(ContentType parent) {
        return std::make_unique<tokenType>(parent, *this);
    }
    size_t GetPopulation() const { return fGroup.size(); }

    // Calls fn(vehicle) for every token whose squared distance from center
    // is below radius², in list order.
    template <class Fn>
    void ForEachWithin(const crPoint3& center, float radius, Fn&& fn) const {
        const float r2 = radius * radius;
        const size_t n = fPositions.size();
        const crPoint3* pos = fPositions.data();
        const ContentType* parents = fParents.data();
        for (size_t i = 0; i < n; ++i) {
            if ((pos[i] - center).MagnitudeSquared() < r2)
                fn(parents[i]);
        }
    }

    // Appends to results every vehicle whose token's squared distance from
    // center is below radius², in list order: the same vehicles as
    // ForEachWithin. Every vehicle is written and the end moves past it only
    // when it is near, so that the search has no branch to mispredict on
    // (in a flock about half the tokens are near, in no pattern).
    void AppendWithin(const crPoint3& center, float radius,
                      std::vector<ContentType>& results) const {
        const float r2 = radius * radius;
        const size_t n = fPositions.size();
        const crPoint3* pos = fPositions.data();
        const ContentType* parents = fParents.data();
        const size_t start = results.size();
        results.resize(start + n);
        ContentType* out = results.data() + start;
        size_t found = 0;
        for (size_t i = 0; i < n; ++i) {
            out[found] = parents[i];
            found += (pos[i] - center).MagnitudeSquared() < r2 ? 1 : 0;
        }
        results.resize(start + found);
    }

private:
    void IAdd(tokenType* token) {
        token->fIndex = fGroup.size();
        fGroup.push_back(token);
        fPositions.push_back(token->fPosition);
        fParents.push_back(token->fParent);
    }
    void IRemove(tokenType* token) {
        const size_t i = token->fIndex;
        if (i >= fGroup.size() || fGroup[i] != token)
            return;
        fGroup.erase(fGroup.begin() + static_cast<std::ptrdiff_t>(i));
        fPositions.erase(fPositions.begin() + static_cast<std::ptrdiff_t>(i));
        fParents.erase(fParents.begin() + static_cast<std::ptrdiff_t>(i));
        for (size_t j = i; j < fGroup.size(); ++j)
            fGroup[j]->fIndex = j;
    }

    std::vector<tokenType*> fGroup;
    std::vector<crPoint3> fPositions;  // fPositions[i] belongs to fGroup[i]
    std::vector<ContentType> fParents; // fParents[i] belongs to fGroup[i]
};

class vfVehicle;
using vfProximityDatabase = vfBasicProximityDatabase<vfVehicle*>;
using vfProximityToken = vfProximityDatabase::tokenType;

class vfBoidGoal {
public:
    virtual ~vfBoidGoal() = default;
    // Follows the position P of this frame.
    void Update(const crPoint3& p, float delSecs);

    crPoint3 fLastPos;
    crPoint3 fCurPos;
    crVector3 fForward;
    float fSpeed = 0.f; // world units per second
    bool fHasLastPos = false;
};

// A steered point mass; its velocity is always fForward × fSpeed.
class vfVehicle {
public:
    virtual ~vfVehicle() = default;
    virtual void RegenerateLocalSpace(const crVector3& newVelocity, float elapsed) = 0;
    virtual crVector3 AdjustRawSteeringForce(const crVector3& force, float elapsed);

    void RegenerateLocalSpaceForBanking(const crVector3& newVelocity, float elapsed);

    crPoint3 fPos;
    crVector3 fSmoothedAcceleration;
    crVector3 fForward{0.f, 1.f, 0.f};
    crVector3 fSide{1.f, 0.f, 0.f};
    crVector3 fUp{0.f, 0.f, 1.f};
    float fSpeed = 0.f;
    float fMass = 1.f;
    float fMaxForce = 10.f;
    float fMaxSpeed = 5.f;
    float fRadius = 0.5f;
};

class vfBoid : public vfVehicle {
public:
    vfBoid(vfObjectFlocker* flocker, vfProximityDatabase& db, const crPoint3& pos);
    void RegenerateLocalSpace(const crVector3& newVelocity, float elapsed) override {
        RegenerateLocalSpaceForBanking(newVelocity, elapsed);
    }

    // One step of dt seconds towards goal, drawing from random.
    void Update(const vfBoidGoal& goal, float dt, const std::function<float()>& random);
    bool IInBoidNeighborhood(const vfVehicle& other, float minDistance, float maxDistance,
                             float cosMaxAngle) const;
    crVector3 ISteerForPursuit(const vfBoidGoal& goal) const;

    voKey fObjKey;
    float fWanderSide = 0.f;
    float fWanderUp = 0.f;
    float fGoalWeight = 8.f;
    float fRandomWeight = 12.f;
    float fSeparationRadius = 5.f;
    float fSeparationAngle = -0.707f;
    float fSeparationWeight = 12.f;
    float fCohesionRadius = 9.f;
    float fCohesionAngle = -0.15f;
    float fCohesionWeight = 8.f;
    std::unique_ptr<vfProximityToken> fProximityToken;
    std::vector<vfVehicle*> fNeighbors; // not owned
    vfObjectFlocker* fFlockerPtr;
};

class vfFlock {
public:
    vfFlock();
    ~vfFlock();
    vfFlock(const vfFlock&) = delete;
    vfFlock& operator=(const vfFlock&) = delete;

    // Steps every boid, in list order, after the goal took the target's P.
    void Update(const crPoint3& goalPos, float delSecs, const std::function<float()>& random);

    // Parameters: stored here and in every existing boid.
    void SetGoalWeight(float v);
    void SetWanderWeight(float v);
    void SetSeparationWeight(float v);
    void SetSeparationRadius(float v);
    void SetCohesionWeight(float v);
    void SetCohesionRadius(float v);
    void SetMaxForce(float v);
    void SetMaxSpeed(float v, const std::function<float()>& random);
    void SetMinSpeed(float v) { fMinSpeed = v; }

    std::vector<std::unique_ptr<vfBoid>> fBoids;
    vfBoidGoal fBoidGoal;
    std::unique_ptr<vfProximityDatabase> fDatabase;
    float fGoalWeight = 8.f;
    float fRandomWeight = 12.f;
    float fSeparationWeight = 12.f;
    float fSeparationRadius = 5.f;
    float fCohesionWeight = 8.f;
    float fCohesionRadius = 9.f;
    float fMaxForce = 10.f;
    float fMaxSpeed = 5.f;
    float fMinSpeed = 4.f;
};

class vfObjectFlocker : public voSingleModifier {
    VO_CREATABLE(vfObjectFlocker, voSingleModifier)
public:
    static constexpr uint8_t fFileVersion = 1;

    vfObjectFlocker();
    ~vfObjectFlocker() override;

    void SetTarget(voSceneObject* so) override;
    bool MsgReceive(voMessage* msg) override;
    bool IEval(double secs, float delSecs, uint32_t dirty) override;

    // Record: the single-modifier record, version byte, boid count, template
    // key, nine flock parameters (f32), two bools.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    // Settings and state
    void SetNumBoids(uint8_t n) { fNumBoids = n; }
    void SetBoidKey(const voKey& key) { fBoidKey = key; }
    // Gives fractions in [0, 1]; null restores rand() / 2147483647.
    void SetRandomSource(std::function<float()> source);
    vfFlock& GetFlock() { return fFlock; }

protected:
    // Hides the template and asks for the clones.
    void IStartFlock();
    // Writes the boids' placements into their clones.
    void ISetTransforms();

    vfFlock fFlock;
    uint8_t fNumBoids = 0;
    voKey fBoidKey;
    bool fUseTargetRotation = false;
    bool fRandomizeAnimationStart = true;
    std::function<float()> fRandom;
};
