// voFollowMod: copies a leader's position (axis by axis) and optionally its
// rotation onto the target every frame. The leader is the local player, an
// object, the camera or the audio listener; camera and listener matrices
// arrive with the render and listener messages, the others are read each
// evaluation. The leader object is a plain pointer kept current by
// reference messages.
//
// voFilterCoordInterface: a coordinate interface that ignores chosen parts
// of its parent's motion. For each filtered part (rotation, X, Y or Z
// translation) the object keeps the value it would have under a stored
// reference transform of the parent.
//
// Main thread only.
#pragma once

#include "CoreLib/crMatrix44.h"
#include "vnModifier/voModifier.h"
#include "vnSceneObject/voCoordinateInterface.h"

#include <cstdint>

class voFollowMod : public voSingleModifier {
    VO_CREATABLE(voFollowMod, voSingleModifier)
public:
    enum FollowLeaderType : uint8_t { kLocalPlayer = 0, kObject = 1, kCamera = 2, kListener = 3 };
    enum FollowModMode : uint8_t {
        kPositionX = 0x1,
        kPositionY = 0x2,
        kPositionZ = 0x4,
        kPosition = 0x7,
        kRotate = 0x8,
        kFullTransform = 0xF,
    };
    enum { kRefLeader = 0 };

    voFollowMod() = default;

    // Registers for the messages the leader type needs.
    void Activate();
    void SetTarget(voSceneObject* so) override;
    bool MsgReceive(voMessage* msg) override;
    bool IEval(double secs, float delSecs, uint32_t dirty) override;

    // Record: the single-modifier record, u8 leader type, u8 mode, the
    // leader's key. Reading ends with Activate.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

    // Settings and state
    void SetType(uint8_t type) { fLeaderType = type; }
    void SetMode(uint8_t mode) { fMode = mode; }
    void SetLeader(voSceneObject* leader);
    bool IsLeaderSet() const { return fLeaderSet != 0; }

protected:
    // Moves the target after the leader's matrices.
    void IMoveTarget();

    uint8_t fLeaderType = kLocalPlayer;
    uint8_t fMode = kPosition;
    uint8_t fLeaderSet = 0;           // whether the matrices below are valid
    voSceneObject* fLeader = nullptr; // kObject only; not counted
    voKey fLeaderKey;                 // the leader's key, also before (or while not) loaded
    crMatrix44 fLeaderL2W;
    crMatrix44 fLeaderW2L;
};

class voFilterCoordInterface : public voCoordinateInterface {
    VO_CREATABLE(voFilterCoordInterface, voCoordinateInterface)
public:
    enum {
        kNoRotation = 0x1,
        kNoTransX = 0x2,
        kNoTransY = 0x4,
        kNoTransZ = 0x8,
        kNoMove = 0xE,
        kNoNothing = 0xF,
    };

    voFilterCoordInterface();

    void SetFilterMask(uint32_t mask) { fFilterMask = mask; }
    void SetRefLocalToWorld(const crMatrix44& m) { fRefParentLocalToWorld = m; }

    // Record: the coordinate interface's, u32 mask, the reference matrix.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

protected:
    void IRecalcTransforms() override;

    uint32_t fFilterMask = kNoRotation;
    crMatrix44 fRefParentLocalToWorld; // the parent's reference local-to-world
};
