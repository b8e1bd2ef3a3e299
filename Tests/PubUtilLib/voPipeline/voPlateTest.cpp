// Screen plates: the manager's depth order, placement and size, the
// materials and images plates make (blank, from the client resource file,
// and when the file lacks the name), graph plates read back pixel by pixel,
// and plates drawn into an image, the mouse cursor among them.
#include "voPlate.h"

#include "CoreLib/crStream.h"
#include "TestPipeline.h"
#include "crGMatState.h"
#include "support/RecordBytes.h"
#include "support/TempDir.h"
#include "support/TestResMgr.h"
#include "support/UserData.h"
#include "voClientResMgr/voClientResMgr.h"
#include "voGImage/voMipmap.h"
#include "voGImage/voPNG.h"
#include "voGImage/voPixel32.h"
#include "voInputCore/voMouseDevice.h"
#include "voMessage/voInputEventMsg.h"
#include "voPipeline/crG3DDeviceSelector.h"
#include "voPipeline/voImagePlateManager.h"
#include "voSurface/crGMaterial.h"
#include "voSurface/voLayer.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

using test::TestPipeline;

crG3DDeviceModeRecord Mode(uint32_t width, uint32_t height) {
    crG3DDeviceModeRecord rec;
    rec.fDevice.SetG3DDeviceType(crG3DDeviceSelector::kDevTypeOpenGL);
    rec.fMode.SetWidth(width);
    rec.fMode.SetHeight(height);
    rec.fMode.SetColorDepth(32);
    return rec;
}

uint32_t Pixel(const voMipmap* mip, uint32_t x, uint32_t y) {
    return voPixel32::Load(mip->GetImage() + size_t(y) * mip->GetRowBytes() + size_t(x) * 4);
}

crRef<voMipmap> SolidImage(uint32_t width, uint32_t height, uint32_t argb) {
    crRef<voMipmap> image(new voMipmap(width, height, voMipmap::kARGB32Config, 1), crStealRef);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            voPixel32::Store(image->GetImage() + size_t(y) * image->GetRowBytes() + x * 4, argb);
    return image;
}

// Every image of the process's client resource file comes from here: a
// "resource.dat" written with the engine's PNG writer and loaded once.
void LoadResourceImages() {
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    struct Named {
        const char* name;
        crRef<voMipmap> image;
    };
    crRef<voMipmap> pattern(new voMipmap(6, 4, voMipmap::kARGB32Config, 1), crStealRef);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 6; ++x)
            voPixel32::Store(pattern->GetImage() + y * pattern->GetRowBytes() + x * 4,
                             0xFF000000u | (x * 40u) << 16 | (y * 60u) << 8 | 7u);
    const Named images[] = {{"pattern.png", pattern},
                            {"cursor_up.png", SolidImage(4, 4, 0xFFFF0000)},
                            {"other.png", SolidImage(2, 3, 0xFF0000FF)}};
    test::ExpectedBytes file;
    file.U32(0).U32(1).U32(static_cast<uint32_t>(std::size(images)));
    for (const Named& n : images) {
        crRAMStream png;
        ASSERT_TRUE(voPNG::Instance().IWrite(n.image.Get(), &png, {}));
        const std::vector<uint8_t> bytes = test::StreamBytes(png);
        file.U32(static_cast<uint32_t>(std::string(n.name).size())).Raw(std::string(n.name));
        file.U32(static_cast<uint32_t>(bytes.size())).Raw(bytes);
    }
    static test::TempDir dir;
    const std::string path =
        dir.WriteFile("resource.dat", std::string(file.Get().begin(), file.Get().end()));
    ASSERT_TRUE(voClientResMgr::Instance().ILoadResources(voFileName(path.c_str())));
}

// The number after '#' in a key name made by a plate, or -1.
long KeyNumber(const crKeyedObject* obj, const std::string& prefix) {
    if (!obj || !obj->GetKey())
        return -1;
    const std::string name = obj->GetKey()->GetName().c_str();
    if (name.rfind(prefix, 0) != 0)
        return -1;
    return std::stol(name.substr(prefix.size()));
}

class PlateTest : public test::TestResMgrFixture {
protected:
    void SetUp() override {
        TestResMgrFixture::SetUp();
        LoadResourceImages();
        fPipe = std::make_unique<TestPipeline>(&fMode);
    }
    void TearDown() override {
        fPlates.reset(); // before the keys of the plates' materials go
        fPipe.reset();
        TestResMgrFixture::TearDown();
    }

    // A handle a plate clears when it goes: one of the fixture's, since the
    // plates a test leaves go in TearDown, after the test's own frame.
    voPlate*& Handle() { return fHandles.emplace_back(nullptr); }

    std::vector<voPlate*> Order() const {
        std::vector<voPlate*> out;
        for (voPlate* p = fPlates->GetFirstPlate(); p; p = p->GetNext())
            out.push_back(p);
        return out;
    }

    crG3DDeviceModeRecord fMode = Mode(800, 600);
    std::unique_ptr<TestPipeline> fPipe;
    std::deque<voPlate*> fHandles; // outlives fPlates: declared first
    std::unique_ptr<voPlateManager> fPlates = std::make_unique<voPlateManager>(nullptr);
};

// ---- Depth order and placement ---------------------------------------------

TEST_F(PlateTest, PlatesKeepDecreasingDepthOrder) {
    voPlate*& a = Handle();
    voPlate*& b = Handle();
    voPlate*& c = Handle();
    fPlates->CreatePlate(&a);
    fPlates->CreatePlate(&b);
    fPlates->CreatePlate(&c);
    for (voPlate* p : {a, b, c}) {
        EXPECT_EQ(p->GetDepth(), 1.0f);
        EXPECT_EQ(p->GetOpacity(), 1.0f);
        EXPECT_EQ(p->GetFlags(), 0u); // hidden, no material
        EXPECT_EQ(p->GetMaterial(), nullptr);
    }
    EXPECT_EQ(Order(), (std::vector<voPlate*>{c, b, a})); // newest first at equal depth

    struct Step {
        voPlate** plate;
        float x, y, z;
        float depth;
        std::vector<voPlate**> order;
    } steps[] = {
        {&b, 0.5f, -0.5f, -1.f, 1.f, {&c, &b, &a}}, // keeps its depth and place
        {&a, 0.f, 0.f, 2.f, 3.f, {&a, &c, &b}},     // farther: before every plate of depth <= 3
        {&b, 0.f, 0.f, 0.f, 1.f, {&a, &c, &b}},     // same depth: stays behind c
        {&c, 0.f, 0.f, 4.f, 5.f, {&c, &a, &b}},
        {&c, 0.f, 0.f, 1.f, 2.f, {&a, &c, &b}}, // nearer: from its old place on
    };
    for (const Step& s : steps) {
        (*s.plate)->SetPosition(s.x, s.y, s.z);
        EXPECT_EQ((*s.plate)->GetDepth(), s.depth);
        std::vector<voPlate*> expected;
        for (voPlate** p : s.order)
            expected.push_back(*p);
        EXPECT_EQ(Order(), expected) << "after moving to z " << s.z;
        const crMatrix44& m = (*s.plate)->GetTransform();
        EXPECT_FLOAT_EQ(m.fMap[0][3], s.x * s.depth);
        EXPECT_FLOAT_EQ(m.fMap[1][3], s.y * s.depth);
        EXPECT_FLOAT_EQ(m.fMap[2][3], s.depth);
        EXPECT_EQ(m.fFlags & crMatrix44::kIsIdent, 0u);
    }
}

TEST_F(PlateTest, SizeScalesByDepthAndAspect) {
    fPlates = std::make_unique<voPlateManager>(fPipe.get());
    ASSERT_EQ(fPlates->GetPipeWidth(), 800u);
    ASSERT_EQ(fPlates->GetPipeHeight(), 600u);
    struct Case {
        float z;
        bool adjust;
        float sx, sy;
    } cases[] = {
        {0.f, true, 0.375f, 0.5f},
        {0.f, false, 0.5f, 0.5f},
        {2.f, true, 1.125f, 1.5f},
    };
    for (const Case& c : cases) {
        voPlate* plate = nullptr;
        fPlates->CreatePlate(&plate);
        plate->SetPosition(0.f, 0.f, c.z);
        plate->SetSize(0.5f, 0.5f, c.adjust);
        const crMatrix44& m = plate->GetTransform();
        EXPECT_FLOAT_EQ(m.fMap[0][0], c.sx);
        EXPECT_FLOAT_EQ(m.fMap[1][1], c.sy);
        EXPECT_FLOAT_EQ(m.fMap[2][2], 1.f);
        fPlates->DestroyPlate(&plate);
        EXPECT_EQ(plate, nullptr);
    }
    // Pixel placement: 200 x 150 pixels is a quarter of each span.
    voPlate*& plate = Handle();
    fPlates->CreatePlate(&plate);
    fPlates->SetPlatePixelSize(plate, 200, 150);
    fPlates->SetPlateScreenPos(plate, 600, 150);
    EXPECT_FLOAT_EQ(plate->GetTransform().fMap[0][0], 0.5f);
    EXPECT_FLOAT_EQ(plate->GetTransform().fMap[1][1], 0.5f);
    EXPECT_FLOAT_EQ(plate->GetTransform().fMap[0][3], 0.5f);
    EXPECT_FLOAT_EQ(plate->GetTransform().fMap[1][3], -0.5f);

    // The sized forms of CreatePlate, at depth 1.
    voPlate*& placed = Handle();
    fPlates->CreatePlate(&placed, 0.25f, 0.5f, 1.0f, 0.5f);
    const crMatrix44& m = placed->GetTransform();
    EXPECT_EQ(
        (std::vector<float>{m.fMap[0][0], m.fMap[1][1], m.fMap[0][3], m.fMap[1][3], m.fMap[2][3]}),
        (std::vector<float>{1.0f, 0.5f, 0.25f, 0.5f, 1.0f}));
}

TEST_F(PlateTest, DestroyingNullsHandlesAndTheManagerTakesTheRest) {
    voPlate*& a = Handle();
    voPlate*& b = Handle();
    voGraphPlate* g = nullptr;
    fPlates->CreatePlate(&a);
    fPlates->CreatePlate(&b);
    fPlates->CreateGraphPlate(&g, 32, 32);
    ASSERT_NE(g, nullptr);
    EXPECT_NE(g->GetFlags() & voPlate::kFlagIsAGraph, 0u);

    voPlateManager other;
    other.DestroyPlate(a); // not its plate
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(Order().size(), 3u);

    fPlates->DestroyPlate(a);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(Order(), (std::vector<voPlate*>{g, b}));

    voPlateManager::SetInstance(fPlates.get());
    EXPECT_TRUE(voPlateManager::InstanceValid());
    fPlates.reset();
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(g, nullptr);
    EXPECT_FALSE(voPlateManager::InstanceValid());
}

// ---- Materials and images ----------------------------------------------------

TEST_F(PlateTest, BlankPlateHasAWhiteImageAndItsOwnMaterial) {
    voPlate*& plate = Handle();
    fPlates->CreatePlate(&plate);
    plate->SetOpacity(0.25f);
    // An empty name, and a name the resource file lacks, both give the blank
    // picture; only the second reports that the image was missing.
    for (const char* name : {"", "missing.png"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(plate->CreateFromResource(name), *name == '\0');
        voMipmap* mip = plate->GetMipmap();
        ASSERT_NE(mip, nullptr);
        EXPECT_EQ(mip->GetWidth(), 32u);
        EXPECT_EQ(mip->GetHeight(), 32u);
        EXPECT_EQ(Pixel(mip, 0, 0), 0xFFFFFFFFu);
        EXPECT_EQ(Pixel(mip, 31, 31), 0xFFFFFFFFu);
        EXPECT_NE(mip->GetFlags() & voBitmap::kDontThrowAwayImage, 0u);
        EXPECT_NE(mip->GetFlags() & voBitmap::kAlphaChannelFlag, 0u);

        crGMaterial* mat = plate->GetMaterial();
        ASSERT_NE(mat, nullptr);
        const long bitmapNo = KeyNumber(mip, "PlateBitmap#");
        ASSERT_GE(bitmapNo, 0);
        EXPECT_EQ(KeyNumber(mat, "PlateBlank#"), bitmapNo + 1);
        EXPECT_EQ(mat->GetKey()->GetUoid().GetLocation(), voLocation::kGlobalFixedLoc);
        EXPECT_NE(plate->GetFlags() & voPlate::kFlagLocalMaterial, 0u);

        auto* layer = voLayer::ConvertNoRef(mat->GetLayer(0));
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->GetTexture(), mip);
        EXPECT_FLOAT_EQ(layer->GetOpacity(), 0.25f);
        EXPECT_NE(layer->GetBlendFlags() & crGMatState::kBlendAlpha, 0u);
        const uint32_t shade =
            crGMatState::kShadeReallyNoFog | crGMatState::kShadeWhite | crGMatState::kShadeBlack;
        EXPECT_EQ(layer->GetState().fShadeFlags & shade, shade);
        EXPECT_NE(layer->GetState().fZFlags & crGMatState::kZNoZRead, 0u);
    }
    plate->SetMaterialOpacity(0.75f);
    EXPECT_FLOAT_EQ(plate->GetMaterial()->GetLayer(0)->GetOpacity(), 0.75f);
}

TEST_F(PlateTest, ResourceImageIsCopiedAndReloaded) {
    voPlate*& plate = Handle();
    fPlates->CreatePlate(&plate);
    ASSERT_TRUE(plate->CreateFromResource("pattern.png"));
    const voMipmap* source = voClientResMgr::Instance().getResource("pattern.png");
    voMipmap* mip = plate->GetMipmap();
    ASSERT_NE(mip, nullptr);
    ASSERT_NE(mip, source); // a copy, not the resource file's image
    EXPECT_EQ(plate->GetImageWidth(), 6u);
    EXPECT_EQ(plate->GetImageHeight(), 4u);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 6; ++x)
            EXPECT_EQ(Pixel(mip, x, y), Pixel(source, x, y));
    const long resourceNo = KeyNumber(mip, "PlateResource#");
    ASSERT_GE(resourceNo, 0);
    EXPECT_EQ(KeyNumber(plate->GetMaterial(), "PlateBlank#"), resourceNo + 1);

    // Reloading keeps the material and image, with the new pixels and size.
    crGMaterial* mat = plate->GetMaterial();
    ASSERT_TRUE(plate->ReloadFromResource("other.png"));
    EXPECT_EQ(plate->GetMaterial(), mat);
    EXPECT_EQ(plate->GetMipmap(), mip);
    EXPECT_EQ(plate->GetImageWidth(), 2u);
    EXPECT_EQ(Pixel(mip, 1, 2), 0xFF0000FFu);
    // A name the file lacks leaves the picture as it was.
    EXPECT_FALSE(plate->ReloadFromResource("missing.png"));
    EXPECT_EQ(Pixel(mip, 1, 2), 0xFF0000FFu);
}

TEST_F(PlateTest, LocalMaterialGoesWithItsPlateAndSharedOneIsReleased) {
    voPlate*& plate = Handle();
    fPlates->CreatePlate(&plate);
    plate->CreateMaterial(8, 8, false);
    voKey localKey = plate->GetMaterial()->GetKey();
    ASSERT_NE(localKey->ObjectIsLoaded(), nullptr);
    EXPECT_EQ(Pixel(plate->GetMipmap(), 3, 3), 0xFFFFFFFFu);

    crRef<crGMaterial> shared(new crGMaterial, crStealRef);
    plate->SetMaterial(shared.Get()); // the local one is released through its key
    EXPECT_EQ(localKey->ObjectIsLoaded(), nullptr);
    EXPECT_EQ(plate->GetFlags() & voPlate::kFlagLocalMaterial, 0u);
    EXPECT_EQ(shared->RefCnt(), 2);
    fPlates->DestroyPlate(&plate);
    EXPECT_EQ(shared->RefCnt(), 1);
}

// ---- Graph plates ------------------------------------------------------------

// The digit patterns, rows from the top.
const char* const kDigitRows[10][5] = {
    {"###", "#.#", "#.#", "#.#", "###"}, {".#.", "##.", ".#.", ".#.", "###"},
    {"###", "..#", ".#.", "#..", "###"}, {"###", "..#", "###", "..#", "###"},
    {"#.#", "#.#", "###", "..#", "..#"}, {"###", "#..", "###", "..#", "###"},
    {"###", "#..", "###", "#.#", "###"}, {"###", "..#", "..#", "..#", "..#"},
    {"###", "#.#", "###", "#.#", "###"}, {"###", "#.#", "###", "..#", "..#"},
};

constexpr uint32_t kBG = 0x20000000, kAxes = 0xFFFFFFFF, kGrid = 0x40FF0000;

// Whether the digits of text are drawn from (x, y) in color, each 2 x 2
// cell set or left at the background.
void ExpectNumber(const voMipmap* mip, uint32_t x, uint32_t y, const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto& rows = kDigitRows[text[i] - '0'];
        for (uint32_t r = 0; r < 5; ++r)
            for (uint32_t c = 0; c < 3; ++c)
                for (uint32_t d = 0; d < 4; ++d) {
                    const uint32_t px = x + uint32_t(i) * 7 + c * 2 + d % 2;
                    const uint32_t py = y + r * 2 + d / 2;
                    EXPECT_EQ(Pixel(mip, px, py), rows[r][c] == '#' ? kAxes : kBG)
                        << "digit " << text[i] << " cell " << r << "," << c;
                }
    }
}

TEST_F(PlateTest, GraphPlotsScaledValuesOverAxesGridAndLabels) {
    constexpr uint32_t W = 64, H = 104; // 100 graph rows
    voGraphPlate* graph = nullptr;
    fPlates->CreateGraphPlate(&graph, W, H);
    graph->SetDataRange(0, 100);
    graph->SetColors(kBG, kAxes, kGrid);
    graph->ClearData();
    const voMipmap* mip = graph->GetMipmap();
    ASSERT_NE(mip, nullptr);

    struct Px {
        uint32_t x, y, color;
    } axes[] = {{0, 1, kAxes},     {1, 1, kAxes},         {1, H - 4, kAxes},
                {1, H - 3, kAxes}, {W - 4, H - 3, kAxes}, {W - 3, H - 3, kBG},
                {0, H - 2, kAxes}, {W - 4, H - 2, kAxes}, {1, H - 2, kBG},
                {0, 0, kBG},       {5, 50, kBG}};
    for (const Px& p : axes)
        EXPECT_EQ(Pixel(mip, p.x, p.y), p.color) << p.x << "," << p.y;

    // Height of a row of the graph (row 1 is the top, height H - 4).
    auto rowOf = [](int32_t height) { return uint32_t(int32_t(H) - 3 - height); };
    constexpr uint32_t kGreen = 0xFF00FF00;

    graph->AddData(50); // from the previous height 0 up to 49
    EXPECT_EQ(graph->GetLastValues(), (std::vector<int32_t>{49}));
    EXPECT_EQ(graph->GetDataColor(0), kGreen);
    EXPECT_EQ(Pixel(mip, W - 3, rowOf(49)), kGreen);
    EXPECT_EQ(Pixel(mip, W - 3, rowOf(1)), kGreen);
    EXPECT_NE(Pixel(mip, W - 3, rowOf(50)), kGreen);

    graph->AddData(50);                             // a flat line: heights 48 and 49
    EXPECT_EQ(Pixel(mip, W - 4, rowOf(1)), kGreen); // the older column moved left
    EXPECT_EQ(Pixel(mip, W - 3, rowOf(49)), kGreen);
    EXPECT_EQ(Pixel(mip, W - 3, rowOf(48)), kGreen);
    EXPECT_NE(Pixel(mip, W - 3, rowOf(47)), kGreen);
    EXPECT_NE(Pixel(mip, W - 3, rowOf(50)), kGreen);

    // Grid lines: two rows each time the eighths of the graph's height
    // step; the middle one opaque.
    EXPECT_EQ(Pixel(mip, W - 3, 12), kBG);
    EXPECT_EQ(Pixel(mip, W - 3, 13), kGrid);
    EXPECT_EQ(Pixel(mip, W - 3, 14), kGrid);
    EXPECT_EQ(Pixel(mip, W - 3, 15), kBG);
    // Labels, redrawn after the scroll: the maximum at the top, the minimum
    // at the bottom.
    ExpectNumber(mip, 3, 2, "100");
    ExpectNumber(mip, 3, H - 13, "0");

    // Values beyond the labels are clamped; -1 means no value.
    graph->AddData(500, -1, 7, -1);
    EXPECT_EQ(graph->GetLastValues(), (std::vector<int32_t>{99, 6}));
    EXPECT_EQ(graph->GetNumColors(), 2u);
    EXPECT_EQ(Pixel(mip, W - 3, rowOf(99)), kGreen);

    // Zeros plot nothing inside the graph once the previous height is 0 too,
    // leaving the whole grid in view: one opaque line of two rows among grid
    // lines of two rows.
    graph->ClearData();
    graph->AddData(0);
    graph->AddData(0);
    int bright = 0, grid = 0;
    for (uint32_t y = 1; y <= H - 4; ++y) {
        const uint32_t p = Pixel(mip, W - 3, y);
        bright += p == (kGrid | 0xFF000000);
        grid += p == kGrid;
        EXPECT_NE(p, kGreen);
    }
    EXPECT_EQ(bright, 2);
    EXPECT_GE(grid, 12);
    EXPECT_EQ(grid % 2, 0);
}

TEST_F(PlateTest, LabelsShowEveryDigit) {
    voGraphPlate* graph = nullptr;
    fPlates->CreateGraphPlate(&graph, 96, 40);
    graph->SetColors(kBG, kAxes, kGrid);
    struct Case {
        uint32_t min, max;
    } cases[] = {{0, 123456789}, {6, 789}};
    for (const Case& c : cases) {
        graph->SetDataLabels(c.min, c.max);
        graph->ClearData();
        graph->AddData(1);
        ExpectNumber(graph->GetMipmap(), 3, 2, std::to_string(c.max));
        ExpectNumber(graph->GetMipmap(), 3, 40 - 13, std::to_string(c.min));
    }
}

// ---- Drawing into an image ---------------------------------------------------

class DrawnPlateTest : public PlateTest {
protected:
    void SetUp() override {
        PlateTest::SetUp();
        auto mgr = std::make_unique<voImagePlateManager>(fPipe.get());
        fScreen = SolidImage(64, 48, 0xFF000000);
        mgr->SetTarget(fScreen.Get());
        fImagePlates = mgr.get();
        fPlates = std::move(mgr);
        voPlateManager::SetInstance(fPlates.get());
    }
    void TearDown() override {
        voPlateManager::SetInstance(nullptr);
        PlateTest::TearDown();
    }
    uint32_t At(uint32_t x, uint32_t y) const { return Pixel(fScreen.Get(), x, y); }

    crRef<voMipmap> fScreen;
    voImagePlateManager* fImagePlates = nullptr;
};

TEST_F(DrawnPlateTest, NearerPlatesCoverFartherOnesAndHiddenOnesDrawNothing) {
    voPlate*& far = Handle();
    voPlate*& near = Handle();
    voPlate*& hidden = Handle();
    fPlates->CreatePlate(&near);
    fPlates->CreatePlate(&far);
    fPlates->CreatePlate(&hidden);
    near->SetTexture(SolidImage(2, 2, 0xFF00FF00).Get()); // left half of the screen
    near->SetPosition(-0.5f, 0.f, 0.f);
    near->SetSize(1.f, 2.f);
    far->SetTexture(SolidImage(2, 2, 0xFF0000FF).Get()); // the whole screen
    far->SetPosition(0.f, 0.f, 2.f);
    far->SetSize(2.f, 2.f);
    hidden->SetTexture(SolidImage(2, 2, 0xFFFF0000).Get());
    hidden->SetPosition(0.f, 0.f, 0.f);
    hidden->SetSize(2.f, 2.f);
    near->SetVisible(true);
    far->SetVisible(true);

    fPlates->DrawToDevice(fPipe.get());
    EXPECT_EQ(At(0, 0), 0xFF00FF00u);
    EXPECT_EQ(At(31, 47), 0xFF00FF00u);
    EXPECT_EQ(At(32, 0), 0xFF0000FFu);
    EXPECT_EQ(At(63, 47), 0xFF0000FFu);

    // Half opacity blends the nearer plate over the farther one.
    near->SetMaterialOpacity(0.5f);
    fPlates->DrawToDevice(fPipe.get());
    EXPECT_EQ(At(10, 10), 0xFF008080u);
}

TEST_F(DrawnPlateTest, MouseCursorShowsTheImageItAsksFor) {
    voMouseDevice mouse;
    voMouseDevice::SetDisplayResolution(64.f, 48.f);
    mouse.SetDisplayScale(1.f);
    mouse.CreateCursor("cursor_up.png");
    voPlate* cursor = mouse.GetCursorPlate();
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->GetImageWidth(), 4u);
    // The pointer moves to a quarter of the width, three quarters down.
    crRef<voIMouseXEventMsg> xMsg(new voIMouseXEventMsg, crStealRef);
    xMsg->SetX(0.25f);
    xMsg->SetWx(16);
    mouse.MsgReceive(xMsg.Get());
    crRef<voIMouseYEventMsg> yMsg(new voIMouseYEventMsg, crStealRef);
    yMsg->SetY(0.75f);
    yMsg->SetWy(36);
    mouse.MsgReceive(yMsg.Get());

    fPlates->DrawToDevice(fPipe.get());
    // A 4 x 4 red square centred on (16, 36).
    for (uint32_t y = 30; y < 42; ++y)
        for (uint32_t x = 10; x < 22; ++x) {
            const bool inside = x >= 14 && x < 18 && y >= 34 && y < 38;
            EXPECT_EQ(At(x, y), inside ? 0xFFFF0000u : 0xFF000000u) << x << "," << y;
        }
    voMouseDevice::SetDisplayResolution(1024.f, 768.f);
}

TEST_F(DrawnPlateTest, CursorPlateGoesWithItsManager) {
    voMouseDevice mouse;
    mouse.CreateCursor("cursor_up.png");
    ASSERT_NE(mouse.GetCursorPlate(), nullptr);
    voPlateManager::SetInstance(nullptr);
    fPlates.reset(); // the pipeline and its plates go first
    EXPECT_EQ(mouse.GetCursorPlate(), nullptr);
    mouse.ShowCursor(true); // no manager: still no plate, nothing breaks
    EXPECT_EQ(mouse.GetCursorPlate(), nullptr);
}

} // namespace
