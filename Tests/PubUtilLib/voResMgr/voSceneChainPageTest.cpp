// A page that hangs its scene objects one below the other, read by the
// resource manager: each object's coordinate interface names the next
// object as its one child. Every attach costs what it adds (the net group
// walk stops where the group is already set), and a hierarchy deeper than
// the coordinate interface's bound is cut there with a line, so that no
// walk up or down it goes deeper.
#include "ResMgrTestSupport.h"

#include "support/PeakHeap.h"
#include "support/SceneChainPage.h"
#include "support/UserData.h"
#include "vnMessage/vnMessageSceneCreatable.h"
#include "vnModifier/vnModifierCreatable.h"
#include "vnNetCommon/vnNetCommonCreatable.h"
#include "vnSceneObject/vnSceneObjectCreatable.h"

#include <gtest/gtest.h>

namespace restest {
namespace {

using SceneChainPageTest = ResMgrTest;

// Levels from the coordinate interface up to its root.
size_t DepthOf(const voCoordinateInterface* ci) {
    size_t depth = 0;
    for (; ci && ci->GetParent(); ci = ci->GetParent())
        ++depth;
    return depth;
}

TEST_F(SceneChainPageTest, ADeepChainLoadsLinkedUpToTheDepthBound) {
    constexpr int kBound = int(voCoordinateInterface::kMaxDepth);
    struct Case {
        int count;
        bool deepestFirst;
        size_t refused; // links past the bound
    };
    const Case cases[] = {
        {200, false, 0},
        {200, true, 0},
        {kBound + 100, false, 1},
        {kBound + 100, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << (c.deepestFirst ? " deepest first" : ""));
        const voLocation loc(0x300);
        const std::string path = PagePath("ChainAge", "Chain");
        ASSERT_TRUE(test::WriteSceneChain(fMgr, loc, path, c.count, c.deepestFirst));
        StopManager();
        StartManager();
        const size_t linesBefore = test::RefusalLines().size();
        test::PeakHeap::Reset();
        const std::vector<voKey> keys =
            test::ReadSceneChain(fMgr, loc, path, c.count, c.deepestFirst);
        const size_t peak = test::PeakHeap::Peak();

        size_t loaded = 0, roots = 0, deepest = 0;
        for (const voKey& key : keys) {
            auto* so = key ? voSceneObject::ConvertNoRef(key->ObjectIsLoaded()) : nullptr;
            const voCoordinateInterface* ci = so ? so->GetCoordinateInterface() : nullptr;
            if (!ci)
                continue;
            ++loaded;
            roots += ci->GetParent() ? 0 : 1;
            deepest = std::max(deepest, DepthOf(ci));
        }
        EXPECT_EQ(loaded, size_t(c.count));
        // Every link is made but the ones that would pass the bound.
        EXPECT_EQ(roots, 1 + c.refused);
        EXPECT_LE(deepest, size_t(kBound));
        const std::vector<std::string> lines = test::RefusalLines();
        size_t deepLines = 0;
        for (size_t i = linesBefore; i < lines.size(); ++i)
            deepLines += lines[i].find("levels below its root") != std::string::npos ? 1 : 0;
        EXPECT_EQ(deepLines, c.refused);
        // The objects, their keys and interfaces: a few times the page's
        // bytes, never what a walk per attach would add.
        if (test::PeakHeap::Available()) {
            EXPECT_LT(peak, 40 * std::filesystem::file_size(path) + (size_t(1) << 20));
        }
        StopManager();
        std::filesystem::remove(path);
        StartManager();
    }
}

} // namespace
} // namespace restest
