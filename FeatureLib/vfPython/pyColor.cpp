/*
 * Gives scripts a colour object they can change in place, and gives the engine the means to make
 * one and read it back. Script methods reach the wrapped crColorRGBA through IColor; pyColor::New
 * and ConvertFrom are the engine's way in and out. The named-colour methods come from a table of
 * names and values that is turned into method entries at run time. That must happen before the
 * type is built from the method table, so New and AddVosmarClasses both call IColorType first.
 */
#include "vfPython/pyColor.h"

#include "vfPython/pyGlue.h"

#include <utility>

namespace {

using ptColor = pyGlue::Wrapper<pyColor>;

// Returns a reference into the wrapped object, so assigning through it changes the script's
// colour. The cast checks nothing: self must already be known as a vtColor, as in a method call or
// after pyColor::Check.
crColorRGBA& IColor(PyObject* self) {
    return reinterpret_cast<ptColor*>(self)->fThis->fColor;
}

// A component given to the constructor: a float or an int (a bool is one).
bool IComponent(PyObject* obj, float* out) {
    // An argument left out keeps the caller's starting value, 0 in IColorInit.
    if (!obj)
        return true;
    if (PyFloat_Check(obj)) {
        *out = static_cast<float>(PyFloat_AsDouble(obj));
        return true;
    }
    if (PyLong_Check(obj)) {
        // An int too large for a double gives -1.0 with an error set. The int -1 also gives -1.0,
        // so only the two signs together mean failure.
        const double value = PyLong_AsDouble(obj);
        if (value == -1.0 && PyErr_Occurred())
            return false;
        *out = static_cast<float>(value);
        return true;
    }
    return false;
}

int IColorInit(PyObject* self, PyObject* args, PyObject* kwds) {
    static char* kwlist[] = {const_cast<char*>("red"), const_cast<char*>("green"),
                             const_cast<char*>("blue"), const_cast<char*>("alpha"), nullptr};
    PyObject* objs[4] = {nullptr, nullptr, nullptr, nullptr};
    float values[4] = {0.f, 0.f, 0.f, 0.f};
    bool ok = PyArg_ParseTupleAndKeywords(args, kwds, "|OOOO", kwlist, &objs[0], &objs[1], &objs[2],
                                          &objs[3]) != 0;
    for (int i = 0; ok && i < 4; ++i)
        ok = IComponent(objs[i], &values[i]);
    if (!ok) {
        // This message replaces any error that parsing or conversion left. Nothing has been stored
        // yet, so a failed __init__ leaves the colour as it was.
        PyErr_SetString(PyExc_TypeError, "__init__ expects four optional floats");
        return -1;
    }
    IColor(self).Set(values[0], values[1], values[2], values[3]);
    return 0;
}

// Getters and setters of one component.
template <float crColorRGBA::*Component>
PyObject* IGet(PyObject* self, PyObject*) {
    // Widening to double shows the float's rounding: after setRed(0.1), getRed() gives
    // 0.10000000149011612.
    return PyFloat_FromDouble(IColor(self).*Component);
}

// A method table entry calls a function of two arguments, so the error text is supplied by the
// small wrappers below.
template <float crColorRGBA::*Component>
PyObject* ISet(PyObject* self, PyObject* args, const char* error) {
    float value = 0.f;
    if (!PyArg_ParseTuple(args, "f", &value)) {
        PyErr_SetString(PyExc_TypeError, error);
        return nullptr;
    }
    IColor(self).*Component = value;
    Py_RETURN_NONE;
}
PyObject* ISetRed(PyObject* self, PyObject* args) {
    return ISet<&crColorRGBA::r>(self, args, "setRed expects a float");
}
PyObject* ISetGreen(PyObject* self, PyObject* args) {
    return ISet<&crColorRGBA::g>(self, args, "setGreen expects a float");
}
PyObject* ISetBlue(PyObject* self, PyObject* args) {
    return ISet<&crColorRGBA::b>(self, args, "setBlue expects a float");
}
PyObject* ISetAlpha(PyObject* self, PyObject* args) {
    return ISet<&crColorRGBA::a>(self, args, "setAlpha expects a float");
}

// The named colours, in method table order.
struct NamedColor {
    const char* fName;
    const char* fDoc;
    crColorRGBA fColor;
};
// Name, doc text and value share one index, so they stay together when rows are added or moved.
// The method entries keep the string pointers, which must last as long as the type; literals do.
// Each row has alpha 1, so vtColor(alpha=0.5).red() ends with alpha 1.
constexpr NamedColor kNamedColors[] = {
    {"white",
     "Sets the color to be white\nExample: white = vtColor().white()",
     {1.f, 1.f, 1.f, 1.f}},
    {"black",
     "Sets the color to be black\nExample: black = vtColor().black()",
     {0.f, 0.f, 0.f, 1.f}},
    {"red", "Sets the color to be red\nExample: red = vtColor().red()", {1.f, 0.f, 0.f, 1.f}},
    {"green",
     "Sets the color to be green\nExample: green = vtColor().green()",
     {0.f, 1.f, 0.f, 1.f}},
    {"blue", "Sets the color to be blue\nExample: blue = vtColor().blue()", {0.f, 0.f, 1.f, 1.f}},
    {"magenta",
     "Sets the color to be magenta\nExample: magenta = vtColor().magenta()",
     {1.f, 0.f, 1.f, 1.f}},
    {"cyan", "Sets the color to be cyan\nExample: cyan = vtColor.cyan()", {0.f, 1.f, 1.f, 1.f}},
    {"yellow",
     "Sets the color to be yellow\nExample: yellow = vtColor().yellow()",
     {1.f, 1.f, 0.f, 1.f}},
    {"brown",
     "Sets the color to be brown\nExample: brown = vtColor().brown()",
     {0.65f, 0.165f, 0.165f, 1.f}},
    {"gray",
     "Sets the color to be gray\nExample: gray = vtColor().gray()",
     {0.75f, 0.75f, 0.75f, 1.f}},
    {"orange",
     "Sets the color to be orange\nExample: orange = vtColor().orange()",
     {1.f, 0.5f, 0.f, 1.f}},
    {"pink",
     "Sets the color to be pink\nExample: pink = vtColor().pink()",
     {0.73f, 0.56f, 0.56f, 1.f}},
    {"darkbrown",
     "Sets the color to be darkbrown\nExample: darkbrown = vtColor().darkbrown()",
     {0.36f, 0.25f, 0.2f, 1.f}},
    {"darkgreen",
     "Sets the color to be darkgreen\nExample: darkgreen = vtColor().darkgreen()",
     {0.18f, 0.31f, 0.18f, 1.f}},
    {"darkpurple",
     "Sets the color to be darkpurple\nExample: darkpurple = vtColor().darkpurple()",
     {0.53f, 0.12f, 0.47f, 1.f}},
    {"navyblue",
     "Sets the color to be navyblue\nExample: navyblue = vtColor().navyblue()",
     {0.137f, 0.137f, 0.557f, 1.f}},
    {"maroon",
     "Sets the color to be maroon\nExample: maroon = vtColor().maroon()",
     {0.557f, 0.137f, 0.42f, 1.f}},
    {"tan",
     "Sets the color to be tan\nExample: tan = vtColor().tan()",
     {0.858f, 0.576f, 0.439f, 1.f}},
    {"slateblue",
     "Sets the color to be slateblue\nExample: slateblue = vtColor().slateblue()",
     {0.f, 0.495f, 1.f, 1.f}},
    {"steelblue",
     "Sets the color to be steelblue\nExample: steelblue = vtColor().steelblue()",
     {0.137f, 0.42f, 0.557f, 1.f}},
};
constexpr size_t kNumNamedColors = sizeof(kNamedColors) / sizeof(kNamedColors[0]);

// Sets the object to named colour N and hands the same object back.
template <size_t N>
PyObject* INamed(PyObject* self, PyObject*) {
    IColor(self) = kNamedColors[N].fColor;
    // The caller gets a reference of its own; in vtColor().red() the temporary would otherwise die
    // while the script still held it.
    return Py_NewRef(self);
}

PyObject* IRichCompare(PyObject* a, PyObject* b, int op) {
    if (op != Py_EQ && op != Py_NE) {
        PyErr_SetString(PyExc_NotImplementedError, "invalid comparison for a vtColor object");
        return nullptr;
    }
    bool equal = false;
    // Anything that is not a vtColor counts as unequal, with no error: vtColor() == 5 gives 0, and
    // != gives 1 because false == false holds below.
    if (pyColor::Check(a) && pyColor::Check(b))
        equal = IColor(a) == IColor(b);
    return PyLong_FromLong((op == Py_EQ) == equal ? 1 : 0);
}

constexpr size_t kNumPlainMethods = 8;
// The size is 8 rows written here, 20 named colours and a closing null row, 29 in all. Rows 8 to
// 27 start zeroed, so until they are filled the table would end after setAlpha.
PyMethodDef sColorMethods[kNumPlainMethods + kNumNamedColors + 1] = {
    {"getRed", IGet<&crColorRGBA::r>, METH_NOARGS, "Get the red component of the color"},
    {"getGreen", IGet<&crColorRGBA::g>, METH_NOARGS, "Get the green component of the color"},
    {"getBlue", IGet<&crColorRGBA::b>, METH_NOARGS, "Get the blue component of the color"},
    {"getAlpha", IGet<&crColorRGBA::a>, METH_NOARGS, "Get the alpha blend component of the color"},
    {"setRed", ISetRed, METH_VARARGS,
     "Params: red\nSet the red component of the color. 0.0 to 1.0"},
    {"setGreen", ISetGreen, METH_VARARGS,
     "Params: green\nSet the green component of the color. 0.0 to 1.0"},
    {"setBlue", ISetBlue, METH_VARARGS,
     "Params: blue\nSet the blue component of the color. 0.0 to 1.0"},
    {"setAlpha", ISetAlpha, METH_VARARGS,
     "Params: alpha\nSet the alpha blend component of the color. 0.0 to 1.0"},
};

// Row 8 becomes white (N = 0) and row 27 steelblue (N = 19). kNumPlainMethods must match the rows
// written out above: too small overwrites one, too large leaves a zeroed gap that ends the table
// early.
template <size_t... N>
void IFillNamedMethods(std::index_sequence<N...>) {
    ((sColorMethods[kNumPlainMethods + N] = {kNamedColors[N].fName, INamed<N>, METH_NOARGS,
                                             kNamedColors[N].fDoc}),
     ...);
}

// No hash of its own: with a comparison, the type is unhashable.
pyGlue::ScriptType sColorType({"Vosmar.vtColor",
                               "Params: red=0, green=0, blue=0, alpha=0\nVosmar color class",
                               sizeof(ptColor), pyGlue::WrapperNew<pyColor>, IColorInit,
                               pyGlue::WrapperDealloc<pyColor>, sColorMethods, IRichCompare});

// The named colours' entries are filled in before the type is first made.
PyTypeObject* IColorType() {
    static const bool filled = [] {
        IFillNamedMethods(std::make_index_sequence<kNumNamedColors>());
        return true;
    }();
    (void)filled;
    return sColorType.Get();
}

} // namespace

PyObject* pyColor::New(const crColorRGBA& color) {
    PyTypeObject* type = IColorType();
    // Calling tp_new directly skips __init__ and its argument parsing; the colour is written
    // straight in afterwards.
    PyObject* obj = type ? type->tp_new(type, nullptr, nullptr) : nullptr;
    if (obj)
        IColor(obj) = color;
    return obj;
}

PyObject* pyColor::New(float red, float green, float blue, float alpha) {
    return New(crColorRGBA(red, green, blue, alpha));
}

bool pyColor::Check(PyObject* obj) {
    return sColorType.Check(obj);
}

// The pointer adds no reference to obj, so the caller must keep obj alive while using it.
pyColor* pyColor::ConvertFrom(PyObject* obj) {
    return sColorType.CheckOrRaise(obj) ? reinterpret_cast<ptColor*>(obj)->fThis : nullptr;
}

void pyColor::AddVosmarClasses(PyObject* module) {
    if (IColorType())
        sColorType.AddTo(module);
}
