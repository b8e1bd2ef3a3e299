/*
 * Gives Python scripts access to engine images: reading pixels, locating colors, saving to JPEG or
 * PNG, searching libraries and loaded keys, and loading from disk. The methods reach the wrapped
 * pyImage or pyImageLibMod through unchecked casts and look up the loaded object on each call;
 * when there is none, the result is None, zero or an empty tuple rather than an exception. Changes
 * to what a vtImage holds pass through ISetImage, which keeps its key, image and active reference
 * in step. Pixel readers share IReadableLevel, and the file functions resolve the script's path
 * through pyStream before they touch the disk.
 */
#include "vfPython/pyImage.h"

#include "CoreLib/stFormat.h"
#include "CoreLib/voFileName.h"
#include "crResMgr.h"
#include "vfPython/pyColor.h"
#include "vfPython/pyGeometry3.h"
#include "vfPython/pyGlue.h"
#include "vfPython/pyKey.h"
#include "vfPython/pyStream.h"
#include "voGImage/voJPEG.h"
#include "voGImage/voMipmap.h"
#include "voGImage/voPNG.h"
#include "voGImage/voPixel32.h"
#include "voModifier/voImageLibMod.h"
#include "voResMgr/voKeyFinder.h"

#include <algorithm>
#include <vector>

namespace {

using ptImage = pyGlue::Wrapper<pyImage>;
using ptImageLibMod = pyGlue::Wrapper<pyImageLibMod>;

// 1/255 in single precision, the scale of a pixel's bytes.
constexpr float kByteToFloat = 0.003921569f;

// Valid only for vtImage instances, as ILib is only for vtImageLibMod instances. Neither cast
// checks the type, so an object of unknown type has to pass Check first.
pyImage* IThis(PyObject* self) {
    return reinterpret_cast<ptImage*>(self)->fThis;
}

pyImageLibMod* ILib(PyObject* self) {
    return reinterpret_cast<ptImageLibMod*>(self)->fThis;
}

// Level 0 of an image whose pixels can be read as 32-bit words: none for an
// image without pixels (a purged text map), with a zero side, or whose
// buffer does not hold width x height words (compressed or other layouts).
struct PixelView {
    // Borrowed from the image, so a view must not outlive the image or a change to its pixel
    // buffer.
    const uint8_t* fPixels = nullptr;
    uint32_t fWidth = 0;
    uint32_t fHeight = 0;
    // May be more than fWidth * 4 when rows are padded, which is why At steps rows by this value
    // and not by the width.
    uint32_t fRowBytes = 0;

    explicit operator bool() const { return fPixels != nullptr; }
    uint32_t At(uint32_t column, uint32_t row) const {
        // There is no bounds check: column and row must be below fWidth and fHeight. With 256
        // bytes per row, column 3 of row 2 lies at byte 2 * 256 + 3 * 4 = 524.
        return voPixel32::Load(fPixels + uint64_t(row) * fRowBytes + uint64_t(column) * 4);
    }
};

// The fields are filled only after every test has passed, so a view that converts to true can be
// read over its whole width and height.
PixelView IReadableLevel(voMipmap* image) {
    PixelView view;
    image->SetCurrLevel(0);
    // Compression is tested apart from the pixel size because DirectX-compressed data is stored in
    // blocks, not as one word per pixel.
    if (!image->GetImage() || image->GetPixelSize() != 32 ||
        image->GetCompressionType() == voBitmap::kDirectXCompression)
        return view;
    uint32_t width = 0, height = 0, rowBytes = 0;
    const uint8_t* pixels = image->GetLevelPtr(0, &width, &height, &rowBytes);
    // These tests establish what At relies on: each row holds width words and all rows fit in the
    // level. The products are 64-bit because 65536 row bytes times 65536 rows would wrap to 0 in
    // 32 bits and pass.
    if (!pixels || width == 0 || height == 0 || uint64_t(rowBytes) < uint64_t(width) * 4 ||
        uint64_t(rowBytes) * height > image->GetLevelSize(0))
        return view;
    view.fPixels = pixels;
    view.fWidth = width;
    view.fHeight = height;
    view.fRowBytes = rowBytes;
    return view;
}

struct Channels {
    float r, g, b, a;
};

// Both getPixelColor and getColorLoc convert through here, and the latter compares the results
// with ==, so equal bytes must give equal floats. A byte of 128 becomes about 0.502.
Channels IChannels(uint32_t pixel) {
    return {voPixel32::Channel(pixel, voPixel32::kR) * kByteToFloat,
            voPixel32::Channel(pixel, voPixel32::kG) * kByteToFloat,
            voPixel32::Channel(pixel, voPixel32::kB) * kByteToFloat,
            voPixel32::Channel(pixel, voPixel32::kA) * kByteToFloat};
}

// ---- vtImage ----

int IImageInit(PyObject* self, PyObject* args, PyObject*) {
    PyObject* keyObj = nullptr;
    if (!PyArg_ParseTuple(args, "O", &keyObj) || !pyKey::Check(keyObj)) {
        PyErr_SetString(PyExc_TypeError, "__init__ expects a vtKey");
        return -1;
    }
    // SetKey stores the key alone, without an image or an active reference. Running __init__ again
    // on an object that New made from an image therefore gives back what that object held.
    IThis(self)->SetKey(pyKey::ConvertFrom(keyObj)->getKey());
    return 0;
}

PyObject* IGetPixelColor(PyObject* self, PyObject* args) {
    float x = 0.f, y = 0.f;
    if (!PyArg_ParseTuple(args, "ff", &x, &y)) {
        PyErr_SetString(PyExc_TypeError, "getPixelColor expects two floats");
        return nullptr;
    }
    // Coordinates outside the range are moved to the nearest edge instead of being refused.
    x = std::clamp(x, 0.f, 1.f);
    y = std::clamp(y, 0.f, 1.f);
    voMipmap* image = IThis(self)->GetImage();
    if (!image)
        Py_RETURN_NONE;
    const PixelView view = IReadableLevel(image);
    if (!view)
        Py_RETURN_NONE;
    // A NaN coordinate survives the clamp; it reads the first pixel.
    const float fx = static_cast<float>(view.fWidth) * x;
    const float fy = static_cast<float>(view.fHeight) * y;
    // A coordinate of 1 lands one past the end, so the minimum pulls it back: with a width of 256,
    // x = 0.5 reads column 128, and x = 1 gives 256 and then 255. The comparison with zero also
    // keeps a NaN away from the integer cast, where it would be undefined.
    const uint32_t column = std::min(fx > 0.f ? static_cast<uint32_t>(fx) : 0u, view.fWidth - 1);
    const uint32_t row = std::min(fy > 0.f ? static_cast<uint32_t>(fy) : 0u, view.fHeight - 1);
    const Channels c = IChannels(view.At(column, row));
    return pyColor::New(c.r, c.g, c.b, c.a);
}

// Scans row by row. A pixel equal in all four channels ends the search at once; otherwise the
// pixel with the smallest squared RGB distance is returned. Alpha counts only for the exact match,
// so a pixel that differs in alpha alone has distance 0 and still wins if no exact match follows.
PyObject* IGetColorLoc(PyObject* self, PyObject* args) {
    PyObject* colorObj = nullptr;
    if (!PyArg_ParseTuple(args, "O", &colorObj) || !pyColor::Check(colorObj)) {
        PyErr_SetString(PyExc_TypeError, "getColorLoc expects a vtColor");
        return nullptr;
    }
    // The reference points into the script's color object, which args keeps alive for the length
    // of the call.
    const crColorRGBA& color = pyColor::ConvertFrom(colorObj)->fColor;
    voMipmap* image = IThis(self)->GetImage();
    if (!image)
        Py_RETURN_NONE;
    const PixelView view = IReadableLevel(image);
    if (!view)
        Py_RETURN_NONE;

    const float width = static_cast<float>(view.fWidth);
    const float height = static_cast<float>(view.fHeight);
    crPoint3 best(0.f, 0.f, 0.f);
    // For channels between 0 and 1 the squared distance is at most about 3, so the first pixel
    // already replaces this. If no pixel compares as nearer, as with a NaN in red, green or blue,
    // the origin is returned.
    double bestDistance = 9999999.0;
    for (uint32_t row = 0; row < view.fHeight; ++row) {
        for (uint32_t column = 0; column < view.fWidth; ++column) {
            const Channels c = IChannels(view.At(column, row));
            // The location is a fraction of each side, as getPixelColor takes it: column 64 of 256
            // gives 0.25, which reads column 64 again. The last column gives 255/256, not 1.
            const crPoint3 here(static_cast<float>(column) / width,
                                static_cast<float>(row) / height, 0.f);
            if (c.r == color.r && c.g == color.g && c.b == color.b && c.a == color.a)
                return pyPoint3::New(here);
            const float dr = c.r - color.r, dg = c.g - color.g, db = c.b - color.b;
            const double distance =
                double(dr) * double(dr) + double(dg) * double(dg) + double(db) * double(db);
            // Strictly less, so the first of several equally near pixels is kept.
            if (distance < bestDistance) {
                bestDistance = distance;
                best = here;
            }
        }
    }
    return pyPoint3::New(best);
}

PyObject* IGetWidth(PyObject* self, PyObject*) {
    voMipmap* image = IThis(self)->GetImage();
    // The size does not depend on IReadableLevel, so it is also given for images whose pixels
    // cannot be read as words.
    return PyLong_FromUnsignedLong(image ? image->GetWidth() : 0);
}

PyObject* IGetHeight(PyObject* self, PyObject*) {
    voMipmap* image = IThis(self)->GetImage();
    return PyLong_FromUnsignedLong(image ? image->GetHeight() : 0);
}

PyObject* ISaveAsJPEG(PyObject* self, PyObject* args) {
    voFileName fileName;
    // Stays 75 when the script leaves the argument out, because the parser does not touch a
    // missing optional value.
    unsigned char quality = 75;
    // The b format refuses numbers outside 0 to 255, and that overflow also comes out as the
    // TypeError below.
    if (!PyArg_ParseTuple(args, "O&|b", PyUnicode_PlFileNameDecoder, &fileName, &quality)) {
        PyErr_SetString(PyExc_TypeError, "saveAsJPEG expects a string and a unsigned 8-bit int");
        return nullptr;
    }
    voJPEG& codec = voJPEG::Instance();
    // The quality is set on the shared codec before each save, the default included, so that a
    // value from an earlier call does not carry over. A quality of 0 or from 101 to 255 becomes
    // 75.
    codec.SetWriteQuality(quality >= 1 && quality <= 100 ? quality : 75);
    voJPEG::ResetLastError();
    voFileName path;
    voMipmap* image = IThis(self)->GetImage();
    // The script gets None whether or not a file was written.
    if (image && pyStream::IResolveScriptPath(fileName, &path))
        codec.WriteToFile(path, image);
    Py_RETURN_NONE;
}

PyObject* ISaveAsPNG(PyObject* self, PyObject* args) {
    voFileName fileName;
    PyObject* fields = nullptr;
    if (!PyArg_ParseTuple(args, "O&|O", PyUnicode_PlFileNameDecoder, &fileName, &fields)) {
        PyErr_SetString(PyExc_TypeError,
                        "saveAsPNG expects a string, and an optional dict of key-value string "
                        "pairs");
        return nullptr;
    }
    // Only pairs of text go into the file; every other entry is skipped.
    voPNG::TextFields textFields;
    // The O format lets any object through; one that is not a dict is ignored and the image is
    // saved without text fields.
    if (fields && PyDict_Check(fields)) {
        PyObject* key = nullptr;
        PyObject* value = nullptr;
        Py_ssize_t pos = 0;
        // PyDict_Next lends key and value without giving a reference, and the dict must not change
        // size during the walk. The body only reads them.
        while (PyDict_Next(fields, &pos, &key, &value)) {
            if (!PyUnicode_Check(key) || !PyUnicode_Check(value))
                continue;
            const ST::string keyText = PyUnicode_AsSTString(key);
            const ST::string valueText = PyUnicode_AsSTString(value);
            // The conversions report bad text, such as a lone surrogate, through Python's error
            // indicator. Left set, it would turn the None returned at the end into a SystemError.
            if (PyErr_Occurred()) {
                PyErr_Clear(); // text that is not UTF-8 is skipped like any non-text
                continue;
            }
            textFields.emplace(keyText, valueText);
        }
    }
    voFileName path;
    voMipmap* image = IThis(self)->GetImage();
    if (image && pyStream::IResolveScriptPath(fileName, &path))
        voPNG::Instance().WriteToFile(path, image, textFields);
    Py_RETURN_NONE;
}

// Ordering operators raise. Comparing a vtImage with an object of another type is no error, just
// unequal, and both operands are tested before IThis casts them.
PyObject* IImageRichCompare(PyObject* a, PyObject* b, int op) {
    if (op != Py_EQ && op != Py_NE) {
        PyErr_SetString(PyExc_NotImplementedError, "invalid comparison for a vtImage object");
        return nullptr;
    }
    bool equal = false;
    if (pyImage::Check(a) && pyImage::Check(b))
        equal = *IThis(a) == *IThis(b);
    // For equal images Py_EQ gives true == true, so 1, and Py_NE gives false == true, so 0; for
    // unequal ones the results swap. The script receives an int, not a bool.
    return PyLong_FromLong((op == Py_EQ) == equal ? 1 : 0);
}

PyMethodDef sImageMethods[] = {
    {"getPixelColor", IGetPixelColor, METH_VARARGS,
     "Params: x,y\nReturns the vtColor at the specified location (float from 0 to 1)"},
    {"getColorLoc", IGetColorLoc, METH_VARARGS,
     "Params: color\nReturns the vtPoint3 where the specified color is located"},
    {"getWidth", IGetWidth, METH_NOARGS, "Returns the width of the image"},
    {"getHeight", IGetHeight, METH_NOARGS, "Returns the height of the image"},
    {"saveAsJPEG", ISaveAsJPEG, METH_VARARGS,
     "Params: filename,quality=75\nSaves this image to disk as a JPEG file"},
    {"saveAsPNG", ISaveAsPNG, METH_VARARGS,
     "Params: filename\nSaves this image to disk as a PNG file"},
    {nullptr, nullptr, 0, nullptr},
};

// No hash of its own: with a comparison, the type is unhashable.
pyGlue::ScriptType sImageType({"Vosmar.vtImage", "Params: imgKey\nVosmar image class",
                               sizeof(ptImage), pyGlue::WrapperNew<pyImage>, IImageInit,
                               pyGlue::WrapperDealloc<pyImage>, sImageMethods, IImageRichCompare});

PyObject* INewImageObject() {
    return sImageType.NewObject();
}

// ---- vtImageLibMod ----

int ILibInit(PyObject* self, PyObject* args, PyObject*) {
    PyObject* keyObj = nullptr;
    if (!PyArg_ParseTuple(args, "O", &keyObj) || !pyKey::Check(keyObj)) {
        PyErr_SetString(PyExc_TypeError, "__init__ expects a vtKey");
        return -1;
    }
    // Whatever object the key names is accepted here. GetModifier tests its type later, so a key
    // of something else behaves like a library that is not loaded.
    ILib(self)->fModifierKey = pyKey::ConvertFrom(keyObj)->getKey();
    return 0;
}

PyObject* ILibGetImage(PyObject* self, PyObject* args) {
    ST::string name;
    if (!PyArg_ParseTuple(args, "O&", PyUnicode_STStringConverter, &name)) {
        PyErr_SetString(PyExc_TypeError, "getImage expects an image name");
        return nullptr;
    }
    voImageLibMod* lib = ILib(self)->GetModifier();
    // A cube map of the library is no vtImage.
    voMipmap* image = lib ? voMipmap::ConvertNoRef(lib->GetImage(name)) : nullptr;
    if (!image)
        Py_RETURN_NONE;
    // Made from the image rather than from its key, so the vtImage can take an active reference
    // and keep the image loaded.
    return pyImage::New(image);
}

PyObject* ILibGetImages(PyObject* self, PyObject*) {
    // Collected first because the tuple needs its final size when it is made, and null entries and
    // bitmaps that are not mipmaps are left out. A position in the result is therefore not
    // guaranteed to match the one in getNames.
    std::vector<voMipmap*> images;
    if (voImageLibMod* lib = ILib(self)->GetModifier()) {
        for (voBitmap* bitmap : lib->GetImages()) {
            if (voMipmap* image = bitmap ? voMipmap::ConvertNoRef(bitmap) : nullptr)
                images.push_back(image);
        }
    }
    // The holder drops the tuple on an early return, together with the items already in it; slots
    // that are still null do no harm then.
    pyObjectRef tuple(PyTuple_New(static_cast<Py_ssize_t>(images.size())));
    if (!tuple)
        return nullptr;
    for (size_t i = 0; i < images.size(); ++i) {
        PyObject* item = pyImage::New(images[i]);
        if (!item)
            return nullptr;
        // The macro takes over the reference to item, so it is not released here. It may only be
        // used because the tuple is new and no script has seen it yet.
        PyTuple_SET_ITEM(tuple.Get(), static_cast<Py_ssize_t>(i), item);
    }
    // Hands the reference to the caller; without the release, the holder would drop the tuple on
    // return.
    return tuple.Release();
}

PyObject* ILibGetNames(PyObject* self, PyObject*) {
    voImageLibMod* lib = ILib(self)->GetModifier();
    const std::vector<ST::string> names = lib ? lib->GetImageNames() : std::vector<ST::string>();
    pyObjectRef tuple(PyTuple_New(static_cast<Py_ssize_t>(names.size())));
    if (!tuple)
        return nullptr;
    for (size_t i = 0; i < names.size(); ++i) {
        // Makes a new Python string, whose reference the tuple takes over below.
        PyObject* item = voPython::ConvertFrom(names[i]);
        if (!item)
            return nullptr;
        PyTuple_SET_ITEM(tuple.Get(), static_cast<Py_ssize_t>(i), item);
    }
    return tuple.Release();
}

PyMethodDef sImageLibModMethods[] = {
    {"getImage", ILibGetImage, METH_VARARGS,
     "Params: name\nReturns the vtImage with the specified name"},
    {"getImages", ILibGetImages, METH_NOARGS, "Returns a tuple of the library's vtImages"},
    {"getNames", ILibGetNames, METH_NOARGS, "Returns a tuple of the image names"},
    {nullptr, nullptr, 0, nullptr},
};

pyGlue::ScriptType
    sImageLibModType({"Vosmar.vtImageLibMod", "Params: ilmKey\nVosmar image library modifier class",
                      sizeof(ptImageLibMod), pyGlue::WrapperNew<pyImageLibMod>, ILibInit,
                      pyGlue::WrapperDealloc<pyImageLibMod>, sImageLibModMethods});

// ---- Global functions ----

PyObject* IFindImage(PyObject*, PyObject* args) {
    ST::string name;
    if (!PyArg_ParseTuple(args, "O&", PyUnicode_STStringConverter, &name)) {
        PyErr_SetString(PyExc_TypeError, "VtFindImage expects a string");
        return nullptr;
    }
    std::vector<voKey> keys;
    voKeyFinder::Instance().ReallyStupidSubstringSearch(name, voMipmap::Index(), keys);
    pyObjectRef tuple(PyTuple_New(static_cast<Py_ssize_t>(keys.size())));
    if (!tuple)
        return nullptr;
    for (size_t i = 0; i < keys.size(); ++i) {
        // Made from the key alone, so a search does not keep the images loaded. A result can read
        // as having no image later, once its key's object is unloaded.
        PyObject* item = pyImage::New(keys[i]);
        if (!item)
            return nullptr;
        PyTuple_SET_ITEM(tuple.Get(), static_cast<Py_ssize_t>(i), item);
    }
    return tuple.Release();
}

// The end of both disk loaders: the optional resize, then the image becomes
// the object of a new in-memory key and is handed to the script. Takes over
// the caller's reference on mipmap.
PyObject* IFinishLoad(voMipmap* mipmap, const voFileName& fileName, int16_t width, int16_t height) {
    // Adopts the reference without adding one. Each early return below drops it, and with it the
    // decoded image, until Release lets go of it.
    crRef<voMipmap> image(mipmap, crStealRef);
    if (!image)
        Py_RETURN_NONE;
    // A zero on either side skips the resize, so 0 and 512 keep the file's own size. The casts
    // rely on ILoaderPath having refused negative sides, and a failed resize gives None rather
    // than an image of the wrong size.
    if (width != 0 && height != 0 &&
        !image->ResizeNicely(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                             voMipmap::kDefaultFilter))
        Py_RETURN_NONE;
    crResMgr* mgr = crgResMgr::ResMgr();
    if (!mgr)
        Py_RETURN_NONE;
    // The key's name is built from the name the script passed, not from the resolved path: a.png
    // gives VtImageFromDisk_a.png.
    const voKey key = mgr->NewKey(ST::format("VtImageFromDisk_{}", fileName.AsString()),
                                  image.Get(), voLocation::kGlobalFixedLoc, voLoadMask::kAlways);
    if (!key)
        Py_RETURN_NONE;
    // The key holds the reference the decoder gave from now on.
    voMipmap* keyed = image.Release();
    // This has to follow NewKey, because New reads the image's key and takes an active reference
    // on it.
    return pyImage::New(keyed);
}

// The path of a file a loader may read, or false. A negative side would ask
// for an image tens of thousands of pixels wide once taken as unsigned.
bool ILoaderPath(const voFileName& fileName, int16_t width, int16_t height, voFileName* path) {
    // A negative side or a refused path is no exception for the script: both loaders answer false
    // with None, before the decoder runs.
    return width >= 0 && height >= 0 && pyStream::IResolveScriptPath(fileName, path);
}

PyObject* ILoadJPEGFromDisk(PyObject*, PyObject* args) {
    voFileName fileName;
    short width = 0, height = 0;
    // All three arguments are required. The h format reads signed shorts, so 32767 is the largest
    // side, and 40000 ends in the TypeError below.
    if (!PyArg_ParseTuple(args, "O&hh", PyUnicode_PlFileNameDecoder, &fileName, &width, &height)) {
        PyErr_SetString(PyExc_TypeError,
                        "VtLoadJPEGFromDisk expects a string and two unsigned shorts");
        return nullptr;
    }
    // Done before the path check, so a refused path does not leave the error of an earlier JPEG
    // call behind.
    voJPEG::ResetLastError();
    voFileName path;
    if (!ILoaderPath(fileName, width, height, &path))
        Py_RETURN_NONE;
    // The decoder's reference passes straight to IFinishLoad, which also turns a null result into
    // None.
    return IFinishLoad(voJPEG::Instance().ReadFromFile(path), fileName, width, height);
}

PyObject* ILoadPNGFromDisk(PyObject*, PyObject* args) {
    voFileName fileName;
    short width = 0, height = 0;
    if (!PyArg_ParseTuple(args, "O&hh", PyUnicode_PlFileNameDecoder, &fileName, &width, &height)) {
        PyErr_SetString(PyExc_TypeError,
                        "VtLoadPNGFromDisk expects a string and two unsigned shorts");
        return nullptr;
    }
    voFileName path;
    if (!ILoaderPath(fileName, width, height, &path))
        Py_RETURN_NONE;
    return IFinishLoad(voPNG::Instance().ReadFromFile(path), fileName, width, height);
}

#define LOAD_FROM_DISK_DOC                                                                         \
    "Params: filename,width,height\nThe image will be resized to fit the width and height "        \
    "arguments. Set to 0 if resizing is not desired.\nReturns a pyImage of the specified file."

PyMethodDef sImageGlobalMethods[] = {
    {"VtFindImage", IFindImage, METH_VARARGS,
     "Type: (name: str) -> Iterable[vtImage]\nFind an already loaded image by name."},
    {"VtLoadJPEGFromDisk", ILoadJPEGFromDisk, METH_VARARGS, LOAD_FROM_DISK_DOC},
    {"VtLoadPNGFromDisk", ILoadPNGFromDisk, METH_VARARGS, LOAD_FROM_DISK_DOC},
    {nullptr, nullptr, 0, nullptr},
};

#undef LOAD_FROM_DISK_DOC

} // namespace

// ---- pyImage ----

pyImage::pyImage() = default;

pyImage::~pyImage() {
    // Goes through ISetImage so that the active reference is given back under the same checks as
    // on a change of key. The member destructors alone would drop only the counted reference on
    // the image.
    ISetImage(voKey(), nullptr);
}

// A null mipmap still gives a vtImage, with an empty key and no image. The result is null only
// when the object could not be made.
PyObject* pyImage::New(voMipmap* mipmap) {
    PyObject* obj = INewImageObject();
    if (obj && mipmap)
        IThis(obj)->ISetImage(mipmap->GetKey(), mipmap);
    return obj;
}

// Neither loads the image nor takes an active reference; GetImage looks the key's object up
// whenever it is asked.
PyObject* pyImage::New(const voKey& key) {
    PyObject* obj = INewImageObject();
    if (obj)
        IThis(obj)->SetKey(key);
    return obj;
}

bool pyImage::Check(PyObject* obj) {
    return sImageType.Check(obj);
}

pyImage* pyImage::ConvertFrom(PyObject* obj) {
    return sImageType.CheckOrRaise(obj) ? IThis(obj) : nullptr;
}

void pyImage::AddVosmarClasses(PyObject* module) {
    sImageType.AddTo(module);
}

const PyMethodDef* pyImage::ModuleFunctions() {
    return sImageGlobalMethods;
}

// The held image counts while it has no key or is still its key's loaded object. If the key now
// has another object, that one is returned when it is a mipmap. If the key has none, the result is
// null even though fMipmap still keeps the old image alive.
voMipmap* pyImage::GetImage() const {
    crKeyedObject* loaded = fMipMapKey ? fMipMapKey->ObjectIsLoaded() : nullptr;
    if (fMipmap && (!fMipMapKey || loaded == fMipmap.Get()))
        return fMipmap.Get();
    return loaded ? voMipmap::ConvertNoRef(loaded) : nullptr;
}

voKey pyImage::GetKey() const {
    // New stored the image's own key.
    return fMipMapKey;
}

void pyImage::ISetImage(const voKey& key, voMipmap* mipmap) {
    // The new reference first: the old and new key may be the same one, and
    // dropping its last active reference first would unload the image.
    voKey newKey = key;
    // An active reference is taken only when the key's loaded object is this very image. An image
    // without a key is still stored below and returned by GetImage, but there is no key to take a
    // reference on.
    const bool holdNew = mipmap && newKey && newKey->ObjectIsLoaded() == mipmap;
    if (holdNew)
        newKey->RefObject(voRefFlags::kActiveRef);
    // An image unloaded by force took the key's active references with it;
    // giving one back now would take it from whatever the key holds since.
    // The held image is alive, so no image read since can be at its address.
    if (fHoldsActiveRef && fMipMapKey->ObjectIsLoaded() == fMipmap.Get())
        fMipMapKey->UnRefObject(voRefFlags::kActiveRef);
    // The members change only now, because the test above needs the old key and the old image as a
    // matching pair.
    fMipMapKey = std::move(newKey);
    // Drops the counted reference on the old image. Until here it kept that image's address from
    // being reused, which the comparison above depends on.
    fMipmap = mipmap;
    // Must say exactly whether RefObject ran in this call, since the next change or the destructor
    // decides by it whether to give a reference back.
    fHoldsActiveRef = holdNew;
}

// ---- pyImageLibMod ----

PyObject* pyImageLibMod::New(const voKey& key) {
    PyObject* obj = sImageLibModType.NewObject();
    if (obj)
        ILib(obj)->fModifierKey = key;
    return obj;
}

bool pyImageLibMod::Check(PyObject* obj) {
    return sImageLibModType.Check(obj);
}

pyImageLibMod* pyImageLibMod::ConvertFrom(PyObject* obj) {
    return sImageLibModType.CheckOrRaise(obj) ? ILib(obj) : nullptr;
}

void pyImageLibMod::AddVosmarClasses(PyObject* module) {
    sImageLibModType.AddTo(module);
}

// Takes no reference on the modifier, so the pointer is meant for use within the current call;
// ILibGetImage and the other methods ask again each time.
voImageLibMod* pyImageLibMod::GetModifier() const {
    crKeyedObject* obj = fModifierKey ? fModifierKey->ObjectIsLoaded() : nullptr;
    return obj ? voImageLibMod::ConvertNoRef(obj) : nullptr;
}
