// Messages between the input layers and the objects under the pointer:
// voCmdIfaceModMsg commands the input-interface manager (add or remove a
// receiver of control events, push or pop an interface, switch mouse controls
// and single control codes), voFakeOutMsg is the probe with which the scene
// input interface asks a clickable whether it would trigger, and
// voCursorChangeMsg is the answer (and any other request for a cursor).
//
// The command-interface message carries only its base record on streams: its
// commands and the interface it names matter inside the process alone. The
// interface pointer is borrowed.
#pragma once

#include "CoreLib/crBitVector.h"
#include "vnMessage/voMessage.h"

#include <cstdint>

class voControlConfig;

class voCmdIfaceModMsg : public voMessage {
    VO_CREATABLE(voCmdIfaceModMsg, voMessage)
public:
    // Command bits (fCmd).
    enum {
        kAdd = 0,
        kRemove = 1,
        kPushInterface = 2,
        kPopInterface = 3,
        kIndexCallback = 4,
        kDisableMouseControls = 5,
        kEnableMouseControls = 6,
        kDisableControlCode = 7,
        kEnableControlCode = 8,
        kNumCmds = 9,
    };

    // Broadcast to the receivers registered for this exact class.
    voCmdIfaceModMsg() { SetBCastFlag(kBCastByExactType); }

    // Commands
    bool Cmd(int n) const { return fCmd.IsBitSet(n); }
    void SetCmd(int n) { fCmd.SetBit(n); }
    void ClearCmd() { fCmd.Clear(); }
    void ClearCmd(int n) { fCmd.ClearBit(n); }

    // Arguments of the commands.
    voControlConfig* GetInterface() const { return fInterface; }
    void SetInterface(voControlConfig* iface) { fInterface = iface; }
    uint32_t GetControlCode() const { return fControlCode; }
    void SetControlCode(uint32_t code) { fControlCode = code; }
    int32_t GetIndex() const { return fIndex; }
    void SetIndex(int32_t index) { fIndex = index; }

    // Record: the base record alone.
    void Read(crStream* stream, crResMgr* mgr) override { IMsgRead(stream, mgr); }
    void Write(crStream* stream, crResMgr* mgr) override { IMsgWrite(stream, mgr); }

private:
    crBitVector fCmd;
    voControlConfig* fInterface = nullptr; // borrowed; not streamed
    uint32_t fControlCode = 0;
    int32_t fIndex = 0;
};

class voFakeOutMsg : public voMessage {
    VO_CREATABLE(voFakeOutMsg, voMessage)
public:
    // A scene object passes the probe on to its modifiers, where the logic
    // modifiers answer it.
    voFakeOutMsg() { SetBCastFlag(kPropagateToModifiers); }

    // Command bits; none are declared for this message.
    bool Cmd(int n) const { return fCmd.IsBitSet(n); }
    void SetCmd(int n) { fCmd.SetBit(n); }
    void ClearCmd() { fCmd.Clear(); }
    void ClearCmd(int n) { fCmd.ClearBit(n); }

    // Record: the base record, the command bit vector.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    crBitVector fCmd;
};

class voCursorChangeMsg : public voMessage {
    VO_CREATABLE(voCursorChangeMsg, voMessage)
public:
    // Cursors (fType).
    enum {
        kNoChange = 0,
        kCursorUp = 1,
        kCursorLeft = 2,
        kCursorRight = 3,
        kCursorDown = 4,
        kCursorPoised = 5,
        kCursorClicked = 6,
        kCursorUnClicked = 7,
        kCursorHidden = 8,
        kCursorOpen = 9,
        kCursorGrab = 10,
        kCursorArrow = 11,
        kNullCursor = 12,
    };

    voCursorChangeMsg() = default;
    voCursorChangeMsg(int32_t type, int32_t priority) : fType(type), fPriority(priority) {}

    int32_t GetType() const { return fType; }
    void SetType(int32_t type) { fType = type; }
    int32_t GetPriority() const { return fPriority; }
    void SetPriority(int32_t priority) { fPriority = priority; }

    // Record: the base record, i32 cursor, i32 priority.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    int32_t fType = kNoChange;
    int32_t fPriority = 0;
};
