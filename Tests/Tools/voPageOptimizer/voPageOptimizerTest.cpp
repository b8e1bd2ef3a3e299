// voPageOptimizer run as a process on scene pages that the page writer wrote
// out of load order; the rewritten pages are read back with the resource
// manager.
#include "support/PageIndex.h"
#include "support/PageResMgr.h"
#include "support/ToolProcess.h"
#include "support/UserData.h"

#include "vnKeyedObject/voKeyImp.h"
#include "vnKeyedObject/voKeyedObjectCreatable.h"
#include "vnKeyedObject/voMsgForwarder.h"
#include "vnMessage/voRefMsg.h"
#include "vnMessage/voRefMsgCreatable.h"
#include "vnSceneObject/vnSceneObjectCreatable.h"
#include "vnSceneObject/voSceneObject.h"
#include "voDispatchBase.h"
#include "voScene/voSceneCreatable.h"
#include "voScene/voSceneNode.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

const std::string kTool = VOPAGEOPTIMIZER_PATH;

// The record bytes of every key of a page, by object name.
std::map<std::string, std::string> RecordsByName(const std::string& file) {
    test::PageIndex index;
    EXPECT_TRUE(index.Read(file));
    std::map<std::string, std::string> records;
    for (const test::PageIndex::Class& entry : index.fClasses) {
        for (const test::PageIndex::Key& key : entry.fKeys)
            records[key.fUoid.GetObjectName().c_str()] = file.substr(key.fStart, key.fLength);
    }
    return records;
}

// Object names by record offset: the order the records lie in.
std::vector<std::string> NamesInFileOrder(const std::string& file) {
    test::PageIndex index;
    EXPECT_TRUE(index.Read(file));
    std::map<uint32_t, std::string> byStart;
    for (const test::PageIndex::Class& entry : index.fClasses) {
        for (const test::PageIndex::Key& key : entry.fKeys)
            byStart[key.fStart] = key.fUoid.GetObjectName().c_str();
    }
    std::vector<std::string> names;
    for (const auto& [start, name] : byStart)
        names.push_back(name);
    return names;
}

class voPageOptimizerTest : public test::PageResMgrFixture {
protected:
    static constexpr voLocation kLoc = voLocation(0x4321);

    void SetUp() override {
        PageResMgrFixture::SetUp();
        fMgr->CreatePage(kLoc, "OptAge", "Room");
    }
    void TearDown() override {
        // The node first: it holds references to the others.
        UnloadLoaded(fNodeKeys);
        fNodeKeys.clear();
        PageResMgrFixture::TearDown();
    }

    // A scene node holding the scene objects "First" and "Second", an
    // unattached scene object "Loose" and a forwarder "Other", written in
    // the order given by names; returns the page's path. The objects are
    // unloaded afterwards, so the page is read back from the file.
    std::string WriteScenePage(const std::vector<std::string>& names) {
        auto* node = new voSceneNode;
        std::map<std::string, voKey> keys;
        keys["Node"] = fMgr->NewKey("Node", node, kLoc);
        for (const char* name : {"First", "Second", "Loose"})
            keys[name] = fMgr->NewKey(name, new voSceneObject, kLoc);
        keys["Other"] = fMgr->NewKey("Other", new voMsgForwarder, kLoc);
        for (const char* name : {"First", "Second"}) {
            auto* msg =
                new voNodeRefMsg(keys["Node"], voRefMsg::kOnCreate, -1, voNodeRefMsg::kObject);
            fMgr->AddViaNotify(keys[name], msg, voRefFlags::kActiveRef);
        }
        EXPECT_EQ(node->GetSceneObjects().size(), 2u);

        std::vector<voKey> order;
        for (const std::string& name : names)
            order.push_back(keys.at(name));
        const std::string path = WritePageFile(order, kLoc, "OptAge", "Room");
        fNodeKeys.push_back(keys["Node"]);
        UnloadLoaded(fNodeKeys);
        for (const char* name : {"First", "Second", "Loose", "Other"})
            fKeys.push_back(keys[name]);
        UnloadLoaded(fKeys);
        crgResMgr::Dispatch()->MsgQueueProcess();
        return path;
    }

    ToolResult Optimize(const std::string& path) {
        return RunTool(kTool, {path}, fDir.Path().string());
    }

    static std::string Line(const std::string& path, const std::string& outcome) {
        return "Optimizing " + path + "..." + outcome + "\n";
    }
    // A page left as it was: the line on standard output ends empty and
    // standard error says why.
    static std::string Failure(const std::string& path, const std::string& why) {
        return "voPageOptimizer: " + path + ": " + why + "; it is left as it was\n";
    }

    std::vector<voKey> fNodeKeys; // unloaded first
};

TEST_F(voPageOptimizerTest, RewritesThePageInLoadOrderAndKeepsWhatItHolds) {
    const std::string path = WriteScenePage({"Other", "Second", "Loose", "Node", "First"});
    const std::string before = test::TempDir::ReadFile(path);
    ASSERT_FALSE(before.empty());

    const ToolResult result = Optimize(path);
    EXPECT_EQ(result.out, Line(path, "complete"));
    EXPECT_EQ(result.status, 0);
    const std::string after = test::TempDir::ReadFile(path);

    // Same size and header; the node's record first, then the objects it
    // loads, then the records never read, in key-list order (scene objects
    // before forwarders).
    test::PageIndex oldIndex, newIndex;
    ASSERT_TRUE(oldIndex.Read(before));
    ASSERT_TRUE(newIndex.Read(after));
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.substr(0, oldIndex.fInfo.GetDataStart()),
              before.substr(0, oldIndex.fInfo.GetDataStart()));
    const std::vector<std::string> order = NamesInFileOrder(after);
    ASSERT_EQ(order.size(), 5u);
    EXPECT_EQ(order[0], "Node");
    EXPECT_EQ(std::set<std::string>(order.begin() + 1, order.begin() + 3),
              (std::set<std::string>{"First", "Second"}));
    EXPECT_EQ(order[3], "Loose");
    EXPECT_EQ(order[4], "Other");

    // The index points at the moved records: each name finds the bytes it
    // had, and only the offsets of the index changed.
    EXPECT_EQ(RecordsByName(after), RecordsByName(before));
    newIndex.fData = oldIndex.fData; // the records, compared above
    for (test::PageIndex* index : {&oldIndex, &newIndex}) {
        for (test::PageIndex::Class& entry : index->fClasses) {
            for (test::PageIndex::Key& key : entry.fKeys)
                key.fStart = 0;
        }
    }
    EXPECT_EQ(newIndex.Write(), oldIndex.Write());

    // The page still loads through the resource manager with its objects.
    ASSERT_NE(fMgr->AddSinglePage(path.c_str()), nullptr);
    const voKey nodeKey = fMgr->FindKey(voUoid(kLoc, voSceneNode::Index(), "Node"));
    ASSERT_TRUE(nodeKey);
    fNodeKeys.push_back(nodeKey);
    auto* node = voSceneNode::ConvertNoRef(nodeKey->VerifyLoaded());
    crgResMgr::Dispatch()->MsgQueueProcess();
    ASSERT_NE(node, nullptr);
    std::set<std::string> objects;
    for (voSceneObject* obj : node->GetSceneObjects()) {
        objects.insert(obj->GetKeyName().c_str());
        fKeys.push_back(obj->GetKey());
    }
    EXPECT_EQ(objects, (std::set<std::string>{"First", "Second"}));

    // A second run finds nothing to move and changes no byte.
    const ToolResult again = Optimize(path);
    EXPECT_EQ(again.out, Line(path, "already optimized."));
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(test::TempDir::ReadFile(path), after);
}

TEST_F(voPageOptimizerTest, APageAlreadyInLoadOrderIsLeftAlone) {
    const std::string path = WriteScenePage({"Node", "First", "Second", "Loose", "Other"});
    const std::string before = test::TempDir::ReadFile(path);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    const ino_t inode = st.st_ino;

    const ToolResult result = Optimize(path);
    EXPECT_EQ(result.out, Line(path, "already optimized."));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(test::TempDir::ReadFile(path), before);
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_ino, inode) << "the page file itself was not replaced";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(fDir.Path()),
                            std::filesystem::directory_iterator()),
              1)
        << "no temporary page left behind";
}

// Pages the header cannot describe after a rewrite are left byte for byte:
// bytes between the records and the index, one record running into the
// next (with the lost bytes made up after it, so the sizes still agree),
// bytes after the index.
TEST_F(voPageOptimizerTest, PagesNotLaidOutAsWrittenAreLeftByteForByte) {
    const std::string path = WriteScenePage({"Other", "Second", "Loose", "Node", "First"});
    const std::string written = test::TempDir::ReadFile(path);
    struct Case {
        const char* what;
        std::function<std::string(test::PageIndex&)> edit;
        const char* outcome;
    };
    const std::vector<Case> cases = {
        {"a gap before the index",
         [](test::PageIndex& index) {
             index.fData += std::string(4, '\0');
             return index.Write();
         },
         "its records do not fill the data area"},
        {"an overlap made up by a gap",
         [](test::PageIndex& index) {
             index.Find(voMsgForwarder::Index())->fKeys[0].fLength += 4; // "Other" runs on
             index.fData += std::string(4, '\0');
             return index.Write();
         },
         "its records do not fill the data area"},
        {"bytes after the index", [](test::PageIndex& index) { return index.Write(4); },
         "its key index does not match the page"},
    };
    for (const Case& c : cases) {
        test::PageIndex index;
        ASSERT_TRUE(index.Read(written));
        const std::string page = c.edit(index);
        fDir.WriteFile("OptAge_District_Room.vrp", page);
        const ToolResult result = Optimize(path);
        EXPECT_EQ(result.out, Line(path, "")) << c.what;
        EXPECT_EQ(result.err, Failure(path, c.outcome)) << c.what;
        EXPECT_EQ(result.status, 1) << c.what;
        EXPECT_EQ(test::TempDir::ReadFile(path), page) << c.what;
    }
}

TEST_F(voPageOptimizerTest, FailuresLeaveThePageAndEndWithAStatus) {
    // Wrong argument counts.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"a.vrp", "b.vrp"}}) {
        const ToolResult result = RunTool(kTool, args, fDir.Path().string());
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "voPageOptimizer: wrong number of arguments\n"
                              "Usage: voPageOptimizer <page file>\n");
        EXPECT_EQ(result.status, 1);
    }

    // A name that is no readable page says what is wrong with it.
    const std::string missing = fDir / "missing.vrp";
    const std::string folder = fDir / "folder.vrp";
    std::filesystem::create_directories(folder);
    for (const auto& [name, why] : {std::pair{missing, std::string("No such file or directory")},
                                    std::pair{folder, std::string("Is a directory")}}) {
        const ToolResult result = Optimize(name);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "voPageOptimizer: cannot read " + name + " (" + why + ")\n");
        EXPECT_EQ(result.status, 1);
    }
    EXPECT_FALSE(std::filesystem::exists(missing));

    // A page without a scene node.
    const std::string empty = fDir.WriteFile("empty.vrp", std::string(64, '\0'));
    const ToolResult noNode = Optimize(empty);
    EXPECT_EQ(noNode.out, Line(empty, ""));
    EXPECT_EQ(noNode.err, Failure(empty, "it has no single scene node"));
    EXPECT_EQ(noNode.status, 1);

    // A page whose temporary copy cannot be made: a name of 251 bytes fits
    // in the 255 a name may hold, but with even the shortest ".{pid}.{n}.tmp"
    // tail (8 bytes) no temporary name does, whatever the process id.
    const std::string path = WriteScenePage({"Other", "Node", "First", "Second", "Loose"});
    const std::string before = test::TempDir::ReadFile(path);
    const std::string longName = fDir / (std::string(247, 'p') + ".vrp");
    std::filesystem::rename(path, longName);
    const ToolResult result = Optimize(longName);
    EXPECT_EQ(result.out, Line(longName, ""));
    EXPECT_EQ(result.err, Failure(longName, "the rewritten copy cannot be written beside it"));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(test::TempDir::ReadFile(longName), before);

    // A folder the optimizer may not write to (not for a user who may
    // write anywhere).
    if (geteuid() != 0) {
        std::filesystem::create_directories(fDir / "locked");
        const std::string locked = fDir / "locked/page.vrp";
        std::filesystem::rename(longName, locked);
        chmod((fDir / "locked").c_str(), 0555);
        const ToolResult denied = Optimize(locked);
        chmod((fDir / "locked").c_str(), 0755);
        EXPECT_EQ(denied.out, Line(locked, ""));
        EXPECT_EQ(denied.err, Failure(locked, "the rewritten copy cannot be written beside it"));
        EXPECT_EQ(denied.status, 1);
        EXPECT_EQ(test::TempDir::ReadFile(locked), before);
    }
}

} // namespace
