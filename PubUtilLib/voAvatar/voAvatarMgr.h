// voAvatarMgr: the process-wide registry of avatars and of the in-world
// objects that avatars need to find.
//
// Abstract here: the avatar subsystem supplies the manager, which installs
// itself as the instance for as long as it lives (GetInstance gives null
// before that and after). Callers never own the avatars it gives.
//
// Spawn points and maintainer markers register with it when they get a
// target and leave when it goes; the manager never owns them and keeps the
// same entry once per target. Main thread only.
#pragma once

#include "CoreLib/stString.h"
#include "vnKeyedObject/crKeyedObject.h"

#include <vector>

class crPoint3;
class voArmatureMod;
class voMaintainersMarkerModifier;
class voSpawnModifier;
class voTevCoordinateInfo;

class voAvatarMgr : public crKeyedObject {
    VO_CREATABLE(voAvatarMgr, crKeyedObject)
public:
    // The manager, or null.
    static voAvatarMgr* GetInstance() { return fInstance; }
    // The avatar subsystem installs its manager (and clears it with null).
    static void SetInstance(voAvatarMgr* mgr) { fInstance = mgr; }

    // Avatars
    // The local player's avatar, or null.
    virtual voArmatureMod* GetLocalAvatar() const = 0;
    // The avatar of that scene object's key, or null.
    virtual voArmatureMod* FindAvatar(const voKey& key) const = 0;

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

    // Culture coordinates
    // Fills info with the point's coordinates relative to the nearest
    // registered marker, by that marker's calibration; without a marker the
    // record is left as it is.
    void PointToTevCoordinate(const crPoint3& point, voTevCoordinateInfo* info) const;

protected:
    std::vector<voSpawnModifier*> fSpawnPoints;                    // not owned
    std::vector<voMaintainersMarkerModifier*> fMaintainersMarkers; // not owned

private:
    inline static voAvatarMgr* fInstance = nullptr; // not owned
};
