// The built stub generator on fixture client trees: the command line, the
// checks made before the interpreter starts, the call of the client's
// "generate_stubs.run", and the stubs a generator writes from the engine
// modules.
#include "support/TempDir.h"
#include "support/ToolProcess.h"
#include "support/UserData.h"

#include "CoreLib/voProduct.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

const std::string kTool = VOGENERATEPYTHONSTUBS_PATH;

// The tool never finalises its interpreter: what the start-up made is still
// held when the sanitizer's leak check runs at exit.
ToolResult RunStubs(const std::vector<std::string>& args, const std::string& workingDir) {
    setenv("LSAN_OPTIONS", "suppressions=" STUBS_LSAN_SUPP ":print_suppressions=0", 1);
    return RunTool(kTool, args, workingDir);
}

std::string Header() {
    return "voGeneratePythonStubs\n" + std::string(voProduct::ProductString().c_str()) + "\n\n";
}

// A generator in the manner of the client's: one stub file per engine
// module, a class with its bases and docstring, a function with the
// parameters its docstring names and the docstring itself. It also records
// how it was called.
const char* kGenerator = R"PY(import os
import types

MODULES = ("Vosmar", "VosmarGame", "VosmarConstants", "VosmarGameConstants",
           "VosmarNetConstants", "VosmarVaultConstants")

def signature(doc):
    first = (doc or "").split("\n", 1)[0]
    return first[len("Params: "):].replace(" ", "") if first.startswith("Params: ") else ""

def stub(module):
    lines = []
    for name, item in vars(module).items():
        if isinstance(item, type):
            bases = ", ".join(b.__name__ for b in item.__bases__ if b is not object)
            lines.append("class %s(%s):\n    \"\"\"%s\"\"\"\n" % (name, bases, item.__doc__))
        elif isinstance(item, types.BuiltinFunctionType):
            lines.append("def %s(%s):\n    \"\"\"%s\"\"\"\n" % (name, signature(item.__doc__), item.__doc__))
    return "".join(lines)

def run(*args):
    with open("called.txt", "w") as f:
        f.write(repr(args))
    out = args[0] if args else "stubs"
    os.makedirs(out, exist_ok=True)
    for name in MODULES:
        with open(os.path.join(out, name + ".py"), "w") as f:
            f.write(stub(__import__(name)))
    print("stubs written")
)PY";

// A client tree: "python" with "system" and, when given, the generator.
struct FixtureClient {
    test::TempDir dir;
    explicit FixtureClient(const std::string& generator) {
        fs::create_directories(dir.Path() / "client" / "python" / "system");
        if (!generator.empty())
            dir.WriteFile("client/python/generate_stubs.py", generator);
    }
    std::string Client() const { return dir / "client"; }
};

TEST(voGeneratePythonStubsTest, CommandLineAndClientChecks) {
    test::TempDir work;
    fs::create_directories(work.Path() / "nopython");
    fs::create_directories(work.Path() / "nosystem" / "python");
    fs::create_directories(work.Path() / "sp ace \xC3\xA9" / "python");
    work.WriteFile("afile", "x");
    const std::string invalid = "The specified client directory is invalid.\n";
    const std::string noScripts = "The specified client directory does not appear to have a "
                                  "valid Vosmar Python directory.\n";
    const std::string help =
        "Available options:\n"
        "\t--Client [directory]\tSpecify the directory containing the Vosmar game client\n"
        "\t--Stubs [directory]\tSpecify the directory to output the Python stubs\n"
        "\t--help\t\t\tDisplay this help message.\n";
    // A misuse prints the help on standard error.
    const std::string parseError = help;
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string err;
    };
    // The other tests of the program start the interpreter, whose log stays
    // in the shared log folder: it goes first, so that its absence below
    // is this test's.
    fs::remove(test::LogFile("Python.0.log"));
    const std::vector<Case> cases = {
        {{}, 1, Header(), invalid},
        {{"--Client=missing"}, 1, Header(), invalid},
        {{"--Client=afile"}, 1, Header(), invalid},
        {{"--help", "--Client=missing"}, 0, Header() + help, ""},
        {{"/HELP"}, 0, Header() + help, ""},
        {{"word"}, 1, Header(), parseError},
        {{"--Client", "nopython", "extra"}, 1, Header(), parseError},
        {{"--Client", "nopython"}, 1, Header(), noScripts},
        {{"-client:nosystem"}, 1, Header(), noScripts},
        // A joined value keeps its blanks: the folder is found.
        {{"--Client=sp ace \xC3\xA9"}, 1, Header(), noScripts},
    };
    for (const Case& c : cases) {
        std::string label;
        for (const std::string& arg : c.args)
            label += arg + " ";
        const ToolResult result = RunStubs(c.args, work.Path().string());
        EXPECT_EQ(result.status, c.status) << label;
        EXPECT_EQ(result.out, c.out) << label;
        EXPECT_EQ(result.err, c.err) << label;
    }
    // None of these started the interpreter: it would have opened its log.
    EXPECT_FALSE(fs::exists(test::LogFile("Python.0.log")));
}

TEST(voGeneratePythonStubsTest, RunGetsTheStubsValueUnchanged) {
    struct Case {
        std::vector<std::string> extra;
        std::string called;
        std::string outDir;
    };
    const std::vector<Case> cases = {
        {{"--Stubs", "out"}, "('out',)", "out"},
        {{"--Stubs=out/sub"}, "('out/sub',)", "out/sub"},
        {{}, "()", "stubs"},
        {{"--Stubs="}, "()", "stubs"},
    };
    for (const Case& c : cases) {
        FixtureClient client(kGenerator);
        test::TempDir work;
        std::vector<std::string> args = {"--Client", client.Client()};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const ToolResult result = RunStubs(args, work.Path().string());
        EXPECT_EQ(result.status, 0) << c.called << result.err;
        EXPECT_EQ(result.out, Header() + "Generating stubs...\n") << c.called;
        EXPECT_EQ(result.err, "") << c.called;
        // The script runs in the directory the tool was started in.
        EXPECT_EQ(test::TempDir::ReadFile(work / "called.txt"), c.called);
        EXPECT_TRUE(fs::exists(work.Path() / c.outDir / "Vosmar.py")) << c.called;
        EXPECT_TRUE(fs::exists(work.Path() / c.outDir / "VosmarVaultConstants.py")) << c.called;
    }
}

TEST(voGeneratePythonStubsTest, StubsShowTheEngineDocstrings) {
    FixtureClient client(kGenerator);
    test::TempDir work;
    const ToolResult result =
        RunStubs({"--Client=" + client.Client(), "--Stubs", "out"}, work.Path().string());
    ASSERT_EQ(result.status, 0) << result.err;
    struct Case {
        const char* module;
        std::string stub;
    };
    const std::vector<Case> cases = {
        {"Vosmar", "class vtKey():\n    \"\"\"Vosmar Key class\"\"\"\n"},
        {"VosmarGame",
         "class vtGameCli():\n    \"\"\"Abstract bass class for legacy game clients.\"\"\"\n"},
        {"VosmarGame",
         "class vtGmMarker(vtGameCli):\n    \"\"\"Legacy marker game client.\"\"\"\n"},
        {"Vosmar", "def VtFlashWindow():\n    \"\"\"Flashes the client window if it is not "
                   "focused\"\"\"\n"},
        {"Vosmar", "def VtGetPythonLoggingLevel():\n    \"\"\"Returns the current level of "
                   "python logging\"\"\"\n"},
        {"Vosmar", "def VtConsole(command):\n    \"\"\"Params: command\nThis will execute "
                   "'command' as if it were typed into the Vosmar console.\"\"\"\n"},
    };
    for (const Case& c : cases) {
        const std::string stubs =
            test::TempDir::ReadFile(work / (std::string("out/") + c.module + ".py"));
        EXPECT_NE(stubs.find(c.stub), std::string::npos) << c.module << ": " << c.stub;
    }
    // What the script printed went to the script log, not the console.
    EXPECT_NE(test::ReadLog("Python.0.log").find("stubs written"), std::string::npos);
    // The client's folder is left as it was: no compiled copies in it.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(client.Client()))
        EXPECT_NE(entry.path().filename(), "__pycache__") << entry.path();
}

TEST(voGeneratePythonStubsTest, GeneratorFaultsAreReported) {
    const std::string kTracebackAt = " (the traceback is in " + test::LogFile("Python.0.log") + ")";
    struct Case {
        std::string generator;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"", "Failed to import generate_stubs.py"},
        {"import no_such_module_anywhere\n", "Failed to import generate_stubs.py"},
        {"def other():\n    pass\n", "Could not find generate_stubs.run()"},
        {"run = 5\n", "generate_stubs.run is not callable!"},
        // A run that fails says why and where its traceback is.
        {"def run(*args):\n    raise ValueError('stub writer broke')\n",
         "generate_stubs.run() failed: ValueError: stub writer broke" + kTracebackAt},
        // A run that takes no argument fails on the directory it is given.
        {"def run():\n    pass\n",
         "generate_stubs.run() failed: TypeError: run() takes 0 positional arguments but 1 was "
         "given" +
             kTracebackAt},
    };
    for (const Case& c : cases) {
        FixtureClient client(c.generator);
        const ToolResult result =
            RunStubs({"--Client", client.Client(), "--Stubs", "out"}, client.dir.Path().string());
        EXPECT_EQ(result.status, 1) << c.generator;
        EXPECT_EQ(result.err, "ERROR: " + c.error + "\n") << c.generator;
        const bool called = c.error.starts_with("generate_stubs.run() failed");
        EXPECT_EQ(result.out, Header() + (called ? "Generating stubs...\n" : "")) << c.generator;
        // The raised error was printed through the interpreter into its log.
        if (c.generator.find("stub writer broke") != std::string::npos) {
            EXPECT_NE(test::ReadLog("Python.0.log").find("ValueError: stub writer broke"),
                      std::string::npos);
        }
    }
}

} // namespace
