// Shared pieces of the scene tests: a real resource manager over a
// temporary data folder, drawables with spans at known places, scene nodes,
// and pages written with the page writer and read back.
//
// Spans come from the drawable tests' maker: a span with tag t is a strip
// from x = 10t to 10t + 3 at z = t, so with the viewer at the origin a span
// with a larger tag is farther away.
#pragma once

#include "PubUtilLib/voDrawable/DrawableTestSupport.h"
#include "support/PageResMgr.h"
#include "vnKeyedObject/voKeyImp.h"
#include "vnMessage/voRefMsg.h"
#include "voDispatchBase.h"
#include "voDrawable/voSpaceTree.h"
#include "voResMgr/voPageWriter.h"
#include "voResMgr/voResManager.h"
#include "voScene/voSceneNode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace scenetest {

class SceneTest : public test::PageResMgrFixture {
public:
    void SetUp() override {
        PageResMgrFixture::SetUp();
        fMgr->CreatePage(kLoc, "SceneAge", "Room");
    }
    void TearDown() override {
        // Nodes first: they hold references to the others.
        UnloadLoaded(fNodeKeys);
        fNodeKeys.clear();
        PageResMgrFixture::TearDown();
    }

    // A keyed object of the page at loc.
    template <class T>
    T* Make(const std::string& name, const voLocation& loc = kLoc) {
        auto* obj = new T;
        const voKey key = fMgr->NewKey(name.c_str(), obj, loc); // takes the reference
        (voSceneNode::ConvertNoRef(obj) ? fNodeKeys : fKeys).push_back(key);
        return obj;
    }

    voSceneNode* MakeNode(const std::string& name, const voLocation& loc = kLoc) {
        return Make<voSceneNode>(name, loc);
    }

    // A drawable with one span per tag, the given native properties and
    // render level.
    voDrawableSpans* MakeDrawable(const std::string& name, std::vector<float> tags,
                                  uint32_t props = 0, uint32_t level = 0,
                                  const voLocation& loc = kLoc) {
        auto* d = Make<voDrawableSpans>(name, loc);
        if (!tags.empty())
            drawtest::Append(*d, tags);
        if (props)
            d->SetNativeProperty(static_cast<int>(props), true);
        d->SetRenderLevel(voRenderLevel(level));
        return d;
    }

    // A reference message of the node's kind, delivered straight to the node.
    static bool Deliver(voSceneNode* node, crKeyedObject* obj, uint8_t context, int8_t type) {
        auto* msg = new voNodeRefMsg(node->GetKey(), context, -1, type);
        msg->SetRef(obj);
        const bool handled = node->MsgReceive(msg);
        msg->UnRef();
        return handled;
    }

    // An active node reference asked through the resource manager, as
    // objects ask for one: delivered at once when obj is loaded.
    void Attach(voSceneNode* node, crKeyedObject* obj, int8_t type) {
        auto* msg = new voNodeRefMsg(node->GetKey(), voRefMsg::kOnCreate, -1, type);
        fMgr->AddViaNotify(obj->GetKey(), msg, voRefFlags::kActiveRef);
    }

    // Writes the page at loc with the given objects, unloads them and
    // registers the written file. Returns false when writing failed.
    bool WritePage(const std::vector<voKey>& keys, const voLocation& loc, const std::string& page) {
        voPageInfo info;
        info.SetLocation(loc);
        info.SetAge("SceneAge");
        info.SetPage(page.c_str());
        voPageWriter writer(fMgr, info);
        for (const voKey& key : keys) {
            if (!writer.AddObject(key))
                return false;
        }
        const std::string path = fDir / ("SceneAge_District_" + page + ".vrp");
        if (!writer.WriteFile(path.c_str()))
            return false;
        // Objects are dropped node first, as a page going away drops them.
        UnloadLoaded(keys);
        crgResMgr::Dispatch()->MsgQueueProcess();
        return fMgr->AddSinglePage(path.c_str()) != nullptr;
    }

    // The object of a key of a page read from file, loaded now.
    template <class T>
    T* Load(const voLocation& loc, const std::string& name) {
        const voKey key = fMgr->FindKey(voUoid(loc, T::Index(), name.c_str()));
        if (!key)
            return nullptr;
        (T::Index() == voSceneNode::Index() ? fNodeKeys : fKeys).push_back(key);
        T* obj = T::ConvertNoRef(key->VerifyLoaded());
        crgResMgr::Dispatch()->MsgQueueProcess();
        return obj;
    }

    static constexpr voLocation kLoc = voLocation(0x150);

    std::vector<voKey> fNodeKeys; // unloaded first
};

} // namespace scenetest
