// pyDynamicText and the script class vtDynamicMap: a script's pen on dynamic
// text maps.
//
// The object keeps a list of receiver maps, a sender, two network flags and
// its own clipping and wrapping settings. Every drawing method becomes one
// dynamic text message with exactly one command bit, sent at once to all
// receivers (and over the network when the script asks); with no receivers
// nothing is sent. The measuring methods read the first receiver map
// directly, so they see its state at the time of the call, not commands
// still queued behind the message being delivered. The object holds keys
// only. Main thread only, like all script code.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "vnKeyedObject/voKey.h"

#include <cstdint>
#include <vector>

class voDynamicTextMap;
class voDynamicTextMsg;

class pyDynamicText {
public:
    // A vtDynamicMap whose only receiver is the map's key, network flags off.
    static PyObject* New(const voKey& key);
    // The pyDynamicText of a vtDynamicMap or subclass instance; else
    // TypeError "object is not a vtDynamicMap" and null.
    static pyDynamicText* ConvertFrom(PyObject* obj);
    static bool Check(PyObject* obj);
    static void AddVosmarClasses(PyObject* module);
    // The constants VtJustify and VtFontFlags.
    static void AddConstantsClasses(PyObject* module);

    // A new message with no command, from fSenderKey to every receiver in
    // list order, with the network flags of the object; null without
    // receivers. The caller sends it.
    voDynamicTextMsg* ICreateDTMsg() const;
    // The first receiver's loaded object when it is a dynamic text map.
    voDynamicTextMap* IFirstMap() const;

    voKey fSenderKey;
    std::vector<voKey> fReceivers; // in the order added; repeats kept
    bool fNetPropagate = false;
    bool fNetForce = false;
    bool fClip = false;
    uint16_t fClipLeft = 0;
    uint16_t fClipTop = 0;
    uint16_t fClipRight = 0;
    uint16_t fClipBottom = 0;
    bool fWrap = false;
    uint16_t fWrapWidth = 0;
    uint16_t fWrapHeight = 0;
};
