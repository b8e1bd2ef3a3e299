// MediaPageFixture: a page written by the page writer with images, a cube
// map, layers, an image library and a dynamic text map, and the scene object
// "Screen" whose script modifier "cPyMedia" runs the packed script xMedia
// with the layers "Lamp" (1) and "CubeLamp" (3) and the map "Sign" (2) as
// key parameters. The tests run Python in that script's module (In, Run),
// whose helpers are listed in ScriptPackTree.h.
//
// Page contents: "Checker" (4 x 4, see CheckerPixel), "Twins" (4 x 2, see
// TwinsPixel), "Spare" (2 x 2, never loaded by the fixture), "Cube" (a cube
// map), "Lamp" (texture Checker), "CubeLamp" (texture Cube), "Library"
// (Checker, Cube, Twins), "Sign" (30 x 20 visible, so 32 x 32), and in the
// page "Others" the layer "Shade".
#pragma once

#include "support/ScriptPage/ScriptPage.h"
#include "support/UserData.h"
#include "vfPython/pyGlue.h"
#include "vfPython/pyKey.h"

#include "vnMessage/voRefMsg.h"
#include "voGImage/voCubicEnvironmap.h"
#include "voGImage/voDynamicTextMap.h"
#include "voGImage/voMipmap.h"
#include "voGImage/voPixel32.h"
#include "voModifier/voImageLibMod.h"
#include "voSurface/voLayer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace mediatest {

// Column c of row r: red 10 r, green 100 + 10 c, blue 7, opaque.
inline uint32_t CheckerPixel(uint32_t c, uint32_t r) {
    return 0xFF000000u | (10 * r) << 16 | (100 + 10 * c) << 8 | 7;
}

// Row 0: A B C D, row 1: E B F G, where B repeats at (1, 0) and (1, 1), and
// G has C's colour but alpha 0x40.
inline uint32_t TwinsPixel(uint32_t c, uint32_t r) {
    static const uint32_t kRows[2][4] = {
        {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0},
        {0xFF0A0B0C, 0xFF405060, 0xFF00FF00, 0x40708090},
    };
    return kRows[r][c];
}

class MediaPageFixture : public test::ScriptPageFixture {
protected:
    void SetUp() override {
        ScriptPageFixture::SetUp();
        voMipmap* checker = NewImage(4, 4, CheckerPixel);
        voMipmap* twins = NewImage(4, 2, TwinsPixel);
        AddNamed("Checker", checker);
        AddNamed("Twins", twins);
        AddNamed("Spare", NewImage(2, 2, CheckerPixel));
        auto* cube = new voCubicEnvironmap;
        AddNamed("Cube", cube);

        auto* lamp = new voLayer;
        lamp->SetTexture(checker);
        const voKey lampKey = AddNamed("Lamp", lamp);
        auto* cubeLamp = new voLayer;
        cubeLamp->SetTexture(cube);
        const voKey cubeLampKey = AddNamed("CubeLamp", cubeLamp);
        AddNamed("Shade", new voLayer, kOtherLoc);

        auto* lib = new voImageLibMod;
        const voKey libKey = AddNamed("Library", lib);
        const std::vector<voBitmap*> images = {checker, cube, twins};
        for (size_t i = 0; i < images.size(); ++i) {
            crRef<voGenRefMsg> ref(new voGenRefMsg(libKey, voRefMsg::kOnCreate,
                                                   static_cast<int32_t>(i),
                                                   voImageLibMod::kRefImage),
                                   crStealRef);
            ref->SetRef(images[i]);
            lib->MsgReceive(ref.Get());
        }

        auto* sign = new voDynamicTextMap;
        sign->Create(30, 20, true);
        const voKey signKey = AddNamed("Sign", sign);

        const voKey screen = AddSceneObject("Screen");
        AddScriptMod("cPyMedia", "xMedia",
                     {KeyParam(1, voPythonParameter::kLayer, lampKey),
                      KeyParam(2, voPythonParameter::kDynamicText, signKey),
                      KeyParam(3, voPythonParameter::kLayer, cubeLampKey)},
                     {screen});
        WritePages();
        ASSERT_NE(LoadObject("Screen"), nullptr);
        voPythonFileMod* mod = LoadedScriptMod("cPyMedia");
        ASSERT_NE(mod, nullptr);
        ASSERT_NE(mod->GetInstance(), nullptr) << test::ReadLog("Python.0.log");
        fModule = mod->GetModuleName().c_str();
    }

    void TearDown() override {
        ClearScript();
        ScriptPageFixture::TearDown();
    }
    // What the script kept holds keys and active references: dropped, and
    // the destruction that sets off delivered.
    void ClearScript() {
        if (fModule.empty())
            return;
        EXPECT_EQ(Run("kept.clear()\n"
                      "for _name in [n for n in globals() if n.startswith('key_')]:\n"
                      "    del globals()[_name]\n"),
                  "");
        crgResMgr::Dispatch()->MsgQueueProcess();
    }

    // ---- Building ----
    // A one-level 32-bit image whose pixel (c, r) is pixel(c, r).
    static voMipmap* NewImage(uint32_t width, uint32_t height,
                              const std::function<uint32_t(uint32_t, uint32_t)>& pixel) {
        auto* image = new voMipmap(width, height, voMipmap::kARGB32Config, 1);
        for (uint32_t r = 0; r < height; ++r) {
            for (uint32_t c = 0; c < width; ++c)
                voPixel32::Store(image->GetImage() + uint64_t(r) * image->GetRowBytes() + c * 4,
                                 pixel(c, r));
        }
        return image;
    }

    // ---- The script's module ----
    // The value of an expression evaluated in the module, as EvalScript gives
    // it (a str as it stands, else its repr, an error as "{type}: {text}").
    std::string In(const std::string& expression) const {
        return test::EvalScript("eval('" + test::PyQuoted(expression) + "', " + Globals() + ")");
    }
    // A table of expressions and the texts In gives for them.
    struct EvalCase {
        const char* fExpression;
        const char* fResult;
    };
    void Check(std::initializer_list<EvalCase> cases) const {
        for (const EvalCase& c : cases)
            EXPECT_EQ(In(c.fExpression), c.fResult) << c.fExpression;
    }
    // Runs statements in the module: "" when they ran, else the error.
    std::string Run(const std::string& statements) const {
        const std::string result =
            test::EvalScript("exec('" + test::PyQuoted(statements) + "', " + Globals() + ")");
        return result == "None" ? "" : result;
    }
    // The module's global name "key_{name}" becomes a vtKey of key.
    void GiveKey(const std::string& name, const voKey& key) const {
        PyObject* module = PyImport_AddModule(fModule.c_str()); // borrowed
        ASSERT_NE(module, nullptr);
        pyObjectRef value(pyKey::NewCopy(key));
        ASSERT_EQ(PyObject_SetAttrString(module, ("key_" + name).c_str(), value.Get()), 0);
    }
    // A value of the module (a new reference), for reading engine state
    // behind script objects; null (the error cleared) when it raised.
    pyObjectRef Value(const std::string& expression) const {
        PyObject* module = PyImport_AddModule(fModule.c_str()); // borrowed
        PyObject* dict = module ? PyModule_GetDict(module) : nullptr;
        pyObjectRef result(dict ? PyRun_String(expression.c_str(), Py_eval_input, dict, dict)
                                : nullptr);
        if (!result)
            PyErr_Clear();
        return result;
    }

    std::string Globals() const { return "vars(__import__('sys').modules['" + fModule + "'])"; }

    std::string fModule;
};

} // namespace mediatest
