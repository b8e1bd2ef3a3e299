// The frame of the linking tests: the real resource manager (over a
// temporary data folder), age loader, network client manager, link-effects
// manager and avatar manager, with a recording receiver standing in for the
// client. The test plays the client's part: it reports the rooms the age
// loader asks for as paged in or out, reports the player's avatar as paged
// in, and drives the frames (update, evaluation, time tick).
//
// A subclass that runs the comm layer starts it in StartNetwork (before the
// manager installs its handlers) and stops it in StopNetwork (before the
// manager shuts down).
#pragma once

#include "../voStatusLog/LogTestSupport.h"
#include "support/PageResMgr.h"
#include "support/PumpUntil.h"
#include "support/RecordingReceiver.h"
#include "vnKeyedObject/voFixedKey.h"
#include "vnMessage/voPlayerPageMsg.h"
#include "vnMessage/voTimeMsg.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnTimer/crTimer.h"
#include "voAgeLoader/voAgeLoader.h"
#include "voAvatar/voAvatarMgr.h"
#include "voDispatchBase.h"
#include "voMessage/voInputIfaceMgrMsg.h"
#include "voMessage/voLinkToAgeMsg.h"
#include "voNetClient/voNetClientMgr.h"
#include "voNetClient/voNetLinkEffectsMgr.h"
#include "voNetClient/voNetLinkingMgr.h"
#include "voNetClientComm/voNetComm.h"
#include "voScene/voSceneNode.h"
#include "voStatusLog/voStatusLog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace test {

class LinkingFixture : public PageResMgrFixture {
protected:
    void SetUp() override {
        PageResMgrFixture::SetUp();
        voNetLinkingMgr::DestroyInstance();
        fClient = new RecordingReceiver;
        fClient->RegisterAs(kClient_KEY);
        fNet = new voNetClientMgr;
        fNet->RegisterAs(kNetClientMgr_KEY);
        StartNetwork();
        fNet->Init();
        fLoader = new voAgeLoader;
        voAgeLoader::SetInstance(fLoader);
        fLoader->Init();
        fEffects = new voNetLinkEffectsMgr;
        fEffects->RegisterAs(kLinkEffectsMgr_KEY);
        fEffects->Init();
        voAvatarMgr::Init();
        crgResMgr::Dispatch()->RegisterForExactType(voInputIfaceMgrMsg::Index(), fClient->GetKey());

        fAvatar = fMgr->NewKey("Avatar", new voSceneObject, voLocation(0x7777, 0));
        fKeys.push_back(fAvatar);
        NetCommSetAvatarLoaded(false);
    }
    void TearDown() override {
        voNetLinkingMgr::DestroyInstance();
        voAvatarMgr::ShutDown();
        fEffects->UnRegisterAs(kLinkEffectsMgr_KEY);
        fLoader->Shutdown();
        voAgeLoader::SetInstance(nullptr);
        StopNetwork();
        fNet->Shutdown();
        fClient->UnRegisterAs(kClient_KEY);
        NetCommSetPlayerList({});
        NetCommSetAvatarLoaded(true);
        NetCommGetAge() = NetCommAge();
        fAvatar = voKey(); // the key goes with the resource manager
        fRoomsPagedIn.clear();
        PageResMgrFixture::TearDown();
    }

    // The comm layer's start and stop around the manager's life: none here.
    virtual void StartNetwork() {}
    virtual void StopNetwork() {}

    void Room(uint32_t prefix, const char* age, const char* page) {
        const voLocation loc((prefix << 16) + 33 + 1, 0);
        EXPECT_TRUE(fMgr->CreatePage(loc, age, page));
        fKeys.push_back(fMgr->NewKey(ST::format("{}_{}", age, page), new voSceneNode, loc));
    }

    // One frame of the client: the manager's update (the linking step
    // last), the evaluation broadcast, the time tick, and the rooms the age
    // loader waits for reported as paged in or out.
    void Frame() {
        fNet->Update(crTimer::GetSysSeconds());
        auto* eval = new voEvalMsg;
        eval->Send(fNet->GetKey());
        auto* tick = new voTimeMsg;
        tick->SetSeconds(crTimer::GetSysSeconds());
        tick->SetBCastFlag(voMessage::kBCastByExactType);
        tick->Send();
        for (const voKey& key : std::vector<voKey>(fLoader->GetPendingPageIns())) {
            fRoomsPagedIn.push_back(key);
            fLoader->FinishedPagingInRoom(key);
        }
        for (const voKey& key : std::vector<voKey>(fLoader->GetPendingPageOuts()))
            fLoader->FinishedPagingOutRoom(key);
        crgResMgr::Dispatch()->MsgQueueProcess();
    }
    // Frames until done() holds; false after many frames.
    bool FramesUntil(const std::function<bool()>& done, int maxFrames = 200) {
        for (int i = 0; i < maxFrames && !done(); ++i)
            Frame();
        return done();
    }
    // Frames with short pauses, for work of peers and threads, until done()
    // holds; false when the time is up.
    bool PumpFramesUntil(const std::function<bool()>& done,
                         std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
        return PumpUntil(
            done, [this] { Frame(); }, timeout);
    }

    std::vector<std::string> NetLogLines(const std::string& part) const {
        return logtest::Peek::LinesWith(dynamic_cast<const voStatusLog*>(fNet->GetLog()), part);
    }
    bool Logged(const std::string& part) const { return !NetLogLines(part).empty(); }
    // The "AgeJoiner: " lines, without their prefix, in order.
    std::vector<std::string> JoinerSteps() const {
        std::vector<std::string> out;
        for (const std::string& line : NetLogLines("AgeJoiner: "))
            out.push_back(line.substr(line.find("AgeJoiner: ") + 11));
        return out;
    }

    // The player's avatar pages in, as the client reports it.
    void AvatarPagesIn() {
        fNet->SetLocalPlayerKey(fAvatar);
        auto* page = new voPlayerPageMsg;
        page->fPlayer = fAvatar;
        page->fLocallyOriginated = true;
        page->SetBCastFlag(voMessage::kBCastByExactType);
        page->Send();
    }

    void SendLink(const char* file, int rules, bool remote = false) {
        voAgeLinkStruct link;
        link.GetAgeInfo()->SetAgeFilename(file);
        link.SetLinkingRules(rules);
        auto* msg = new voLinkToAgeMsg(&link);
        if (remote) {
            // As the incoming handler delivers a peer's message.
            msg->SetBCastFlag(voMessage::kNetNonLocal);
            fNet->MsgReceive(msg);
            msg->UnRef();
            return;
        }
        msg->Send(fNet->GetKey());
    }

    voNetLinkingMgr* Linking() const { return voNetLinkingMgr::GetInstance(); }
    const ST::string& CurrentAge() const {
        return Linking()->GetAgeLink()->GetAgeInfo()->GetAgeFilename();
    }

    RecordingReceiver* fClient = nullptr;
    voNetClientMgr* fNet = nullptr;          // owned by its fixed key
    voAgeLoader* fLoader = nullptr;          // owned by its fixed key
    voNetLinkEffectsMgr* fEffects = nullptr; // owned by its fixed key
    voKey fAvatar;
    std::vector<voKey> fRoomsPagedIn; // reported to the age loader, in order
};

} // namespace test
