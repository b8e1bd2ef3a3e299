// Age-loading messages: the age loader, the client and the age joiner and
// leaver announce that an age begins to load or unload, that it has finished
// loading or unloading, that the last pending room of a load is in the page
// tree, that the joined age's initial state records have all arrived, and
// that the vault connection is up.
//
// All are broadcast to the receivers registered for their class; none is
// addressed. Plain data carriers: each record is the base record followed by
// its one flag, if any.
#pragma once

#include "vnMessage/voMessage.h"

// An age starts loading (fLoading true) or the current one starts
// unloading (false).
class voAgeBeginLoadingMsg : public voMessage {
    VO_CREATABLE(voAgeBeginLoadingMsg, voMessage)
public:
    voAgeBeginLoadingMsg() { SetBCastFlag(kBCastByType); }

    bool fLoading = true;

    // Record: base record, bool loading.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
};

// An age finished loading (fLoaded true) or unloading (false).
class voAgeLoadedMsg : public voMessage {
    VO_CREATABLE(voAgeLoadedMsg, voMessage)
public:
    voAgeLoadedMsg() { SetBCastFlag(kBCastByType); }

    bool fLoaded = true;

    // Record: base record, bool loaded.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
};

// The client added the last pending room of a load to its page tree.
class voAgeLoaded2Msg : public voMessage {
    VO_CREATABLE(voAgeLoaded2Msg, voMessage)
public:
    voAgeLoaded2Msg() { SetBCastFlag(kBCastByType); }

    // Record: the base record alone.
    void Read(crStream* stream, crResMgr* mgr) override { IMsgRead(stream, mgr); }
    void Write(crStream* stream, crResMgr* mgr) override { IMsgWrite(stream, mgr); }
};

// Every initial state record of the joined age has arrived.
class voInitialAgeStateLoadedMsg : public voMessage {
    VO_CREATABLE(voInitialAgeStateLoadedMsg, voMessage)
public:
    voInitialAgeStateLoadedMsg() { SetBCastFlag(kBCastByType); }

    // Record: the base record alone.
    void Read(crStream* stream, crResMgr* mgr) override { IMsgRead(stream, mgr); }
    void Write(crStream* stream, crResMgr* mgr) override { IMsgWrite(stream, mgr); }
};

// The connection to the vault is up.
class voConnectedToVaultMsg : public voMessage {
    VO_CREATABLE(voConnectedToVaultMsg, voMessage)
public:
    voConnectedToVaultMsg() { SetBCastFlag(kBCastByType); }

    // Record: the base record alone.
    void Read(crStream* stream, crResMgr* mgr) override { IMsgRead(stream, mgr); }
    void Write(crStream* stream, crResMgr* mgr) override { IMsgWrite(stream, mgr); }
};
