// What the script methods of the vault node classes share: the node a
// script object wraps, text in and out, and the argument forms most of them
// take. Only their glue files include it.
#pragma once

#include "vfPython/pyVaultNode.h"

#include "CoreLib/stString.h"
#include "vnUUID/voUUID.h"

#include <cstdint>

namespace pyVaultGlue {

// The wrapped node; null for an empty object.
inline RelVaultNode* INode(PyObject* self) {
    return pyVaultNodeOf(self)->fNode.Get();
}

inline PyObject* IText(const ST::string& text) {
    return PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
}

// One string argument; false with the method's TypeError raised.
inline bool IParseText(PyObject* args, const char* error, ST::string* text) {
    if (!PyArg_ParseTuple(args, "O&", PyUnicode_STStringConverter, text)) {
        PyErr_SetString(PyExc_TypeError, error);
        return false;
    }
    return true;
}

// A new script object of the given wrapper class for a found node, or None.
template <class Wrapper>
PyObject* IWrapOrNone(crRef<RelVaultNode> node) {
    if (!node)
        Py_RETURN_NONE;
    return Wrapper::New(node);
}

// The updateAgeSDL form: one vtSDLStateDataRecord whose dirty variables go
// into the SDL node `findNode` gives (looked up after the argument check),
// time-stamped. Nothing is written without a record or a node.
PyObject* IUpdateSDLNode(PyObject* args, const char* error, crRef<RelVaultNode> (*findNode)());

// One long of which the low 32 bits are used; false with the method's
// TypeError raised.
inline bool IParseLong(PyObject* args, const char* error, int32_t* value) {
    long v = 0;
    if (!PyArg_ParseTuple(args, "l", &v)) {
        PyErr_SetString(PyExc_TypeError, error);
        return false;
    }
    *value = static_cast<int32_t>(static_cast<uint32_t>(v));
    return true;
}

} // namespace pyVaultGlue

// The setter of a field of a node accessor class (Access) with Set<Field>,
// from one string argument passed through FromText (left empty for a text
// field); an empty object ignores it.
#define VAULT_NODE_SETTER_FROM_TEXT(Access, Setter, Field, error, FromText)                        \
    PyObject* Setter(PyObject* self, PyObject* args) {                                             \
        ST::string text;                                                                           \
        if (!pyVaultGlue::IParseText(args, error, &text))                                          \
            return nullptr;                                                                        \
        if (RelVaultNode* node = pyVaultGlue::INode(self))                                         \
            Access(node).Set##Field(FromText(text));                                               \
        Py_RETURN_NONE;                                                                            \
    }

// The getter and setter of a text field of a node accessor class (Access)
// with Get<Field>/Set<Field>; an empty object reads "" and ignores sets.
#define VAULT_NODE_TEXT(Access, Getter, Setter, Field, error)                                      \
    PyObject* Getter(PyObject* self, PyObject*) {                                                  \
        RelVaultNode* node = pyVaultGlue::INode(self);                                             \
        return pyVaultGlue::IText(node ? Access(node).Get##Field() : ST::string());                \
    }                                                                                              \
    VAULT_NODE_SETTER_FROM_TEXT(Access, Setter, Field, error, )

// The same for a UUID field, in and out as its text: an empty object reads
// the nil UUID, and a text that does not parse sets the nil UUID.
#define VAULT_NODE_UUID(Access, Getter, Setter, Field, error)                                      \
    PyObject* Getter(PyObject* self, PyObject*) {                                                  \
        RelVaultNode* node = pyVaultGlue::INode(self);                                             \
        return pyVaultGlue::IText((node ? Access(node).Get##Field() : voUUID()).AsString());       \
    }                                                                                              \
    VAULT_NODE_SETTER_FROM_TEXT(Access, Setter, Field, error, voUUID)
