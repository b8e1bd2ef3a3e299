// The pipeline-resource messages: the renderer tells the holders of device
// resources to make them again (all of them, geometry, render targets or
// textures). They are broadcast by exact class; the holders register for the
// class that concerns them. The pipeline pointer is borrowed and never
// streamed, and neither is the geometry message's fDefault.
#pragma once

#include "vnMessage/voMessage.h"

class voPipeline;

class voPipeResMakeMsg : public voMessage {
    VO_CREATABLE(voPipeResMakeMsg, voMessage)
public:
    // Stamped with the current system seconds; kLocalPropagate and
    // kBCastByExactType; no pipeline.
    voPipeResMakeMsg() : voMessage(voKey(), voKey(), nullptr) { SetBCastFlag(kBCastByExactType); }
    explicit voPipeResMakeMsg(voPipeline* pipe) : voPipeResMakeMsg() { fPipe = pipe; }

    voPipeline* Pipeline() const { return fPipe; }

    // Record: the base record alone.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    voPipeline* fPipe = nullptr; // borrowed; not streamed
};

class voPipeGeoMakeMsg : public voPipeResMakeMsg {
    VO_CREATABLE(voPipeGeoMakeMsg, voPipeResMakeMsg)
public:
    voPipeGeoMakeMsg() = default;
    voPipeGeoMakeMsg(voPipeline* pipe, bool def) : voPipeResMakeMsg(pipe), fDefault(def) {}

    bool GetDefault() const { return fDefault; }

    // Record: the base record alone; fDefault reads back false.
    void Read(crStream* stream, crResMgr* mgr) override;

private:
    bool fDefault = false; // not streamed
};

class voPipeRTMakeMsg : public voPipeResMakeMsg {
    VO_CREATABLE(voPipeRTMakeMsg, voPipeResMakeMsg)
public:
    voPipeRTMakeMsg() = default;
    explicit voPipeRTMakeMsg(voPipeline* pipe) : voPipeResMakeMsg(pipe) {}
};

class voPipeTexMakeMsg : public voPipeResMakeMsg {
    VO_CREATABLE(voPipeTexMakeMsg, voPipeResMakeMsg)
public:
    voPipeTexMakeMsg() = default;
    explicit voPipeTexMakeMsg(voPipeline* pipe) : voPipeResMakeMsg(pipe) {}
};
