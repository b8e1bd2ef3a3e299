// pyJournalBook and the script class vtBook: a journal book a script makes
// from mark-up and shows, opens, turns, sizes and edits, and the global
// functions that load and unload book styles.
//
// The wrapper owns its book through one active reference on the book's
// key ("pyJournalBook-{n}", numbered by a process-wide counter), dropped
// when the wrapper is initialised again or released; the book goes when
// nothing else holds it. Every method is a no-op with its default while
// the wrapper has no book. Main thread only, like all script code.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "vnKeyedObject/voKey.h"

class vfJournalBook;

class pyJournalBook {
public:
    pyJournalBook() = default;
    ~pyJournalBook();
    pyJournalBook(const pyJournalBook&) = delete;
    pyJournalBook& operator=(const pyJournalBook&) = delete;

    static bool Check(PyObject* obj);
    static void AddVosmarClasses(PyObject* module);
    // VtLoadBookGUI, VtUnloadBookGUI and VtUnloadAllBookGUIs.
    static const PyMethodDef* ModuleFunctions();
    // VtBookEventTypes of the constants module.
    static void AddVosmarConstantsClasses(PyObject* module);

    // The book behind the key, or null.
    vfJournalBook* GetBook() const;
    // Drops the active reference on the book, if there is one.
    void Release();
    // Makes a book and holds it; false when no key could be made for it.
    bool Make(const ST::string& source, const voKey& coverKey, const voKey& callbackKey,
              const ST::string& guiName);

    voKey fBookKey; // one active reference held while set
};
