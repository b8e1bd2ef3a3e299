// voAgeLoader: turns "load this age" into work for the client.
//
// It reads the age's description, decides which of its pages load, asks
// the client (kClient_KEY) to hold the age's keys and to load its rooms,
// and tracks the rooms still to arrive or to leave, so that it can announce
// when the age has finished loading or unloading. It queues the age's
// console file (".fni") and relevance file (".csv") to run once the age is
// up, reports each room that arrives or leaves to the game server through
// the network client application, and owns the bridge to the updater (the
// resource patcher).
//
// Age names become file names, so only names voAgeDescription::IsPlainAgeName
// accepts are ever turned into paths. One process-wide instance, created by
// the client; main thread only.
#pragma once

#include "CoreLib/stString.h"
#include "vnKeyedObject/crKeyedObject.h"
#include "voAgeDescription/voAgeDescription.h"

#include <cstdint>
#include <memory>
#include <vector>

class crStream;
class voAgePage;

class voAgeLoader : public crKeyedObject {
    VO_CREATABLE(voAgeLoader, crKeyedObject)
public:
    enum Flags : uint32_t {
        kLoadingAge = 0x1,
        kUnLoadingAge = 0x2,
        kLoadMask = kLoadingAge | kUnLoadingAge,
    };

    voAgeLoader() = default;
    ~voAgeLoader() override;

    static voAgeLoader* GetInstance() { return fInstance; }
    static void SetInstance(voAgeLoader* loader) { fInstance = loader; }

    // ---- Life ----
    // Registers under kAgeLoader_KEY and for the messages it takes.
    void Init();
    void Shutdown();

    // ---- Loading and unloading ----
    // True when the age's rooms were asked for; otherwise false with the
    // reason in errorOut.
    bool LoadAge(const ST::string& ageName, ST::string* errorOut = nullptr);
    void UnloadAge();
    // The updater's pass over one age.
    void UpdateAge(const ST::string& ageName);
    void NotifyAgeLoaded(bool loaded);
    void ExecPendingAgeFniFiles();
    void ExecPendingAgeCsvFiles();
    bool IsPageExcluded(const voAgePage& page, const ST::string& ageName) const;
    void AddPendingPageInRoomKey(const voKey& key);

    // ---- The client's paging reports ----
    void FinishedPagingInRoom(const voKey& roomKey);
    void StartPagingOutRoom(const voKey& roomKey);
    void FinishedPagingOutRoom(const voKey& roomKey);
    void IgnorePagingOutRoom(const voKey& roomKey);
    // Whether the game server hears of the room: not reserved pages, not
    // global rooms, not the avatars' clothing rooms.
    static bool ReportRoomToServer(const voKey& roomKey);

    // ---- State ----
    uint32_t GetFlags() const { return fFlags; }
    bool IsLoading() const { return (fFlags & kLoadingAge) != 0; }
    const voAgeDescription& GetCurrAgeDesc() const { return fCurAgeDescription; }
    const ST::string& GetAgeName() const { return fAgeName; }
    const std::vector<voKey>& GetPendingPageIns() const { return fPendingPageIns; }
    const std::vector<voKey>& GetPendingPageOuts() const { return fPendingPageOuts; }
    const std::vector<ST::string>& GetPendingAgeFniFiles() const { return fPendingAgeFniFiles; }
    const std::vector<ST::string>& GetPendingAgeCsvFiles() const { return fPendingAgeCsvFiles; }

    // The age's ".age" file opened for reading (deciphered when needed), or
    // null for a name that is not a plain age name or a file that does not
    // open. The caller owns the stream.
    static crStream* GetAgeDescFileStream(const ST::string& ageName);
    // The folder the age files are in: the resource manager's data folder
    // ("dat" in the client).
    static ST::string GetDataFolder();

    bool MsgReceive(voMessage* msg) override;

private:
    void IFinishedPagingOut(const voKey& roomKey, const char* what);
    static bool IRemoveKey(std::vector<voKey>& keys, const voKey& key);

    uint32_t fFlags = 0;
    std::vector<ST::string> fPendingAgeFniFiles;
    std::vector<ST::string> fPendingAgeCsvFiles;
    std::vector<voKey> fPendingPageIns;  // rooms the current load waits for
    std::vector<voKey> fPendingPageOuts; // rooms the current unload waits for
    voAgeDescription fCurAgeDescription;
    ST::string fAgeName;

    inline static voAgeLoader* fInstance = nullptr; // not owned
};
