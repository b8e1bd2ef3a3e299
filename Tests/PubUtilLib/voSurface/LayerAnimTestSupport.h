// Shared pieces of the animated-layer tests: the fixture (a scene of the
// test resource manager with a clean state-description manager that knows
// the "Layer" description), key-frame controllers made in code, and loading
// a layer from the record its own writer made, as a page load does.
#pragma once

#include "PubUtilLib/voModifier/GlueTestSupport.h"
#include "support/UserData.h"
#include "voInterp/crKeys.h"
#include "voInterp/voController.h"
#include "voInterp/voInterpCreatable.h"
#include "voSurface/voLayer.h"
#include "voSurface/voLayerAnimation.h"
#include "voSurface/voLayerSDLModifier.h"
#include "voSurface/voSurfaceCreatable.h"

#include <initializer_list>
#include <utility>
#include <vector>

namespace layeranimtest {

// The "Layer" description as the client's state files give it.
inline const char* const kLayerSDLText = R"(
STATEDESC AnimTimeConvert
{
    VERSION 1
    VAR int    flags[1]
    VAR float  lastStateAnimTime[1]
    VAR float  loopBegin[1]
    VAR float  loopEnd[1]
    VAR float  speed[1]
    VAR double lastStateChange[1]
    VAR int    currentEaseCurve[1]
    VAR double currentEaseBeginWorldTime[1]
}
STATEDESC Layer
{
    VERSION 1
    VAR $AnimTimeConvert atc[1]
    VAR int   passThruChannels[1]
    VAR float transform[]
    VAR byte  channelData[]
}
)";

// A scalar track: (seconds, value) pairs, at 30 frames a second.
inline voController* ScalarTrack(std::initializer_list<std::pair<float, float>> keys) {
    auto* ctl = new voLeafController;
    ctl->AllocKeys(static_cast<uint32_t>(keys.size()), crKeyFrame::kScalarKeyFrame);
    auto* out = ctl->GetKeys<crScalarKey>();
    size_t i = 0;
    for (const auto& [secs, value] : keys) {
        (*out)[i].fFrame = static_cast<uint16_t>(secs * crKeyFrame::kFramesPerSecond);
        (*out)[i].fValue = value;
        ++i;
    }
    return ctl;
}

// A colour track holding one colour (red, green, blue) throughout.
inline voController* ColourTrack(float r, float g, float b) {
    auto* ctl = new voLeafController;
    ctl->AllocKeys(2, crKeyFrame::kPoint3KeyFrame);
    auto* out = ctl->GetKeys<crPoint3Key>();
    (*out)[0].fValue = crPoint3(r, g, b);
    (*out)[1].fFrame = 30;
    (*out)[1].fValue = crPoint3(r, g, b);
    return ctl;
}

inline bool SameMatrix(const crMatrix44& a, const crMatrix44& b) {
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            if (a.fMap[i][j] != b.fMap[i][j])
                return false;
        }
    }
    return true;
}

class LayerAnimFixture : public gluetest::GlueFixture {
protected:
    void SetUp() override {
        GlueFixture::SetUp();
        Parse(kLayerSDLText);
    }

    // The bytes an object writes.
    std::vector<uint8_t> Record(voCreatable* obj) {
        crRAMStream s;
        obj->Write(&s, fMgr);
        return test::StreamBytes(s);
    }

    // Writes obj (made with AddLoaded) and reads a fresh object of class T
    // from that record into the same key, as a page load does; obj goes.
    template <class T>
    T* Reload(T* obj) {
        voKey key = obj->GetKey();
        fMgr->SetRecord(key, Record(obj), test::TestResMgr::FactoryMaker(T::Index()));
        test::Imp(key)->UnRegister();
        if (!fMgr->Load(key))
            return nullptr;
        return T::ConvertNoRef(key->ObjectIsLoaded());
    }

    // A plain layer with the defaults on a new key.
    voLayer* MakeLayer(const char* name) {
        auto* layer = fMgr->AddLoaded<voLayer>(name);
        layer->InitToDefault();
        return layer;
    }
};

} // namespace layeranimtest
