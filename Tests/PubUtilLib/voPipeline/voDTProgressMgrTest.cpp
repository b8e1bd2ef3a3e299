// The progress display: the layout of titles, bars and texts on the screen
// (read back from the debug-text queue), the pictures it shows as plates
// (read back as pixels), when the picture changes, and what happens without
// pictures.
#include "voPipeline/voDTProgressMgr.h"

#include "CoreLib/crStream.h"
#include "TestPipeline.h"
#include "support/RecordBytes.h"
#include "support/TempDir.h"
#include "support/TestResMgr.h"
#include "support/UserData.h"
#include "voClientResMgr/voClientResMgr.h"
#include "voDebugText.h"
#include "voGImage/voMipmap.h"
#include "voGImage/voPNG.h"
#include "voGImage/voPixel32.h"
#include "voPipeline/crG3DDeviceSelector.h"
#include "voPipeline/voDebugTextManager.h"
#include "voPipeline/voImagePlateManager.h"
#include "voPipeline/voTextFont.h"
#include "voPlate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Initialised before main starts any test, so the call has taken effect before a fixture exists.
// The variable serves only to trigger it.
[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

using test::TestPipeline;

// Opaque red, green and blue in ARGB order, at the same indices as the rotation list, so one pixel
// read back names the picture on show.
constexpr uint32_t kFrameColors[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
constexpr uint32_t kCaptionColor = 0xFFFFFF00;

crG3DDeviceModeRecord Mode(uint32_t width, uint32_t height) {
    crG3DDeviceModeRecord rec;
    rec.fDevice.SetG3DDeviceType(crG3DDeviceSelector::kDevTypeOpenGL);
    rec.fMode.SetWidth(width);
    rec.fMode.SetHeight(height);
    rec.fMode.SetColorDepth(32);
    return rec;
}

crRef<voMipmap> SolidImage(uint32_t width, uint32_t height, uint32_t argb) {
    crRef<voMipmap> image(new voMipmap(width, height, voMipmap::kARGB32Config, 1), crStealRef);
    // Rows are stepped by GetRowBytes and not by width * 4, and the size_t cast keeps the product
    // from being worked out in 32 bits.
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            voPixel32::Store(image->GetImage() + size_t(y) * image->GetRowBytes() + x * 4, argb);
    return image;
}

std::string FrameName(size_t i) {
    // Indices count from 0 and file names from 1: FrameName(0) is "xLoading_Linking.1.png".
    return "xLoading_Linking." + std::to_string(i + 1) + ".png";
}

// The loading frames and the caption, written into a "resource.dat" with the
// engine's PNG writer and loaded into the process's client resource file
// (which keeps the images other tests loaded).
void LoadProgressImages() {
    static bool loaded = false;
    if (loaded)
        return;
    // Set before the work, so a failed first attempt is reported once and not repeated by each
    // later test.
    loaded = true;
    std::vector<std::pair<std::string, crRef<voMipmap>>> images;
    for (size_t i = 0; i < std::size(kFrameColors); ++i)
        images.emplace_back(FrameName(i), SolidImage(8, 8, kFrameColors[i]));
    images.emplace_back("xLoading_Linking_Text.png", SolidImage(8, 4, kCaptionColor));

    test::ExpectedBytes file;
    // The last header field is the number of entries, here 4: three frames and the caption. Each
    // entry then follows as name length, name, data length and data.
    file.U32(0).U32(1).U32(static_cast<uint32_t>(images.size()));
    for (const auto& [name, image] : images) {
        crRAMStream png;
        ASSERT_TRUE(voPNG::Instance().IWrite(image.Get(), &png, {}));
        const std::vector<uint8_t> bytes = test::StreamBytes(png);
        file.U32(static_cast<uint32_t>(name.size())).Raw(name);
        file.U32(static_cast<uint32_t>(bytes.size())).Raw(bytes);
    }
    // Static, so the directory and the file in it last until the process ends and not just until
    // this function returns.
    static test::TempDir dir;
    const std::string path =
        dir.WriteFile("resource.dat", std::string(file.Get().begin(), file.Get().end()));
    ASSERT_TRUE(voClientResMgr::Instance().ILoadResources(voFileName(path.c_str())));
}

// Every glyph 5 pixels wide (7 with its spacing) and 10 high.
class FixedFont : public voTextFont {
protected:
    void IInitObjects() override {
        // The glyph sizes and the height are filled in before the base class runs its own
        // initialisation, which therefore finds them in place.
        for (auto& info : fCharInfo)
            info = {5, 10, {}};
        fFontHeight = 10;
        voTextFont::IInitObjects();
    }
};

// The display with the frame time in the test's hands.
class ProgressDisplay : public voDTProgressMgr {
public:
    void DrawAt(voPipeline* pipe, float millis) { IDraw(pipe, millis); }
};

// Puts a plate manager and a debug text object in the process-wide instances, which the display
// looks up for itself. Plates are drawn into a small bitmap and texts are held in a queue, so both
// can be read back without a real device.
class DTProgressMgrTest : public test::TestResMgrFixture {
protected:
    void SetUp() override {
        TestResMgrFixture::SetUp();
        LoadProgressImages();
        // The rotation list is static and shared by the whole process; it is saved here and put
        // back in TearDown so that other tests see their own list.
        fSavedRotation = voProgressMgr::fImageRotation;
        voProgressMgr::fImageRotation.clear();
        for (size_t i = 0; i < std::size(kFrameColors); ++i)
            voProgressMgr::fImageRotation.emplace_back(FrameName(i));

        fPipe = std::make_unique<TestPipeline>(&fMode);
        fPlates = std::make_unique<voImagePlateManager>(fPipe.get());
        fScreen = SolidImage(80, 60, 0xFF808080);
        fPlates->SetTarget(fScreen.Get());
        voPlateManager::SetInstance(fPlates.get());

        fText.SetManager(&fTextQueue);
        fText.SetFont("Sans", 12);
        voDebugText::SetInstance(&fText);
    }
    void TearDown() override {
        // The display goes first, while the plate and text instances it may use are still set. The
        // plate manager then goes before the pipeline it was built on.
        fDisplay.reset();
        voDebugText::SetInstance(nullptr);
        voPlateManager::SetInstance(nullptr);
        fPlates.reset(); // before the keys of the plates' materials go
        fPipe.reset();
        voProgressMgr::fImageRotation = fSavedRotation;
        TestResMgrFixture::TearDown();
    }

    // The colour in the middle of the screen after the plates are drawn
    // over a grey one.
    uint32_t CentrePixel() {
        // The screen is painted grey again before each reading, because the plates are drawn over
        // what is there and an earlier picture would otherwise still show.
        for (uint32_t y = 0; y < fScreen->GetHeight(); ++y)
            for (uint32_t x = 0; x < fScreen->GetWidth(); ++x)
                voPixel32::Store(fScreen->GetImage() + size_t(y) * fScreen->GetRowBytes() + x * 4,
                                 0xFF808080);
        fPlates->DrawToDevice(fPipe.get());
        // Column 40 of row 30 is the middle of the 80 by 60 screen.
        return voPixel32::Load(fScreen->GetImage() + size_t(30) * fScreen->GetRowBytes() + 40 * 4);
    }

    std::vector<voDebugTextNode> Take() {
        // Copied before the queue is drawn, since drawing empties it.
        std::vector<voDebugTextNode> items = fTextQueue.GetDrawOnTopList();
        EXPECT_TRUE(fTextQueue.GetList().empty()) << "progress items go on top";
        fTextQueue.DrawToDevice(fPipe.get()); // empties the queue
        return items;
    }

    // Declared ahead of fPipe, which is built from its address, so it is destroyed after the
    // pipeline.
    crG3DDeviceModeRecord fMode = Mode(800, 600);
    std::unique_ptr<TestPipeline> fPipe;
    std::unique_ptr<voImagePlateManager> fPlates;
    crRef<voMipmap> fScreen;
    voDebugTextManager fTextQueue;
    voDebugText fText;
    // Built with the fixture, before SetUp has set the picture list or the plate manager. The
    // plates therefore have to be made when an operation is registered.
    std::unique_ptr<ProgressDisplay> fDisplay = std::make_unique<ProgressDisplay>();
    std::vector<ST::string> fSavedRotation;
};

// ---- Layout -----------------------------------------------------------------

TEST_F(DTProgressMgrTest, BarsStackUpFromTheBottom) {
    auto first = fDisplay->RegisterOperation(100.f, "Loading");
    auto second = fDisplay->RegisterOperation(10.f, "Linking");
    // Half of 100 fills half of the inner width: the frame is 800 - 2 * 32 = 736 wide, less 2 on
    // each side leaves 732, and half of that is 366.
    first->SetHowMuch(50.f);
    first->SetStatusText("half");
    second->SetHowMuch(20.f); // beyond its maximum: capped, so a full bar
    fDisplay->DrawAt(fPipe.get(), 0.f);
    EXPECT_FALSE(fText.GetDrawOnTopMode()) << "switched off again";

    const std::vector<voDebugTextNode> items = Take();
    // The newest operation is the list's head and takes the bottom row.
    struct Row {
        const char* title;
        uint16_t top;
        uint16_t fill;
    } rows[] = {{"Linking", 512, 732}, {"Loading", 472, 366}};
    size_t i = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        // Each row queues at least a title, a frame and a bar; this guards the three reads that
        // follow against running off the list.
        ASSERT_LE(i + 3, items.size());
        const voDebugTextNode& title = items[i++];
        EXPECT_EQ(title.fKind, voDebugTextNode::kText);
        EXPECT_EQ(title.fText, row.title);
        EXPECT_EQ(title.fColor, 0xCCB0B0B0u);
        EXPECT_EQ(title.fX, 32);
        // The offset is 22.5 + 4 = 26.5, cut to 26, so the title over the lower bar sits at 512 -
        // 26 = 486.
        EXPECT_EQ(title.fY, row.top - int(1.5 * 15 + 4)); // no font yet: 15 pixels assumed

        const voDebugTextNode& frame = items[i++];
        EXPECT_EQ(frame.fKind, voDebugTextNode::kBorder);
        EXPECT_EQ(frame.fX, 32);
        EXPECT_EQ(frame.fY, row.top);
        // The frame's right and bottom edges are inclusive, hence the + 1: from 32 to 767 is 736
        // pixels. The filled bar below is measured without it.
        EXPECT_EQ(frame.fRight - frame.fX + 1, 736);
        EXPECT_EQ(frame.fBottom - frame.fY + 1, 16);
        EXPECT_EQ(frame.fColor, 0xFF302B3Au);
        EXPECT_EQ(frame.fDarkColor, 0xFF302B3Au);

        const voDebugTextNode& bar = items[i++];
        EXPECT_EQ(bar.fKind, voDebugTextNode::kRect);
        EXPECT_EQ(bar.fX, 34);
        EXPECT_EQ(bar.fY, row.top + 2);
        EXPECT_EQ(bar.fRight - bar.fX, row.fill);
        EXPECT_EQ(bar.fBottom - bar.fY, 12);
        EXPECT_EQ(bar.fColor, 0xFF302B3Au);

        // The status text below the bar; an empty info text queues nothing.
        if (std::string(row.title) == "Loading") {
            const voDebugTextNode& status = items[i++];
            EXPECT_EQ(status.fText, "half");
            EXPECT_EQ(status.fX, 34);
            EXPECT_EQ(status.fY, row.top + 2 + 12 + 2);
            EXPECT_EQ(status.fColor, 0xFF635E6Du);
        }
    }
    // Nothing may be left over: three items for "Linking" and four for "Loading", whose status
    // text is the only extra.
    EXPECT_EQ(i, items.size());
}

TEST_F(DTProgressMgrTest, TextsAlignRightWithTheDebugFont) {
    FixedFont font;
    fTextQueue.SetFont(&font);
    struct Case {
        const char* name;
        float max;
        uint16_t statusX, statusY, infoRight;
    } cases[] = {
        // Below the bar, ending at 34 + 732 + 2.
        {"with a maximum", 100.f, 34, 512 + 16, 768},
        // In place of the bar, ending at 32 + 736 + 2.
        {"without a maximum", 0.f, 32, 512, 770},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The handle lives for one pass of the loop, so the first operation has ended before the
        // second is registered. Otherwise the two would stack and the first would move up from the
        // bottom row.
        auto op = fDisplay->RegisterOperation(c.max);
        op->SetStatusText("status");
        op->SetInfoText("12 of 40"); // 8 glyphs of 7 pixels
        fDisplay->DrawAt(fPipe.get(), 0.f);
        std::vector<voDebugTextNode> texts;
        for (const voDebugTextNode& n : Take())
            if (n.fKind == voDebugTextNode::kText)
                texts.push_back(n);
        ASSERT_EQ(texts.size(), 2u) << "no title: only the two texts";
        EXPECT_EQ(texts[0].fText, "status");
        EXPECT_EQ(texts[0].fX, c.statusX);
        EXPECT_EQ(texts[0].fY, c.statusY);
        EXPECT_EQ(texts[1].fText, "12 of 40");
        // Eight glyphs of 7 pixels make 56, so the text starts at 768 - 56 = 712 with a maximum
        // and at 770 - 56 = 714 without one.
        EXPECT_EQ(texts[1].fX, c.infoRight - 56);
        EXPECT_EQ(texts[1].fY, c.statusY);
        for (const voDebugTextNode& t : texts)
            EXPECT_EQ(t.fColor, 0xFF635E6Du);
    }
    // The queue is a fixture member and outlives the local font, so the pointer is taken out
    // before the font is destroyed.
    fTextQueue.SetFont(nullptr);
}

TEST_F(DTProgressMgrTest, LayoutFollowsFontAndBackingScale) {
    FixedFont font;
    fTextQueue.SetFont(&font);
    // Without this the height would still be the assumed 15 pixels and the titles would sit 1.5 *
    // 15 + 8 = 30.5 above their bars instead of 23.
    fText.CalcStringWidth("x"); // the font sets itself up on first use
    fPipe->SetBackingScale(2.f);
    auto lower = fDisplay->RegisterOperation(0.f, "A");
    auto upper = fDisplay->RegisterOperation(4.f, "B");
    upper->SetHowMuch(-3.f); // below zero: an empty bar, never a negative width
    fDisplay->DrawAt(fPipe.get(), 0.f);
    const std::vector<voDebugTextNode> items = Take();

    // m = 32, p = 8: the first row's top is 600 - (12 + 64 + 44) = 480; the
    // next is 12 + 16 + 32 + 8 = 68 higher. Titles sit 1.5 x 10 + 8 above.
    ASSERT_GE(items.size(), 3u);
    EXPECT_EQ(items[0].fText, "B");
    EXPECT_EQ(items[0].fY, 480 - 23);
    EXPECT_EQ(items[1].fKind, voDebugTextNode::kBorder);
    EXPECT_EQ(items[1].fBottom - items[1].fY + 1, 32);
    // Neither operation may give a bar: A has no maximum, and B's progress is held at zero.
    for (const voDebugTextNode& n : items)
        EXPECT_NE(n.fKind, voDebugTextNode::kRect) << "nothing filled";
    const auto a = std::find_if(items.begin(), items.end(),
                                [](const voDebugTextNode& n) { return n.fText == "A"; });
    ASSERT_NE(a, items.end());
    EXPECT_EQ(a->fY, 480 - 68 - 23);
    fPipe->SetBackingScale(1.f);
    fTextQueue.SetFont(nullptr);
}

TEST_F(DTProgressMgrTest, DrawsNothingWithoutOperations) {
    fDisplay->DrawAt(fPipe.get(), 1000.f);
    EXPECT_TRUE(Take().empty());
    // 1000 ms is far beyond the 30 ms a picture stays, so only the lack of an operation holds the
    // index at 0.
    EXPECT_EQ(fDisplay->GetCurrentImage(), 0u) << "the picture does not move either";
}

// ---- Pictures ---------------------------------------------------------------

TEST_F(DTProgressMgrTest, PicturesShowWhileOperationsRun) {
    auto op = fDisplay->RegisterOperation(10.f, "Linking", voProgressMgr::kUpdateText);
    // The plates are there as soon as the operation is registered; no frame has been drawn yet.
    voPlate* picture = fDisplay->GetActivePlate();
    voPlate* caption = fDisplay->GetStaticTextPlate();
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(fDisplay->GetShowingStaticText(), voProgressMgr::kUpdateText);

    struct Expect {
        voPlate* plate;
        float sx, sy, x, y;
    } plates[] = {
        {picture, 0.6f * 0.75f, 0.6f, 0.f, 0.f},
        {caption, 0.384f * 0.75f, 0.082f, 0.f, 0.5f},
    };
    for (const Expect& e : plates) {
        EXPECT_TRUE(e.plate->IsVisible());
        EXPECT_EQ(e.plate->GetDepth(), 1.f);
        EXPECT_EQ(e.plate->GetOpacity(), 1.f);
        const crMatrix44& m = e.plate->GetTransform();
        // The diagonal holds the scale and the last column the position. The factor 0.75 is 600 /
        // 800, which keeps the picture square on the wider screen: 0.6 * 0.75 = 0.45.
        EXPECT_FLOAT_EQ(m.fMap[0][0], e.sx);
        EXPECT_FLOAT_EQ(m.fMap[1][1], e.sy);
        EXPECT_FLOAT_EQ(m.fMap[0][3], e.x);
        EXPECT_FLOAT_EQ(m.fMap[1][3], e.y);
    }
    // The caption is shifted by 0.5 and only 0.082 high, so it stays clear of the middle and the
    // pixel belongs to the picture.
    EXPECT_EQ(CentrePixel(), kFrameColors[0]);

    op.reset(); // the last operation ends: both plates go
    EXPECT_EQ(fDisplay->GetActivePlate(), nullptr);
    EXPECT_EQ(fDisplay->GetStaticTextPlate(), nullptr);
    EXPECT_EQ(fPlates->GetFirstPlate(), nullptr);
    EXPECT_EQ(CentrePixel(), 0xFF808080u);
}

TEST_F(DTProgressMgrTest, PictureChangesOnlyAfterThirtyMilliseconds) {
    auto op = fDisplay->RegisterOperation(10.f);
    EXPECT_EQ(fDisplay->GetStaticTextPlate(), nullptr) << "no caption for kNone";
    struct Frame {
        float millis;
        uint32_t image;
    } frames[] = {
        {30.f, 0},  // exactly 30 after the start: not yet
        {31.f, 1},  // more than 30
        {50.f, 1},  // 19 later
        {61.f, 1},  // 30 later
        {61.5f, 2}, // more than 30
        {100.f, 0}, // back to the first past the last
    };
    // Each wait is counted from the last change and not from the last frame: after the change at
    // 31, the frame at 50 does not restart it, 61 is exactly 30 later and 61.5 is the first one
    // past it. At 100 the index goes from 2 back to 0.
    for (const Frame& f : frames) {
        fDisplay->DrawAt(fPipe.get(), f.millis);
        Take();
        EXPECT_EQ(fDisplay->GetCurrentImage(), f.image) << "at " << f.millis << " ms";
        // Read from the pixels as well, since the index could move on while the plate kept its old
        // picture.
        EXPECT_EQ(CentrePixel(), kFrameColors[f.image]) << "at " << f.millis << " ms";
    }

    // The index and the time of the last change outlive the activation.
    op.reset();
    op = fDisplay->RegisterOperation(10.f);
    EXPECT_EQ(fDisplay->GetCurrentImage(), 0u);
    EXPECT_EQ(fDisplay->GetLastDraw(), 100.f);
    // Only 20 ms after the kept time of 100, so the picture stays. Had the time gone back to 0,
    // 120 would count as overdue and picture 1 would show.
    fDisplay->DrawAt(fPipe.get(), 120.f);
    EXPECT_EQ(CentrePixel(), kFrameColors[0]);
}

TEST_F(DTProgressMgrTest, NoLoadingPicturesMeansNoPicturePlate) {
    // Must come before the operation is registered, because the picture plate is made at that
    // moment. TearDown restores the list.
    voProgressMgr::fImageRotation.clear();
    auto op = fDisplay->RegisterOperation(10.f, "Linking", voProgressMgr::kUpdateText);
    EXPECT_EQ(fDisplay->GetActivePlate(), nullptr);
    EXPECT_NE(fDisplay->GetStaticTextPlate(), nullptr);
    fDisplay->DrawAt(fPipe.get(), 500.f);
    // 500 ms is long overdue, yet with an empty list there is no picture to move on to and the
    // index stays at 0.
    EXPECT_EQ(fDisplay->GetCurrentImage(), 0u);
    EXPECT_FALSE(Take().empty()) << "texts and bars still drawn";
}

TEST_F(DTProgressMgrTest, WorksWithoutPlatesOrDebugText) {
    voPlateManager::SetInstance(nullptr);
    voDebugText::SetInstance(nullptr);
    auto op = fDisplay->RegisterOperation(10.f, "Linking", voProgressMgr::kUpdateText);
    EXPECT_EQ(fDisplay->GetActivePlate(), nullptr);
    fDisplay->DrawAt(fPipe.get(), 500.f);
    // The index moves on even though no plate can show it: it depends on a running operation, the
    // time and the picture list, not on the plates.
    EXPECT_EQ(fDisplay->GetCurrentImage(), 1u);
    op.reset();
    // fText is still joined to this queue, so an empty queue shows that the display reaches debug
    // text only through the instance, which is now null.
    EXPECT_TRUE(fTextQueue.GetDrawOnTopList().empty());
}

} // namespace
