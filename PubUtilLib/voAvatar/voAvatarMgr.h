// voAvatarMgr: the process-wide registry of avatars and of the in-world
// objects that avatars need to find.
//
// The client's start-up makes the one manager (Init) and its shutdown lets
// it go (ShutDown); GetInstance gives null before and after. It starts the
// loading of avatar clones and finishes a load when the clone's report
// comes back, keeping a report that arrives before its armature until the
// armature attaches. Callers never own the avatars it gives.
//
// Spawn points and maintainer markers register with it when they get a
// target and leave when it goes; the manager never owns them and keeps the
// same entry once per target. Main thread only.
#pragma once

#include "CoreLib/crRefCnt.h"
#include "CoreLib/stString.h"
#include "vnKeyedObject/crKeyedObject.h"
#include "vnMessage/voMessage.h"
#include "voAvatar/voCoopCoordinator.h"

#include <map>
#include <vector>

struct crPoint3;
class voArmatureMod;
class voMaintainersMarkerModifier;
class voNetClientApp;
class voOneShotMod;
class voSceneObject;
class voSpawnModifier;
class voStatusLog;
class voTevCoordinateInfo;

class voAvatarMgr : public crKeyedObject {
    VO_CREATABLE(voAvatarMgr, crKeyedObject)
public:
    voAvatarMgr() = default;
    ~voAvatarMgr() override;
    voAvatarMgr(const voAvatarMgr&) = delete;
    voAvatarMgr& operator=(const voAvatarMgr&) = delete;

    // Lifetime
    // The manager, or null.
    static voAvatarMgr* GetInstance() { return fInstance; }
    // Installs a manager (and clears it with null); tests install doubles.
    static void SetInstance(voAvatarMgr* mgr) { fInstance = mgr; }
    // Makes the process's manager unless one is installed: its log
    // "Avatar.log", its fixed key and one reference of its own.
    static voAvatarMgr* Init();
    // Lets go of the manager that Init made.
    static void ShutDown();
    voStatusLog* GetLog() const { return fLog; }

    // Avatars
    // The local player's avatar, or null.
    virtual voArmatureMod* GetLocalAvatar() const;
    // The avatar of that scene object's key, or null.
    virtual voArmatureMod* FindAvatar(const voKey& key) const;
    // The first armature among the modifiers of that scene object (or of
    // the loaded scene object of that key), or null. Needs no manager: the
    // seats, ladders, triggers and coordinators find their avatars with it.
    static voArmatureMod* ArmatureOn(const voSceneObject* so);
    static voArmatureMod* ArmatureOn(const voKey& key);
    // The first loaded avatar whose own key carries that clone player id.
    voArmatureMod* FindAvatarByPlayerID(uint32_t playerID) const;
    // Appends the armature's key (no duplicate check).
    void AddAvatar(voArmatureMod* avatar);
    // Removes every entry of the armature's key.
    void RemoveAvatar(voArmatureMod* avatar);
    // Appends every loaded avatar whose scene object's key name is name.
    void FindAllAvatarsByModelName(const ST::string& name, std::vector<voArmatureMod*>& out) const;
    size_t NumAvatars() const { return fAvatars.size(); }

    // Loading avatars
    // Asks for a clone of the avatar model name (a page of "GlobalAvatars",
    // else "Male" for a player or the "CustomAvatars" page for anyone else);
    // the clone's key, or null when nothing was sent.
    voKey LoadAvatar(ST::string name, bool isPlayer, const voKey& spawnPoint,
                     const ST::string& userStr, const ST::string& clothingFile = {});
    // Announces the local player's avatar to the other clients only, at
    // that spawn point number (-1: none).
    void PropagateLocalPlayer(int spawnPoint);
    // Sends the unloading message of an avatar clone.
    void UnLoadAvatar(const voKey& avatarKey, bool isPlayer, bool propagate = true);
    // Sends the unloading message of the local player's avatar, when there
    // is one.
    void UnLoadLocalPlayer();
    // Sends a stored avatar-load message for that scene object to the
    // armature that has just attached to it; the entry stays.
    void ISendDeferredInit(const voKey& sceneObjKey, const voKey& armatureKey);
    size_t NumDeferredInits() const { return fDeferredInits.size(); }
    // Clone-load notices waiting for their player's avatar.
    size_t NumQueuedCloneMsgs() const { return fCloneMsgQueue.size(); }

    bool MsgReceive(voMessage* msg) override;

    // Spawn points: an entry's position is its spawn point number.
    // Appends, also an entry already listed (once per target).
    void AddSpawnPoint(voSpawnModifier* spawn);
    // Removes the first equal entry.
    void RemoveSpawnPoint(voSpawnModifier* spawn);
    int NumSpawnPoints() const { return static_cast<int>(fSpawnPoints.size()); }
    // Callers keep the number below NumSpawnPoints.
    const voSpawnModifier* GetSpawnPoint(int number) const { return fSpawnPoints[number]; }
    // The number of the first spawn point whose modifier name, or else the
    // name of its first target, contains the text (exact bytes); -1 when
    // none does, and always for an empty text.
    int FindSpawnPoint(const ST::string& name) const;

    // Maintainer markers
    // Appends.
    void AddMaintainersMarker(voMaintainersMarkerModifier* marker);
    // Removes every equal entry.
    void RemoveMaintainersMarker(voMaintainersMarkerModifier* marker);
    size_t NumMaintainersMarkers() const { return fMaintainersMarkers.size(); }

    // One-shots, by the key name of their first target (ASCII case
    // ignored). A name already held keeps its first modifier.
    void AddOneShot(voOneShotMod* oneShot);
    // Withdraws every entry of the modifier, which is going.
    void RemoveOneShot(voOneShotMod* oneShot);
    // The modifier registered under that name, or null.
    voOneShotMod* FindOneShot(const ST::string& name) const;
    size_t NumOneShots() const { return fOneShots.size(); }

    // Cooperative animations
    // True while some coordinator still holds its guest-accept message.
    bool IsACoopRunning() const;
    size_t NumCoops() const { return fActiveCoops.size(); }
    // Hands msg to the first coordinator of that initiator id whose serial
    // matches (as 16 bits) and that is still active; false when none is.
    bool IPassMessageToActiveCoop(voMessage* msg, uint32_t initiatorID, uint16_t serial);

    // Culture coordinates
    // Fills info with the point's coordinates relative to the nearest
    // registered marker, by that marker's calibration; without a marker the
    // record is left as it is.
    void PointToTevCoordinate(const crPoint3& point, voTevCoordinateInfo* info) const;
    // Zeros, then the coordinates of the local player's scene object.
    void GetTevCoordinate(voTevCoordinateInfo* info) const;

protected:
    // Keeps an avatar-load message until its armature attaches; the table
    // holds a reference of its own and lets go of the one it replaces.
    void IDeferInit(const voKey& sceneObjKey, voMessage* msg);
    // Deletes every coordinator (with host: those whose host it is), each
    // leaving its key first.
    void IDeleteCoops(const voKey& host = voKey());

    using voCoopTable = std::multimap<uint32_t, crRef<voCoopCoordinator>>;

    std::map<voKey, crRef<voMessage>> fDeferredInits;              // by scene object key
    std::vector<voKey> fAvatars;                                   // armature keys, attach order
    std::vector<voSpawnModifier*> fSpawnPoints;                    // not owned
    std::vector<voMaintainersMarkerModifier*> fMaintainersMarkers; // not owned
    std::map<ST::string, voOneShotMod*, ST::less_i> fOneShots;     // not owned
    std::vector<crRef<voMessage>> fCloneMsgQueue;                  // voLoadCloneMsg, newest last
    voCoopTable fActiveCoops;                                      // owned, by initiator id
    voStatusLog* fLog = nullptr;                                   // made by Init

private:
    // Whether no remote player stays in the age once leaving has gone.
    static bool INoRemotePlayerLeft(voNetClientApp& net, const voKey& leaving);

    inline static voAvatarMgr* fInstance = nullptr; // not owned
    inline static bool fMadeByInit = false;         // Init's manager holds a reference
};
