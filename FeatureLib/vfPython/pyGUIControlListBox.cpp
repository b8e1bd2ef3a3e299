// The script class of the list box: rows of text, coloured text, pictures
// and branches, the selection, scrolling and locking.
#include "vfGameGUIMgr/vfGUIListBoxMod.h"
#include "vfGameGUIMgr/vfGUIListElement.h"
#include "vfPython/pyColor.h"
#include "vfPython/pyGUIControl.h"
#include "vfPython/pyGUIListElements.h"
#include "vfPython/pyGlue.h"
#include "vfPython/pyImage.h"

#include <algorithm>
#include <memory>

namespace {

// The cast is unchecked. It holds because the factory given to the type in ScriptType makes a
// pyGUIControlListBox, so call this only for objects of that type.
pyGUIControlListBox* IThis(PyObject* self) {
    return static_cast<pyGUIControlListBox*>(pyGUIControl::Of(self));
}

// Finds the list box afresh on each call instead of keeping a pointer, and the answer may be null.
// Callers test for that and then do nothing or return a default such as -1, 0 or an empty list.
vfGUIListBoxMod* IList(PyObject* self) {
    return pyGUIControl::Of(self)->Resolve<vfGUIListBoxMod>();
}

// An index as the list box carries it: 16 bits, so 32768 and above read
// as negative.
PyObject* IIndex(uint16_t index) {
    // For example 65535 becomes -1 and 40000 becomes -25536. removeElement, setElement, getElement
    // and setStringJustify parse a short and cast it back to uint16_t, so -25536 reaches row 40000
    // again.
    return PyLong_FromLong(static_cast<int16_t>(index));
}

// A branch made by addBranch, numbered when made (see OpenBranch).
class pyScriptBranch : public vfGUIListTreeRoot {
public:
    // The counter is raised before it is copied, so the first branch gets 1 and no branch gets 0.
    pyScriptBranch(const ST::string& title, bool open)
        : vfGUIListTreeRoot(title, open), fSerial(++sLastSerial) {}
    // Tells two branches apart when a new one is built at the address of a deleted one. An
    // OpenBranch keeps a copy that must go on matching, hence const.
    const uint64_t fSerial;

private:
    // One counter serves the branches of every list box and only goes up, so two branches do not
    // share a number.
    inline static uint64_t sLastSerial = 0;
};

// Appends element under the innermost open branch, if any; the list box
// owns it from here. The index it got.
uint16_t IAdd(PyObject* self, vfGUIListBoxMod* list, std::unique_ptr<vfGUIListElement> element) {
    // OpenBranches first drops the entries whose branch has left the list, so back() below is a
    // live element. Keep this call ahead of any use of fBranch.
    std::vector<pyGUIControlListBox::OpenBranch>& open = IThis(self)->OpenBranches(list);
    if (!open.empty())
        open.back().fBranch->AddChild(element.get());
    // The branch gets a plain pointer through get(), and ownership is given up only here.
    // Releasing earlier would make get() return null for AddChild.
    return list->AddElement(element.release());
}

// ---- Clicking and selection ----

PyObject* IClickable(PyObject* self, PyObject*) {
    // Being clickable is the absence of kIntangible, so the flag is cleared here and set by
    // unclickable.
    if (vfGUIListBoxMod* list = IList(self))
        list->ClearFlag(vfGUIControlMod::kIntangible);
    Py_RETURN_NONE;
}

PyObject* IUnclickable(PyObject* self, PyObject*) {
    if (vfGUIListBoxMod* list = IList(self))
        list->SetFlag(vfGUIControlMod::kIntangible);
    Py_RETURN_NONE;
}

PyObject* IGetSelection(PyObject* self, PyObject*) {
    vfGUIListBoxMod* list = IList(self);
    // A missing list box reads as -1, since 0 is a real row.
    return PyLong_FromLong(list ? list->GetSelection() : -1);
}

// The three selection setters take a long and pass it on as 32 bits.
template <void (vfGUIListBoxMod::*Op)(int32_t)>
PyObject* ISelectionOp(PyObject* self, PyObject* args, const char* error) {
    // The operation is a template argument, so the three setters share this body and supply just
    // their member function and error text.
    long index = 0;
    // Arguments are parsed before the list box is looked up, so a wrong type is reported even when
    // there is no control.
    if (!PyArg_ParseTuple(args, "l", &index))
        return pyGlue::TypeError(error);
    // Where long has 64 bits the cast keeps the low 32, so 4294967296 arrives as 0. Small negative
    // values such as -1 pass unchanged.
    if (vfGUIListBoxMod* list = IList(self))
        (list->*Op)(static_cast<int32_t>(index));
    Py_RETURN_NONE;
}
PyObject* ISetSelection(PyObject* self, PyObject* args) {
    return ISelectionOp<&vfGUIListBoxMod::SetSelection>(self, args, "setSelection expects a long");
}
PyObject* IRemoveSelection(PyObject* self, PyObject* args) {
    return ISelectionOp<&vfGUIListBoxMod::RemoveSelection>(self, args,
                                                           "removeSelection expects a long");
}
PyObject* IAddSelection(PyObject* self, PyObject* args) {
    return ISelectionOp<&vfGUIListBoxMod::AddSelection>(self, args, "addSelection expects a long");
}

// Registered to take arguments, which it ignores.
PyObject* IGetSelectionList(PyObject* self, PyObject*) {
    PyObject* result = PyList_New(0);
    vfGUIListBoxMod* list = IList(self);
    // Two cases leave here: a failed PyList_New, whose null passes the Python exception on, and a
    // missing list box, which gives an empty list.
    if (!result || !list)
        return result;
    for (uint16_t i = 0; i < list->GetNumElements(); ++i) {
        // Rows are visited from the top, so the result is in ascending order: with rows 1 and 4
        // selected it is [1, 4].
        if (!list->GetElement(i)->IsSelected())
            continue;
        // The row number goes out as it is, without IIndex, so row 40000 reads 40000 here.
        // PyList_Append takes a reference of its own, which is why the one made here is held by a
        // pyObjectRef.
        pyObjectRef index(PyLong_FromLong(i));
        if (!index || PyList_Append(result, index.Get()) != 0) {
            // result is a plain pointer, so the half-filled list is released by hand. Returning
            // null then lets the exception already set reach the script.
            Py_DECREF(result);
            return nullptr;
        }
    }
    return result;
}

PyObject* IAllowNoSelect(PyObject* self, PyObject*) {
    // The flag is stated in the negative: allowing an empty selection means clearing it.
    if (vfGUIListBoxMod* list = IList(self))
        list->ClearFlag(vfGUIListBoxMod::kForbidNoSelection);
    Py_RETURN_NONE;
}

PyObject* IDisallowNoSelect(PyObject* self, PyObject*) {
    // This method sets the rule and nothing more; it does not pick a row itself if none is
    // selected at that moment.
    if (vfGUIListBoxMod* list = IList(self))
        list->SetFlag(vfGUIListBoxMod::kForbidNoSelection);
    Py_RETURN_NONE;
}

// ---- Elements ----

PyObject* IRefresh(PyObject* self, PyObject*) {
    // None of the methods here that add, change or remove rows calls Refresh, so asking for it
    // after a batch of changes is left to the script.
    if (vfGUIListBoxMod* list = IList(self))
        list->Refresh();
    Py_RETURN_NONE;
}

PyObject* IRemoveElement(PyObject* self, PyObject* args) {
    // Format h makes Python refuse values outside -32768 to 32767. Rows from 32768 up are
    // therefore named by their negative form, as IIndex returns it.
    short index = 0;
    if (!PyArg_ParseTuple(args, "h", &index))
        return pyGlue::TypeError("removeElement expects an unsigned short");
    // The record of open branches is not touched here. If the removed row was an open branch,
    // OpenBranches drops its entry the next time it runs.
    if (vfGUIListBoxMod* list = IList(self))
        list->RemoveElement(static_cast<uint16_t>(index));
    Py_RETURN_NONE;
}

PyObject* IClearAllElements(PyObject* self, PyObject*) {
    // Open branches are not closed here either. Their entries no longer match a row, so the next
    // OpenBranches call drops them and rows added afterwards go to the top level.
    if (vfGUIListBoxMod* list = IList(self))
        list->ClearAllElements();
    Py_RETURN_NONE;
}

PyObject* IGetNumElements(PyObject* self, PyObject*) {
    vfGUIListBoxMod* list = IList(self);
    // With 0 for a missing list box, a script's loop over the rows simply does not run.
    return PyLong_FromLong(list ? list->GetNumElements() : 0);
}

// The text element at index, or null (an index past the end included).
vfGUIListText* ITextAt(vfGUIListBoxMod* list, short index) {
    // The cast turns -1 into 65535; it does not mean the last row, as a negative index would in
    // Python.
    vfGUIListElement* element = list ? list->GetElement(static_cast<uint16_t>(index)) : nullptr;
    // The type tag is tested first because static_cast checks nothing. A row with another tag
    // gives null, and setElement and setStringJustify then leave it as it is.
    return element && element->GetType() == vfGUIListElement::kText
               ? static_cast<vfGUIListText*>(element)
               : nullptr;
}

PyObject* ISetElement(PyObject* self, PyObject* args) {
    short index = 0;
    ST::string text;
    // O& uses up two arguments, the converter and the place for its result, so there are more
    // pointers after the format than values in it.
    if (!PyArg_ParseTuple(args, "hO&", &index, PyUnicode_STStringConverter, &text))
        return pyGlue::TypeError("setElement expects an unsigned short and a string");
    // A missing control, an index past the end and a row that is not a text row all end here
    // quietly: the script gets None, as it does after a change.
    if (vfGUIListText* element = ITextAt(IList(self), index))
        element->SetText(text);
    Py_RETURN_NONE;
}

PyObject* IGetElement(PyObject* self, PyObject* args) {
    short index = 0;
    if (!PyArg_ParseTuple(args, "h", &index))
        return pyGlue::TypeError("getElement expects an unsigned short");
    vfGUIListBoxMod* list = IList(self);
    // ITextAt is not used here because a branch row has a title to return as well.
    vfGUIListElement* element = list ? list->GetElement(static_cast<uint16_t>(index)) : nullptr;
    // Stays empty for a missing list box, an index past the end or a row of another kind, so the
    // script gets an empty string and no exception.
    ST::string text;
    if (element && element->GetType() == vfGUIListElement::kText)
        text = static_cast<vfGUIListText*>(element)->GetText();
    else if (element && element->GetType() == vfGUIListElement::kTreeRoot)
        text = static_cast<vfGUIListTreeRoot*>(element)->GetTitle();
    return voPython::ConvertFrom(text);
}

PyObject* ISetStringJustify(PyObject* self, PyObject* args) {
    short index = 0;
    long justify = 0;
    if (!PyArg_ParseTuple(args, "hl", &index, &justify))
        return pyGlue::TypeError("setStringJustify expects an unsigned short and an unsigned long");
    // The long is compared with the known values and not cast to the enum. Whatever is neither
    // kCenter nor kRightJustify becomes kLeftJustify, so SetJustify is not handed an unknown
    // value.
    if (vfGUIListText* element = ITextAt(IList(self), index))
        element->SetJustify(justify == vfGUIListText::kCenter ? vfGUIListText::kCenter
                            : justify == vfGUIListText::kRightJustify
                                ? vfGUIListText::kRightJustify
                                : vfGUIListText::kLeftJustify);
    Py_RETURN_NONE;
}

PyObject* IAddString(PyObject* self, PyObject* args) {
    ST::string text;
    if (!PyArg_ParseTuple(args, "O&", PyUnicode_STStringConverter, &text))
        return pyGlue::TypeError("addString expects a string");
    vfGUIListBoxMod* list = IList(self);
    // -1 tells the script that no row was added. It is also what IIndex makes of 65535.
    if (!list)
        return PyLong_FromLong(-1);
    // The unique_ptr owns the row until IAdd hands it to the list box. Like the other rows added
    // here, it lands under the innermost open branch.
    return IIndex(IAdd(self, list, std::make_unique<vfGUIListText>(text)));
}

PyObject* IFindString(PyObject* self, PyObject* args) {
    ST::string text;
    if (!PyArg_ParseTuple(args, "O&", PyUnicode_STStringConverter, &text))
        return pyGlue::TypeError("findString expects a string");
    vfGUIListBoxMod* list = IList(self);
    // -1 also when there is no list box to search.
    return PyLong_FromLong(list ? list->FindString(text) : -1);
}

// The key an image row shows: the image's engine mipmap's, else the one it
// was made from; an image with neither adds no row.
bool IImageKey(PyObject* image, voKey* key) {
    *key = pyImage::ConvertFrom(image)->GetKey();
    // False makes the three image methods return -1 before a row is built. They run pyImage::Check
    // on the object first, and a new caller must too, since the result of ConvertFrom is used
    // without a test.
    return static_cast<bool>(*key);
}

PyObject* IAddImage(PyObject* self, PyObject* args) {
    PyObject* image = nullptr;
    // Format b writes an unsigned char and refuses values outside 0 to 255. True arrives as 1, and
    // a non-zero value counts as true below.
    unsigned char respectAlpha = 0;
    // image is a borrowed reference, so it is not released here. Check stands after the || and
    // runs only when parsing has filled the pointer in.
    if (!PyArg_ParseTuple(args, "Ob", &image, &respectAlpha) || !pyImage::Check(image))
        return pyGlue::TypeError("addImage expects a vtImage and a boolean");
    vfGUIListBoxMod* list = IList(self);
    voKey key;
    if (!list || !IImageKey(image, &key))
        return PyLong_FromLong(-1);
    return IIndex(IAdd(self, list, std::make_unique<vfGUIListPicture>(key, respectAlpha != 0)));
}

PyObject* IAddImageInBox(PyObject* self, PyObject* args) {
    PyObject* image = nullptr;
    long x = 0, y = 0, width = 0, height = 0;
    unsigned char respectAlpha = 0;
    // Format and pointers must stay in step: one O, four l and one b answer to image, x, y, width,
    // height and respectAlpha. With a wrong pairing the parser would write a value of the wrong
    // size into a variable.
    if (!PyArg_ParseTuple(args, "Ollllb", &image, &x, &y, &width, &height, &respectAlpha) ||
        !pyImage::Check(image))
        return pyGlue::TypeError(
            "addImageInBox expects a vtImage, four unsigned longs, and a boolean");
    vfGUIListBoxMod* list = IList(self);
    voKey key;
    if (!list || !IImageKey(image, &key))
        return PyLong_FromLong(-1);
    // The casts reduce the box to 32-bit unsigned values, so -1 arrives as 4294967295.
    return IIndex(IAdd(
        self, list,
        std::make_unique<vfListPictureInBox>(key, static_cast<uint32_t>(x),
                                             static_cast<uint32_t>(y), static_cast<uint32_t>(width),
                                             static_cast<uint32_t>(height), respectAlpha != 0)));
}

PyObject* IAddImageAndSwatchesInBox(PyObject* self, PyObject* args) {
    PyObject *image = nullptr, *primary = nullptr, *secondary = nullptr;
    long x = 0, y = 0, width = 0, height = 0;
    unsigned char respectAlpha = 0;
    // The three objects are all checked before ConvertFrom is used on them below. In the script's
    // argument order the colours follow the flag, primary before secondary.
    if (!PyArg_ParseTuple(args, "OllllbOO", &image, &x, &y, &width, &height, &respectAlpha,
                          &primary, &secondary) ||
        !pyImage::Check(image) || !pyColor::Check(primary) || !pyColor::Check(secondary))
        return pyGlue::TypeError("addImageAndSwatchesInBox expects a vtImage, four unsigned "
                                 "longs, a boolean, and two vtColor objects");
    vfGUIListBoxMod* list = IList(self);
    voKey key;
    if (!list || !IImageKey(image, &key))
        return PyLong_FromLong(-1);
    // The size and edge offset of the swatches are not arguments of the row. They are static
    // members, set through setGlobalSwatchSize and setGlobalSwatchEdgeOffset.
    return IIndex(
        IAdd(self, list,
             std::make_unique<vfListPictureInBoxWithSwatches>(
                 key, static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                 static_cast<uint32_t>(width), static_cast<uint32_t>(height), respectAlpha != 0,
                 pyColor::ConvertFrom(primary)->fColor, pyColor::ConvertFrom(secondary)->fColor)));
}

PyObject* IAddStringWithColor(PyObject* self, PyObject* args) {
    ST::string text;
    PyObject* color = nullptr;
    // Passed on as a uint32_t and not reduced to a bool, so a 2 from the script reaches the row as
    // 2.
    long inherit = 0;
    if (!PyArg_ParseTuple(args, "O&Ol", PyUnicode_STStringConverter, &text, &color, &inherit) ||
        !pyColor::Check(color))
        return pyGlue::TypeError(
            "addStringWithColor expects a string, vtColor, and an unsigned long");
    vfGUIListBoxMod* list = IList(self);
    if (!list)
        return PyLong_FromLong(-1);
    // The final -1 fills the place where addStringWithColorWithSize puts its size, so this builds
    // the same row as that method called with size -1.
    return IIndex(
        IAdd(self, list,
             std::make_unique<vfColorListElement>(text, pyColor::ConvertFrom(color)->fColor,
                                                  static_cast<uint32_t>(inherit), -1)));
}

PyObject* IAddStringWithColorWithSize(PyObject* self, PyObject* args) {
    ST::string text;
    PyObject* color = nullptr;
    long inherit = 0, size = 0;
    if (!PyArg_ParseTuple(args, "O&Oll", PyUnicode_STStringConverter, &text, &color, &inherit,
                          &size) ||
        !pyColor::Check(color))
        return pyGlue::TypeError("addStringWithColorWithSize expects a string, vtColor, an "
                                 "unsigned long, and a long");
    vfGUIListBoxMod* list = IList(self);
    if (!list)
        return PyLong_FromLong(-1);
    // size is cast to a signed type, unlike inherit, so that -1 comes through as -1.
    return IIndex(IAdd(self, list,
                       std::make_unique<vfColorListElement>(
                           text, pyColor::ConvertFrom(color)->fColor,
                           static_cast<uint32_t>(inherit), static_cast<int32_t>(size))));
}

PyObject* IAdd2StringsWithColors(PyObject* self, PyObject* args) {
    ST::string text1, text2;
    PyObject *color1 = nullptr, *color2 = nullptr;
    long inherit = 0;
    // Each O& needs a converter and a string, so the five values take seven arguments after the
    // format.
    if (!PyArg_ParseTuple(args, "O&OO&Ol", PyUnicode_STStringConverter, &text1, &color1,
                          PyUnicode_STStringConverter, &text2, &color2, &inherit) ||
        !pyColor::Check(color1) || !pyColor::Check(color2))
        return pyGlue::TypeError("addStringWithColor expects a string, vtColor, string, vtColor, "
                                 "and an unsigned long");
    // The index from IAdd is dropped: the script gets None whether or not a row was added, where
    // the other string methods return an index or -1.
    if (vfGUIListBoxMod* list = IList(self))
        IAdd(self, list,
             std::make_unique<vfColorListElement>(text1, pyColor::ConvertFrom(color1)->fColor,
                                                  text2, pyColor::ConvertFrom(color2)->fColor,
                                                  static_cast<uint32_t>(inherit), -1));
    Py_RETURN_NONE;
}

PyObject* IAddStringInBox(PyObject* self, PyObject* args) {
    ST::string text;
    long minWidth = 0, minHeight = 0;
    if (!PyArg_ParseTuple(args, "O&ll", PyUnicode_STStringConverter, &text, &minWidth, &minHeight))
        return pyGlue::TypeError("addStringInBox expects a string and two unsigned longs");
    vfGUIListBoxMod* list = IList(self);
    if (!list)
        return PyLong_FromLong(-1);
    return IIndex(IAdd(self, list,
                       std::make_unique<vfListTextInBox>(text, static_cast<uint32_t>(minWidth),
                                                         static_cast<uint32_t>(minHeight))));
}

// ---- Scrolling and locking ----

PyObject* IScrollToBegin(PyObject* self, PyObject*) {
    if (vfGUIListBoxMod* list = IList(self))
        list->ScrollToBegin();
    Py_RETURN_NONE;
}

PyObject* IScrollToEnd(PyObject* self, PyObject*) {
    if (vfGUIListBoxMod* list = IList(self))
        list->ScrollToEnd();
    Py_RETURN_NONE;
}

PyObject* ISetScrollPos(PyObject* self, PyObject* args) {
    // The short is signed, so a negative position reaches SetScrollPos as it is. Values that need
    // more than 16 bits are refused by the parser.
    short pos = 0;
    if (!PyArg_ParseTuple(args, "h", &pos))
        return pyGlue::TypeError("setScrollPos expects a short");
    if (vfGUIListBoxMod* list = IList(self))
        list->SetScrollPos(pos);
    Py_RETURN_NONE;
}

PyObject* IGetScrollPos(PyObject* self, PyObject*) {
    vfGUIListBoxMod* list = IList(self);
    // A missing list box reads as position 0, and getScrollRange gives 0 as well, so the script
    // sees a list with nowhere to scroll.
    return PyLong_FromLong(list ? list->GetScrollPos() : 0);
}

PyObject* IGetScrollRange(PyObject* self, PyObject*) {
    vfGUIListBoxMod* list = IList(self);
    return PyLong_FromLong(list ? list->GetScrollRange() : 0);
}

PyObject* ILock(PyObject* self, PyObject*) {
    // No count is kept here. Each call is one LockList on the control, so the script has to match
    // it with unlock itself.
    if (vfGUIListBoxMod* list = IList(self))
        list->LockList();
    Py_RETURN_NONE;
}

PyObject* IUnlock(PyObject* self, PyObject*) {
    if (vfGUIListBoxMod* list = IList(self))
        list->UnlockList();
    Py_RETURN_NONE;
}

// ---- Branches ----

PyObject* IAddBranch(PyObject* self, PyObject* args) {
    ST::string name;
    unsigned char open = 0;
    if (!PyArg_ParseTuple(args, "O&b", PyUnicode_STStringConverter, &name, &open))
        return pyGlue::TypeError("addBranch expects a string and a boolean");
    vfGUIListBoxMod* list = IList(self);
    // The script gets None with or without a list box, so it learns the row of a branch from
    // getBranchList.
    if (!list)
        Py_RETURN_NONE;
    // Held as a pyScriptBranch and not as a plain element, so that its serial can be read on the
    // next line.
    auto branch = std::make_unique<pyScriptBranch>(name, open != 0);
    // Must come before the std::move below, which leaves branch null.
    const pyGUIControlListBox::OpenBranch opened{branch.get(), branch->fSerial};
    // Added before it is recorded as open, so it goes under the branch that was innermost until
    // now. Recorded first, its entry would be dropped again, since OpenBranches keeps only
    // branches that are already in the list.
    IAdd(self, list, std::move(branch));
    // After addBranch A, addBranch B and addString x, B lies under A and x under B. A closeBranch
    // then makes A the innermost again, and the next row goes there.
    IThis(self)->OpenBranches(list).push_back(opened);
    Py_RETURN_NONE;
}

PyObject* ICloseBranch(PyObject* self, PyObject*) {
    if (vfGUIListBoxMod* list = IList(self)) {
        // Closing ends the adding under a branch; it does not fold the branch. Entries of deleted
        // branches are dropped first, so if A and B were open and B was removed, this closes A.
        std::vector<pyGUIControlListBox::OpenBranch>& open = IThis(self)->OpenBranches(list);
        // pop_back on an empty vector is undefined, so one closeBranch too many has to stop here.
        if (!open.empty())
            open.pop_back();
    }
    Py_RETURN_NONE;
}

PyObject* IGetBranchList(PyObject* self, PyObject*) {
    PyObject* result = PyList_New(0);
    vfGUIListBoxMod* list = IList(self);
    if (!result || !list)
        return result;
    for (uint16_t i = 0; i < list->GetNumElements(); ++i) {
        vfGUIListElement* element = list->GetElement(i);
        // Branches are recognised by their type tag, not by the open-branch record, so branches
        // already closed by closeBranch are listed as well.
        if (element->GetType() != vfGUIListElement::kTreeRoot)
            continue;
        const bool showing = static_cast<vfGUIListTreeRoot*>(element)->IsShowingChildren();
        // An open branch in row 0 and a folded one in row 5 give [(0, 1), (5, 0)].
        pyObjectRef entry(Py_BuildValue("(ii)", int(i), showing ? 1 : 0));
        if (!entry || PyList_Append(result, entry.Get()) != 0) {
            Py_DECREF(result);
            return nullptr;
        }
    }
    return result;
}

// ---- Swatches, shared by every swatch row ----

PyObject* ISetGlobalSwatchSize(PyObject*, PyObject* args) {
    long size = 0;
    if (!PyArg_ParseTuple(args, "l", &size))
        return pyGlue::TypeError("setGlobalSwatchSize expects an unsigned long");
    // A static member, so the size holds for the swatch rows of every list box and self is not
    // needed. The cast keeps 16 bits: 65536 becomes 0.
    vfListPictureInBoxWithSwatches::fSwatchSize = static_cast<uint16_t>(size);
    Py_RETURN_NONE;
}

PyObject* ISetGlobalSwatchEdgeOffset(PyObject*, PyObject* args) {
    long offset = 0;
    if (!PyArg_ParseTuple(args, "l", &offset))
        return pyGlue::TypeError("setGlobalSwatchEdgeOffset expects an unsigned long");
    // Cut to 16 bits in the same way, so -1 becomes 65535. Neither of these setters refreshes a
    // list box.
    vfListPictureInBoxWithSwatches::fSwatchOffset = static_cast<uint16_t>(offset);
    Py_RETURN_NONE;
}

// The flag must fit the function: with METH_NOARGS the second parameter is null and stays unnamed,
// with METH_VARARGS it is the argument tuple. Python reads the table up to the null row, so new
// methods go before it.
PyMethodDef sListBoxMethods[] = {
    {"clickable", IClickable, METH_NOARGS, "Sets this listbox to be clickable by the user."},
    {"unclickable", IUnclickable, METH_NOARGS,
     "Makes this listbox not clickable by the user.\nUseful when just displaying a list that is "
     "not really selectable."},
    {"getSelection", IGetSelection, METH_NOARGS,
     "Returns the currently selected list item in the listbox."},
    {"setSelection", ISetSelection, METH_VARARGS,
     "Params: selectionIndex\nSets the current selection in the listbox."},
    {"refresh", IRefresh, METH_NOARGS,
     "Refresh the display of the listbox (after updating contents)."},
    {"removeElement", IRemoveElement, METH_VARARGS,
     "Params: index\nRemoves element at 'index' in the listbox."},
    {"clearAllElements", IClearAllElements, METH_NOARGS,
     "Removes all the items from the listbox, making it empty."},
    {"getNumElements", IGetNumElements, METH_NOARGS, "Return the number of items in the listbox."},
    {"setElement", ISetElement, METH_VARARGS,
     "Params: index,text\nSet a particular item in the listbox to a string."},
    {"getElement", IGetElement, METH_VARARGS,
     "Params: index\nGet the string of the item at 'index' in the listbox."},
    {"setStringJustify", ISetStringJustify, METH_VARARGS,
     "Params: index,justify\nSets the text justification"},
    {"addString", IAddString, METH_VARARGS,
     "Params: text\nAppends a list item 'text' to the listbox."},
    {"findString", IFindString, METH_VARARGS,
     "Params: text\nFinds and returns the index of the item that matches 'text' in the listbox."},
    {"addImage", IAddImage, METH_VARARGS,
     "Params: image,respectAlphaFlag\nAppends an image item to the listbox"},
    {"addImageInBox", IAddImageInBox, METH_VARARGS,
     "Params: image,x,y,width,height,respectAlpha\nAppends an image item to the listbox, "
     "centering within the box dimension."},
    {"addStringWithColor", IAddStringWithColor, METH_VARARGS,
     "Params: text,color,inheritAlpha\nAdds a colored string to the list box"},
    {"addStringWithColorWithSize", IAddStringWithColorWithSize, METH_VARARGS,
     "Params: text,color,inheritAlpha,fontsize\nAdds a text list item with a color and different "
     "font size"},
    {"add2StringsWithColors", IAdd2StringsWithColors, METH_VARARGS,
     "Params: text1,color1,text2,color2,respectAlpha\nDoesn't work right - DONT USE"},
    {"addStringInBox", IAddStringInBox, METH_VARARGS,
     "Params: text,min_width,min_height\nAdds a text list item that has a minimum width and "
     "height"},
    {"scrollToBegin", IScrollToBegin, METH_NOARGS,
     "Scrolls the listbox to the beginning of the list"},
    {"scrollToEnd", IScrollToEnd, METH_NOARGS, "Scrolls the listbox to the end of the list"},
    {"setScrollPos", ISetScrollPos, METH_VARARGS,
     "Params: pos\nSets the scroll position of the listbox to 'pos'"},
    {"getScrollPos", IGetScrollPos, METH_NOARGS,
     "Returns the current scroll position in the listbox."},
    {"getScrollRange", IGetScrollRange, METH_NOARGS, "Returns the max scroll position"},
    {"lock", ILock, METH_NOARGS,
     "Locks the updates to a listbox, so a number of operations can be performed\nNOTE: an "
     "unlock() call must be made before the next lock() can be."},
    {"unlock", IUnlock, METH_NOARGS, "Unlocks updates to a listbox and does any saved up changes"},
    {"addBranch", IAddBranch, METH_VARARGS, "Params: name,initiallyOpen\nUNKNOWN"},
    {"closeBranch", ICloseBranch, METH_NOARGS, "UNKNOWN"},
    {"removeSelection", IRemoveSelection, METH_VARARGS,
     "Params: item\nRemoves item from selection list"},
    {"addSelection", IAddSelection, METH_VARARGS, "Params: item\nAdds item to selection list"},
    {"getSelectionList", IGetSelectionList, METH_VARARGS, "Returns the current selection list"},
    {"addImageAndSwatchesInBox", IAddImageAndSwatchesInBox, METH_VARARGS,
     "Params: image,x,y,width,height,respectAlpha,primary,secondary\nAdd the image and color "
     "swatches to the list"},
    {"setGlobalSwatchSize", ISetGlobalSwatchSize, METH_VARARGS,
     "Params: size\nSets the size of the color swatches"},
    {"setGlobalSwatchEdgeOffset", ISetGlobalSwatchEdgeOffset, METH_VARARGS,
     "Params: offset\nSets the edge offset of the color swatches"},
    {"allowNoSelect", IAllowNoSelect, METH_NOARGS, "Allows the listbox to have no selection"},
    {"disallowNoSelect", IDisallowNoSelect, METH_NOARGS,
     "The listbox must always have a selection"},
    {"getBranchList", IGetBranchList, METH_NOARGS,
     "get a list of branches in this list (index,isShowingChildren)"},
    {nullptr, nullptr, 0, nullptr},
};

// Handed to the type as a function, so the base type is fetched when that function is called and
// not where it is named.
PyTypeObject* IBase() {
    return pyGUIControl::ScriptType().Get();
}

} // namespace

pyGUIControlType& pyGUIControlListBox::ScriptType() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The lambda decides the C++ class behind each script object, and the cast in IThis
    // depends on it.
    static pyGUIControlType type(
        "Vosmar.vtGUIControlListBox", "Params: ctrlKey\nVosmar GUI Control List Box class",
        sListBoxMethods, IBase, []() -> pyGUIControl* { return new pyGUIControlListBox; });
    return type;
}

// Must run before the record is used, because rows can be deleted without it being told. Surviving
// entries keep their order, innermost last. The list passed must be the one the branches were
// added to; with another one they would all be dropped.
std::vector<pyGUIControlListBox::OpenBranch>&
pyGUIControlListBox::OpenBranches(vfGUIListBoxMod* list) {
    // A branch a script removed, or that went with a cleared list, is
    // deleted: it is forgotten before anything is added under it. Only the
    // list's own elements are looked into, never a forgotten pointer.
    std::erase_if(fBuildRoots, [list](const OpenBranch& open) {
        // Looks for the row at the recorded address. This is repeated for each open branch at each
        // row added: 1000 rows and two open branches cost up to 2000 comparisons.
        for (uint16_t i = 0; i < list->GetNumElements(); ++i) {
            vfGUIListElement* element = list->GetElement(i);
            // Compares addresses only. fBranch is not followed, since it may point to freed
            // memory.
            if (element != open.fBranch)
                continue;
            // The address may by now belong to a row of another kind. dynamic_cast answers null
            // for that, which static_cast would not.
            const auto* branch = dynamic_cast<const pyScriptBranch*>(element);
            // True means forget. If branch 3 was deleted and branch 4 was built at its address, 4
            // differs from 3, so the old entry goes and rows do not slip under the new branch by
            // mistake.
            return !branch || branch->fSerial != open.fSerial;
        }
        // No row has this address, so the branch has left the list.
        return true;
    });
    // The member itself, not a copy, so push_back in addBranch and pop_back in closeBranch change
    // the stored record.
    return fBuildRoots;
}
