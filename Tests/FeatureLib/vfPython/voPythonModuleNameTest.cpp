// The module name of a script modifier when scripts installed finders that
// claim every name: one on sys.meta_path is not asked, and one that the
// interpreter's path finder asks (a path entry's) leaves no name free, so
// the attach is refused with one line and the client goes on.
#include "support/ScriptPage/ScriptPage.h"
#include "support/UserData.h"
#include "vfPython/PythonInterface.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

namespace {

constexpr const char* kRefusal = "Python file xRecorder.py not attached to Claim_01: no module "
                                 "name is free";

struct ClaimCase {
    const char* fName;
    const char* fInstall; // puts the finder in place
    const char* fModule;  // the module name given; null: the attach is refused
};

void PrintTo(const ClaimCase& c, std::ostream* os) {
    *os << c.fName;
}

// A finder that claims every name, as a fallback after the others would.
constexpr const char* kClaims = "import sys, importlib.machinery\n"
                                "class _Claims:\n"
                                "    def find_spec(self, name, path=None, target=None):\n"
                                "        return importlib.machinery.ModuleSpec(name, self)\n";

const ClaimCase kClaimCases[] = {
    {"OnTheMetaPath", "sys.meta_path.append(_Claims())\n", "Claim01cPyClaim"},
    {"OfAPathEntry", "sys.path.append('/claims')\nsys.path_importer_cache['/claims'] = _Claims()\n",
     nullptr},
};

class ModuleNameClaimTest : public test::ScriptPageFixture,
                            public testing::WithParamInterface<ClaimCase> {
protected:
    void TearDown() override {
        EXPECT_TRUE(test::RunScript(
            "import sys\n"
            "sys.meta_path[:] = [f for f in sys.meta_path if type(f).__name__ != '_Claims']\n"
            "sys.path[:] = [p for p in sys.path if p != '/claims']\n"
            "sys.path_importer_cache.pop('/claims', None)\n"));
        ScriptPageFixture::TearDown();
    }
    static std::string Log() { return test::ReadLog("Python.0.log"); }
    static size_t Occurrences(const std::string& text, const std::string& part) {
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }
};

TEST_P(ModuleNameClaimTest, TheAttachEndsAndTheClientGoesOn) {
    const ClaimCase& c = GetParam();
    AddScriptMod("cPyClaim", "xRecorder", {}, {AddSceneObject("Claim_01")});
    AddScriptMod("cPyLater", "xRecorder", {}, {AddSceneObject("Later_01")});
    WritePages();
    ASSERT_TRUE(test::RunScript((std::string(kClaims) + c.fInstall).c_str()));
    const size_t refusals = Occurrences(Log(), kRefusal);

    ASSERT_NE(LoadObject("Claim_01"), nullptr);
    voPythonFileMod* mod = LoadedScriptMod("cPyClaim");
    ASSERT_NE(mod, nullptr);
    if (c.fModule) {
        EXPECT_EQ(mod->GetModuleName(), c.fModule);
        EXPECT_NE(mod->GetInstance(), nullptr);
        EXPECT_EQ(PythonInterface::FindModule(c.fModule), mod->GetModule());
    } else {
        EXPECT_EQ(mod->GetModule(), nullptr);
        EXPECT_EQ(mod->GetInstance(), nullptr);
    }
    EXPECT_EQ(Occurrences(Log(), kRefusal), refusals + (c.fModule ? 0 : 1)) << Log();

    // The client goes on: imports work, and once the finder is gone the next
    // attach gets its own name.
    EXPECT_EQ(test::EvalScript("__import__('json').dumps([1])"), "[1]");
    ASSERT_TRUE(test::RunScript(
        "sys.meta_path[:] = [f for f in sys.meta_path if type(f).__name__ != '_Claims']\n"
        "sys.path_importer_cache.pop('/claims', None)\n"));
    ASSERT_NE(LoadObject("Later_01"), nullptr);
    voPythonFileMod* later = LoadedScriptMod("cPyLater");
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->GetModuleName(), "Later01cPyLater");
    EXPECT_NE(later->GetInstance(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Finders, ModuleNameClaimTest, testing::ValuesIn(kClaimCases),
                         [](const testing::TestParamInfo<ClaimCase>& info) {
                             return std::string(info.param.fName);
                         });

} // namespace
