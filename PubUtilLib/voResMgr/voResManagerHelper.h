// The resource manager's companions for holding keys for a while.
//
// voKeyCollector: a key iterator that adds every key it visits to a key set,
// one handle each, so the keys count as used while the set holds them.
// voResPageKeyRefList: a collector that owns its set; deleting it releases
// every handle.
//
// voResMgrHelperMsg: the manager's message to its helper. With kKeyRefList
// it carries a key collection, owned by the message, that the helper drops on
// delivery; the manager stamps it one second ahead, so the keys of a page
// loaded only to look one key up stay loaded about that long. Local only: its
// record is the base record and the command byte, the collection is never
// streamed.
//
// voResManagerHelper: the keyed object, registered under the fixed key
// kResManagerHelper_KEY, that receives those messages. Only the manager
// makes one (the factory cannot); the current one is recorded in a
// class-wide pointer until it is destroyed.
#pragma once

#include "CoreLib/voFileName.h"
#include "vnKeyedObject/crKeyedObject.h"
#include "vnMessage/voMessage.h"
#include "voResMgr/voRegistryKeyList.h"

#include <cstdint>
#include <memory>
#include <set>

class voResManager;

class voKeyCollector : public voRegistryKeyIterator {
public:
    explicit voKeyCollector(std::set<voKey>& keys) : fKeys(keys) {}
    bool EatKey(const voKey& key) override {
        fKeys.insert(key);
        return true;
    }

protected:
    std::set<voKey>& fKeys; // the target set, not owned
};

class voResPageKeyRefList : public voKeyCollector {
public:
    voResPageKeyRefList() : voKeyCollector(fKeyList) {}
    size_t GetNumKeys() const { return fKeyList.size(); }

private:
    std::set<voKey> fKeyList; // one handle per key
};

class voResMgrHelperMsg : public voMessage {
    VO_CREATABLE(voResMgrHelperMsg, voMessage)

public:
    enum Command : uint8_t {
        kKeyRefList,
        kUpdateDebugScreen,
        kEnableDebugScreen,
        kDisableDebugScreen,
        // Page swaps of the resource patcher, which downloads page files on
        // other threads and hands the swap to the main thread this way.
        kRemovePage,
        kAddPage,
    };

    explicit voResMgrHelperMsg(uint8_t command = kKeyRefList) : fCommand(command) {}

    uint8_t GetCommand() const { return fCommand; }
    // The collection; the message owns it.
    voResPageKeyRefList* GetKeyList() const { return fKeyList.get(); }
    void SetKeyList(std::unique_ptr<voResPageKeyRefList> list) { fKeyList = std::move(list); }
    // Deletes the collection, releasing its handles.
    void DropKeyList() { fKeyList.reset(); }

    // The page file of kRemovePage and kAddPage (kept in memory only).
    const voFileName& GetPagePath() const { return fPagePath; }
    void SetPagePath(const voFileName& path) { fPagePath = path; }

    // Record: the base record, u8 command.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    std::unique_ptr<voResPageKeyRefList> fKeyList;
    uint8_t fCommand;
    voFileName fPagePath;
};

class voResManagerHelper : public crKeyedObject {
    VO_CREATABLE(voResManagerHelper, crKeyedObject)

public:
    explicit voResManagerHelper(voResManager* manager);
    ~voResManagerHelper() override;

    // The current helper, or null.
    static voResManagerHelper* GetInstance() { return fInstance; }

    // Drops the collection of a kKeyRefList message; other helper messages
    // change nothing. Both count as handled.
    bool MsgReceive(voMessage* msg) override;

    void SetInShutdown(bool inShutdown) { fInShutdown = inShutdown; }
    bool GetInShutdown() const { return fInShutdown; }
    voResManager* GetResManager() const { return fResManager; }

private:
    voResManager* fResManager; // the manager that made this helper
    bool fInShutdown = false;

    inline static voResManagerHelper* fInstance = nullptr;
};
