// Shared pieces of the resource manager's tests.
//
// ResTestObject: a small keyed object registered with the factory under a
// retired class slot. Its record is its key, a 32-bit value and a list of
// key references, each requested through ReadKeyNotifyMe with a voGenRefMsg
// whose "which" is the reference's position; it notes every reference
// message it receives and the order in which objects of its class are read.
//
// ResMgrTest: installs a real voResManager over a temporary data folder for
// each test and tears it down afterwards, checking that no test object and
// no ownerless key record outlives the test. Pages are made with the
// engine's own page writer (WritePage).
#pragma once

#include "CoreLib/crStream.h"
#include "CoreLib/stFormat.h"
#include "CoreLib/voFileSystem.h"
#include "crResMgr.h"
#include "support/TempDir.h"
#include "vnKeyedObject/crKeyedObject.h"
#include "vnKeyedObject/voKeyImp.h"
#include "vnMessage/voRefMsg.h"
#include "voResMgr/voLocalization.h"
#include "voResMgr/voOwnerlessKeys.h"
#include "voResMgr/voPageWriter.h"
#include "voResMgr/voRegistryNode.h"
#include "voResMgr/voResManager.h"
#include "voResMgr/voResMgrSettings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace restest {

// Retired class slots, so no real class of the engine is displaced.
inline constexpr uint16_t ResTestObjectIDX = UNUSED_voRandomTMModifierIDX;
inline constexpr uint16_t ResTestOtherIDX = UNUSED_voAliasModifierIDX;

inline voKeyImp* Imp(const voKey& key) {
    return static_cast<voKeyImp*>(key.GetKeyData());
}

class ResTestObject : public crKeyedObject {
    VO_CREATABLE(ResTestObject, crKeyedObject)

public:
    struct Received {
        uint8_t fContext;
        int32_t fWhich;
        crKeyedObject* fRef;
    };

    ResTestObject() { ++gLive; }
    ~ResTestObject() override { --gLive; }

    void Read(crStream* stream, crResMgr* mgr) override {
        crKeyedObject::Read(stream, mgr);
        gReadOrder.push_back(GetKeyName());
        fValue = stream->ReadLE32();
        const uint8_t count = stream->ReadByte();
        for (uint8_t i = 0; i < count; ++i) {
            const uint8_t passive = stream->ReadByte();
            auto* msg = new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, i, 0);
            fRefKeys.push_back(mgr->ReadKeyNotifyMe(
                stream, msg, passive ? voRefFlags::kPassiveRef : voRefFlags::kActiveRef));
        }
    }
    void Write(crStream* stream, crResMgr* mgr) override {
        crKeyedObject::Write(stream, mgr);
        stream->WriteLE32(fValue);
        stream->WriteByte(static_cast<uint8_t>(fTargets.size()));
        for (const Target& target : fTargets) {
            stream->WriteByte(target.fPassive ? 1 : 0);
            mgr->WriteKey(stream, target.fKey);
        }
    }

    bool MsgReceive(voMessage* msg) override {
        if (const voGenRefMsg* ref = voGenRefMsg::ConvertNoRef(msg))
            fReceived.push_back({ref->GetContext(), ref->GetWhich(), ref->GetRef()});
        else if (const voRefMsg* plain = voRefMsg::ConvertNoRef(msg))
            fReceived.push_back({plain->GetContext(), -1, plain->GetRef()});
        return crKeyedObject::MsgReceive(msg); // may delete this object
    }

    // The reference messages of one context received so far.
    size_t Count(uint8_t context) const {
        size_t n = 0;
        for (const Received& r : fReceived)
            n += r.fContext == context ? 1 : 0;
        return n;
    }

    struct Target {
        voKey fKey;
        bool fPassive;
    };
    uint32_t fValue = 0;
    std::vector<Target> fTargets; // written
    std::vector<voKey> fRefKeys;  // read back
    std::vector<Received> fReceived;

    inline static int gLive = 0;
    inline static std::vector<ST::string> gReadOrder;
};

// A second keyed class with an empty record beyond its key.
class ResTestOther : public crKeyedObject {
    VO_CREATABLE(ResTestOther, crKeyedObject)
};

// One object of a page made by WritePage.
struct ObjDesc {
    ObjDesc(const char* name, uint32_t value = 0, std::vector<int> refs = {},
            std::vector<int> passiveRefs = {}, bool other = false)
        : fName(name), fValue(value), fRefs(std::move(refs)), fPassiveRefs(std::move(passiveRefs)),
          fOther(other) {}

    const char* fName;
    uint32_t fValue;
    std::vector<int> fRefs;        // indices of other descs
    std::vector<int> fPassiveRefs; // the same, requested passively
    bool fOther;                   // a ResTestOther instead
};

inline const voLocation kTestLoc(0x100);
inline const voLocation kOtherLoc(0x200);

class ResMgrTest : public testing::Test {
protected:
    void SetUp() override {
        voResMgrSettings::Get().Reset();
        voLocalization::SetLanguage(voLocalization::kEnglish);
        ResTestObject::gReadOrder.clear();
        fLiveAtStart = ResTestObject::gLive;
        StartManager();
    }

    void TearDown() override {
        StopManager();
        voResMgrSettings::Get().Reset();
        voLocalization::SetLanguage(voLocalization::kEnglish);
        EXPECT_EQ(ResTestObject::gLive, fLiveAtStart) << "test objects leaked or deleted twice";
        EXPECT_EQ(voOwnerlessKeys::GetNumAdopted(), 0u) << "ownerless key records leaked";
    }

    void StartManager() {
        fMgr = new voResManager(DataPath());
        crgResMgr::Init(fMgr);
        fMgr->UnRef(); // crgResMgr holds it now
    }

    void StopManager() {
        if (!fMgr)
            return;
        UnloadAll();
        crgResMgr::Shutdown();
        fMgr = nullptr;
    }

    voFileName DataPath() const { return voFileName(fDir.Path().string().c_str()); }
    std::string PagePath(const char* age, const char* page) const {
        return fDir / std::string(ST::format("{}_District_{}.vrp", age, page).c_str());
    }

    // Every key of every registered page, and their clones, with a handle.
    std::vector<voKey> AllKeys() {
        struct Collect : voRegistryKeyIterator, voRegistryPageIterator {
            bool EatKey(const voKey& key) override {
                for (size_t i = 0; i < Imp(key)->GetNumClones(); ++i)
                    fKeys.push_back(voKey(Imp(key)->GetCloneByIdx(i)));
                fKeys.push_back(key);
                return true;
            }
            bool EatPage(voRegistryPageNode* page) override { return page->IterateKeys(this); }
            std::vector<voKey> fKeys;
        } collect;
        fMgr->IterateAllPages(&collect);
        return collect.fKeys;
    }

    // Detaches every loaded object of every page (clones first), as a page
    // going away for good would.
    void UnloadAll() {
        for (const voKey& key : AllKeys()) {
            if (key->ObjectIsLoaded())
                fMgr->Unload(key);
        }
    }

    // Writes a page of test objects with the page writer, then drops the
    // in-memory page's objects. Returns the file's path.
    std::string WritePage(const std::vector<ObjDesc>& descs, const voLocation& loc = kTestLoc,
                          const char* age = "TestAge", const char* page = "Room",
                          voPageInfo info = voPageInfo()) {
        voRegistryPageNode* node = fMgr->CreatePage(loc, age, page);
        EXPECT_NE(node, nullptr) << "sequence number taken";
        std::vector<voKey> keys;
        std::vector<ResTestObject*> objects;
        for (const ObjDesc& desc : descs) {
            crKeyedObject* obj = nullptr;
            if (desc.fOther) {
                obj = new ResTestOther;
                objects.push_back(nullptr);
            } else {
                auto* test = new ResTestObject;
                test->fValue = desc.fValue;
                obj = test;
                objects.push_back(test);
            }
            keys.push_back(fMgr->NewKey(desc.fName, obj, loc)); // the key takes obj's reference
        }
        for (size_t i = 0; i < descs.size(); ++i) {
            if (!objects[i])
                continue;
            for (int r : descs[i].fRefs)
                objects[i]->fTargets.push_back({keys[r], false});
            for (int r : descs[i].fPassiveRefs)
                objects[i]->fTargets.push_back({keys[r], true});
        }

        info.SetLocation(loc);
        info.SetAge(age);
        info.SetPage(page);
        voPageWriter writer(fMgr, info);
        for (const voKey& key : keys)
            EXPECT_TRUE(writer.AddObject(key));
        const std::string path = PagePath(age, page);
        EXPECT_TRUE(writer.WriteFile(path.c_str()));

        for (ResTestObject* obj : objects) {
            if (obj)
                obj->fTargets.clear();
        }
        for (const voKey& key : keys)
            fMgr->Unload(key);
        return path;
    }

    // The unique id of an object of a written page, found by name.
    static voUoid NameUoid(const char* name, const voLocation& loc = kTestLoc,
                           uint16_t classType = ResTestObjectIDX) {
        return voUoid(loc, classType, name);
    }

    static ResTestObject* ObjectOf(const voKey& key) {
        return key ? static_cast<ResTestObject*>(ResTestObject::ConvertNoRef(key->ObjectIsLoaded()))
                   : nullptr;
    }

    // Text of "resources.log" so far.
    static std::string ResourcesLog() {
        return test::TempDir::ReadFile(
            voFileName::Join(voFileSystem::GetLogPath(), "resources.0.log").AsString().c_str());
    }

    test::TempDir fDir;
    voResManager* fMgr = nullptr;
    int fLiveAtStart = 0;
};

} // namespace restest
