// voPXPhysical: the physical body of one scene object, read from its page.
//
// Read fills a recipe (mass, surface, group, shape, initial pose) from the
// record; InitActor builds one body of the physics layer from it and puts it
// into the world of its subworld. From then on the physical carries
// transforms from the scene object into the body and, once per frame, the
// body's new place back to the scene object as a correction message.
//
// The physical owns its body and keeps the shape bytes of its record, so
// that Write gives back the record it read. Without a simulation manager
// (the page tools) Read keeps the record and builds no body; every operation
// that needs the body then does nothing and reports zeros.
//
// Main thread only.
#pragma once

#include "CoreLib/crBitVector.h"
#include "CoreLib/crStream.h"
#include "voPhysX/voPXActorData.h"
#include "voPhysX/voSimDefs.h"
#include "voPhysical.h"

#include <memory>

class voCoordinateInterface;
class voGenRefMsg;
class voPXConvexMesh;
class voPhysicalProxy;
class voPhysicalSDLModifier;
class voPXRigidActor;
class voPXTriangleMesh;

namespace voSimDefs {
enum Bounds : uint8_t {
    kBoxBounds = 1,
    kSphereBounds = 2,
    kHullBounds = 3,
    kProxyBounds = 4,
    kExplicitBounds = 5,
    kNumBounds = 6,
    kBoundsMax = 255, // not read yet
};
} // namespace voSimDefs

class voPXPhysical : public voPhysical {
    VO_CREATABLE(voPXPhysical, voPhysical)
public:
    // The type byte of the reference messages that Read requests.
    enum PhysRefType { kPhysRefWorld = 0, kPhysRefSndGroup = 1 };

    // Lowest a body may fall before it is disabled.
    static constexpr float kMaxNegativeZPos = -2000.f;

    // What Read makes of the record, and InitActor builds from.
    struct PhysRecipe {
        float mass = 0;
        float friction = 0;
        float restitution = 0;
        uint8_t bounds = voSimDefs::kBoundsMax; // as stored, never rewritten
        uint32_t group = voSimDefs::kGroupStatic;
        uint32_t reportsOn = 0;
        voKey objectKey;
        voKey sceneNode;
        voKey worldKey;
        crPoint3 l2sP;
        crQuat l2sQ{0, 0, 0, 1};
        const voPXConvexMesh* convexMesh = nullptr; // the simulation's
        const voPXTriangleMesh* triMesh = nullptr;  // the simulation's
        std::vector<crPoint3> meshVerts;            // the shape's points, for the proxy
        std::vector<uint32_t> meshIndices;          // and its triangles
        float radius = 0;
        crPoint3 offset;
        crPoint3 bDimensions;
        crPoint3 bOffset;
        std::unique_ptr<crRAMStream> meshStream; // the shape bytes, as read
    };

    voPXPhysical();
    ~voPXPhysical() override;

    // Record
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
    bool MsgReceive(voMessage* msg) override;

    // Kind
    // A simulated body (not static, not moved by the engine).
    virtual bool IsDynamic() const;
    bool IsKinematic() const;
    bool IsStatic() const;
    voPXActorType GetActorType() const;
    // System seconds of its last network synchronisation.
    virtual double GetLastSyncTime() const { return fLastSyncTime; }

    // voPhysical
    voPhysical& SetProperty(int prop, bool on) override;
    bool GetProperty(int prop) const override;
    void SetObjectKey(voKey key) override { fObjectKey = key; }
    voKey GetObjectKey() const override { return fObjectKey; }
    void SetSceneNode(voKey node) override;
    voKey GetSceneNode() const override { return fSceneNode; }
    bool GetLinearVelocitySim(crVector3& vel) const override;
    void SetLinearVelocitySim(const crVector3& vel, bool wakeup = true) override;
    void ClearLinearVelocity() override;
    bool GetAngularVelocitySim(crVector3& vel) const override;
    void SetAngularVelocitySim(const crVector3& vel, bool wakeup = true) override;
    void SetTransform(const crMatrix44& l2w, const crMatrix44& w2l, bool force = false) override;
    void GetTransform(crMatrix44& l2w, crMatrix44& w2l) override;
    int GetGroup() const override { return int(fGroup); }
    void SetGroup(int group) override;
    void AddLOSDB(uint16_t flag) override;
    void RemoveLOSDB(uint16_t flag) override;
    uint16_t GetAllLOSDBs() override { return fLOSDBs; }
    bool IsInLOSDB(uint16_t flag) override { return (fLOSDBs & flag) == flag; }
    voKey GetWorldKey() const override { return fWorldKey; }
    voPhysicalSndGroup* GetSoundGroup() const override { return fSndGroup; }
    void GetPositionSim(crPoint3& pos) const override;
    void SendNewLocation(bool synchTransform = false, bool isSynchUpdate = false) override;
    void GetSyncState(crPoint3& pos, crQuat& rot, crVector3& linV, crVector3& angV) override;
    void SetSyncState(crPoint3* pos, crQuat* rot, crVector3* linV, crVector3* angV) override;
    void ResetSyncState() override;
    float GetMass() override { return fRecipe.mass; }
    voDrawableSpans* CreateProxy(crGMaterial* mat, std::vector<uint32_t>& idx,
                                 voDrawableSpans* addTo) override;
    bool DirtySynchState(const ST::string& sdlName, uint32_t sendFlags) override;

    // Inspection
    const PhysRecipe& GetRecipe() const { return fRecipe; }
    uint8_t GetBounds() const { return fBounds; }
    voPXRigidActor* GetActor() const { return fActor.get(); }

    // Builds the body from the recipe; false when no body could be made.
    bool InitActor();
    // A new debug proxy in the colours of the group (the old one goes).
    void InitProxy();
    voPhysicalProxy* GetProxy() const { return fProxyGen.get(); }
    voPhysicalSDLModifier* GetSDLModifier() const { return fSDLMod; }

private:
    void IReadShape(crStream* stream);
    void IReleaseActor();
    void IReleaseSDLMod();
    void ISyncFilterData();
    void IUpdateShapeFlags();
    void ISetPoseSim(const crPoint3* pos, const crQuat* rot, bool wakeup);
    // Moves the body to a world placement, converted into its subworld's frame.
    void ISetTransformGlobal(const crMatrix44& l2w);
    // The body's world placement, converted out of its subworld's frame.
    void IGetTransformGlobal(crMatrix44& l2w) const;
    // The coordinates of the subworld object, or null in the main world.
    const voCoordinateInterface* ISubworldFrame() const;
    void IApplyPinning();
    // Takes a new, renewed or replaced subworld reference.
    void IWorldRef(voGenRefMsg* ref);
    void IKeepAsleep(bool wasAsleep, bool wakeup);
    ST::string IName() const;

    std::unique_ptr<voPXRigidActor> fActor; // null until InitActor
    std::unique_ptr<voPXActorData> fActorData;
    voKey fWorldKey;
    PhysRecipe fRecipe;
    uint8_t fBounds = voSimDefs::kBoundsMax; // run time: hull for a converted mesh
    uint32_t fGroup = voSimDefs::kGroupStatic;
    uint32_t fReportsOn = 0;
    uint16_t fLOSDBs = 0;
    crBitVector fProps;
    voKey fObjectKey;
    voKey fSceneNode;
    crMatrix44 fCachedLocal2World; // last sent to the scene object
    double fLastSyncTime = 0;
    voPhysicalSndGroup* fSndGroup = nullptr; // not owned
    voKey fSndGroupKey;                      // as read, written back
    bool fRegistered = false;                // with the simulation manager
    std::unique_ptr<voPhysicalProxy> fProxyGen;
    voPhysicalSDLModifier* fSDLMod = nullptr; // owned (one reference)
};
