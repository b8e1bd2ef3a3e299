// The frame of the client tests that page rooms in: the real resource
// manager over a "dat" folder of pages written by the page writer, in a
// working directory of the test's own, and a client made and started as
// the loader makes and starts it (construction on a thread of its own, the
// null pipeline of a fake device, StartInit).
//
// A room is a page with one scene node whose generic pool names the page's
// other objects (plain scene objects), so that paging it in reads every
// object of the page. Pages are written first (WriteRoom, WriteAgeFile) and
// registered by RestartManager, as at program start.
#pragma once

#include "ClientTestSupport.h"

#include "support/RecordingReceiver.h"
#include "support/TempDir.h"
#include "voResMgr/voResManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace clienttest {

class ClientPagesTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The page of age and page at loc: a scene node named "{page}Node" and
    // objects objects "{page}Obj{i}".
    // Without withNode the page has no scene node, and no page-in of it can
    // succeed.
    void WriteRoom(const std::string& age, const std::string& page, const voLocation& loc,
                   int objects, bool withNode = true);
    // "{age}.age" in the data folder.
    void WriteAgeFile(const std::string& age, const std::string& text);
    // A new manager that registers every page of the data folder.
    void RestartManager();

    // Construction, pipeline and StartInit.
    voClient* StartClient();
    // Shutdown as the loader's end runs it; the test's reference stays.
    void EndClient();

    // A receiver of every message of the exact class, on a key of its own.
    test::RecordingReceiver* Listen(uint16_t classIndex);

    // Sends msg to the client through the dispatcher.
    void SendToClient(voMessage* msg);

    static voKey FixedKey(voFixedKeyId id);

    test::TempDir fDir;
    std::filesystem::path fOldCwd;
    voResManager* fMgr = nullptr;
    voClient* fClient = nullptr;
    crRef<voClient> fHold;
    bool fEnded = false;
    std::vector<voKey> fListenerKeys;

private:
    void IStartManager();
    void IStopManager();
    voPipeline::PipelineParams fSavedInitial;
    voPipeline::PipelineParams fSavedDefault;
    int fListeners = 0;
};

} // namespace clienttest
