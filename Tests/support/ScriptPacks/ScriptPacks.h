// The script engine of a test program: the fixture tree packed by the built
// packer, its packs in the data-file table, and the interpreter started once
// for the whole program.
//
// Test programs that read "Python.0.log" register test::UseTemporaryUserData
// as well. The packs must be in the table before the interpreter starts: its
// main phase already imports through the packed-module finder.
#pragma once

#include "support/ToolProcess.h"

#include "CoreLib/stString.h"

#include <string>
#include <vector>

// The interpreter's object type, as its own header declares it.
typedef struct _object PyObject;

namespace test {

// The built packer, and a run of it to its end.
extern const char* const kPackerPath;
ToolResult RunPacker(const std::vector<std::string>& args, const std::string& workingDir,
                     const ToolOptions& options = {});

// The folder that holds the packed fixture tree and its packs (made on the
// first call, kept until the program ends), and what the packer reported.
const std::string& PackedTreeDir();
const ToolResult& PackedTreeResult();

// Reads a file into memory and stores it in the data-file table.
bool InsertPackFile(const std::string& tableName, const std::string& path);
bool InsertPackBytes(const std::string& tableName, const std::string& bytes);

// Every traceback text the interpreter reported, in order.
const std::vector<ST::string>& ReportedTracebacks();

// Inserts the fixture's packs ("python/python.pak", "python/group.pak",
// "python/dupa.pak", "python/dupb.pak") and a pack of broken entries
// ("python/zbad.pak": "zerosize" of size 0, "corrupt" with bytes that are
// no marshal data, "notcode" holding an int), installs a recording
// traceback reporter and starts the interpreter. Once per program; true
// when the interpreter runs.
bool StartScriptEngine();

// Runs source text in "__main__"; false when it raised (the error printed).
bool RunScript(const char* source);

// The value of an expression evaluated in "__main__": a str as it stands,
// anything else as its repr(); an error it raised as "{type}: {text}".
std::string EvalScript(const std::string& expression);
// Runs statements in "__main__": "" when they ran, else the error as
// EvalScript gives it.
std::string ExecScript(const std::string& statements);
// The text as the inside of a single-quoted Python string: backslashes and
// quotes escaped, line feeds written as "\\n".
std::string PyQuoted(const std::string& text);

// An expression and the text EvalScript is to give for it.
struct ScriptCase {
    std::string fExpression;
    std::string fResult;
};
// Evaluates every case; each that gives another text fails the test, naming
// its expression.
void CheckScript(const std::vector<ScriptCase>& cases);
// Binds a new script object in "__main__" under the name, taking its
// reference.
void PublishInMain(const char* name, PyObject* owned);

} // namespace test
