// PageResMgrFixture: the real resource manager over a temporary data folder,
// installed as the process's manager for each test, for tests that write
// pages with the page writer and read them back.
//
// A test lists in fKeys the keys whose objects it made or read; the teardown
// unloads those still loaded, shuts the manager down and checks that no key
// record outlived it. A subclass that must let go of something first (keys
// of its own, a simulation) does so in its TearDown and then calls this one.
// Header-only: the programs that use it link the resource library, the
// support library does not.
#pragma once

#include "support/TempDir.h"
#include "voResMgr/voLocalization.h"
#include "voResMgr/voOwnerlessKeys.h"
#include "voResMgr/voPageWriter.h"
#include "voResMgr/voResManager.h"
#include "voResMgr/voResMgrSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test {

class PageResMgrFixture : public testing::Test {
protected:
    void SetUp() override {
        voResMgrSettings::Get().Reset();
        voLocalization::SetLanguage(voLocalization::kEnglish);
        fMgr = new voResManager(voFileName(fDir.Path().string().c_str()));
        crgResMgr::Init(fMgr);
        fMgr->UnRef(); // crgResMgr holds it now
    }
    void TearDown() override {
        UnloadLoaded(fKeys);
        fKeys.clear();
        crgResMgr::Shutdown();
        fMgr = nullptr;
        voResMgrSettings::Get().Reset();
        EXPECT_EQ(voOwnerlessKeys::GetNumAdopted(), 0u) << "key records leaked";
    }

    // Unloads the objects of those keys that are loaded, in order.
    void UnloadLoaded(const std::vector<voKey>& keys) {
        for (const voKey& key : keys) {
            if (key->ObjectIsLoaded())
                fMgr->Unload(key);
        }
    }

    // Writes the objects of keys with the page writer as the page at loc of
    // that age, in the data folder under the name the manager gives such a
    // page; returns the file's path.
    std::string WritePageFile(const std::vector<voKey>& keys, const voLocation& loc,
                              const std::string& age, const std::string& page) {
        voPageInfo info;
        info.SetLocation(loc);
        info.SetAge(age.c_str());
        info.SetPage(page.c_str());
        voPageWriter writer(fMgr, info);
        for (const voKey& key : keys)
            EXPECT_TRUE(writer.AddObject(key)) << key->GetName().c_str();
        const std::string path = fDir / (age + "_District_" + page + ".vrp");
        EXPECT_TRUE(writer.WriteFile(path.c_str())) << path;
        return path;
    }

    TempDir fDir;
    voResManager* fMgr = nullptr;
    std::vector<voKey> fKeys;
};

} // namespace test
