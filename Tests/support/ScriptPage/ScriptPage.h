// ScriptPageFixture: a page written by the page writer with scene objects,
// logic modifiers and script modifiers with parameters, read back by the
// real resource manager, with the script engine of ScriptPacks running (its
// fixture tree holds the tests' own glue and the script-modifier scripts
// xRecorder, xSwitch and xNoInst; see ScriptPackTree.h).
//
// A test builds the page's objects with the Add functions, writes the page
// (every object is dropped and read again from the file when loaded) and
// loads the objects it names. xRecord.events is emptied before each test.
// Header-only, like PageResMgrFixture: the program links the resource,
// modifier and script libraries and registers their creatables once.
#pragma once

#include "CoreLib/crStream.h"
#include "support/PageResMgr.h"
#include "support/ScriptPacks/ScriptPacks.h"
#include "vfPython/voPythonFileMod.h"
#include "vnMessage/voTimeMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "voDispatchBase.h"
#include "voFile/voStreamSource.h"
#include "voModifier/voLogicModifier.h"
#include "voSDL/voSDLMgr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace test {

class ScriptPageFixture : public PageResMgrFixture {
protected:
    static constexpr voLocation kScriptLoc = voLocation(0x1A0);
    static constexpr voLocation kOtherLoc = voLocation(0x1A1);

    void SetUp() override {
        PageResMgrFixture::SetUp();
        ASSERT_TRUE(StartScriptEngine());
        ASSERT_TRUE(
            RunScript("import xRecord\nxRecord.events.clear()\nxRecord.failUpdate = False\n"));
        ASSERT_TRUE(fMgr->CreatePage(kScriptLoc, "ScriptAge", "Scripts"));
        ASSERT_TRUE(fMgr->CreatePage(kOtherLoc, "ScriptAge", "Others"));
    }

    void TearDown() override {
        fScriptPage.clear();
        fOtherPage.clear();
        UnloadLoaded(fKeys);
        fKeys.clear();
        crgResMgr::Dispatch()->MsgQueueProcess();
        // What the scripts kept (noted events, the last error's frames, the
        // modules left to the cycle collector) may hold keys.
        EXPECT_TRUE(RunScript("import xRecord, sys, gc\nxRecord.events.clear()\n"
                              "sys.last_type = sys.last_value = sys.last_traceback = None\n"
                              "gc.collect()\n"));
        PageResMgrFixture::TearDown();
    }

    // ---- Building a page ----
    // A scene object of that name.
    voKey AddSceneObject(const std::string& name, const voLocation& loc = kScriptLoc) {
        auto* so = new voSceneObject;
        const voKey key = fMgr->NewKey(name.c_str(), so, loc);
        Page(loc).push_back(key);
        return key;
    }
    // A script modifier for the script file, with those parameters, listed
    // by each scene object of targets.
    voKey AddScriptMod(const std::string& name, const std::string& file,
                       const std::vector<voPythonParameter>& params,
                       const std::vector<voKey>& targets, const voLocation& loc = kScriptLoc) {
        auto* mod = new voPythonFileMod;
        for (const voPythonParameter& param : params)
            mod->AddParameter(param);
        const voKey key = fMgr->NewKey(name.c_str(), mod, loc);
        for (const voKey& target : targets)
            voSceneObject::ConvertNoRef(target->ObjectIsLoaded())->AddModifier(mod);
        // Named after the targets joined, so that the script runs only in
        // the modifier read back from the page.
        mod->SetSourceFile(file.c_str());
        Page(loc).push_back(key);
        return key;
    }
    // A logic modifier without conditions that triggers again and again.
    voKey AddLogicMod(const std::string& name, const voLocation& loc = kScriptLoc) {
        auto* mod = new voLogicModifier;
        mod->SetFlag(voLogicModBase::kMultiTrigger);
        const voKey key = fMgr->NewKey(name.c_str(), mod, loc);
        Page(loc).push_back(key);
        return key;
    }
    // A keyed object of another class, found by class index alone.
    voKey AddNamed(const std::string& name, crKeyedObject* obj,
                   const voLocation& loc = kScriptLoc) {
        const voKey key = fMgr->NewKey(name.c_str(), obj, loc);
        Page(loc).push_back(key);
        return key;
    }

    // Writes the pages built so far, drops every object and registers the
    // files, so that what is loaded next comes from them.
    void WritePages() {
        for (auto* page : {&fScriptPage, &fOtherPage}) {
            if (page->empty())
                continue;
            const bool script = page == &fScriptPage;
            fFiles.push_back(WritePageFile(*page, script ? kScriptLoc : kOtherLoc, "ScriptAge",
                                           script ? "Scripts" : "Others"));
        }
        for (auto* page : {&fScriptPage, &fOtherPage}) {
            for (const voKey& key : *page) {
                if (key->ObjectIsLoaded())
                    fMgr->Unload(key);
            }
            page->clear();
        }
        crgResMgr::Dispatch()->MsgQueueProcess();
        for (const std::string& file : fFiles)
            ASSERT_TRUE(fMgr->AddSinglePage(file.c_str()));
    }

    // ---- Reading it back ----
    voKey Find(const std::string& name, uint16_t classIdx, const voLocation& loc = kScriptLoc) {
        return fMgr->FindKey(voUoid(loc, classIdx, name.c_str()));
    }
    // Loads the object of that name and class and delivers what its load
    // sent; the key is unloaded at teardown.
    crKeyedObject* Load(const std::string& name, uint16_t classIdx,
                        const voLocation& loc = kScriptLoc) {
        const voKey key = Find(name, classIdx, loc);
        if (!key)
            return nullptr;
        crKeyedObject* obj = key->VerifyLoaded();
        crgResMgr::Dispatch()->MsgQueueProcess();
        fKeys.push_back(key);
        return obj;
    }
    voSceneObject* LoadObject(const std::string& name, const voLocation& loc = kScriptLoc) {
        return voSceneObject::ConvertNoRef(Load(name, voSceneObject::Index(), loc));
    }
    voPythonFileMod* LoadedScriptMod(const std::string& name, const voLocation& loc = kScriptLoc) {
        const voKey key = Find(name, voPythonFileMod::Index(), loc);
        return key ? voPythonFileMod::ConvertNoRef(key->ObjectIsLoaded()) : nullptr;
    }

    // Sends one evaluation to every receiver registered for it.
    void Evaluate(double secs, float delta) {
        // Stamped now: a message stamped with secs might wait for that time.
        auto* eval = new voEvalMsg;
        eval->SetSeconds(secs);
        eval->SetDelSeconds(delta);
        eval->SetBCastFlag(voMessage::kBCastByExactType);
        crgResMgr::Dispatch()->MsgSend(eval);
        crgResMgr::Dispatch()->MsgQueueProcess();
    }

    // What the scripts noted, as its text, and a script value as text.
    static std::string Events() { return Eval("repr(__import__('xRecord').events)"); }
    static std::string Eval(const std::string& expression) {
        if (!RunScript(("_result = " + expression + "\n").c_str()))
            return "<raised>";
        PyObject* main = PyImport_AddModule("__main__"); // borrowed
        PyObject* result = PyDict_GetItemString(PyModule_GetDict(main), "_result");
        return result && PyUnicode_Check(result) ? PyUnicode_AsUTF8(result) : "<not text>";
    }

    // The state manager made again with the one description file text,
    // placed as dir/file in the in-memory file table (the test sets the
    // manager back: DeInit and the folder "SDL").
    static void UseStateDescriptions(const char* dir, const char* file, const char* text) {
        voSDLMgr* mgr = voSDLMgr::GetInstance();
        mgr->DeInit();
        mgr->SetSDLDir(dir);
        auto stream = std::make_unique<crRAMStream>();
        stream->Write(static_cast<uint32_t>(std::strlen(text)), text);
        stream->Rewind();
        voStreamSource::GetInstance()->InsertFile(voFileName::Join(dir, file), std::move(stream));
        mgr->Init();
    }

    // Parameters
    static voPythonParameter Param(int32_t id, int32_t type) {
        voPythonParameter param;
        param.fID = id;
        param.fValueType = type;
        return param;
    }
    static voPythonParameter IntParam(int32_t id, int32_t value) {
        voPythonParameter param = Param(id, voPythonParameter::kInt);
        param.datarecord.fIntNumber = value;
        return param;
    }
    static voPythonParameter BoolParam(int32_t id, bool value) {
        voPythonParameter param = Param(id, voPythonParameter::kbool);
        param.datarecord.fBool = value;
        return param;
    }
    static voPythonParameter StringParam(int32_t id, const char* text) {
        voPythonParameter param = Param(id, voPythonParameter::kString);
        param.fString = text;
        return param;
    }
    static voPythonParameter KeyParam(int32_t id, int32_t type, const voKey& key) {
        return voPythonParameter(id, type, key);
    }

private:
    std::vector<voKey>& Page(const voLocation& loc) {
        return loc == kScriptLoc ? fScriptPage : fOtherPage;
    }

    std::vector<voKey> fScriptPage;
    std::vector<voKey> fOtherPage;
    std::vector<std::string> fFiles;
};

} // namespace test
