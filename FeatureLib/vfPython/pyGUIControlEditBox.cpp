// The script classes of the text controls: edit box, text box and dynamic
// display.
#include "vfGameGUIMgr/vfGUIColorScheme.h"
#include "vfGameGUIMgr/vfGUIDynDisplayCtrl.h"
#include "vfGameGUIMgr/vfGUIEditBoxMod.h"
#include "vfGameGUIMgr/vfGUITextBoxMod.h"
#include "vfPython/pyColor.h"
#include "vfPython/pyDynamicText.h"
#include "vfPython/pyGUIControl.h"
#include "vfPython/pyGlue.h"
#include "voGImage/voDynamicTextMap.h"

#include <new>

namespace {

// Does the lookup for the text controls: from wrapper to engine-side object, then from its key to
// the loaded control as a T. The result is null when nothing suitable is loaded, and each method
// then falls back to its default. Look it up again on the next call instead of keeping the
// pointer, as the control may have been unloaded in between.
template <class T>
T* IResolve(PyObject* self) {
    return pyGUIControl::Of(self)->Resolve<T>();
}

// Passed to the script types as their Maker, so that objects of a type, and of script subclasses
// whose nearest control type it is, get the matching engine-side class.
template <class Engine>
pyGUIControl* IMake() {
    return new Engine;
}

// Names vtGUIControl as the script base of the three types in this file, which is where their
// shared methods and comparison come from.
PyTypeObject* IBase() {
    return pyGUIControl::ScriptType().Get();
}

// ---- Edit box ----

// The largest buffer a script may ask for, in characters. A larger request
// is refused as an allocation that cannot be made: with an overcommitting
// system the allocation itself would succeed and filling it would not.
constexpr uint32_t kMaxEditBufferSize = 1u << 24;

PyObject* ISetStringSize(PyObject* self, PyObject* args) {
    long size = 0;
    if (!PyArg_ParseTuple(args, "l", &size))
        return pyGlue::TypeError("setStringSize expects an unsigned long");
    auto* box = IResolve<vfGUIEditBoxMod>(self);
    // Tested before the size, so an unloaded control gives None even for a size that would
    // otherwise be refused.
    if (!box)
        Py_RETURN_NONE;
    // The conversion to unsigned turns a small negative size into a huge one: -1 becomes
    // 4294967295, which is above the limit of 16777216 and ends in MemoryError. A request of
    // exactly 16777216 passes.
    const auto chars = static_cast<uint32_t>(size);
    if (chars > kMaxEditBufferSize)
        return PyErr_NoMemory();
    // A C++ exception must not travel through the interpreter's C frames, so a failed allocation
    // is turned into a Python MemoryError here.
    try {
        box->SetBufferSize(chars);
    } catch (const std::bad_alloc&) {
        return PyErr_NoMemory(); // the box keeps the buffer it had
    }
    Py_RETURN_NONE;
}

PyObject* IEditGetString(PyObject* self, PyObject*) {
    auto* box = IResolve<vfGUIEditBoxMod>(self);
    // An unresolved box gives an empty string, the same as a box with nothing typed in it.
    return voPython::ConvertFrom(box ? box->GetBuffer() : ST::string());
}

PyObject* IClearString(PyObject* self, PyObject*) {
    if (auto* box = IResolve<vfGUIEditBoxMod>(self))
        box->ClearBuffer();
    Py_RETURN_NONE;
}

PyObject* IEditSetString(PyObject* self, PyObject* args) {
    ST::string text;
    // The "O&" format hands the argument to the converter, which fills text. If it reports
    // failure, the function returns before the control is touched.
    if (!PyArg_ParseTuple(args, "O&", PyUnicode_STStringConverter, &text))
        return pyGlue::TypeError("setString expects a string");
    if (auto* box = IResolve<vfGUIEditBoxMod>(self))
        box->SetText(text);
    Py_RETURN_NONE;
}

PyObject* IHome(PyObject* self, PyObject*) {
    if (auto* box = IResolve<vfGUIEditBoxMod>(self))
        box->SetCursorToHome();
    Py_RETURN_NONE;
}

PyObject* IEnd(PyObject* self, PyObject*) {
    if (auto* box = IResolve<vfGUIEditBoxMod>(self))
        box->SetCursorToEnd();
    Py_RETURN_NONE;
}

// The edit box draws with its colour scheme; these two only check their
// arguments.
PyObject* ITwoColors(PyObject* args, const char* error) {
    PyObject* fore = nullptr;
    PyObject* back = nullptr;
    // The order of the tests matters: the pointers are filled once parsing has succeeded, so the
    // type checks run after it. "OO" yields borrowed references, and nothing here has to be
    // released.
    if (!PyArg_ParseTuple(args, "OO", &fore, &back) || !pyColor::Check(fore) ||
        !pyColor::Check(back))
        return pyGlue::TypeError(error);
    Py_RETURN_NONE;
}
// The wrapper goes unused, so the outcome is the same whether or not the control is loaded: two
// vtColor objects give None, anything else raises.
PyObject* ISetColor(PyObject*, PyObject* args) {
    return ITwoColors(args, "setColor expects two vtColor objects");
}
PyObject* ISetSelectionColor(PyObject*, PyObject* args) {
    return ITwoColors(args, "setSelectionColor expects two vtColor objects");
}

PyObject* IWasEscaped(PyObject* self, PyObject*) {
    auto* box = IResolve<vfGUIEditBoxMod>(self);
    // False also stands for a control that could not be resolved.
    return PyBool_FromLong(box && box->WasEscaped());
}

PyObject* ISetSpecialCaptureKeyMode(PyObject* self, PyObject* args) {
    unsigned char state = 0;
    // Accepts 0 to 255 with nonzero meaning on; a number outside that range fails to parse just
    // like a wrong type.
    if (!PyArg_ParseTuple(args, "b", &state))
        return pyGlue::TypeError("setSpecialCaptureKeyMode expects a boolean");
    if (auto* box = IResolve<vfGUIEditBoxMod>(self))
        box->SetSpecialCaptureKeyMode(state != 0);
    Py_RETURN_NONE;
}

PyObject* IGetLastKeyCaptured(PyObject* self, PyObject*) {
    auto* box = IResolve<vfGUIEditBoxMod>(self);
    // The cast to unsigned keeps the result from being negative in Python. 0 is the answer without
    // a control.
    return PyLong_FromUnsignedLong(box ? static_cast<uint32_t>(box->GetLastKeyCaptured()) : 0);
}

PyObject* IGetLastModifiersCaptured(PyObject* self, PyObject*) {
    auto* box = IResolve<vfGUIEditBoxMod>(self);
    return PyLong_FromLong(box ? box->GetLastModifiersCaptured() : 0);
}

PyObject* ISetLastKeyCapture(PyObject* self, PyObject* args) {
    long key = 0;
    long modifiers = 0;
    if (!PyArg_ParseTuple(args, "ll", &key, &modifiers))
        return pyGlue::TypeError("setLastKeyCapture expects two unsigned longs");
    // The key keeps its low 32 bits and the modifiers their low 8, so modifiers of 0x104 are
    // stored as 0x04.
    if (auto* box = IResolve<vfGUIEditBoxMod>(self))
        box->SetLastKeyCapture(static_cast<uint32_t>(key), static_cast<uint8_t>(modifiers));
    Py_RETURN_NONE;
}

PyObject* ISetChatMode(PyObject* self, PyObject* args) {
    unsigned char state = 0;
    if (!PyArg_ParseTuple(args, "b", &state))
        return pyGlue::TypeError("setChatMode expects a boolean");
    if (auto* box = IResolve<vfGUIEditBoxMod>(self))
        box->SetChatMode(state != 0);
    Py_RETURN_NONE;
}

// CPython goes on using this array after the type is made, and stops at the null row. The flag in
// each row must match its function: METH_VARARGS passes a tuple to parse, METH_NOARGS passes null.
PyMethodDef sEditBoxMethods[] = {
    {"setStringSize", ISetStringSize, METH_VARARGS,
     "Params: size\nSets the maximum size of the string that can be inputted by the user."},
    {"getString", IEditGetString, METH_NOARGS, "Returns the sting that the user typed in."},
    {"clearString", IClearString, METH_NOARGS, "Clears the editbox."},
    {"setString", IEditSetString, METH_VARARGS, "Params: text\nPre-sets the editbox to a string."},
    {"home", IHome, METH_NOARGS, "Sets the cursor in the editbox to before the first character."},
    {"end", IEnd, METH_NOARGS, "Sets the cursor in the editbox to the after the last character."},
    {"setColor", ISetColor, METH_VARARGS,
     "Params: foreColor,backColor\nSets the fore and back color of the editbox."},
    {"setSelectionColor", ISetSelectionColor, METH_VARARGS,
     "Params: foreColor,backColor\nSets the selection color of the editbox."},
    {"wasEscaped", IWasEscaped, METH_NOARGS,
     "If the editbox was escaped then return 1 else return 0"},
    {"setSpecialCaptureKeyMode", ISetSpecialCaptureKeyMode, METH_VARARGS,
     "Params: state\nSet the Capture mode on this control"},
    {"getLastKeyCaptured", IGetLastKeyCaptured, METH_NOARGS, "Gets the last capture key"},
    {"getLastModifiersCaptured", IGetLastModifiersCaptured, METH_NOARGS,
     "Gets the last modifiers flags captured"},
    {"setLastKeyCapture", ISetLastKeyCapture, METH_VARARGS,
     "Params: key, modifiers\nSet last key captured"},
    {"setChatMode", ISetChatMode, METH_VARARGS, "Params: state\nSet the Chat mode on this control"},
    {nullptr, nullptr, 0, nullptr},
};

// ---- Text box ----

// The box and the scheme it draws with (its own, or its dialog's).
vfGUITextBoxMod* ITextBox(PyObject* self, vfGUIColorScheme** scheme) {
    // The scheme is written on every path, so callers need not initialise it for correctness. A
    // non-null scheme implies a non-null box, which is why the callers below test the scheme alone
    // before using both.
    auto* box = IResolve<vfGUITextBoxMod>(self);
    *scheme = box ? box->GetColorScheme() : nullptr;
    return box;
}

PyObject* ITextSetString(PyObject* self, PyObject* args) {
    ST::string text;
    if (!PyArg_ParseTuple(args, "O&", PyUnicode_STStringConverter, &text))
        return pyGlue::TypeError("setString expects a string");
    if (auto* box = IResolve<vfGUITextBoxMod>(self))
        box->SetText(text); // redraws
    Py_RETURN_NONE;
}

PyObject* ITextGetString(PyObject* self, PyObject*) {
    auto* box = IResolve<vfGUITextBoxMod>(self);
    // The empty string is returned for a missing control as well as for a box without text.
    return voPython::ConvertFrom(box ? box->GetText() : ST::string());
}

PyObject* ITextSetFontSize(PyObject* self, PyObject* args) {
    unsigned char size = 0;
    // A size above 255 is refused here, whereas pyGUIControl::SetFontSize keeps the low 8 bits:
    // 300 raises in this method but would become 44 there.
    if (!PyArg_ParseTuple(args, "b", &size))
        return pyGlue::TypeError("setFontSize expects an unsigned 8-bit int");
    vfGUIColorScheme* scheme = nullptr;
    vfGUITextBoxMod* box = ITextBox(self, &scheme);
    if (scheme) {
        // The scheme may be the dialog's and not the box's own, in which case the new size is
        // stored in the dialog's scheme. The box has to be told through UpdateColorScheme, since
        // writing the field alone does not notify it.
        scheme->fFontSize = size;
        box->UpdateColorScheme();
    }
    Py_RETURN_NONE;
}

template <crColorRGBA vfGUIColorScheme::*Color>
PyObject* ITextSetColor(PyObject* self, PyObject* args, const char* error) {
    PyObject* colorObj = nullptr;
    // Checked before the object is converted below, because the conversion result is dereferenced
    // without a null test.
    if (!PyArg_ParseTuple(args, "O", &colorObj) || !pyColor::Check(colorObj))
        return pyGlue::TypeError(error);
    vfGUIColorScheme* scheme = nullptr;
    vfGUITextBoxMod* box = ITextBox(self, &scheme);
    if (scheme) {
        // The member pointer selects the field, so fore and back colour share this code. The
        // colour is copied whole, without the 0..1 filter of pyGUIStoreColorComponents: a
        // component of -1 is stored as -1 and does not mean "leave as it is".
        scheme->*Color = pyColor::ConvertFrom(colorObj)->fColor;
        box->UpdateColorScheme();
    }
    Py_RETURN_NONE;
}
PyObject* ITextSetForeColor(PyObject* self, PyObject* args) {
    return ITextSetColor<&vfGUIColorScheme::fForeColor>(self, args,
                                                        "setForeColor expects a vtColor");
}
PyObject* ITextSetBackColor(PyObject* self, PyObject* args) {
    return ITextSetColor<&vfGUIColorScheme::fBackColor>(self, args,
                                                        "setBackColor expects a vtColor");
}

PyObject* ISetStringJustify(PyObject* self, PyObject* args) {
    unsigned char justify = 0;
    if (!PyArg_ParseTuple(args, "b", &justify))
        return pyGlue::TypeError("setStringJustify expects an unsigned 8-bit int");
    if (auto* box = IResolve<vfGUITextBoxMod>(self)) {
        // Both flags are cleared first so that at most one is set afterwards. Going from 2 to 1
        // drops the right flag and sets the centre flag; without the clearing both would remain.
        // 0, like any number from 3 to 255, leaves neither set.
        box->ClearFlag(vfGUITextBoxMod::kCenterJustify);
        box->ClearFlag(vfGUITextBoxMod::kRightJustify);
        if (justify == 1)
            box->SetFlag(vfGUITextBoxMod::kCenterJustify);
        else if (justify == 2)
            box->SetFlag(vfGUITextBoxMod::kRightJustify);
    }
    Py_RETURN_NONE;
}

PyObject* IGetStringJustify(PyObject* self, PyObject*) {
    auto* box = IResolve<vfGUITextBoxMod>(self);
    long justify = 0;
    // Mirrors the numbers of setStringJustify: 1 for centre, 2 for right, 0 for neither flag or no
    // control. The centre flag is tested first and would win if both were set.
    if (box && box->HasFlag(vfGUITextBoxMod::kCenterJustify))
        justify = 1;
    else if (box && box->HasFlag(vfGUITextBoxMod::kRightJustify))
        justify = 2;
    return PyLong_FromLong(justify);
}

PyObject* ITextGetForeColor(PyObject* self, PyObject*) {
    vfGUIColorScheme* scheme = nullptr;
    // The returned box is not needed, as the scheme alone tells whether there is a colour to read.
    // None results when the control is missing or when neither it nor its dialog has a scheme.
    ITextBox(self, &scheme);
    if (!scheme)
        Py_RETURN_NONE;
    return pyColor::New(scheme->fForeColor);
}

PyMethodDef sTextBoxMethods[] = {
    {"setString", ITextSetString, METH_VARARGS, "Params: text\nSets the textbox string to 'text'"},
    {"getString", ITextGetString, METH_NOARGS,
     "Returns the string that the TextBox is set to (in case you forgot)"},
    {"setFontSize", ITextSetFontSize, METH_VARARGS, "Params: size\nDon't use"},
    {"setForeColor", ITextSetForeColor, METH_VARARGS,
     "Params: color\nSets the text forecolor to 'color', which is a vtColor object."},
    {"setBackColor", ITextSetBackColor, METH_VARARGS,
     "Params: color\nSets the text backcolor to 'color', which is a vtColor object."},
    {"setStringJustify", ISetStringJustify, METH_VARARGS, "Params: justify\nSets current justify"},
    {"getStringJustify", IGetStringJustify, METH_NOARGS, "Returns current justify"},
    {"getForeColor", ITextGetForeColor, METH_NOARGS, "Returns the current forecolor"},
    {nullptr, nullptr, 0, nullptr},
};

// ---- Dynamic display ----

PyObject* IGetNumMaps(PyObject* self, PyObject*) {
    auto* display = IResolve<vfGUIDynDisplayCtrl>(self);
    // A missing control counts as having 0 maps, so a script loop over the count does not reach
    // getMap.
    return PyLong_FromSize_t(display ? display->GetNumMaps() : 0);
}

PyObject* IGetMap(PyObject* self, PyObject* args) {
    long value = 0;
    if (!PyArg_ParseTuple(args, "l", &value)) {
        // Replaces the exception PyArg_ParseTuple has set. A bad argument therefore raises
        // KeyError, as a missing map does, where other methods here raise TypeError.
        PyErr_SetString(PyExc_KeyError, "getMap expects an unsigned long");
        return nullptr;
    }
    const auto index = static_cast<uint32_t>(value);
    auto* display = IResolve<vfGUIDynDisplayCtrl>(self);
    // An unresolved control and an index without a map both end as null and share the error below.
    voDynamicTextMap* map = display ? display->GetMap(index) : nullptr;
    if (!map) {
        // The index is turned back to a signed number for the message: -1 is looked up as
        // 4294967295 but reported as -1.
        PyErr_Format(PyExc_KeyError,
                     "DynamicDisplay map number %d could be found on this control...?",
                     static_cast<int>(static_cast<int32_t>(index)));
        return nullptr;
    }
    // The script object is made from the map's key and not from the pointer, so map must be
    // non-null by this point.
    return pyDynamicText::New(map->GetKey());
}

PyMethodDef sDynamicTextMethods[] = {
    {"getNumMaps", IGetNumMaps, METH_NOARGS, "Returns the number of vtDynamicText maps attached"},
    {"getMap", IGetMap, METH_VARARGS,
     "Params: index\nReturns a specific vtDynamicText attached to this contol\n"
     "If there is no map at 'index' then a KeyError exception will be raised"},
    {nullptr, nullptr, 0, nullptr},
};

} // namespace

// Built on the first call and shared by later ones, so repeated calls return the same script type.
pyGUIControlType& pyGUIControlEditBox::ScriptType() {
    static pyGUIControlType type("Vosmar.vtGUIControlEditBox",
                                 "Params: ctrlKey\nVosmar GUI Control Editbox class",
                                 sEditBoxMethods, IBase, IMake<pyGUIControlEditBox>);
    return type;
}

pyGUIControlType& pyGUIControlTextBox::ScriptType() {
    static pyGUIControlType type("Vosmar.vtGUIControlTextBox",
                                 "Params: ctrlKey\nVosmar GUI Control Textbox class",
                                 sTextBoxMethods, IBase, IMake<pyGUIControlTextBox>);
    return type;
}

// Objects of this type stand for the display control; the maps it shows are separate vtDynamicText
// objects, which scripts obtain through getMap.
pyGUIControlType& pyGUIControlDynamicText::ScriptType() {
    static pyGUIControlType type("Vosmar.vtGUIControlDynamicText",
                                 "Params: ctrlKey\nVosmar GUI Control DynamicText class",
                                 sDynamicTextMethods, IBase, IMake<pyGUIControlDynamicText>);
    return type;
}
