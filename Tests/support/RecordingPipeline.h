// RecordingPipeline: the shared pipeline over an empty device, for tests of
// the frame traversal and of whatever draws through a pipeline.
//
// The empty device accepts no drawable; this one accepts every
// drawable that is not refused (Refuse) and that has a visible span: its
// PreRender fills the span list with the drawable's spans that the current
// view harvests from the drawable's space tree. Every call that the
// traversal makes is noted in order (fCalls), and Render records the
// drawable and the spans it was given before the shared Render runs.
//
// Header only: a test program that uses it links voPipeline and the
// drawable library itself. Main thread only, like every pipeline.
#pragma once

#include "voDrawable.h"
#include "voDrawable/voSpaceTree.h"
#include "voPipeline/voEmptyDevicePipeline.h"

#include <algorithm>
#include <string>
#include <vector>

namespace test {

// A device that draws nothing and takes every matrix and target.
struct NullDevice {
    void SetWorldToCameraMatrix(const crMatrix44&, const crMatrix44&) {}
    void SetProjectionMatrix(const crMatrix44&) {}
    void SetRenderTarget(voRenderTarget*) {}
    ST::string GetErrorString() const { return {}; }
};

class RecordingPipeline : public voEmptyDevicePipeline<NullDevice> {
public:
    // One call of the traversal.
    struct Call {
        std::string fWhat;               // "PreRender", "PrepForRender", "Render", ...
        voDrawable* fDrawable = nullptr; // when the call names one
        std::vector<int16_t> fSpans;     // the span list as given (Render, PrepForRender)
    };

    RecordingPipeline() : voEmptyDevicePipeline(nullptr) {}

    // ---- What the tests read ----------------------------------------------------------
    // The Render calls alone.
    std::vector<Call> Renders() const { return Only("Render"); }
    std::vector<Call> Only(const std::string& what) const {
        std::vector<Call> out;
        for (const Call& c : fCalls) {
            if (c.fWhat == what)
                out.push_back(c);
        }
        return out;
    }
    // The names of the calls, in order.
    std::vector<std::string> Sequence() const {
        std::vector<std::string> out;
        for (const Call& c : fCalls)
            out.push_back(c.fWhat);
        return out;
    }
    void Refuse(voDrawable* drawable) { fRefused.push_back(drawable); }

    // ---- Per-drawable work -----------------------------------------------------------------
    bool PreRender(voDrawable* drawable, std::vector<int16_t>& visList, voVisMgr*) override {
        fCalls.push_back({"PreRender", drawable, {}});
        visList.clear();
        if (!drawable || std::find(fRefused.begin(), fRefused.end(), drawable) != fRefused.end())
            return false;
        if (voSpaceTree* tree = drawable->GetSpaceTree())
            HarvestVisible(tree, visList);
        return !visList.empty();
    }
    bool PrepForRender(voDrawable* drawable, std::vector<int16_t>& visList, voVisMgr*) override {
        fCalls.push_back({"PrepForRender", drawable, visList});
        return true;
    }
    void Render(voDrawable* drawable, const std::vector<int16_t>& visList) override {
        fCalls.push_back({"Render", drawable, visList});
        vo3DPipelineBase::Render(drawable, visList);
    }
    void BeginVisMgr(voVisMgr* visMgr) override {
        fCalls.push_back({"BeginVisMgr", nullptr, {}});
        vo3DPipelineBase::BeginVisMgr(visMgr);
    }
    void EndVisMgr(voVisMgr* visMgr) override {
        fCalls.push_back({"EndVisMgr", nullptr, {}});
        vo3DPipelineBase::EndVisMgr(visMgr);
    }
    bool SubmitOccluders(const std::vector<const voCullPoly*>& polyList) override {
        fCalls.push_back({"SubmitOccluders", nullptr, {}});
        fSubmittedPolys = polyList;
        return vo3DPipelineBase::SubmitOccluders(polyList);
    }

    // ---- The device: what the empty device does, counting the spans that reach it ----------
    void RenderSpans(voDrawableSpans*, const std::vector<int16_t>& visList) override {
        fSpansDrawn += visList.size();
    }

    std::vector<Call> fCalls;
    std::vector<voDrawable*> fRefused;              // PreRender says no to these
    std::vector<const voCullPoly*> fSubmittedPolys; // the last SubmitOccluders
    size_t fSpansDrawn = 0;                         // spans that reached the device
};

} // namespace test
