// The script types vtGUIPopUpMenu and vtGUISkin. A menu handle holds the
// menu's key; a handle that built its menu (from a name and an origin) also
// holds one reference on it, let go when the handle is rebuilt or freed. A
// menu that has not loaded changes nothing: setters do nothing, getters give
// 0, an empty name or None.
#include "vfPython/pyGUIPopUpMenu.h"

#include "vfGameGUIMgr/vfGUIColorScheme.h"
#include "vfGameGUIMgr/vfGUICtrlProcObject.h"
#include "vfGameGUIMgr/vfGUIPopUpMenu.h"
#include "vfGameGUIMgr/vfGameGUIMgr.h"
#include "vfPython/pyColor.h"
#include "vfPython/pyGUIControl.h"
#include "vfPython/pyGUIDialogMethods.h"
#include "vfPython/pyGlue.h"
#include "vfPython/pyKey.h"

namespace {

using ptGUIPopUpMenu = pyGlue::Wrapper<pyGUIPopUpMenu>;
using ptGUISkin = pyGlue::Wrapper<pyGUISkin>;

// The cast is unchecked. Python has already checked self for the methods in the table, but an
// object that came in as an argument must pass pyGUIPopUpMenu::Check first, as in IMenuInit and
// IAddSubMenuItem.
pyGUIPopUpMenu* IThis(PyObject* self) {
    return reinterpret_cast<ptGUIPopUpMenu*>(self)->fThis;
}
// Looks the menu up again at each call, so the result may be null at one call and set at the next.
// Callers test it and do not keep it.
vfGUIPopUpMenu* IMenu(PyObject* self) {
    return IThis(self)->GetMenu();
}
// Has the signature that pyGUIDialogMethods takes as its template argument. The conversion to the
// dialog base keeps a null menu null.
vfGUIDialogMod* IMenuDialog(PyObject* self) {
    return IMenu(self);
}
using Common = pyGUIDialogMethods<IMenuDialog>;

// Two same-class handles are equal when both keys are empty or both name
// the same object.
bool ISameKey(const voKey& a, const voKey& b) {
    // Settles the cases with an empty key before either key is followed below. With one key empty
    // and the other set, !a && !b is false, so the handles differ.
    if (!a || !b)
        return !a && !b;
    return a->GetUoid() == b->GetUoid();
}

// A compare slot is a bare function pointer with no room for extra data, so the check, the class
// and the error text are all template arguments.
template <bool (*Check)(PyObject*), class T, const char* Message>
PyObject* ICompare(PyObject* a, PyObject* b, int op) {
    // Ordering raises at once instead of returning NotImplemented, so Python does not go on to try
    // the other operand's comparison.
    if (op != Py_EQ && op != Py_NE) {
        PyErr_SetString(PyExc_NotImplementedError, Message);
        return nullptr;
    }
    // Stays false when either operand is of another class: such a comparison gives 0 for == and 1
    // for !=, without an error.
    bool equal = false;
    if (Check(a) && Check(b))
        equal = *reinterpret_cast<pyGlue::Wrapper<T>*>(a)->fThis ==
                *reinterpret_cast<pyGlue::Wrapper<T>*>(b)->fThis;
    // For != on two different handles, op == Py_EQ is false and equal is false; the two agree, so
    // the result is 1. For != on equal handles, false meets true and gives 0.
    return PyLong_FromLong((op == Py_EQ) == equal ? 1 : 0);
}
// Named arrays are needed here, because a string literal cannot be a template argument.
constexpr char kMenuCompare[] = "invalid comparison for a vtGUIPopUpMenu object";
constexpr char kSkinCompare[] = "invalid comparison for a vtGUISkin object";

// ---- Construction ----

constexpr const char* kInitError = "__init__ expects one of three argument lists:\n1 - vtKey\n2 - "
                                   "string, float, float\n3 - string, vtGUIPopUpMenu, float, float";

// Python allows __init__ to run again on a live object. Each accepted form therefore reads its
// arguments first, then drops the old hold, then sets the new key; a refused call returns before
// anything has changed and leaves the handle as it was.
int IMenuInit(PyObject* self, PyObject* args, PyObject* kwargs) {
    const Py_ssize_t n = PyTuple_GET_SIZE(args);
    auto arg = [args](Py_ssize_t i) { return PyTuple_GET_ITEM(args, i); };
    auto fail = []() {
        PyErr_SetString(PyExc_TypeError, kInitError);
        return -1;
    };
    // Arguments go by position only, although the type's text gives them names. The lower bound on
    // n also protects the reads of arg(0) that follow.
    if ((kwargs && PyDict_GET_SIZE(kwargs) > 0) || n < 1 || n > 4)
        return fail();
    pyGUIPopUpMenu* me = IThis(self);
    if (n == 1 && pyKey::Check(arg(0))) {
        // The key is copied before the release, while the menu this handle may have built is still
        // held. ReleaseBuilt leaves fBuilt false, so this form never owns the menu.
        const voKey key = pyKey::ConvertFrom(arg(0))->getKey();
        me->ReleaseBuilt();
        me->fGCkey = key;
        return 0;
    }
    if (!PyUnicode_Check(arg(0)))
        return fail();
    // Only real floats are origins: integers are refused.
    if (n == 3 && PyFloat_Check(arg(1)) && PyFloat_Check(arg(2))) {
        const ST::string name = PyUnicode_AsSTString(arg(0));
        const auto x = static_cast<float>(PyFloat_AsDouble(arg(1)));
        const auto y = static_cast<float>(PyFloat_AsDouble(arg(2)));
        me->ReleaseBuilt();
        // The result is not turned into a Python error. When nothing could be built, Build leaves
        // the key empty and the handle then acts like one whose menu has not loaded.
        me->Build(name, nullptr, x, y, voLocation::kGlobalFixedLoc);
        return 0;
    }
    // None does not pass as the parent and ends in the TypeError; a menu without a parent is asked
    // for with the three-argument form.
    if (n == 4 && pyGUIPopUpMenu::Check(arg(1)) && PyFloat_Check(arg(2)) && PyFloat_Check(arg(3))) {
        const ST::string name = PyUnicode_AsSTString(arg(0));
        // The new menu is placed in its parent's location, so that location is worked out from the
        // parent before the handle lets go of its old menu.
        vfGUIPopUpMenu* parent = IThis(arg(1))->GetMenu();
        const auto x = static_cast<float>(PyFloat_AsDouble(arg(2)));
        const auto y = static_cast<float>(PyFloat_AsDouble(arg(3)));
        // A parent that has not loaded gives a top-level menu.
        const voLocation loc =
            parent ? parent->GetKey()->GetUoid().GetLocation() : voLocation::kGlobalFixedLoc;
        me->ReleaseBuilt();
        me->Build(name, parent, x, y, loc);
        return 0;
    }
    return fail();
}

// ---- Methods ----

PyObject* IGetKey(PyObject* self, PyObject*) {
    // Works from the handle alone, so the key is returned even while the menu is not loaded.
    return pyKey::NewCopy(IThis(self)->fGCkey);
}

PyObject* IGetName(PyObject* self, PyObject*) {
    vfGUIPopUpMenu* menu = IMenu(self);
    return voPython::ConvertFrom(menu ? menu->GetName() : ST::string());
}

PyObject* IShow(PyObject* self, PyObject*) {
    if (vfGUIPopUpMenu* menu = IMenu(self))
        menu->Show();
    Py_RETURN_NONE;
}

PyObject* IHide(PyObject* self, PyObject*) {
    vfGUIPopUpMenu* menu = IMenu(self);
    // The manager does the hiding, and is asked only for a menu that is showing. With no manager
    // the call ends quietly.
    if (menu && menu->IsVisible()) {
        if (vfGameGUIMgr* gui = vfGameGUIMgr::GetInstance())
            gui->HideDialog(menu);
    }
    Py_RETURN_NONE;
}

// ---- Items ----

PyObject* IAddConsoleCmdItem(PyObject* self, PyObject* args) {
    ST::string name, command;
    if (!PyArg_ParseTuple(args, "O&O&", PyUnicode_STStringConverter, &name,
                          PyUnicode_STStringConverter, &command))
        return pyGlue::TypeError("addConsoleCmdItem expects a string and a string");
    // The procedure is allocated only once a menu is known to exist; otherwise no item would count
    // it and it would leak.
    if (vfGUIPopUpMenu* menu = IMenu(self))
        menu->AddItem(name, new vfGUIConsoleCmdProc(command)); // the item counts it
    Py_RETURN_NONE;
}

PyObject* IAddNotifyItem(PyObject* self, PyObject* args) {
    ST::string name;
    if (!PyArg_ParseTuple(args, "O&", PyUnicode_STStringConverter, &name))
        return pyGlue::TypeError("addNotifyItem expects a string");
    // The handler the menu has now, possibly none.
    if (vfGUIPopUpMenu* menu = IMenu(self))
        menu->AddItem(name, menu->GetHandler());
    Py_RETURN_NONE;
}

PyObject* IAddSubMenuItem(PyObject* self, PyObject* args) {
    ST::string name;
    PyObject* sub = nullptr;
    // The order matters: sub is set only if parsing succeeded, so the class check must come
    // second. The reference in sub is borrowed and is not released here.
    if (!PyArg_ParseTuple(args, "O&O", PyUnicode_STStringConverter, &name, &sub) ||
        !pyGUIPopUpMenu::Check(sub))
        return pyGlue::TypeError("addSubMenuItem expects a string and a vtGUIPopUpMenu");
    vfGUIPopUpMenu* menu = IMenu(self);
    vfGUIPopUpMenu* subMenu = IThis(sub)->GetMenu();
    // Both menus must be loaded, or no item is added and the script sees no error. The item gets
    // the submenu in place of a handler.
    if (menu && subMenu)
        menu->AddItem(name, nullptr, subMenu);
    Py_RETURN_NONE;
}

// The script's names differ from the scheme's fields: "select" means the selected foreground
// (fSelForeColor) and "back select" the selected background (fSelBackColor). The empty last row
// ends the table.
PyMethodDef sMenuMethods[] = {
    {"getKey", IGetKey, METH_NOARGS, "Returns this menu's key"},
    {"getTagID", Common::GetTagID, METH_NOARGS, "Returns this menu's tag id"},
    {"enable", Common::Enable, METH_VARARGS, "Params: state=1\nEnables/disables this menu"},
    {"disable", Common::Disable, METH_NOARGS, "Disables this menu"},
    {"isEnabled", Common::IsEnabled, METH_NOARGS, "Returns whether this menu is enabled or not"},
    {"getName", IGetName, METH_NOARGS, "Returns this menu's name"},
    {"getVersion", Common::GetVersion, METH_NOARGS, "UNKNOWN"},
    {"show", IShow, METH_NOARGS, "Shows this menu"},
    {"hide", IHide, METH_NOARGS, "Hides this menu"},
    {"getForeColor", Common::GetColor<&vfGUIColorScheme::fForeColor>, METH_NOARGS,
     "Returns the foreground color"},
    {"getSelectColor", Common::GetColor<&vfGUIColorScheme::fSelForeColor>, METH_NOARGS,
     "Returns the selection color"},
    {"getBackColor", Common::GetColor<&vfGUIColorScheme::fBackColor>, METH_NOARGS,
     "Returns the background color"},
    {"getBackSelectColor", Common::GetColor<&vfGUIColorScheme::fSelBackColor>, METH_NOARGS,
     "Returns the background selection color"},
    {"setForeColor", Common::SetForeColor, METH_VARARGS,
     "Params: r,g,b,a\nSets the foreground color"},
    {"setSelectColor", Common::SetSelectColor, METH_VARARGS,
     "Params: r,g,b,a\nSets the selection color"},
    {"setBackColor", Common::SetBackColor, METH_VARARGS,
     "Params: r,g,b,a\nSets the background color"},
    {"setBackSelectColor", Common::SetBackSelectColor, METH_VARARGS,
     "Params: r,g,b,a\nSets the selection background color"},
    {"addConsoleCmdItem", IAddConsoleCmdItem, METH_VARARGS,
     "Params: name,consoleCmd\nAdds a new item to the menu that fires a console command"},
    {"addNotifyItem", IAddNotifyItem, METH_VARARGS, "Params: name\nAdds a new item ot the mneu"},
    {"addSubMenuItem", IAddSubMenuItem, METH_VARARGS,
     "Params: name,subMenu\nAdds a submenu to this menu"},
    {nullptr, nullptr, 0, nullptr},
};

// IMenuInit needs fThis to be in place already, which is the work of the allocation slot. The
// functions above this definition cannot name sMenuType and reach it through
// pyGUIPopUpMenu::Check.
pyGlue::ScriptType
    sMenuType({"Vosmar.vtGUIPopUpMenu",
               "Params: arg1,arg2=None,arg3=None,arg4=None\nTakes three diferent argument "
               "lists:\ngckey\nname,screenOriginX,screenOriginY\nname,parent,screenOriginX,"
               "screenOriginY",
               sizeof(ptGUIPopUpMenu), pyGlue::WrapperNew<pyGUIPopUpMenu>, IMenuInit,
               pyGlue::WrapperDealloc<pyGUIPopUpMenu>, sMenuMethods,
               ICompare<pyGUIPopUpMenu::Check, pyGUIPopUpMenu, kMenuCompare>});

// ---- Skin ----

int ISkinInit(PyObject* self, PyObject* args, PyObject*) {
    PyObject* keyObj = nullptr;
    // If parsing fails, its own error is replaced by the text below, so each wrong argument list
    // reads the same to the script.
    if (!PyArg_ParseTuple(args, "O", &keyObj) || !pyKey::Check(keyObj)) {
        PyErr_SetString(PyExc_TypeError, "__init__ expects a vtKey");
        return -1;
    }
    // A skin handle takes no reference, so running __init__ again just overwrites the key with
    // nothing to let go.
    reinterpret_cast<ptGUISkin*>(self)->fThis->fGCkey = pyKey::ConvertFrom(keyObj)->getKey();
    return 0;
}

PyObject* ISkinGetKey(PyObject* self, PyObject*) {
    return pyKey::NewCopy(reinterpret_cast<ptGUISkin*>(self)->fThis->fGCkey);
}

PyMethodDef sSkinMethods[] = {
    {"getKey", ISkinGetKey, METH_NOARGS, "Returns this object's vtKey"},
    {nullptr, nullptr, 0, nullptr},
};

pyGlue::ScriptType sSkinType({"Vosmar.vtGUISkin", "Params: key\nVosmar GUI Skin object",
                              sizeof(ptGUISkin), pyGlue::WrapperNew<pyGUISkin>, ISkinInit,
                              pyGlue::WrapperDealloc<pyGUISkin>, sSkinMethods,
                              ICompare<pyGUISkin::Check, pyGUISkin, kSkinCompare>});

} // namespace

// ---- pyGUIPopUpMenu ----

pyGUIPopUpMenu::~pyGUIPopUpMenu() {
    ReleaseBuilt();
}

// Must run while fGCkey still names the built menu, so call it before changing the key. It keeps
// the key but clears fBuilt, which makes a second call harmless.
void pyGUIPopUpMenu::ReleaseBuilt() {
    if (fBuilt && fGCkey)
        fGCkey->UnRefObject();
    fBuilt = false;
}

// Expects ReleaseBuilt to have run: the key is overwritten here without dropping a reference held
// on the old one.
bool pyGUIPopUpMenu::Build(const ST::string& name, vfGUIPopUpMenu* parent, float x, float y,
                           const voLocation& loc) {
    vfGUIPopUpMenu* menu = vfGUIPopUpMenu::Build(name, parent, x, y, loc);
    // A menu without a key could be neither held nor found again by GetMenu, so it counts as not
    // built.
    if (!menu || !menu->GetKey()) {
        fGCkey = voKey();
        return false;
    }
    fGCkey = menu->GetKey();
    // Pairs with the UnRefObject in ReleaseBuilt; fBuilt records that this one reference is owed.
    fGCkey->RefObject();
    fBuilt = true;
    return true;
}

// The pointer is borrowed: no reference is taken, so use it within the current call only.
vfGUIPopUpMenu* pyGUIPopUpMenu::GetMenu() const {
    return fGCkey ? vfGUIPopUpMenu::ConvertNoRef(fGCkey->ObjectIsLoaded()) : nullptr;
}

bool pyGUIPopUpMenu::operator==(const pyGUIPopUpMenu& other) const {
    return ISameKey(fGCkey, other.fGCkey);
}

// fBuilt keeps its default of false, so freeing this handle drops no reference. A failed
// allocation is passed on as null.
PyObject* pyGUIPopUpMenu::New(const voKey& key) {
    PyObject* obj = sMenuType.NewObject();
    if (obj)
        IThis(obj)->fGCkey = key;
    return obj;
}

bool pyGUIPopUpMenu::Check(PyObject* obj) {
    return sMenuType.Check(obj);
}

pyGUIPopUpMenu* pyGUIPopUpMenu::ConvertFrom(PyObject* obj) {
    return sMenuType.CheckOrRaise(obj) ? IThis(obj) : nullptr;
}

// Registers the skin type as well, since pyGUISkin has no registration function of its own.
void pyGUIPopUpMenu::AddVosmarClasses(PyObject* module) {
    sSkinType.AddTo(module);
    sMenuType.AddTo(module);
}

// ---- pyGUISkin ----

PyObject* pyGUISkin::New(const voKey& key) {
    PyObject* obj = sSkinType.NewObject();
    if (obj)
        reinterpret_cast<ptGUISkin*>(obj)->fThis->fGCkey = key;
    return obj;
}

bool pyGUISkin::Check(PyObject* obj) {
    return sSkinType.Check(obj);
}

bool pyGUISkin::operator==(const pyGUISkin& other) const {
    return ISameKey(fGCkey, other.fGCkey);
}
