/*
 * Gives scripts a layer object that remembers a key and looks the layer up afresh for each texture
 * read. The key comes in through __init__, or through New, which VtFindLayer calls after a search
 * by name. Reading goes from key to loaded object, layer, bitmap and image, and gives None as soon
 * as one step yields nothing. Writing does not touch the layer: it hands the resource manager the
 * image key and a message bearing the layer key, so a read made before delivery still sees the old
 * texture.
 */
#include "vfPython/pyLayer.h"

#include "crResMgr.h"
#include "vfPython/pyGlue.h"
#include "vfPython/pyImage.h"
#include "vfPython/pyKey.h"
#include "voGImage/voMipmap.h"
#include "voMessage/voMatRefMsg.h"
#include "voResMgr/voKeyFinder.h"
#include "voSurface/voLayer.h"

namespace {

using ptLayer = pyGlue::Wrapper<pyLayer>;

// The cast checks nothing, so self must already be known as a vtLayer, either as a method's own
// self or after sLayerType has checked it.
pyLayer* IThis(PyObject* self) {
    return reinterpret_cast<ptLayer*>(self)->fThis;
}

int ILayerInit(PyObject* self, PyObject* args, PyObject*) {
    PyObject* keyObj = nullptr;
    // When the parse fails keyObj is still null, and the || keeps it from reaching Check.
    if (!PyArg_ParseTuple(args, "O", &keyObj) || !pyKey::Check(keyObj)) {
        PyErr_SetString(PyExc_TypeError, "__init__ expects a vtKey");
        return -1;
    }
    IThis(self)->fLayerKey = pyKey::ConvertFrom(keyObj)->getKey();
    return 0;
}

PyObject* IGetTexture(PyObject* self, PyObject*) {
    voLayer* layer = IThis(self)->GetLayer();
    voBitmap* texture = layer ? layer->GetTexture() : nullptr;
    // A cube map or another kind of bitmap is no vtImage.
    voMipmap* image = texture ? voMipmap::ConvertNoRef(texture) : nullptr;
    if (!image)
        Py_RETURN_NONE;
    return pyImage::New(image);
}

PyObject* ISetTexture(PyObject* self, PyObject* args) {
    PyObject* imageObj = nullptr;
    if (!PyArg_ParseTuple(args, "O", &imageObj) || !pyImage::Check(imageObj)) {
        PyErr_SetString(PyExc_TypeError, "setTexture expects a vtImage");
        return nullptr;
    }
    const voKey imageKey = pyImage::ConvertFrom(imageObj)->GetKey();
    // A reference into self, which the caller keeps alive for the length of the call.
    const voKey& layerKey = IThis(self)->fLayerKey;
    crResMgr* mgr = crgResMgr::ResMgr();
    // Without a layer the request would reach nobody and only keep the
    // image loaded for good.
    if (!imageKey || !layerKey || !mgr)
        Py_RETURN_NONE;
    auto* msg = new voLayRefMsg(layerKey, voRefMsg::kOnReplace, 0, voLayRefMsg::kTexture);
    mgr->AddViaNotify(imageKey, msg, voRefFlags::kActiveRef);
    Py_RETURN_NONE;
}

PyMethodDef sLayerMethods[] = {
    {"getTexture", IGetTexture, METH_NOARGS,
     "Type: () -> vtImage\nReturns the image texture of the layer"},
    {"setTexture", ISetTexture, METH_VARARGS,
     "Type: (image: vtImage) -> None\nSets the vtImage texture of the layer"},
    {nullptr, nullptr, 0, nullptr},
};

pyGlue::ScriptType sLayerType({"Vosmar.vtLayer", "Params: layerKey\nVosmar layer class",
                               sizeof(ptLayer), pyGlue::WrapperNew<pyLayer>, ILayerInit,
                               pyGlue::WrapperDealloc<pyLayer>, sLayerMethods});

PyObject* IFindLayer(PyObject*, PyObject* args, PyObject* kwds) {
    static char* kwlist[] = {const_cast<char*>("name"), const_cast<char*>("age"),
                             const_cast<char*>("page"), nullptr};
    ST::string name, age, page;
    if (!PyArg_ParseTupleAndKeywords(args, kwds, "O&|O&O&", kwlist, PyUnicode_STStringConverter,
                                     &name, PyUnicode_STStringConverter, &age,
                                     PyUnicode_STStringConverter, &page)) {
        // This replaces the parser's own error, so an unknown keyword is reported with the same
        // text as a wrong type.
        PyErr_SetString(PyExc_TypeError, "VtFindLayer expects a string and two optional strings");
        return nullptr;
    }
    // The search takes the location first and the name last, the reverse of the order in which
    // scripts pass them.
    const voKey key = voKeyFinder::Instance().StupidSearch(age, page, voLayer::Index(), name);
    if (!key)
        Py_RETURN_NONE;
    return pyLayer::New(key);
}

PyMethodDef sLayerGlobalMethods[] = {
    {"VtFindLayer", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(IFindLayer)),
     METH_VARARGS | METH_KEYWORDS,
     "Type: (name: str, age: str = '', page: str = '') -> Optional[vtLayer]\n"
     "Find a layer by name."},
    {nullptr, nullptr, 0, nullptr},
};

} // namespace

// The key is stored directly, without a vtKey object in between; a null return means the object
// could not be made.
PyObject* pyLayer::New(const voKey& layerKey) {
    PyObject* obj = sLayerType.NewObject();
    if (obj)
        IThis(obj)->fLayerKey = layerKey;
    return obj;
}

bool pyLayer::Check(PyObject* obj) {
    return sLayerType.Check(obj);
}

pyLayer* pyLayer::ConvertFrom(PyObject* obj) {
    return sLayerType.CheckOrRaise(obj) ? IThis(obj) : nullptr;
}

void pyLayer::AddVosmarClasses(PyObject* module) {
    sLayerType.AddTo(module);
}

const PyMethodDef* pyLayer::ModuleFunctions() {
    return sLayerGlobalMethods;
}

// The pointer is borrowed, since ConvertNoRef adds no reference. Use it at once and ask again
// later rather than storing it, because the layer may be unloaded in between.
voLayer* pyLayer::GetLayer() const {
    crKeyedObject* obj = fLayerKey ? fLayerKey->ObjectIsLoaded() : nullptr;
    return obj ? voLayer::ConvertNoRef(obj) : nullptr;
}
