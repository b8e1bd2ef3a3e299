// The script class of the multi-line edit control: plain and coded text,
// the cursor, insertions of characters and codes, locks, redraw
// suppression, the buffer limit, the font size and the margins.
#include "vfGameGUIMgr/vfGUIMultiLineEditCtrl.h"
#include "vfPython/pyColor.h"
#include "vfPython/pyGUIControl.h"
#include "vfPython/pyGlue.h"

#include <algorithm>
#include <climits>

namespace {

// A unit 0 (a colour component or style value may be 0) travels as this,
// since a str must not carry it.
constexpr uint32_t kZeroStandIn = 0xFFFE;
// The top of the Unicode range. A str cannot hold more, so EncodeUnits refuses a larger unit
// before Python sees it.
constexpr uint32_t kLastCodePoint = 0x10FFFF;

// Resolved afresh on each call and possibly null. The methods then do nothing or return a default
// such as 0, -1, False or an empty string.
vfGUIMultiLineEditCtrl* IEdit(PyObject* self) {
    return pyGUIControl::Of(self)->Resolve<vfGUIMultiLineEditCtrl>();
}

// The length is passed along, so a zero inside the text does not end it. Given -1 as the size,
// Python would stop at the first one.
PyObject* IWide(const std::wstring& text) {
    return PyUnicode_FromWideChar(text.data(), static_cast<Py_ssize_t>(text.size()));
}

// ---- Clicking and scrolling ----

PyObject* IClickable(PyObject* self, PyObject*) {
    // Clears the flag that unclickable sets; a control that is not intangible takes clicks.
    if (auto* edit = IEdit(self))
        edit->ClearFlag(vfGUIControlMod::kIntangible);
    Py_RETURN_NONE;
}

PyObject* IUnclickable(PyObject* self, PyObject*) {
    if (auto* edit = IEdit(self))
        edit->SetFlag(vfGUIControlMod::kIntangible);
    Py_RETURN_NONE;
}

PyObject* ISetScrollPosition(PyObject* self, PyObject* args) {
    long line = 0;
    if (!PyArg_ParseTuple(args, "l", &line))
        return pyGlue::TypeError("setScrollPosition expects a long");
    if (auto* edit = IEdit(self))
        edit->SetScrollPosition(static_cast<int32_t>(line));
    Py_RETURN_NONE;
}

PyObject* IGetScrollPosition(PyObject* self, PyObject*) {
    auto* edit = IEdit(self);
    return PyLong_FromLong(edit ? edit->GetScrollPosition() : 0);
}

PyObject* IIsAtEnd(PyObject* self, PyObject*) {
    auto* edit = IEdit(self);
    // Both sides are widened to signed 64 bits; compared directly, a negative line could turn into
    // a huge unsigned number and pass. With 40 line starts a last visible line of 40 gives True
    // and 39 gives False. A missing control gives False.
    return PyBool_FromLong(edit && int64_t(edit->GetLastVisibleLine()) >=
                                       int64_t(edit->GetLineStarts().size()));
}

PyObject* IMoveCursor(PyObject* self, PyObject* args) {
    long direction = 0;
    if (!PyArg_ParseTuple(args, "l", &direction))
        return pyGlue::TypeError("moveCursor expects a long");
    if (auto* edit = IEdit(self)) {
        // Only numbers from kLineStart to kPageDown are cast to the enum. This counts on those two
        // being the lowest and the highest direction, so one added outside them needs a wider
        // test.
        if (direction >= vfGUIMultiLineEditCtrl::kLineStart &&
            direction <= vfGUIMultiLineEditCtrl::kPageDown)
            edit->MoveCursor(static_cast<vfGUIMultiLineEditCtrl::Direction>(direction));
        else // no move, but the cursor is placed (and drawn) again
            edit->ISetCursor(edit->GetCursor());
    }
    Py_RETURN_NONE;
}

PyObject* IGetCursor(PyObject* self, PyObject*) {
    auto* edit = IEdit(self);
    // -1 stands for a missing control, since 0 is a real position at the start of the buffer.
    return PyLong_FromLong(edit ? edit->GetCursor() : -1);
}

// ---- Text ----

PyObject* IClearBuffer(PyObject* self, PyObject*) {
    if (auto* edit = IEdit(self))
        edit->ClearBuffer();
    Py_RETURN_NONE;
}

PyObject* ISetString(PyObject* self, PyObject* args) {
    ST::string text;
    if (!PyArg_ParseTuple(args, "O&", PyUnicode_STStringConverter, &text))
        return pyGlue::TypeError("setString expects a string");
    if (auto* edit = IEdit(self))
        edit->SetBuffer(text);
    Py_RETURN_NONE;
}

PyObject* IGetString(PyObject* self, PyObject*) {
    auto* edit = IEdit(self);
    // Takes the buffer without its codes; getEncodedBuffer is the one that keeps them. A missing
    // control gives an empty str, not None.
    return IWide(edit ? edit->GetNonCodedBuffer() : std::wstring());
}

PyObject* ISetEncodedBuffer(PyObject* self, PyObject* args) {
    PyObject* object = nullptr;
    if (!PyArg_ParseTuple(args, "O", &object))
        return pyGlue::TypeError("setEncodedBuffer expects a python buffer object");
    auto* edit = IEdit(self);
    // Leaves before a view is taken, so there is nothing to release on this path.
    if (!edit)
        Py_RETURN_NONE;
    Py_buffer view;
    // PyBUF_SIMPLE asks for one contiguous run of bytes, which is the form DecodeUnits reads. When
    // the call fails no view is held, so the error path releases none.
    if (PyObject_GetBuffer(object, &view, PyBUF_SIMPLE) != 0)
        return pyGlue::TypeError("setEncodedBuffer expects a python buffer object");
    // The units are copied into a string of their own, so the view is no longer needed once the
    // control is changed.
    const std::wstring units = pyGUIControlMultiLineEdit::DecodeUnits(
        static_cast<const uint8_t*>(view.buf), static_cast<size_t>(view.len));
    // Each successful PyObject_GetBuffer needs one release. Until then an object such as a
    // bytearray cannot be resized by the script.
    PyBuffer_Release(&view);
    // A script hands on notes and chat lines from other players this way as
    // well: only links the control made itself act.
    edit->SetScriptCodedBuffer(units);
    // Done after the new text is in, because the old cursor and top line belonged to the old text.
    // The scroll position is set last, so placing the cursor cannot override it.
    edit->ISetCursor(0);
    edit->SetScrollPosition(0);
    Py_RETURN_NONE;
}

PyObject* IGetEncodedBuffer(PyObject* self, PyObject*) {
    auto* edit = IEdit(self);
    std::u32string chars;
    // A missing control skips the conversion and yields an empty str. Otherwise false means that
    // the buffer holds a unit above kLastCodePoint.
    if (edit && !pyGUIControlMultiLineEdit::EncodeUnits(edit->GetCodedBuffer(), &chars)) {
        // chars is incomplete at this point, so the script gets an exception and no shortened
        // text.
        PyErr_SetString(PyExc_ValueError,
                        "getEncodedBuffer: the buffer holds a unit that is not a character");
        return nullptr;
    }
    // The 4-byte kind matches char32_t, and the size counts characters, not bytes. EncodeUnits has
    // already kept the values within the range a str allows.
    return PyUnicode_FromKindAndData(PyUnicode_4BYTE_KIND, chars.data(),
                                     static_cast<Py_ssize_t>(chars.size()));
}

PyObject* IGetBufferSize(PyObject* self, PyObject*) {
    auto* edit = IEdit(self);
    return PyLong_FromLong(edit ? edit->GetBufferSize() : 0);
}

PyObject* IInsertChar(PyObject* self, PyObject* args) {
    PyObject* text = nullptr;
    // PyUnicode_GetLength is meant for str objects, so the type is checked first. It counts code
    // points: an empty string and one of two letters are both refused.
    if (!PyArg_ParseTuple(args, "O", &text) || !PyUnicode_Check(text) ||
        PyUnicode_GetLength(text) != 1)
        return pyGlue::TypeError("insertChar expects a single character");
    // The length was found to be 1, so index 0 exists.
    if (auto* edit = IEdit(self))
        edit->InsertChar(static_cast<wchar_t>(PyUnicode_ReadChar(text, 0)));
    Py_RETURN_NONE;
}

PyObject* IInsertString(PyObject* self, PyObject* args) {
    ST::string text;
    if (!PyArg_ParseTuple(args, "O&", PyUnicode_STStringConverter, &text))
        return pyGlue::TypeError("insertString expects a string");
    if (auto* edit = IEdit(self))
        edit->InsertString(text);
    Py_RETURN_NONE;
}

PyObject* IInsertColor(PyObject* self, PyObject* args) {
    PyObject* color = nullptr;
    // The check runs only after a successful parse, and ConvertFrom below is reached only for a
    // vtColor.
    if (!PyArg_ParseTuple(args, "O", &color) || !pyColor::Check(color))
        return pyGlue::TypeError("insertColor expects a vtColor");
    if (auto* edit = IEdit(self))
        edit->InsertColor(pyColor::ConvertFrom(color)->fColor);
    Py_RETURN_NONE;
}

PyObject* IInsertStyle(PyObject* self, PyObject* args) {
    // Format b accepts 0 to 255 and makes Python refuse the rest, so a style of 256 is an error
    // and does not turn into 0.
    unsigned char style = 0;
    if (!PyArg_ParseTuple(args, "b", &style))
        return pyGlue::TypeError("insertStyle expects a 8-bit integer");
    if (auto* edit = IEdit(self))
        edit->InsertStyle(style);
    Py_RETURN_NONE;
}

PyObject* IInsertLink(PyObject* self, PyObject* args) {
    // A signed 16-bit number. getCurrentLink takes anything below 0 to mean no link, so scripts
    // should number their links from 0 up.
    short id = 0;
    if (!PyArg_ParseTuple(args, "h", &id))
        return pyGlue::TypeError("insertLink expects a 16-bit integer");
    if (auto* edit = IEdit(self))
        edit->InsertLink(id);
    Py_RETURN_NONE;
}

PyObject* IClearLink(PyObject* self, PyObject*) {
    if (auto* edit = IEdit(self))
        edit->ClearLink();
    Py_RETURN_NONE;
}

PyObject* IDeleteChar(PyObject* self, PyObject*) {
    if (auto* edit = IEdit(self))
        edit->DeleteChar();
    Py_RETURN_NONE;
}

PyObject* IDeleteLinesFromTop(PyObject* self, PyObject* args) {
    long count = 0;
    if (!PyArg_ParseTuple(args, "l", &count))
        return pyGlue::TypeError("deleteLinesFromTop expects an int");
    // Clamped before the cast because long may have 64 bits: 3000000000 becomes 2147483647, where
    // a bare cast would give -1294967296. Where long has 32 bits the clamp changes nothing.
    if (auto* edit = IEdit(self))
        edit->DeleteLinesFromTop(static_cast<int>(std::clamp<long>(count, INT_MIN, INT_MAX)));
    Py_RETURN_NONE;
}

// ---- Locks and limits ----

PyObject* ILock(PyObject* self, PyObject*) {
    // The script methods that change the text do not ask for the lock themselves; they call the
    // control directly.
    if (auto* edit = IEdit(self))
        edit->Lock();
    Py_RETURN_NONE;
}

PyObject* IUnlock(PyObject* self, PyObject*) {
    if (auto* edit = IEdit(self))
        edit->Unlock();
    Py_RETURN_NONE;
}

PyObject* IIsLocked(PyObject* self, PyObject*) {
    auto* edit = IEdit(self);
    // A missing control counts as not locked.
    return PyBool_FromLong(edit && edit->IsLocked());
}

PyObject* ISetBufferLimit(PyObject* self, PyObject* args) {
    long limit = 0;
    if (!PyArg_ParseTuple(args, "l", &limit))
        return pyGlue::TypeError("setBufferLimit expects a long");
    // Cast without a clamp, unlike the count in deleteLinesFromTop, so only the low 32 bits of the
    // limit arrive.
    if (auto* edit = IEdit(self))
        edit->SetBufferLimit(static_cast<int32_t>(limit));
    Py_RETURN_NONE;
}

PyObject* IGetBufferLimit(PyObject* self, PyObject*) {
    auto* edit = IEdit(self);
    return PyLong_FromLong(edit ? edit->GetBufferLimit() : 0);
}

PyObject* IGetCurrentLink(PyObject* self, PyObject*) {
    auto* edit = IEdit(self);
    // None stands for no link and for a missing control, because 0 is a valid link. A script must
    // therefore compare with None and not test the result for truth.
    if (!edit || edit->GetCurrentLink() < 0)
        Py_RETURN_NONE;
    return PyLong_FromLong(edit->GetCurrentLink());
}

PyObject* IEnableScrollControl(PyObject* self, PyObject*) {
    if (auto* edit = IEdit(self))
        edit->SetScrollEnable(true);
    Py_RETURN_NONE;
}

PyObject* IDisableScrollControl(PyObject* self, PyObject*) {
    if (auto* edit = IEdit(self))
        edit->SetScrollEnable(false);
    Py_RETURN_NONE;
}

// ---- Font, updates and margins ----

PyObject* IGetFontSize(PyObject* self, PyObject*) {
    // The two font methods do not call IEdit; they go through GetFontSize and SetFontSize of the
    // script object.
    return PyLong_FromUnsignedLong(pyGUIControl::Of(self)->GetFontSize());
}

PyObject* ISetFontSize(PyObject* self, PyObject* args) {
    long size = 0;
    if (!PyArg_ParseTuple(args, "l", &size))
        return pyGlue::TypeError("setFontSize expects an unsigned long");
    pyGUIControl::Of(self)->SetFontSize(static_cast<uint32_t>(size));
    Py_RETURN_NONE;
}

PyObject* IBeginUpdate(PyObject* self, PyObject*) {
    // Nothing here pairs this with endUpdate, so a script that leaves its update early, on an
    // exception for instance, must still call endUpdate.
    if (auto* edit = IEdit(self))
        edit->BeginUpdate();
    Py_RETURN_NONE;
}

PyObject* IEndUpdate(PyObject* self, PyObject* args) {
    // Starts at 1 because the parser leaves it alone when the argument is left out: endUpdate()
    // passes true and endUpdate(False) passes false.
    unsigned char redraw = 1;
    if (!PyArg_ParseTuple(args, "|b", &redraw))
        return pyGlue::TypeError("endUpdate expects an optional boolean");
    if (auto* edit = IEdit(self))
        edit->EndUpdate(redraw != 0);
    Py_RETURN_NONE;
}

PyObject* IIsUpdating(PyObject* self, PyObject*) {
    auto* edit = IEdit(self);
    return PyBool_FromLong(edit && edit->IsUpdating());
}

PyObject* IGetMargins(PyObject* self, PyObject*) {
    // GetMargins fills these by reference. With no control they stay 0 and the script gets (0, 0,
    // 0, 0).
    int top = 0, left = 0, bottom = 0, right = 0;
    if (auto* edit = IEdit(self))
        edit->GetMargins(top, left, bottom, right);
    return Py_BuildValue("(iiii)", top, left, bottom, right);
}

PyObject* ISetMargins(PyObject* self, PyObject* args, PyObject* kwargs) {
    // The names must stand in the order of the pointers given to the parser, and the null ends the
    // list.
    static const char* keywords[] = {"top", "left", "bottom", "right", nullptr};
    auto* edit = IEdit(self);
    // A margin left out keeps the control's own.
    int top = 0, left = 0, bottom = 0, right = 0;
    // Read before parsing, since the parser writes only the arguments it was given. With margins
    // (1, 2, 3, 4), setMargins(bottom=9) sets (1, 2, 9, 4).
    if (edit)
        edit->GetMargins(top, left, bottom, right);
    // Parsed even without a control, so a wrong argument is still reported. The const_cast just
    // suits the parameter type of the Python call; the names are not written to.
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "|iiii", const_cast<char**>(keywords), &top,
                                     &left, &bottom, &right))
        return pyGlue::TypeError("setMargins expects four optional ints");
    if (edit)
        edit->SetMargins(top, left, bottom, right);
    Py_RETURN_NONE;
}

// setMargins has a third parameter that PyCFunction lacks, so its pointer is cast by way of a
// plain function pointer. METH_KEYWORDS makes Python call it with three arguments; flag and
// signature must change together. The null row ends the table.
PyMethodDef sMultiLineMethods[] = {
    {"clickable", IClickable, METH_NOARGS, "Sets this listbox to be clickable by the user."},
    {"unclickable", IUnclickable, METH_NOARGS,
     "Makes this listbox not clickable by the user.\nUseful when just displaying a list that is "
     "not really selectable."},
    {"setScrollPosition", ISetScrollPosition, METH_VARARGS,
     "Params: topLine\nSets the what line is the top line."},
    {"getScrollPosition", IGetScrollPosition, METH_NOARGS, "Returns what line is the top line."},
    {"isAtEnd", IIsAtEnd, METH_NOARGS, "Returns true if the end of the buffer has been reached."},
    {"moveCursor", IMoveCursor, METH_VARARGS,
     "Params: direction\nMove the cursor in the specified direction (see "
     "VtGUIMultiLineDirection)"},
    {"getCursor", IGetCursor, METH_NOARGS,
     "Type: () -> int\nGet the current position of the cursor in the encoded buffer."},
    {"clearBuffer", IClearBuffer, METH_NOARGS, "Clears all text from the multi-line edit control."},
    {"setString", ISetString, METH_VARARGS,
     "Params: text\nSets the multi-line edit control string."},
    {"getString", IGetString, METH_NOARGS, "Gets the string of the edit control."},
    {"setEncodedBuffer", ISetEncodedBuffer, METH_VARARGS,
     "Params: bufferObject\nSets the edit control to the encoded buffer in the python buffer "
     "object."},
    {"getEncodedBuffer", IGetEncodedBuffer, METH_NOARGS,
     "Returns the encoded buffer in a python buffer object."},
    {"getBufferSize", IGetBufferSize, METH_NOARGS, "Returns the size of the buffer"},
    {"insertChar", IInsertChar, METH_VARARGS,
     "Params: c\nInserts a character at the current cursor position."},
    {"insertString", IInsertString, METH_VARARGS,
     "Params: string\nInserts a string at the current cursor position."},
    {"insertColor", IInsertColor, METH_VARARGS,
     "Params: color\nInserts an encoded color object at the current cursor position.\n'color' is "
     "a vtColor object."},
    {"insertStyle", IInsertStyle, METH_VARARGS,
     "Params: style\nInserts an encoded font style at the current cursor position."},
    {"insertLink", IInsertLink, METH_VARARGS,
     "Type: (linkId: int) -> None\nInserts a link hotspot at the current cursor position."},
    {"clearLink", IClearLink, METH_NOARGS,
     "Type: () -> None\nEnds the hyperlink hotspot, if any, at the current cursor position."},
    {"deleteChar", IDeleteChar, METH_NOARGS, "Deletes a character at the current cursor position."},
    {"lock", ILock, METH_NOARGS,
     "Locks the multi-line edit control so the user cannot make changes."},
    {"unlock", IUnlock, METH_NOARGS,
     "Unlocks the multi-line edit control so that the user can make changes."},
    {"isLocked", IIsLocked, METH_NOARGS,
     "Is the multi-line edit control locked? Returns 1 if true otherwise returns 0"},
    {"setBufferLimit", ISetBufferLimit, METH_VARARGS,
     "Params: bufferLimit\nSets the buffer max for the editbox"},
    {"getBufferLimit", IGetBufferLimit, METH_NOARGS, "Returns the current buffer limit"},
    {"getCurrentLink", IGetCurrentLink, METH_NOARGS,
     "Type: () -> int\nReturns the link the mouse is currently over."},
    {"enableScrollControl", IEnableScrollControl, METH_NOARGS,
     "Enables the scroll control if there is one"},
    {"disableScrollControl", IDisableScrollControl, METH_NOARGS,
     "Disables the scroll control if there is one"},
    {"deleteLinesFromTop", IDeleteLinesFromTop, METH_VARARGS,
     "Params: numLines\nDeletes the specified number of lines from the top of the text buffer"},
    {"getFontSize", IGetFontSize, METH_NOARGS, "Returns the current default font size"},
    {"setFontSize", ISetFontSize, METH_VARARGS,
     "Params: fontSize\nSets the default font size for the edit control"},
    {"beginUpdate", IBeginUpdate, METH_NOARGS,
     "Signifies that the control will be updated heavily starting now, so suppress all redraws"},
    {"endUpdate", IEndUpdate, METH_VARARGS,
     "Params: redraw=True\nSignifies that the massive updates are over. We can now redraw."},
    {"isUpdating", IIsUpdating, METH_NOARGS,
     "Type: () -> bool\nIs someone else already suppressing redraws of the control?"},
    {"getMargins", IGetMargins, METH_NOARGS,
     "Type: () -> Tuple[int, int, int, int]\nReturns a tuple of (top, left, bottom, right) "
     "margins"},
    {"setMargins", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(ISetMargins)),
     METH_VARARGS | METH_KEYWORDS,
     "Type: (top: Optional[int] = None, left: Optional[int] = None, bottom: Optional[int] = None, "
     "right: Optional[int] = None) -> None\nSets the control's margins"},
    {nullptr, nullptr, 0, nullptr},
};

// Passed to the type below as a function, not as a finished pointer.
PyTypeObject* IBase() {
    return pyGUIControl::ScriptType().Get();
}

} // namespace

pyGUIControlType& pyGUIControlMultiLineEdit::ScriptType() {
    // Made once, on the first call, and kept until the program ends. The lambda ties the script
    // type to pyGUIControlMultiLineEdit, whose font accessors work on the edit control.
    static pyGUIControlType type("Vosmar.vtGUIControlMultiLineEdit",
                                 "Params: ctrlKey\nVosmar GUI Control Multi-line edit class",
                                 sMultiLineMethods, IBase,
                                 []() -> pyGUIControl* { return new pyGUIControlMultiLineEdit; });
    return type;
}

// The values come from the C++ enum and are not written out as numbers, so they are the same ones
// moveCursor tests. A new direction needs an entry here before scripts can use it by name.
void pyGUIControlMultiLineEdit::AddVosmarConstantsClasses(PyObject* module) {
    pyEnum::MakeEnum(module, "VtGUIMultiLineDirection",
                     {{"kLineStart", vfGUIMultiLineEditCtrl::kLineStart},
                      {"kLineEnd", vfGUIMultiLineEditCtrl::kLineEnd},
                      {"kBufferStart", vfGUIMultiLineEditCtrl::kBufferStart},
                      {"kBufferEnd", vfGUIMultiLineEditCtrl::kBufferEnd},
                      {"kOneBack", vfGUIMultiLineEditCtrl::kOneBack},
                      {"kOneForward", vfGUIMultiLineEditCtrl::kOneForward},
                      {"kOneWordBack", vfGUIMultiLineEditCtrl::kOneWordBack},
                      {"kOneWordForward", vfGUIMultiLineEditCtrl::kOneWordForward},
                      {"kOneLineUp", vfGUIMultiLineEditCtrl::kOneLineUp},
                      {"kOneLineDown", vfGUIMultiLineEditCtrl::kOneLineDown},
                      {"kPageUp", vfGUIMultiLineEditCtrl::kPageUp},
                      {"kPageDown", vfGUIMultiLineEditCtrl::kPageDown}});
}

uint32_t pyGUIControlMultiLineEdit::GetFontSize() const {
    auto* edit = Resolve<vfGUIMultiLineEditCtrl>();
    // 12 is the answer when there is no control to ask.
    return edit ? edit->GetFontSize() : 12;
}

void pyGUIControlMultiLineEdit::SetFontSize(uint32_t size) {
    // The cast keeps 8 bits, so 300 becomes 44 and 256 becomes 0. Without a control the size is
    // dropped and not kept for later.
    if (auto* edit = Resolve<vfGUIMultiLineEditCtrl>())
        edit->SetFontSize(static_cast<uint8_t>(size));
}

bool pyGUIControlMultiLineEdit::EncodeUnits(const std::wstring& coded, std::u32string* out) {
    // Whatever the caller had in out is gone, even on failure. After false it holds the units
    // before the refused one and should not be used.
    out->clear();
    out->reserve(coded.size());
    // One unit makes one character, so a position in the coded buffer is the same position in the
    // str.
    for (wchar_t c : coded) {
        const auto unit = static_cast<uint32_t>(c);
        // Where wchar_t is a signed 32-bit type, a negative unit becomes a number above 0x7FFFFFFF
        // and is refused here. A 16-bit wchar_t cannot reach the limit.
        if (unit > kLastCodePoint)
            return false;
        // Units 5, 0, 65 become the characters 5, 0xFFFE, 65. U+FFFE is a Unicode noncharacter, so
        // ordinary text does not use it.
        out->push_back(static_cast<char32_t>(unit == 0 ? kZeroStandIn : unit));
    }
    return true;
}

// Undoes EncodeUnits for a str that was encoded as little-endian UTF-32. A byte order mark in
// front would come through as a unit of its own, so the bytes should have none.
std::wstring pyGUIControlMultiLineEdit::DecodeUnits(const uint8_t* bytes, size_t size) {
    std::wstring units;
    units.reserve(size / 4);
    // Bytes after the last whole group of four are ignored: 10 bytes give two units. The test is
    // written as a sum because size - 4 would wrap round for a size below 4.
    for (size_t i = 0; i + 4 <= size; i += 4) {
        // Put together lowest byte first, so the result does not depend on the byte order of the
        // machine. The bytes are widened before the shift, since 128 or more shifted by 24 does
        // not fit in an int.
        const uint32_t unit = uint32_t(bytes[i]) | uint32_t(bytes[i + 1]) << 8 |
                              uint32_t(bytes[i + 2]) << 16 | uint32_t(bytes[i + 3]) << 24;
        // Bytes FE FF 00 00 make 0xFFFE and turn back into 0, while 41 00 00 00 make 65 and stay
        // as they are.
        units.push_back(static_cast<wchar_t>(unit == kZeroStandIn ? 0 : unit));
    }
    return units;
}
