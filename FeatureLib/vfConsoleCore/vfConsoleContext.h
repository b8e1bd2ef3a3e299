// vfConsoleContext: a named table of console variables.
//
// Arguments of the form $name stand for the value of the variable name of
// the process-wide root context ("global"). Nothing in the program adds a
// variable, so the table stays empty and the engine only looks names up in
// it. The root context is made before any command file registers and lives
// until exit; it is read from the thread that runs a console engine.
#pragma once

#include "vfConsoleCore/vfConsoleCmd.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class vfConsoleContext {
public:
    vfConsoleContext(const ST::string& name, bool addWhenNotFound);

    // The table.
    const ST::string& GetName() const { return fName; }
    size_t GetNumVars() const { return fVarNames.size(); }
    const ST::string& GetVarName(size_t index) const { return fVarNames[index]; }
    const vfConsoleCmdParam& GetVarValue(size_t index) const { return fVarValues[index]; }
    // Index of the variable (whole name, A-Z folded), or -1.
    int32_t FindVar(const ST::string& name) const;

    static vfConsoleContext fRootContext;

private:
    bool fAddWhenNotFound;
    ST::string fName;
    std::vector<ST::string> fVarNames;
    std::vector<vfConsoleCmdParam> fVarValues; // same length and order as fVarNames
};
