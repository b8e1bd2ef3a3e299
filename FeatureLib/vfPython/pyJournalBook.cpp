/*
 * Lets Python scripts create and drive an on-screen journal book, and load or unload the styles
 * that books use. Construction runs IBookInit, which sorts out the arguments and has Make register
 * a new vfJournalBook under a key; the wrapper stores just that key. The methods parse what
 * arguments they take, look the book up again through GetBook and forward the call. Release must
 * come before Make on a wrapper already in use, since Make overwrites the stored key without
 * dropping its reference.
 */
#include "vfPython/pyJournalBook.h"

#include "CoreLib/stFormat.h"
#include "crResMgr.h"
#include "vfGameGUIMgr/vfBookData.h"
#include "vfGameGUIMgr/vfJournalBook.h"
#include "vfPython/koAnimation.h"
#include "vfPython/pyGlue.h"
#include "vfPython/pyImage.h"
#include "vfPython/pyKey.h"

#include <vector>

namespace {

using ptJournalBook = pyGlue::Wrapper<pyJournalBook>;

// Numbers the books scripts make; each book's key carries the next value.
uint32_t sBookCount = 0;

// Make falls back to this style for an empty guiName and IUnloadBookGUI declines to unload it;
// both read the one constant, so the style fallen back to is the one kept.
constexpr const char* kDefaultStyle = "BkBook";

pyJournalBook* IThis(PyObject* self) {
    return reinterpret_cast<ptJournalBook*>(self)->fThis;
}
// Null when no book was made or its object is not loaded, so callers test the result. The pointer
// is borrowed for the current call and looked up afresh each time.
vfJournalBook* IBook(PyObject* self) {
    return IThis(self)->GetBook();
}

// The book's style when its dialog has loaded: showing and sizing work on
// the dialog's controls, and a style still loading has none yet.
vfBookData* ILoadedStyle(vfJournalBook* book) {
    vfBookData* style = book ? vfJournalBook::GetBookGUI(book->GetCurBookGUI()) : nullptr;
    return style && style->Dialog() ? style : nullptr;
}

constexpr const char* kInitError =
    "__init__ expects a string and optionally a vtImage, vtKey, and string";

// Runs for vtBook(...) and again if a script calls __init__ on an existing book. The arguments are
// fully checked before Release, so a rejected call leaves an earlier book in place.
int IBookInit(PyObject* self, PyObject* args, PyObject* kwargs) {
    static const char* keywords[] = {"esHTMLSource", "coverImage", "callbackKey", "guiName",
                                     nullptr};
    ST::string source, guiName;
    PyObject* cover = nullptr;
    PyObject* callback = nullptr;
    // Just the source is required; leaving out the others keeps cover and callback null and
    // guiName empty. The object pointers are borrowed from the arguments, so they need no release.
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O&|OOO&", const_cast<char**>(keywords),
                                     PyUnicode_STStringConverter, &source, &cover, &callback,
                                     PyUnicode_STStringConverter, &guiName)) {
        PyErr_SetString(PyExc_TypeError, kInitError);
        return -1;
    }
    // A key in the cover's place is the callback key.
    if (cover && pyKey::Check(cover)) {
        // With vtBook(source, keyA) the callback becomes keyA and there is no cover, while
        // vtBook(source, keyA, keyB) names two callbacks and is rejected.
        if (callback) {
            PyErr_SetString(PyExc_TypeError, kInitError);
            return -1;
        }
        callback = cover;
        cover = nullptr;
    }
    // After the shift each object must be of its own type; the ConvertFrom results below are
    // dereferenced without a test and rely on this check.
    if ((cover && !pyImage::Check(cover)) || (callback && !pyKey::Check(callback))) {
        PyErr_SetString(PyExc_TypeError, kInitError);
        return -1;
    }
    const voKey coverKey = cover ? pyImage::ConvertFrom(cover)->GetKey() : voKey();
    const voKey callbackKey = callback ? pyKey::ConvertFrom(callback)->getKey() : voKey();
    pyJournalBook* me = IThis(self);
    me->Release();
    // A false result is not turned into an exception: the script still gets a vtBook, but GetBook
    // returns null and its methods do nothing.
    me->Make(source, coverKey, callbackKey, guiName);
    return 0;
}

// ---- Methods ----

PyObject* IShow(PyObject* self, PyObject* args) {
    unsigned char startOpened = 0;
    // The b format takes an integer from 0 to 255, and Python's True and False count as 1 and 0,
    // so any non-zero value means opened. The other flag setters of the book parse the same way.
    if (!PyArg_ParseTuple(args, "b", &startOpened))
        return pyGlue::TypeError("show expects a boolean");
    vfJournalBook* book = IBook(self);
    // Without a loaded dialog the request is dropped here, not queued. The script gets None either
    // way and has to call show again later.
    if (ILoadedStyle(book))
        book->Show(startOpened != 0);
    Py_RETURN_NONE;
}

// One handler for the book operations without arguments. Op is a template parameter, so each
// operation gets its own function with the plain signature Python calls, and adding another takes
// one table row.
template <void (vfJournalBook::*Op)()>
PyObject* IAction(PyObject* self, PyObject*) {
    if (vfJournalBook* book = IBook(self))
        (book->*Op)();
    Py_RETURN_NONE;
}

PyObject* IOpen(PyObject* self, PyObject* args) {
    long page = 0;
    if (!PyArg_ParseTuple(args, "l", &page))
        return pyGlue::TypeError("open expects an unsigned long");
    if (vfJournalBook* book = IBook(self))
        book->Open(static_cast<uint32_t>(page));
    Py_RETURN_NONE;
}

PyObject* IGoToPage(PyObject* self, PyObject* args) {
    long page = 0;
    if (!PyArg_ParseTuple(args, "l", &page))
        return pyGlue::TypeError("goToPage expects an unsigned long");
    if (vfJournalBook* book = IBook(self))
        book->GoToPage(static_cast<uint32_t>(page));
    Py_RETURN_NONE;
}

PyObject* ISetSize(PyObject* self, PyObject* args) {
    float width = 0.f, height = 0.f;
    if (!PyArg_ParseTuple(args, "ff", &width, &height))
        return pyGlue::TypeError("setSize expects two floats");
    // The scales are kept; the style's size controls take them now only
    // when this book is the current book of a loaded style, else at the
    // next show.
    if (vfJournalBook* book = IBook(self))
        book->SetBookSize(width, height);
    Py_RETURN_NONE;
}

PyObject* IGetCurrentPage(PyObject* self, PyObject*) {
    vfJournalBook* book = IBook(self);
    return PyLong_FromUnsignedLong(book ? book->GetCurrentPage() : 0);
}

PyObject* IAllowPageTurning(PyObject* self, PyObject* args) {
    unsigned char allow = 0;
    if (!PyArg_ParseTuple(args, "b", &allow))
        return pyGlue::TypeError("allowPageTurning expects a boolean");
    if (vfJournalBook* book = IBook(self))
        book->AllowPageTurning(allow != 0);
    Py_RETURN_NONE;
}

PyObject* ISetPageMargin(PyObject* self, PyObject* args) {
    long margin = 0;
    if (!PyArg_ParseTuple(args, "l", &margin))
        return pyGlue::TypeError("setPageMargin expects an unsigned long");
    if (vfJournalBook* book = IBook(self))
        book->SetPageMargin(static_cast<uint32_t>(margin));
    Py_RETURN_NONE;
}

PyObject* ISetGUI(PyObject* self, PyObject* args) {
    ST::string name;
    if (!PyArg_ParseTuple(args, "O&", PyUnicode_STStringConverter, &name))
        return pyGlue::TypeError("setGUI expects a string");
    if (vfJournalBook* book = IBook(self))
        book->SetGUI(name);
    Py_RETURN_NONE;
}

PyObject* IGetMovie(PyObject* self, PyObject* args) {
    unsigned char index = 0;
    // An index below 0 or above 255 already fails in the parsing and raises; one that fits but for
    // which the book returns no layer key gives None.
    if (!PyArg_ParseTuple(args, "b", &index))
        return pyGlue::TypeError("getMovie expects a unsigned 8-bit int");
    vfJournalBook* book = IBook(self);
    const voKey layer = book ? book->GetMovie(index) : voKey();
    if (!layer)
        Py_RETURN_NONE;
    return koAnimation::New({layer});
}

PyObject* ISetEditable(PyObject* self, PyObject* args) {
    unsigned char editable = 0;
    if (!PyArg_ParseTuple(args, "b", &editable))
        return pyGlue::TypeError("setEditable expects a boolean");
    if (vfJournalBook* book = IBook(self))
        book->SetEditable(editable != 0);
    Py_RETURN_NONE;
}

// Registered to take arguments, which it ignores.
PyObject* IGetEditableText(PyObject* self, PyObject*) {
    vfJournalBook* book = IBook(self);
    return voPython::ConvertFrom(book ? book->GetEditableText() : ST::string());
}

PyObject* ISetEditableText(PyObject* self, PyObject* args) {
    ST::string text;
    if (!PyArg_ParseTuple(args, "O&", PyUnicode_STStringConverter, &text))
        return pyGlue::TypeError("setEditableText expects a string");
    if (vfJournalBook* book = IBook(self))
        book->SetEditableText(text);
    Py_RETURN_NONE;
}

// The flag in each row must match how its handler reads its arguments: METH_VARARGS passes a
// tuple, METH_NOARGS a null second argument. The table is static because the type keeps pointing
// into it, and the null row marks its end.
PyMethodDef sBookMethods[] = {
    {"show", IShow, METH_VARARGS,
     "Params: startOpened\nShows the book closed, or open if the the startOpened flag is true"},
    {"hide", IAction<&vfJournalBook::Hide>, METH_NOARGS, "Hides the book"},
    {"open", IOpen, METH_VARARGS, "Params: startingPage\nOpens the book to the specified page"},
    {"close", IAction<&vfJournalBook::Close>, METH_NOARGS, "Closes the book"},
    {"closeAndHide", IAction<&vfJournalBook::CloseAndHide>, METH_NOARGS,
     "Closes the book and hides it once it finishes animating"},
    {"nextPage", IAction<&vfJournalBook::NextPage>, METH_NOARGS, "Flips the book to the next page"},
    {"previousPage", IAction<&vfJournalBook::PreviousPage>, METH_NOARGS,
     "Flips the book to the previous page"},
    {"goToPage", IGoToPage, METH_VARARGS, "Params: page\nFlips the book to the specified page"},
    {"setSize", ISetSize, METH_VARARGS,
     "Params: width,height\nSets the size of the book (width and height are floats from 0 to 1)"},
    {"getCurrentPage", IGetCurrentPage, METH_NOARGS, "Returns the currently shown page"},
    {"allowPageTurning", IAllowPageTurning, METH_VARARGS,
     "Params: allow\nTurns on and off the ability to flip the pages in a book"},
    {"setPageMargin", ISetPageMargin, METH_VARARGS,
     "Params: margin\nSets the text margin for the book"},
    {"setGUI", ISetGUI, METH_VARARGS,
     "Params: guiName\nSets the gui to be used by the book, if the requested gui is not loaded, "
     "it will use the default\nDo not call while the book is open!"},
    {"getMovie", IGetMovie, METH_VARARGS,
     "Params: index\nGrabs a vtAnimation object representing the movie indexed by index. The "
     "index is the index of the movie in the source code"},
    {"setEditable", ISetEditable, METH_VARARGS,
     "Params: editable\nTurn book editing on or off. If the book GUI does not support editing, "
     "nothing will happen"},
    {"getEditableText", IGetEditableText, METH_VARARGS,
     "Returns the editable text currently contained in the book."},
    {"setEditableText", ISetEditableText, METH_VARARGS,
     "Params: text\nSets the book's editable text."},
    {nullptr, nullptr, 0, nullptr},
};

pyGlue::ScriptType
    sBookType({"Vosmar.vtBook",
               "Params: esHTMLSource,coverImage=None,callbackKey=None,guiName=''\nCreates a "
               "new book",
               sizeof(ptJournalBook), pyGlue::WrapperNew<pyJournalBook>, IBookInit,
               pyGlue::WrapperDealloc<pyJournalBook>, sBookMethods});

// ---- Global functions ----

PyObject* ILoadBookGUI(PyObject*, PyObject* args) {
    ST::string name;
    if (!PyArg_ParseTuple(args, "O&", PyUnicode_STStringConverter, &name))
        return pyGlue::TypeError("VtLoadBookGUI expects a string");
    vfJournalBook::LoadGUI(name);
    Py_RETURN_NONE;
}

// Naming the default style is accepted without an error and does nothing, so this call cannot take
// away the style that Make falls back to.
PyObject* IUnloadBookGUI(PyObject*, PyObject* args) {
    ST::string name;
    if (!PyArg_ParseTuple(args, "O&", PyUnicode_STStringConverter, &name))
        return pyGlue::TypeError("VtUnloadBookGUI expects a string");
    // The default style stays, compared byte for byte.
    if (name != kDefaultStyle)
        vfJournalBook::UnloadGUI(name);
    Py_RETURN_NONE;
}

PyObject* IUnloadAllBookGUIs(PyObject*, PyObject*) {
    vfJournalBook::UnloadAllGUIs();
    Py_RETURN_NONE;
}

PyMethodDef sBookFunctions[] = {
    {"VtLoadBookGUI", ILoadBookGUI, METH_VARARGS,
     "Params: guiName\nLoads the gui specified, a gui must be loaded before it can be used. If "
     "the gui is already loaded, doesn't do anything"},
    {"VtUnloadBookGUI", IUnloadBookGUI, METH_VARARGS,
     "Params: guiName\nUnloads the gui specified. If the gui isn't loaded, doesn't do anything"},
    {"VtUnloadAllBookGUIs", IUnloadAllBookGUIs, METH_NOARGS,
     "Unloads all loaded guis except for the default one"},
    {nullptr, nullptr, 0, nullptr},
};

} // namespace

pyJournalBook::~pyJournalBook() {
    Release();
}

// May be called repeatedly: clearing the key after the unref keeps a later call, such as the
// destructor's, from dropping the same reference twice.
void pyJournalBook::Release() {
    if (fBookKey)
        fBookKey->UnRefObject();
    fBookKey = voKey();
}

bool pyJournalBook::Make(const ST::string& source, const voKey& coverKey, const voKey& callbackKey,
                         const ST::string& guiName) {
    // Tested before anything is allocated, so this failure has nothing to undo.
    crResMgr* mgr = crgResMgr::ResMgr();
    if (!mgr)
        return false;
    // The images the mark-up names are looked for beside the callback.
    const voLocation loc =
        callbackKey ? callbackKey->GetUoid().GetLocation() : voLocation::kGlobalFixedLoc;
    // The book loads its style when it is missing.
    auto* book = new vfJournalBook(source, coverKey, callbackKey, loc,
                                   guiName.empty() ? ST::string(kDefaultStyle) : guiName);
    // Successive books are named pyJournalBook-0, pyJournalBook-1 and so on, and a failed attempt
    // uses up its number too. The book's own key goes to the global fixed location even when loc,
    // used for its images, is the callback's.
    const voKey key = mgr->NewKey(ST::format("pyJournalBook-{}", sBookCount++), book,
                                  voLocation::kGlobalFixedLoc, voLoadMask::kAlways);
    // Without a key nothing has taken the book over, so the reference that came with new is
    // dropped here.
    if (!key) {
        book->UnRef();
        return false;
    }
    // This is the reference that Release later drops; the two must stay paired, one for each
    // successful Make.
    key->RefObject();
    fBookKey = key;
    return true;
}

// ObjectIsLoaded reports just an object already in memory and ConvertNoRef adds no reference, so a
// caller must not keep the pointer beyond its own use.
vfJournalBook* pyJournalBook::GetBook() const {
    return fBookKey ? vfJournalBook::ConvertNoRef(fBookKey->ObjectIsLoaded()) : nullptr;
}

bool pyJournalBook::Check(PyObject* obj) {
    return sBookType.Check(obj);
}

void pyJournalBook::AddVosmarClasses(PyObject* module) {
    sBookType.AddTo(module);
}

const PyMethodDef* pyJournalBook::ModuleFunctions() {
    return sBookFunctions;
}

// The values come from the vfJournalBook constants of the same names, so scripts and engine agree
// even if those are renumbered. A new event type needs a row here before scripts can name it.
void pyJournalBook::AddVosmarConstantsClasses(PyObject* module) {
    pyEnum::MakeEnum(module, "VtBookEventTypes",
                     {{"kNotifyImageLink", vfJournalBook::kNotifyImageLink},
                      {"kNotifyShow", vfJournalBook::kNotifyShow},
                      {"kNotifyHide", vfJournalBook::kNotifyHide},
                      {"kNotifyNextPage", vfJournalBook::kNotifyNextPage},
                      {"kNotifyPreviousPage", vfJournalBook::kNotifyPreviousPage},
                      {"kNotifyCheckUnchecked", vfJournalBook::kNotifyCheckUnchecked},
                      {"kNotifyClose", vfJournalBook::kNotifyClose},
                      {"kNotifyOpen", vfJournalBook::kNotifyOpen}});
}
