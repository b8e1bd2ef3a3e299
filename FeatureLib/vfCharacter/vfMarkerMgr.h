// vfMarkerMgr: the in-world markers of the marker game.
//
// One manager (Instance) keeps the markers by id. Each marker is a clone,
// made for this client alone, of the template "MarkerRoot" on the page
// "Markers" of the age "GlobalMarkers"; the template carries a game marker
// modifier whose animation keys and sound indices show the marker. The
// manager places each clone once it has loaded, colours it by its type,
// bounces it while selected or frozen, plays its place and hit sounds, and
// broadcasts a capture message when the local avatar touches it. The script
// layer drives it; the client shuts it down.
//
// Ownership: the fixed key kMarkerMgr_KEY holds the manager from Instance
// to Shutdown; the manager owns its marker records. A record holds its
// clone's key and the key of the clone's marker modifier, never a pointer
// that could outlive them. Main thread only.
#pragma once

#include "CoreLib/crGeometry3.h"
#include "vnKeyedObject/crKeyedObject.h"
#include "vnKeyedObject/voUoid.h"

#include <cstdint>
#include <map>
#include <memory>

class vfMarkerMgr;
class voGameMarkerModifier;
class voStatusLog;

// One marker: its place, what it shows and the clone that shows it.
class vfMarkerInfo {
public:
    enum MarkerType : uint32_t {
        kMarkerOpen = 0,
        kMarkerGreen = 1,
        kMarkerRed = 2,
        kMarkerLocal = 3,
        kMarkerLocalSelected = 4,
    };

    // The template every marker clones; invalid while its page is unknown.
    inline static voUoid fMarkerUoid;

    vfMarkerInfo(vfMarkerMgr* mgr, const crPoint3& pos, bool isNew);

    // ---- The clone ----
    // Asks for a clone of the template, showing type once loaded.
    void Spawn(MarkerType type);
    // The clone has loaded: find its modifier, place, show and colour it.
    void InitSpawned(const voKey& cloneKey);
    // Unloads the clone; the record forgets it.
    void Remove();

    // ---- Showing ----
    void Show(bool show);
    // Once a frame: ends a freeze after 10 s and plays a pending place sound.
    void Update(double now);
    void SetType(MarkerType type);
    MarkerType GetType() const { return fType; }
    void PlayHitSound() { IPlaySound(false); }
    // Frozen after a capture in respawn mode.
    bool IsFrozen() const { return fLastChange != 0.0; }
    void Freeze(double now);

    // ---- Reading ----
    const voKey& GetKey() const { return fKey; }
    const crPoint3& GetPosition() const { return fPosition; }
    bool IsVisible() const { return fVisible; }
    bool IsSpawned() const { return fSpawned; }
    // The clone's marker modifier while it is loaded, or null.
    voGameMarkerModifier* GetMod() const;

private:
    void IPlayBounce(bool play);
    void IPlayColor(bool play);
    void IPlaySound(bool place);
    void IAnimCommand(const voKey& anim, bool play);

    vfMarkerMgr* fMgr; // the manager that owns this record
    voKey fKey;        // the clone, null before the spawn and after removal
    voKey fModKey;     // the clone's marker modifier, once it has loaded
    crPoint3 fPosition;
    MarkerType fType = kMarkerOpen;
    double fLastChange = 0.0; // timer seconds of the last respawn capture; 0: not frozen
    bool fVisible = true;
    bool fIsNew;           // the place sound is still to play
    bool fSpawned = false; // the clone has loaded and been set up
};

class vfMarkerMgr : public crKeyedObject {
    VO_CREATABLE(vfMarkerMgr, crKeyedObject)
public:
    static constexpr uint32_t kNoMarkerSelected = 0xFFFFFFFF;
    // How long a captured marker stays frozen in respawn mode.
    static constexpr double kFreezeSeconds = 10.0;

    // ---- Life ----
    // The one manager, made on the first call.
    static vfMarkerMgr* Instance();
    // The manager when there is one, without making it.
    static vfMarkerMgr* Peek() { return sInstance; }
    // Removes every marker, lets go of the fixed key and the evaluation
    // messages; the manager goes with its last reference.
    static void Shutdown();
    ~vfMarkerMgr() override;

    bool MsgReceive(voMessage* msg) override;

    // ---- Markers ----
    void AddMarker(const crPoint3& pos, uint32_t id, bool justCreated);
    void RemoveMarker(uint32_t id);
    void RemoveAllMarkers();
    // The marker of that id, or null.
    const vfMarkerInfo* GetMarker(uint32_t id) const;
    size_t GetNumMarkers() const { return fMarkers.size(); }

    // ---- Selection and captures ----
    void SetSelectedMarker(uint32_t id);
    uint32_t GetSelectedMarker() const { return fSelectedMarker; }
    void ClearSelectedMarker();
    // Quest capture: captured turns it green (hidden outside respawn mode).
    void CaptureMarker(uint32_t id, bool captured);
    // Team capture: team 0 open, 1 green, any other red.
    void CaptureMarker(uint32_t id, int team);

    // ---- Settings ----
    void LocalShowMarkers(bool show);
    bool AreLocalMarkersShowing() const { return fShowingLocalMarkers; }
    void SetMarkersRespawn(bool respawn) { fMarkersRespawn = respawn; }
    bool GetMarkersRespawn() const { return fMarkersRespawn; }

    voStatusLog* GetLog() const { return fLog; }

    // Never streamed.
    void Read(crStream* stream, crResMgr* mgr) override {
        (void)stream;
        (void)mgr;
    }
    void Write(crStream* stream, crResMgr* mgr) override {
        (void)stream;
        (void)mgr;
    }

private:
    vfMarkerMgr();

    // Looks up the template's page; the template identity is invalid when
    // the page is unknown.
    static void IFindMarkerUoid();
    friend class vfMarkerInfo;

    vfMarkerInfo* IFindMarker(const voKey& cloneKey, uint32_t* id = nullptr);
    void IMarkerHit(const voKey& markerKey, const voKey& avatarKey);
    // The common steps of both captures: freeze or show, hit sound, type.
    void ICapture(uint32_t id, bool show, vfMarkerInfo::MarkerType type);

    inline static vfMarkerMgr* sInstance = nullptr;

    voKey fMyKey;
    voStatusLog* fLog = nullptr; // "Marker.log", owned
    bool fShowingLocalMarkers = false;
    bool fMarkersRespawn = false;
    uint32_t fSelectedMarker = kNoMarkerSelected;
    std::map<uint32_t, std::unique_ptr<vfMarkerInfo>> fMarkers;
};
