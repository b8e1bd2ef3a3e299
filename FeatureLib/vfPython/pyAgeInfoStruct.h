// The script classes of age, link and spawn-point records: vtAgeInfoStruct,
// vtAgeLinkStruct and vtSpawnPointInfo, and the Ref forms vtAgeInfoStructRef,
// vtAgeLinkStructRef and vtSpawnPointInfoRef in which the engine hands its
// records to scripts.
//
// Every object owns its own copy of the record, the Ref forms included: a
// Ref object shows the values of the record it was made from, and setting a
// field through it changes only it, never the engine's record nor another
// Ref object. Scripts cannot make Ref objects themselves. Main thread only.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "CoreLib/stString.h"
#include "voNetCommon/voAgeInfoStruct.h"
#include "voNetCommon/voAgeLinkStruct.h"
#include "voNetCommon/voSpawnPointInfo.h"

class pyAgeInfoStruct {
public:
    static PyObject* New();
    static PyObject* New(const voAgeInfoStruct* info);
    static bool Check(PyObject* obj);
    // Else TypeError "object is not a vtAgeInfoStruct" and null.
    static pyAgeInfoStruct* ConvertFrom(PyObject* obj);
    // Readies all six record types and adds them to the module.
    static void AddVosmarClasses(PyObject* module);
    // VtGetDefaultSpawnPoint.
    static const PyMethodDef* ModuleFunctions();

    // The instance GUID rule: a text beginning with '@' gives the MD5 digest
    // of the instance name followed by the text, laid out as a UUID; any
    // other text is parsed as UUID text (the nil UUID when it does not
    // parse). The GUID's flag is set in both cases.
    void SetAgeInstanceGuid(const ST::string& text);

    voAgeInfoStruct fAgeInfo;
    ST::string fAgeInstanceGuidStr; // the text getAgeInstanceGuid gave last
};

class pyAgeInfoStructRef {
public:
    static PyObject* New(const voAgeInfoStruct& info);
    static bool Check(PyObject* obj);
    static pyAgeInfoStructRef* ConvertFrom(PyObject* obj);

    voAgeInfoStruct fAgeInfo;
    ST::string fAgeInstanceGuidStr;
};

class pyAgeLinkStruct {
public:
    static PyObject* New();
    static PyObject* New(const voAgeLinkStruct* link);
    static bool Check(PyObject* obj);
    static pyAgeLinkStruct* ConvertFrom(PyObject* obj);

    voAgeLinkStruct fAgeLink;
};

class pyAgeLinkStructRef {
public:
    static PyObject* New(const voAgeLinkStruct& link);
    static bool Check(PyObject* obj);
    static pyAgeLinkStructRef* ConvertFrom(PyObject* obj);

    voAgeLinkStruct fAgeLink;
};

class pySpawnPointInfo {
public:
    static PyObject* New();
    static PyObject* New(const voSpawnPointInfo& info);
    static PyObject* New(const ST::string& title, const ST::string& name);
    static bool Check(PyObject* obj);
    static pySpawnPointInfo* ConvertFrom(PyObject* obj);

    voSpawnPointInfo fInfo;
};

class pySpawnPointInfoRef {
public:
    static PyObject* New(const voSpawnPointInfo& info);
    static bool Check(PyObject* obj);
    static pySpawnPointInfoRef* ConvertFrom(PyObject* obj);

    voSpawnPointInfo fInfo;
};
