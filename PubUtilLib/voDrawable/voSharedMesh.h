// voSharedMesh: geometry that is not drawn where it is stored but instanced
// into another object's drawable at run time (an avatar's clothing). It owns
// its source geometry spans, which stay the pristine copy that morphing
// resets from, and points at the morph data set of its layers, if any.
//
// voSharedMeshBCMsg is the local broadcast an instance draw interface sends
// when it adds a mesh to its drawable or removes one, telling the morph
// sequences that span indices may have moved. It never crosses the network:
// its record is empty.
//
// Owned by the resource manager. Main thread only.
#pragma once

#include "vnKeyedObject/crKeyedObject.h"
#include "vnMessage/voMessage.h"

#include <cstdint>
#include <memory>
#include <vector>

class crStream;
class crResMgr;
class voDrawableSpans;
class voGeometrySpan;
class voMorphDataSet;

class voSharedMesh : public crKeyedObject {
    VO_CREATABLE(voSharedMesh, crKeyedObject)

public:
    enum {
        kDontSaveMorphState = 0x1, // weights are not written into morph state records
        kLayer0GlobalToMod = 0x2,  // layer 0 is shared by the whole morph sequence
    };

    voSharedMesh();
    ~voSharedMesh() override;

    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;
    bool MsgReceive(voMessage* msg) override;

    std::vector<std::unique_ptr<voGeometrySpan>> fSpans;
    voMorphDataSet* fMorphSet = nullptr; // not owned; null without layers
    uint8_t fFlags = 0;
};

class voSharedMeshBCMsg : public voMessage {
    VO_CREATABLE(voSharedMeshBCMsg, voMessage)

public:
    voSharedMeshBCMsg();

    // Local only.
    void Read(crStream* stream, crResMgr* mgr) override {
        (void)stream;
        (void)mgr;
    }
    void Write(crStream* stream, crResMgr* mgr) override {
        (void)stream;
        (void)mgr;
    }

    voDrawableSpans* fDraw = nullptr; // not owned
    voSharedMesh* fMesh = nullptr;    // not owned
    bool fIsAdding = true;
};
