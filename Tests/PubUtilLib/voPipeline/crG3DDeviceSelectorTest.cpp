/*
 * Checks how a device selector fills, filters and searches its list of device records. The tests
 * build records with a shared helper and either write them straight into the selector's list or
 * let registered enumerators supply them. Filtering and enumeration are judged by a one-line text
 * of the resulting list, so both the content and the order of records and modes count. Selection
 * is judged by the mode record it fills in, and a last group of checks covers what copying and
 * clearing a record keep.
 */
#include "voPipeline/crG3DDeviceSelector.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace {

using Sel = crG3DDeviceSelector;

// Brace order is width, height, colour depth. {800, 600, 32} leaves depthFormat true; a fourth
// value of false gives a mode without any depth/stencil entry, which the selection scan passes
// over.
struct ModeSpec {
    uint32_t width, height, depth;
    bool depthFormat = true;
};

// Builds a record whose modes keep the order given, which matters because selection depends on
// mode order. The default index of -1 names no mode, so selection has to scan; an index such as 0
// or 5 is stored as it is, even when no such mode exists.
crG3DDeviceRecord Record(uint32_t type, uint32_t sub, const char* name,
                         std::initializer_list<ModeSpec> modes, intptr_t defaultIndex = -1) {
    crG3DDeviceRecord rec;
    rec.SetG3DDeviceType(type);
    rec.SetG3DHALorHEL(sub);
    rec.SetDriverName(name);
    for (const ModeSpec& spec : modes) {
        crG3DDeviceMode mode;
        mode.SetWidth(spec.width);
        mode.SetHeight(spec.height);
        mode.SetColorDepth(spec.depth);
        if (spec.depthFormat)
            mode.AddZStencilDepth(24);
        rec.GetModes().push_back(mode);
    }
    rec.SetDefaultModeIndex(defaultIndex);
    return rec;
}

// Writes each record as its name, a colon, its modes and a semicolon, for example "gl: 640x480
// 800x600;". A record without modes still shows, as "gl:;", so one that should have been removed
// cannot go unnoticed. Colour depth is left out.
std::string Describe(const Sel& sel) {
    std::string out;
    for (const crG3DDeviceRecord& rec : sel.GetDeviceRecords()) {
        out += rec.GetDriverName().c_str();
        out += ":";
        for (const crG3DDeviceMode& m : rec.GetModes())
            out += " " + std::to_string(m.GetWidth()) + "x" + std::to_string(m.GetHeight());
        out += ";";
    }
    return out;
}

// In the first case 639x480 and 640x479 each miss the minimum in one dimension only, so width and
// height must both be tested, and 640x480 itself shows that the limit is inclusive.
TEST(DeviceSelector, RemovesSmallModesUnusableDevicesAndEmptyRecords) {
    const struct {
        const char* name;
        std::vector<crG3DDeviceRecord> records;
        std::string kept;
    } cases[] = {
        {"640x480 is the smallest mode kept",
         {Record(Sel::kDevTypeOpenGL, 0, "gl",
                 {{640, 480, 32}, {639, 480, 32}, {640, 479, 32}, {0, 600, 32}, {800, 600, 32}})},
         "gl: 640x480 800x600;"},
        {"a record left without modes goes; the others keep their order",
         {Record(Sel::kDevTypeOpenGL, 0, "a", {{800, 600, 32}}),
          Record(Sel::kDevTypeOpenGL, 0, "b", {{320, 200, 32}}),
          Record(Sel::kDevTypeOpenGL, 0, "c", {}),
          Record(Sel::kDevTypeMetal2, 7, "d", {{1024, 768, 32}})},
         "a: 800x600;d: 1024x768;"},
        {"unknown devices and Direct3D devices other than the HAL kinds go",
         {Record(Sel::kDevTypeUnknown, 0, "unknown", {{800, 600, 32}}),
          Record(Sel::kDevTypeDirect3D, Sel::kHHD3DRefDev, "ref", {{800, 600, 32}}),
          Record(Sel::kDevTypeDirect3D, Sel::kHHD3DHALDev, "hal", {{800, 600, 32}}),
          Record(Sel::kDevTypeDirect3D, Sel::kHHD3DTnLHalDev, "tnl", {{800, 600, 32}}),
          Record(Sel::kDevTypeMetal3, 0, "metal", {{800, 600, 32}})},
         "hal: 800x600;tnl: 800x600;metal: 800x600;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sel sel;
        sel.IGetDeviceRecords() = c.records;
        sel.RemoveUnusableDevModes();
        EXPECT_EQ(Describe(sel), c.kept);
    }
}

TEST(DeviceSelector, PicksTheRequestedDeviceAndMode) {
    const struct {
        const char* name;
        std::vector<crG3DDeviceRecord> records;
        // 0 asks for no particular type, and the choice goes by preference; any other value
        // restricts it to records of that device type, with no fallback to another.
        uint32_t request;
        bool found;
        const char* device;
        // Compared only when found is true; the failing cases fill them with 0.
        uint32_t width, depth;
    } cases[] = {
        {"the first 32-bit 800x600 mode with a depth format",
         {Record(Sel::kDevTypeOpenGL, 0, "gl",
                 {{1024, 768, 32}, {800, 600, 16}, {800, 600, 32}, {800, 600, 16}})},
         0,
         true,
         "gl",
         800,
         32},
        {"else the last qualifying mode",
         {Record(Sel::kDevTypeOpenGL, 0, "gl", {{1024, 768, 32}, {800, 600, 16}, {800, 600, 24}})},
         0,
         true,
         "gl",
         800,
         24},
        {"a 32-bit mode without a depth format is ignored by the scan",
         {Record(Sel::kDevTypeOpenGL, 0, "gl", {{800, 600, 32, false}, {800, 600, 16}})},
         0,
         true,
         "gl",
         800,
         16},
        {"no qualifying mode: the first mode",
         {Record(Sel::kDevTypeOpenGL, 0, "gl", {{1280, 1024, 24}, {800, 600, 32, false}})},
         0,
         true,
         "gl",
         1280,
         24},
        {"a default index of 0 wins",
         {Record(Sel::kDevTypeOpenGL, 0, "gl", {{1024, 768, 16}, {800, 600, 32}}, 0)},
         0,
         true,
         "gl",
         1024,
         16},
        {"a default index past the modes is no default",
         {Record(Sel::kDevTypeOpenGL, 0, "gl", {{1024, 768, 16}, {800, 600, 32}}, 5)},
         0,
         true,
         "gl",
         800,
         32},
        {"the first OpenGL record even when the second has more modes",
         {Record(Sel::kDevTypeOpenGL, 1, "egl", {{800, 600, 32}}),
          Record(Sel::kDevTypeOpenGL, 4, "glx", {{800, 600, 32}, {1024, 768, 32}})},
         Sel::kDevTypeOpenGL,
         true,
         "egl",
         800,
         32},
        {"Direct3D asked over OpenGL records",
         {Record(Sel::kDevTypeOpenGL, 1, "egl", {{800, 600, 32}})},
         Sel::kDevTypeDirect3D,
         false,
         "",
         0,
         0},
        {"preference: TnL HAL before HAL, Metal and OpenGL",
         {Record(Sel::kDevTypeOpenGL, 0, "gl", {{800, 600, 32}}),
          Record(Sel::kDevTypeMetal2, 0, "m2", {{800, 600, 32}}),
          Record(Sel::kDevTypeMetal3, 0, "m3", {{800, 600, 32}}),
          Record(Sel::kDevTypeDirect3D, Sel::kHHD3DHALDev, "hal", {{800, 600, 32}}),
          Record(Sel::kDevTypeDirect3D, Sel::kHHD3DTnLHalDev, "tnl", {{800, 600, 32}})},
         0,
         true,
         "tnl",
         800,
         32},
        {"Metal3 before Metal2 before OpenGL",
         {Record(Sel::kDevTypeOpenGL, 0, "gl", {{800, 600, 32}}),
          Record(Sel::kDevTypeMetal2, 0, "m2", {{800, 600, 32}}),
          Record(Sel::kDevTypeMetal3, 0, "m3", {{800, 600, 32}})},
         0,
         true,
         "m3",
         800,
         32},
        {"the chosen record has no modes: no other is tried",
         {Record(Sel::kDevTypeMetal3, 0, "m3", {}),
          Record(Sel::kDevTypeOpenGL, 0, "gl", {{800, 600, 32}})},
         0,
         false,
         "",
         0,
         0},
        {"an empty list", {}, 0, false, "", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sel sel;
        // Each case needs a new selector for its default index too: copying into an empty list
        // copy-constructs the records, which carries the index over, while assigning onto existing
        // records would keep the old one.
        sel.IGetDeviceRecords() = c.records;
        crG3DDeviceModeRecord out;
        // Marker values: the name shows that a failed request leaves the output alone, and 3
        // differs from every default index in the table, so a copied index would be noticed.
        out.fDevice.SetDriverName("untouched");
        out.fDevice.SetDefaultModeIndex(3);
        // A wrong result ends the whole test here, since the checks below depend on which outcome
        // was expected; later cases then do not run.
        ASSERT_EQ(sel.GetRequested(&out, c.request), c.found);
        if (!c.found) {
            EXPECT_EQ(out.fDevice.GetDriverName(), ST::string("untouched"));
            continue;
        }
        EXPECT_EQ(out.GetDevice()->GetDriverName(), ST::string(c.device));
        EXPECT_EQ(out.GetMode()->GetWidth(), c.width);
        EXPECT_EQ(out.GetMode()->GetColorDepth(), c.depth);
        // Assignment keeps the out record's own default index.
        EXPECT_EQ(out.fDevice.GetDefaultModeIndex(), 3);
    }
}

// Copy construction takes the default index along, unlike the assignment seen in the selection
// test. Clear empties the modes and resets the capabilities, name and fog, but leaves the type,
// subtype, memory size and default index.
TEST(DeviceSelector, RecordCopiesAndClear) {
    crG3DDeviceRecord rec = Record(Sel::kDevTypeOpenGL, 4, "glx", {{800, 600, 32}}, 0);
    rec.SetCap(Sel::kCapsMipmap);
    rec.SetMemoryBytes(64);
    rec.SetFogKneeParams(crG3DDeviceRecord::kFogExp2, 0.5f, 0.15f);
    // Set so that the check after Clear has something to see reset.
    rec.SetDiscarded();

    const crG3DDeviceRecord copy(rec);
    EXPECT_EQ(copy.GetDefaultModeIndex(), 0);
    EXPECT_TRUE(copy.GetCap(Sel::kCapsMipmap));
    EXPECT_EQ(copy.GetModes().size(), 1u);
    EXPECT_EQ(copy.GetFogKneeVal(crG3DDeviceRecord::kFogExp2), 0.15f);

    rec.Clear();
    EXPECT_FALSE(rec.GetDiscarded());
    EXPECT_TRUE(rec.GetModes().empty());
    EXPECT_FALSE(rec.GetCap(Sel::kCapsMipmap));
    EXPECT_EQ(rec.GetDriverName(), ST::string());
    // The reset value is 1, not 0, the same as in a newly made record.
    EXPECT_EQ(rec.GetMaxAnisotropicSamples(), 1);
    EXPECT_EQ(rec.GetFogKnee(crG3DDeviceRecord::kFogExp2), 0.f);
    // Kept by Clear.
    EXPECT_EQ(rec.GetG3DDeviceType(), uint32_t(Sel::kDevTypeOpenGL));
    EXPECT_EQ(rec.GetG3DHALorHEL(), 4u);
    EXPECT_EQ(rec.GetMemoryBytes(), 64u);
    EXPECT_EQ(rec.GetDefaultModeIndex(), 0);
    EXPECT_EQ(rec.GetDefaultMode(), nullptr); // the index names no mode now

    const crG3DDeviceRecord fresh;
    EXPECT_EQ(fresh.GetDefaultModeIndex(), -1);
    EXPECT_EQ(fresh.GetAASetting(), 0);
    EXPECT_EQ(fresh.GetMaxAnisotropicSamples(), 1);
}

TEST(DeviceSelector, EnumerateRunsTheRegisteredEnumeratorsInOrder) {
    // Static because the enumerators outlive this test run; a reference to an ordinary local would
    // dangle when a later Enumerate calls them.
    static int calls = 0;
    static crDisplayHndl seen = nullptr;
    // Enumerators stay registered for the whole process, as the pipelines'
    // static ones do: these are registered once however often the test runs.
    static const bool registered = [] {
        Sel::AddDeviceEnumerator(
            [](std::vector<crG3DDeviceRecord>& records, crDisplayHndl display) {
                ++calls;
                seen = display;
                records.push_back(Record(Sel::kDevTypeOpenGL, 0, "first", {{800, 600, 32}}));
            });
        Sel::AddDeviceEnumerator([](std::vector<crG3DDeviceRecord>& records, crDisplayHndl) {
            records.push_back(Record(Sel::kDevTypeOpenGL, 0, "second", {{800, 600, 32}}));
        });
        return true;
    }();
    ASSERT_TRUE(registered);
    // Statics keep their values when the test is repeated in one process, so the count starts
    // again here.
    calls = 0;
    seen = nullptr;
    Sel sel;
    // Missing from the expected text below, which shows that Enumerate replaces the earlier list
    // instead of adding to it.
    sel.IGetDeviceRecords().push_back(Record(Sel::kDevTypeOpenGL, 0, "stale", {{800, 600, 32}}));
    // Only its address matters: it stands in for a display handle, and the first enumerator stores
    // it without reading through it.
    int token = 0;
    sel.Enumerate(&token);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, &token);
    EXPECT_EQ(Describe(sel), "first: 800x600;second: 800x600;");
}

} // namespace
