#include "vfPython/pyDynamicText.h"

#include "vfPython/pyColor.h"
#include "vfPython/pyGlue.h"
#include "vfPython/pyImage.h"
#include "vfPython/pyKey.h"
#include "voGImage/voDynamicTextMap.h"
#include "voMessage/voDynamicTextMsg.h"
#include "vogDispatch.h"

#include <utility>

namespace {

using ptDynamicText = pyGlue::Wrapper<pyDynamicText>;

pyDynamicText* IThis(PyObject* self) {
    return reinterpret_cast<ptDynamicText*>(self)->fThis;
}

// Raises the method's TypeError in place of the parser's own message.
PyObject* IFail(const char* text) {
    PyErr_SetString(PyExc_TypeError, text);
    return nullptr;
}

// Builds one message, lets fill set its single command, and sends it at
// once; nothing happens without receivers.
template <class Fill>
PyObject* ISend(PyObject* self, Fill&& fill) {
    voDynamicTextMsg* msg = IThis(self)->ICreateDTMsg();
    if (msg) {
        std::forward<Fill>(fill)(*msg);
        vogDispatch::MsgSend(msg);
    }
    Py_RETURN_NONE;
}

// A "h" argument kept in an unsigned field keeps its 16 bits.
uint16_t IBits(short value) {
    return static_cast<uint16_t>(value);
}

int IDynamicTextInit(PyObject* self, PyObject* args, PyObject*) {
    PyObject* keyObj = nullptr;
    if (!PyArg_ParseTuple(args, "|O", &keyObj) || (keyObj && !pyKey::Check(keyObj))) {
        PyErr_SetString(PyExc_TypeError, "__init__ expects an optional vtKey");
        return -1;
    }
    // A second call adds a second receiver.
    if (keyObj)
        IThis(self)->fReceivers.push_back(pyKey::ConvertFrom(keyObj)->getKey());
    return 0;
}

// ---- The object's own settings ----

PyObject* ISender(PyObject* self, PyObject* args) {
    PyObject* keyObj = nullptr;
    if (!PyArg_ParseTuple(args, "O", &keyObj) || !pyKey::Check(keyObj))
        return IFail("sender expects a vtKey");
    IThis(self)->fSenderKey = pyKey::ConvertFrom(keyObj)->getKey();
    Py_RETURN_NONE;
}

PyObject* IClearKeys(PyObject* self, PyObject*) {
    IThis(self)->fReceivers.clear();
    Py_RETURN_NONE;
}

PyObject* IAddKey(PyObject* self, PyObject* args) {
    PyObject* keyObj = nullptr;
    if (!PyArg_ParseTuple(args, "O", &keyObj) || !pyKey::Check(keyObj))
        return IFail("addKey expects a vtKey");
    IThis(self)->fReceivers.push_back(pyKey::ConvertFrom(keyObj)->getKey());
    Py_RETURN_NONE;
}

PyObject* INetPropagate(PyObject* self, PyObject* args) {
    unsigned char flag = 0;
    if (!PyArg_ParseTuple(args, "b", &flag))
        return IFail("netPropagate expects a boolean");
    IThis(self)->fNetPropagate = flag != 0;
    Py_RETURN_NONE;
}

PyObject* INetForce(PyObject* self, PyObject* args) {
    unsigned char flag = 0;
    if (!PyArg_ParseTuple(args, "b", &flag))
        return IFail("netForce expects a boolean");
    IThis(self)->fNetForce = flag != 0;
    Py_RETURN_NONE;
}

PyObject* ISetClipping(PyObject* self, PyObject* args) {
    short left = 0, top = 0, right = 0, bottom = 0;
    if (!PyArg_ParseTuple(args, "hhhh", &left, &top, &right, &bottom))
        return IFail("setClipping expects four unsigned short ints");
    pyDynamicText* text = IThis(self);
    text->fClipLeft = IBits(left);
    text->fClipTop = IBits(top);
    text->fClipRight = IBits(right);
    text->fClipBottom = IBits(bottom);
    text->fClip = true;
    Py_RETURN_NONE;
}

PyObject* IUnsetClipping(PyObject* self, PyObject*) {
    IThis(self)->fClip = false;
    Py_RETURN_NONE;
}

PyObject* ISetWrapping(PyObject* self, PyObject* args) {
    short width = 0, height = 0;
    if (!PyArg_ParseTuple(args, "hh", &width, &height))
        return IFail("setWrapping expects two unsigned short ints");
    pyDynamicText* text = IThis(self);
    text->fWrapWidth = IBits(width);
    text->fWrapHeight = IBits(height);
    text->fWrap = true;
    Py_RETURN_NONE;
}

PyObject* IUnsetWrapping(PyObject* self, PyObject*) {
    IThis(self)->fWrap = false;
    Py_RETURN_NONE;
}

// ---- Commands ----

// The colour of a "O" argument, or null.
const crColorRGBA* IColorArg(PyObject* obj) {
    return pyColor::Check(obj) ? &pyColor::ConvertFrom(obj)->fColor : nullptr;
}

PyObject* IClearToColor(PyObject* self, PyObject* args) {
    PyObject* colorObj = nullptr;
    const crColorRGBA* color = nullptr;
    if (!PyArg_ParseTuple(args, "O", &colorObj) || !(color = IColorArg(colorObj)))
        return IFail("clearToColor expects a vtColor");
    return ISend(self, [&](voDynamicTextMsg& msg) { msg.ClearToColor(*color); });
}

PyObject* IFlush(PyObject* self, PyObject*) {
    return ISend(self, [](voDynamicTextMsg& msg) { msg.Flush(); });
}

PyObject* IPurgeImage(PyObject* self, PyObject*) {
    return ISend(self, [](voDynamicTextMsg& msg) { msg.PurgeImage(); });
}

PyObject* ISetTextColor(PyObject* self, PyObject* args) {
    PyObject* colorObj = nullptr;
    unsigned char blockRGB = 0;
    const crColorRGBA* color = nullptr;
    if (!PyArg_ParseTuple(args, "O|b", &colorObj, &blockRGB) || !(color = IColorArg(colorObj)))
        return IFail("setTextColor expects a vtColor and an optional boolean");
    return ISend(self, [&](voDynamicTextMsg& msg) { msg.SetTextColor(*color, blockRGB != 0); });
}

PyObject* ISetFont(PyObject* self, PyObject* args) {
    ST::string face;
    short size = 0;
    if (!PyArg_ParseTuple(args, "O&h", PyUnicode_STStringConverter, &face, &size))
        return IFail("setFont expects a string and a short int");
    return ISend(self, [&](voDynamicTextMsg& msg) { msg.SetFont(face, size); });
}

template <bool Fill>
PyObject* IRect(PyObject* self, PyObject* args, const char* error) {
    short left = 0, top = 0, right = 0, bottom = 0;
    PyObject* colorObj = nullptr;
    const crColorRGBA* color = nullptr;
    if (!PyArg_ParseTuple(args, "hhhhO", &left, &top, &right, &bottom, &colorObj) ||
        !(color = IColorArg(colorObj)))
        return IFail(error);
    return ISend(self, [&](voDynamicTextMsg& msg) {
        if (Fill)
            msg.FillRect(IBits(left), IBits(top), IBits(right), IBits(bottom), *color);
        else
            msg.FrameRect(IBits(left), IBits(top), IBits(right), IBits(bottom), *color);
    });
}

PyObject* IFillRect(PyObject* self, PyObject* args) {
    return IRect<true>(self, args, "fillRect expects four unsigned short ints and a vtColor");
}

PyObject* IFrameRect(PyObject* self, PyObject* args) {
    return IRect<false>(self, args, "frameRect expects four unsigned short ints and a vtColor");
}

PyObject* IDrawText(PyObject* self, PyObject* args) {
    short x = 0, y = 0;
    ST::string text;
    if (!PyArg_ParseTuple(args, "hhO&", &x, &y, PyUnicode_STStringConverter, &text))
        return IFail("drawText expects two short ints and a string");
    const pyDynamicText* dt = IThis(self);
    return ISend(self, [&](voDynamicTextMsg& msg) {
        // Wrapping wins over clipping.
        if (dt->fWrap)
            msg.DrawWrappedString(x, y, dt->fWrapWidth, dt->fWrapHeight, text);
        else if (dt->fClip)
            msg.DrawClippedString(x, y, dt->fClipLeft, dt->fClipTop, dt->fClipRight,
                                  dt->fClipBottom, text);
        else
            msg.DrawString(x, y, text);
    });
}

PyObject* IDrawImage(PyObject* self, PyObject* args) {
    short x = 0, y = 0;
    PyObject* imageObj = nullptr;
    unsigned char respectAlpha = 0;
    if (!PyArg_ParseTuple(args, "hhOb", &x, &y, &imageObj, &respectAlpha) ||
        !pyImage::Check(imageObj))
        return IFail("drawImage expects two shorts, a vtImage, and a boolean");
    const voKey image = pyImage::ConvertFrom(imageObj)->GetKey();
    return ISend(self,
                 [&](voDynamicTextMsg& msg) { msg.DrawImage(x, y, image, respectAlpha != 0); });
}

PyObject* IDrawImageClipped(PyObject* self, PyObject* args) {
    short x = 0, y = 0, clipX = 0, clipY = 0, clipWidth = 0, clipHeight = 0;
    PyObject* imageObj = nullptr;
    unsigned char respectAlpha = 0;
    if (!PyArg_ParseTuple(args, "hhOhhhhb", &x, &y, &imageObj, &clipX, &clipY, &clipWidth,
                          &clipHeight, &respectAlpha) ||
        !pyImage::Check(imageObj))
        return IFail("drawImageClipped expects two shorts, a vtImage, four shorts, and a boolean");
    const voKey image = pyImage::ConvertFrom(imageObj)->GetKey();
    return ISend(self, [&](voDynamicTextMsg& msg) {
        msg.DrawClippedImage(x, y, image, IBits(clipX), IBits(clipY), IBits(clipWidth),
                             IBits(clipHeight), respectAlpha != 0);
    });
}

PyObject* ISetJustify(PyObject* self, PyObject* args) {
    unsigned char justify = 0;
    if (!PyArg_ParseTuple(args, "b", &justify))
        return IFail("setJustify expects a unsigned 8-bit int");
    // Passed on unchecked: the map ignores values it does not know.
    return ISend(self, [&](voDynamicTextMsg& msg) { msg.SetJustify(justify); });
}

PyObject* ISetLineSpacing(PyObject* self, PyObject* args) {
    short spacing = 0;
    if (!PyArg_ParseTuple(args, "h", &spacing))
        return IFail("setLineSpacing expects a short int");
    return ISend(self, [&](voDynamicTextMsg& msg) { msg.SetLineSpacing(spacing); });
}

// ---- Reading the first map ----

PyObject* IGetWidth(PyObject* self, PyObject*) {
    voDynamicTextMap* map = IThis(self)->IFirstMap();
    return PyLong_FromUnsignedLong(map ? map->GetWidth() : 0);
}

PyObject* IGetHeight(PyObject* self, PyObject*) {
    voDynamicTextMap* map = IThis(self)->IFirstMap();
    return PyLong_FromUnsignedLong(map ? map->GetHeight() : 0);
}

PyObject* ICalcTextExtents(PyObject* self, PyObject* args) {
    ST::string text;
    if (!PyArg_ParseTuple(args, "O&", PyUnicode_STStringConverter, &text))
        return IFail("calcTextExtents expects a string");
    uint16_t width = 0, height = 0;
    if (voDynamicTextMap* map = IThis(self)->IFirstMap())
        width = map->CalcStringWidth(text, &height);
    return Py_BuildValue("(ii)", int(width), int(height));
}

PyObject* IGetImage(PyObject* self, PyObject*) {
    const std::vector<voKey>& receivers = IThis(self)->fReceivers;
    return pyImage::New(receivers.empty() ? voKey() : receivers.front());
}

PyMethodDef sDynamicTextMethods[] = {
    {"sender", ISender, METH_VARARGS,
     "Params: sender\nSet the sender of the message being sent to the DynamicMap"},
    {"clearKeys", IClearKeys, METH_NOARGS, "Clears the receiver list"},
    {"addKey", IAddKey, METH_VARARGS, "Params: key\nAdd a receiver... in other words a DynamicMap"},
    {"netPropagate", INetPropagate, METH_VARARGS,
     "Params: propagateFlag\nSpecify whether this object needs to use messages that are sent on "
     "the network"},
    {"netForce", INetForce, METH_VARARGS,
     "Params: forceFlag\nSpecify whether this object needs to use messages that are forced to the "
     "network"},
    {"clearToColor", IClearToColor, METH_VARARGS,
     "Params: color\nClear the DynamicMap to the specified color"},
    {"flush", IFlush, METH_NOARGS,
     "Flush all the commands that were issued since the last flush()"},
    {"purgeImage", IPurgeImage, METH_NOARGS, "Purge the DynamicTextMap images directly"},
    {"setTextColor", ISetTextColor, METH_VARARGS,
     "Params: color, blockRGB=0\nSet the color of the text to be written\n"
     "'blockRGB' must be true if you're trying to render onto a transparent or semi-transparent "
     "color"},
    {"setFont", ISetFont, METH_VARARGS,
     "Params: facename,size\nSet the font of the text to be written"},
    {"fillRect", IFillRect, METH_VARARGS,
     "Params: left,top,right,bottom,color\nFill in the specified rectangle with a color"},
    {"frameRect", IFrameRect, METH_VARARGS,
     "Params: left,top,right,bottom,color\nFrame a rectangle with a specified color"},
    {"setClipping", ISetClipping, METH_VARARGS,
     "Params: clipLeft,clipTop,clipRight,clipBottom\nSets the clipping rectangle"},
    {"unsetClipping", IUnsetClipping, METH_NOARGS, "Stop the clipping of text"},
    {"setWrapping", ISetWrapping, METH_VARARGS,
     "Params: wrapWidth,wrapHeight\nSet where text will be wrapped horizontally and vertically"},
    {"unsetWrapping", IUnsetWrapping, METH_NOARGS, "Stop text wrapping"},
    {"drawText", IDrawText, METH_VARARGS, "Params: x,y,text\nDraw text at a specified location"},
    {"drawImage", IDrawImage, METH_VARARGS,
     "Params: x,y,image,respectAlphaFlag\nDraws a vtImage object on the dynamicTextmap starting "
     "at the location x,y"},
    {"drawImageClipped", IDrawImageClipped, METH_VARARGS,
     "Params: x,y,image,cx,cy,cw,ch,respectAlphaFlag\nDraws a vtImage object clipped to cx,cy "
     "with cw(width),ch(height)"},
    {"getWidth", IGetWidth, METH_NOARGS, "Returns the width of the dynamicTextmap"},
    {"getHeight", IGetHeight, METH_NOARGS, "Returns the height of the dynamicTextmap"},
    {"calcTextExtents", ICalcTextExtents, METH_VARARGS,
     "Params: text\nCalculates the extent of the specified text, returns it as a (width, height) "
     "tuple"},
    {"setJustify", ISetJustify, METH_VARARGS,
     "Params: justify\nSets the justification of the text. (use VtJustify)"},
    {"setLineSpacing", ISetLineSpacing, METH_VARARGS,
     "Params: spacing\nSets the line spacing (in pixels)"},
    {"getImage", IGetImage, METH_NOARGS, "Returns a vtImage of the dynamicTextmap"},
    {nullptr, nullptr, 0, nullptr},
};

pyGlue::ScriptType
    sDynamicTextType({"Vosmar.vtDynamicMap", "Params: key=None\nCreates a vtDynamicMap object",
                      sizeof(ptDynamicText), pyGlue::WrapperNew<pyDynamicText>, IDynamicTextInit,
                      pyGlue::WrapperDealloc<pyDynamicText>, sDynamicTextMethods});

} // namespace

PyObject* pyDynamicText::New(const voKey& key) {
    PyObject* obj = sDynamicTextType.NewObject();
    if (obj)
        IThis(obj)->fReceivers.push_back(key);
    return obj;
}

bool pyDynamicText::Check(PyObject* obj) {
    return sDynamicTextType.Check(obj);
}

pyDynamicText* pyDynamicText::ConvertFrom(PyObject* obj) {
    return sDynamicTextType.CheckOrRaise(obj) ? IThis(obj) : nullptr;
}

void pyDynamicText::AddVosmarClasses(PyObject* module) {
    sDynamicTextType.AddTo(module);
}

void pyDynamicText::AddConstantsClasses(PyObject* module) {
    pyEnum::MakeEnum(module, "VtJustify",
                     {{"kCenter", voDynamicTextMap::kCenter},
                      {"kLeftJustify", voDynamicTextMap::kLeftJustify},
                      {"kRightJustify", voDynamicTextMap::kRightJustify}});
    pyEnum::MakeEnum(module, "VtFontFlags",
                     {{"kFontBold", voDynamicTextMap::kFontBold},
                      {"kFontItalic", voDynamicTextMap::kFontItalic},
                      {"kFontShadowed", voDynamicTextMap::kFontShadowed}});
}

voDynamicTextMsg* pyDynamicText::ICreateDTMsg() const {
    if (fReceivers.empty())
        return nullptr;
    auto* msg = new voDynamicTextMsg;
    msg->SetSender(fSenderKey);
    msg->AddReceivers(fReceivers);
    if (fNetPropagate)
        msg->SetBCastFlag(voMessage::kNetPropagate);
    if (fNetForce)
        msg->SetBCastFlag(voMessage::kNetForce);
    return msg;
}

voDynamicTextMap* pyDynamicText::IFirstMap() const {
    crKeyedObject* obj =
        !fReceivers.empty() && fReceivers.front() ? fReceivers.front()->ObjectIsLoaded() : nullptr;
    return obj ? voDynamicTextMap::ConvertNoRef(obj) : nullptr;
}
