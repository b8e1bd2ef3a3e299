// How scripts see state records: pySDLStateDataRecord and the script class
// vtSDLStateDataRecord (one record), pySimpleStateVariable and the script
// class vtSimpleStateVariable (one simple variable of a record), and the
// constants scripts use with them, as classes of "VosmarConstants".
//
// A vtSDLStateDataRecord owns its record: the vault classes read one from a
// node, hand it over through New and read it back through GetRec when they
// write it. A vtSimpleStateVariable points into the record that findVar
// searched and shares the record's ownership, so a variable a script keeps
// after dropping the record object still reads and writes a live record.
// An object made by a script's construction holds nothing and gives the
// defaults of its methods. Main thread only, with the interpreter lock held.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <memory>

class voSimpleStateVariable;
class voStateDataRecord;

class pySDLStateDataRecord {
public:
    // Making script objects: one that holds no record, or one that takes
    // over rec (the caller gives up its ownership).
    static PyObject* New();
    static PyObject* New(std::unique_ptr<voStateDataRecord> rec);
    // True for vtSDLStateDataRecord and script subclasses of it.
    static bool Check(PyObject* obj);
    // The engine-side object of such an object; else TypeError "object is
    // not a vtSDLStateDataRecord" and null.
    static pySDLStateDataRecord* ConvertFrom(PyObject* obj);
    static void AddVosmarClasses(PyObject* module);

    // The held record (may be null); it stays owned here.
    voStateDataRecord* GetRec() const { return fRec.get(); }
    const std::shared_ptr<voStateDataRecord>& GetShared() const { return fRec; }

    std::shared_ptr<voStateDataRecord> fRec; // shared with the variables found in it
};

class pySimpleStateVariable {
public:
    // Making script objects: one that holds no variable, or one on var,
    // which belongs to record (kept alive as long as this object is; null
    // when the caller keeps the record alive itself).
    static PyObject* New();
    static PyObject* New(voSimpleStateVariable* var,
                         std::shared_ptr<voStateDataRecord> record = nullptr);
    static bool Check(PyObject* obj);
    // Else TypeError "object is not a vtSimpleStateVariable" and null.
    static pySimpleStateVariable* ConvertFrom(PyObject* obj);
    static void AddVosmarClasses(PyObject* module);

    voSimpleStateVariable* GetVar() const { return fVar; }

    voSimpleStateVariable* fVar = nullptr;      // not owned: part of fRecord's record
    std::shared_ptr<voStateDataRecord> fRecord; // keeps that record alive; may be empty
};

namespace pySDL {

// VtSDLReadWriteOptions and VtSDLVarType.
void AddVosmarConstantsClasses(PyObject* module);

} // namespace pySDL
