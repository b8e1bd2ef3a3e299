// The OpenGL device enumerator against a private Xvfb and Mesa, through the
// device selector as the client and the dumper use it.
#include "vfGLPipeline/voGLEnumerate.h"

#include "support/XvfbServer.h"
#include "vfDisplayHelpers/voX11DisplayHelper.h"
#include "vfGLPipeline/vfGLPipelineCreatable.h"
#include "voPipeline/crG3DDeviceSelector.h"

#include <gtest/gtest.h>

namespace {

using Sel = crG3DDeviceSelector;

// Installs a helper for one test and uninstalls it after.
class HelperScope {
public:
    // Declare the scope after its helper, so that the pointer is cleared before the helper is
    // destroyed. The destructor sets null rather than the former instance, so scopes don't nest.
    explicit HelperScope(voDisplayHelper* helper) { voDisplayHelper::SetInstance(helper); }
    ~HelperScope() { voDisplayHelper::SetInstance(nullptr); }
};

// A helper that is an X11 helper by inheritance only: the GLX probe is for
// the X11 helper itself.
class DerivedX11Helper : public voX11DisplayHelper {};

// Checks what EGL and GLX records share, with the name and provider passed in. The modes must
// equal the display helper's list, entry by entry and in the same order.
void ExpectOpenGLRecord(const crG3DDeviceRecord& rec, const char* name, uint32_t provider,
                        const std::vector<voDisplayMode>& modes) {
    SCOPED_TRACE(name);
    EXPECT_EQ(rec.GetDriverName(), ST::string(name));
    EXPECT_EQ(rec.GetG3DDeviceType(), uint32_t(Sel::kDevTypeOpenGL));
    EXPECT_EQ(rec.GetG3DHALorHEL(), provider);
    EXPECT_FALSE(rec.GetDeviceDesc().empty());
    EXPECT_FALSE(rec.GetDriverDesc().empty());
    EXPECT_FALSE(rec.GetDriverVersion().empty());
    // Walks the whole capability range, so an extra capability fails the test just as a lacking
    // one does.
    for (uint32_t cap = 0; cap < Sel::kNumCaps; ++cap) {
        const bool expected = cap == Sel::kCapsMipmap || cap == Sel::kCapsPerspective ||
                              cap == Sel::kCapsCompressTextures;
        EXPECT_EQ(rec.GetCap(cap), expected) << "cap " << cap;
    }
    EXPECT_EQ(rec.GetLayersAtOnce(), 8u);
    EXPECT_FLOAT_EQ(rec.GetFogEndBias(), 254.f / 255.f);
    EXPECT_EQ(rec.GetFogKnee(crG3DDeviceRecord::kFogExp), 0.5f);
    EXPECT_EQ(rec.GetFogKneeVal(crG3DDeviceRecord::kFogExp2), 0.15f);
    EXPECT_EQ(rec.GetMaxAnisotropicSamples(), 1);
    EXPECT_EQ(rec.GetMemoryBytes(), 0u);

    // Has to stop the function on a mismatch, because the loop below indexes both lists with one
    // counter.
    ASSERT_EQ(rec.GetModes().size(), modes.size());
    for (size_t i = 0; i < modes.size(); ++i) {
        const crG3DDeviceMode& m = rec.GetModes()[i];
        EXPECT_EQ(m.GetWidth(), uint32_t(modes[i].Width));
        EXPECT_EQ(m.GetHeight(), uint32_t(modes[i].Height));
        EXPECT_EQ(m.GetColorDepth(), uint32_t(modes[i].ColorDepth));
        // No depth formats are listed, which matters for selection: a scan that looks for one
        // passes over these modes.
        EXPECT_TRUE(m.GetZStencilDepths().empty());
        EXPECT_FALSE(m.GetCanRenderToCubics());
    }
    EXPECT_EQ(rec.GetDefaultModeIndex(), 0);
}

TEST(GLEnumerate, UnderXvfbEGLComesFirstAndGLXSecond) {
    test::XvfbServer xvfb("1280x1024x24");
    ASSERT_TRUE(xvfb.Running());
    xvfb.Export();

    voX11DisplayHelper helper;
    HelperScope scope(&helper);
    const crDisplayHndl display = helper.DefaultDisplay();
    ASSERT_NE(display, nullptr);
    // Asking for 32 bits does not alter the depths, so the records are compared with what the
    // helper really reports.
    const std::vector<voDisplayMode> modes = helper.GetSupportedDisplayModes(display, 32);
    ASSERT_FALSE(modes.empty());

    crRef<Sel> sel(new Sel, crStealRef);
    sel->Enumerate(display);
    // The modes have no depth formats, yet both records must survive this step.
    sel->RemoveUnusableDevModes(true);
    const std::vector<crG3DDeviceRecord>& records = sel->GetDeviceRecords();
    ASSERT_EQ(records.size(), 2u);
    ExpectOpenGLRecord(records[0], "EGL OpenGL API", Sel::kGLProviderEGL, modes);
    ExpectOpenGLRecord(records[1], "libGL (GLX)", Sel::kGLProviderGLX, modes);

    crG3DDeviceModeRecord chosen;
    // With an unknown type as the request the first record is chosen, so the order of the probes
    // decides that EGL is preferred. The mode is the first one as well, the largest by area.
    ASSERT_TRUE(sel->GetRequested(&chosen, Sel::kDevTypeUnknown));
    EXPECT_EQ(chosen.GetDevice()->GetDriverName(), ST::string("EGL OpenGL API"));
    EXPECT_EQ(chosen.GetMode()->GetWidth(), uint32_t(modes[0].Width));
    // A request for a type with no record fails instead of falling back to OpenGL.
    EXPECT_FALSE(sel->GetRequested(&chosen, Sel::kDevTypeDirect3D));

    // Enumerating again starts from an empty list.
    sel->Enumerate(display);
    EXPECT_EQ(sel->GetDeviceRecords().size(), 2u);
}

// Calls the enumerator without the selector. A class derived from the X11 helper still gets the
// EGL record, while the GLX probe asks for the exact type and is skipped.
TEST(GLEnumerate, OnlyTheX11HelperItselfRunsTheGLXProbe) {
    test::XvfbServer xvfb;
    ASSERT_TRUE(xvfb.Running());
    xvfb.Export();

    DerivedX11Helper helper;
    HelperScope scope(&helper);
    const crDisplayHndl display = helper.DefaultDisplay();
    std::vector<crG3DDeviceRecord> records;
    voGLEnumerate::Enumerate(records, display);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].GetDriverName(), ST::string("EGL OpenGL API"));
}

TEST(GLEnumerate, WithoutAHelperTheOneModeIsTheDefaultSize) {
    HelperScope scope(nullptr);
    crG3DDeviceRecord rec;
    voGLEnumerate::IFillModes(rec, nullptr);
    ASSERT_EQ(rec.GetModes().size(), 1u);
    EXPECT_EQ(rec.GetModes()[0].GetWidth(), 800u);
    EXPECT_EQ(rec.GetModes()[0].GetHeight(), 600u);
    EXPECT_EQ(rec.GetModes()[0].GetColorDepth(), 32u);
    // The index stays at -1 here, whereas records filled from a helper's list have 0, so it can't
    // be used as a subscript unchecked.
    EXPECT_EQ(rec.GetDefaultModeIndex(), -1);

    // Selection: the scan ignores the mode (no depth format) and falls back
    // to the first mode, the same one.
    rec.SetG3DDeviceType(Sel::kDevTypeOpenGL);
    Sel sel;
    // Puts the record straight into the selector's list, so selection is tested without probing a
    // device.
    sel.IGetDeviceRecords().push_back(rec);
    crG3DDeviceModeRecord chosen;
    ASSERT_TRUE(sel.GetRequested(&chosen, Sel::kDevTypeOpenGL));
    EXPECT_EQ(chosen.GetMode()->GetWidth(), 800u);
    EXPECT_EQ(chosen.GetMode()->GetColorDepth(), 32u);
}

} // namespace
