// voAccessGeometry: opens and closes access views (voAccessSpan) to the
// spans of drawables, for code outside the drawable (decal cutting, line of
// sight, morphs, bounds, fades).
//
// One process-wide instance holds the pipeline, which releases device-side
// access when an access closes; it does not own the pipeline. An access is
// valid until the drawable's buffers change and is closed through the
// instance after use. Opening for writing marks the device copies dirty so
// the next frame uploads the change. Main thread only.
#pragma once

#include "voDrawable/voAccessSpan.h"

#include <cstdint>
#include <vector>

class voDrawable;
class voDrawInterface;
class voGeometrySpan;
class voIcicle;
class voDrawableSpans;
class voPipeline;

class voAccessGeometry {
public:
    // ---- The process-wide instance ----
    static void Init(voPipeline* pipe);
    static void DeInit();
    static voAccessGeometry* Instance() { return fInstance; }

    voPipeline* GetPipe() const { return fPipe; }

    // ---- Opening and closing ----
    // Fills acc for span spanIdx of the drawable. The type stays kUndefined
    // for a drawable that is not a drawable spans, for a span index out of
    // range and for spans that are not icicles.
    void IOpen(voDrawable* drawable, uint32_t spanIdx, voAccessSpan& acc, bool useSnap,
               bool readOnly, bool idxToo);
    // Read-only access to every span of every drawable spans of di.
    void OpenRO(voDrawInterface* di, std::vector<voAccessSpan>& accs, bool useSnap = true);
    void Close(voAccessSpan& acc);

    // ---- The two layouts (public so that either can be looked at alone) ----
    static void IAccessSpanFromSourceSpan(voAccessSpan& acc, voGeometrySpan* src);
    static void IAccessSpanFromIcicle(voAccessSpan& acc, voDrawableSpans* drawable, voIcicle* span);

private:
    static voAccessGeometry* fInstance;
    voPipeline* fPipe = nullptr; // not owned
};
