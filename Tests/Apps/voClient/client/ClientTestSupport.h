// The frame of the client object's tests.
//
// Every test runs with a test resource manager and its dispatcher, an empty
// init folder in the program's temporary user data directory, the pipeline
// parameters and global switches as the program started with them, and a
// fake device enumerator that offers the devices a test puts in
// FakeDevices() (none by default; the null pipeline serves their records).
// The client is made on a thread of its own, as the loader makes it, and
// ended as the loader ends it (EndClient): Shutdown, then the maker's
// reference when the client never gave it to kClient_KEY.
#pragma once

#include "Apps/voClient/voClient.h"
#include "support/TestResMgr.h"
#include "voPipeline.h"
#include "voPipeline/crG3DDeviceSelector.h"

#include <functional>
#include <string>
#include <vector>

namespace clienttest {

// The devices the fake enumerator appends; cleared before each test.
std::vector<crG3DDeviceRecord>& FakeDevices();
// A device of a type that gives the null pipeline, with 640 x 480,
// 800 x 600 and 1024 x 768 at 32 bits.
crG3DDeviceRecord FakeDevice(bool pixelShaders);

// The names that "ClientTest.Ran NAME" lines of console files recorded.
std::vector<std::string>& RanFiles();

// The init folder and files in it.
std::string InitDir();
std::string InitFile(const std::string& name);
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
// Writes the text in the encrypted-stream format.
void WriteEnciphered(const std::string& path, const std::string& text);
// Reads a file of either form.
std::string ReadEither(const std::string& path);

// "audio.ini" as the client writes it.
std::string DefaultAudioIni();
// "graphics.ini" for the given defaults.
std::string GraphicsIni(const voPipeline::PipelineParams& p);

// The test resource manager, noting every key it makes, in order.
class KeyOrderResMgr : public test::TestResMgr {
public:
    voKey NewKey(voUoid& newUoid, crKeyedObject* object) override {
        fNewKeys.push_back(newUoid);
        return test::TestResMgr::NewKey(newUoid, object);
    }
    using test::TestResMgr::NewKey;
    std::vector<voUoid> fNewKeys;
};

class ClientTest : public test::BasicResMgrFixture<KeyOrderResMgr> {
protected:
    void SetUp() override;
    void TearDown() override;

    // Constructs the client on a thread of its own; the test holds a
    // reference besides the maker's.
    voClient* MakeClient();
    template <class T>
    T* MakeClientOf() {
        T* made = nullptr;
        IMake([&made] { made = new T; });
        fClient = made;
        fHold = made;
        return made;
    }
    // Shutdown as the loader's end runs it; the test's own reference stays
    // until the test ends. Returns Shutdown's result.
    bool EndClient();
    // Ends the client when the test has not, and lets it go: the next
    // MakeClient starts afresh.
    void DropClient();
    // Lets go of the test's reference without ending the client.
    void ForgetClient() {
        fHold = nullptr;
        fClient = nullptr;
        fEnded = false;
    }

    voClient* fClient = nullptr;
    crRef<voClient> fHold;

private:
    void IMake(const std::function<void()>& make);
    bool fEnded = false;
    voPipeline::PipelineParams fSavedInitial;
    voPipeline::PipelineParams fSavedDefault;
    uint8_t fSavedChop = 0;
    int fSavedCap = 0;
};

} // namespace clienttest
