// pyImage and the script class vtImage: the one way images pass between
// scripts and the engine. pyImageLibMod and vtImageLibMod: the image-library
// modifiers of scene objects, whose images scripts look up by name.
//
// A vtImage holds the key of an image and, when it was made from the image
// itself (New), the image plus one active reference on its key, which keeps
// the image loaded until the vtImage goes or is given another key. The image
// is used only while its key still holds it: unloaded by force (its page
// going), the vtImage reads the key's object again, like one made from a key
// alone, which finds the image on every call; an unloaded image reads as
// none. The vtImage keeps a counted reference on the image it was made from,
// so that "still its key's object" is a question about that image: an image
// read again never shares its address, and the active reference the forced
// unload took is never given back on the new one's account. Two vtImages are
// equal when they hold the same key record.
//
// The global functions find loaded images by name and load JPEG and PNG
// files from disk as new in-memory images. Scripts come from downloaded
// packs, so the files they read and write are confined to the user data
// directory (pyStream::IResolveScriptPath). Main thread only, like all
// script code.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "CoreLib/crRefCnt.h"
#include "vnKeyedObject/voKey.h"

class voImageLibMod;
class voMipmap;

class pyImage {
public:
    // Making script objects
    // A vtImage of the image itself (none when mipmap is null).
    static PyObject* New(voMipmap* mipmap);
    // A vtImage that holds only the key (which may be empty).
    static PyObject* New(const voKey& key);
    // The pyImage of a vtImage or subclass instance; else TypeError "object
    // is not a vtImage" and null.
    static pyImage* ConvertFrom(PyObject* obj);
    static bool Check(PyObject* obj);

    // Module contents: the class and VtFindImage, VtLoadJPEGFromDisk and
    // VtLoadPNGFromDisk.
    static void AddVosmarClasses(PyObject* module);
    static const PyMethodDef* ModuleFunctions();

    pyImage();
    ~pyImage();
    pyImage(const pyImage&) = delete;
    pyImage& operator=(const pyImage&) = delete;

    // Holds only key from now on (the constructor of vtImage).
    void SetKey(const voKey& key) { ISetImage(key, nullptr); }
    // The image: the one held, else the key's loaded object when it is a
    // mipmap, else null.
    voMipmap* GetImage() const;
    // The key: that of the image New was given, else the one set.
    voKey GetKey() const;
    bool operator==(const pyImage& other) const { return fMipMapKey == other.fMipMapKey; }

private:
    // Replaces what is held, giving back the active reference of the old
    // image and taking one on the new image's key.
    void ISetImage(const voKey& key, voMipmap* mipmap);

    voKey fMipMapKey;             // may be empty
    crRef<voMipmap> fMipmap;      // set only by New(mipmap), kept alive here;
                                  // used only while it is still its key's
                                  // object (or has no key)
    bool fHoldsActiveRef = false; // one active reference taken on fMipMapKey
};

class pyImageLibMod {
public:
    // A vtImageLibMod that holds only the key (which may be empty).
    static PyObject* New(const voKey& key);
    // The pyImageLibMod of a vtImageLibMod or subclass instance; else
    // TypeError "object is not a vtImageLibMod" and null.
    static pyImageLibMod* ConvertFrom(PyObject* obj);
    static bool Check(PyObject* obj);
    static void AddVosmarClasses(PyObject* module);

    // The library: the key's loaded object when it is an image-library
    // modifier, else null.
    voImageLibMod* GetModifier() const;

    voKey fModifierKey;
};
