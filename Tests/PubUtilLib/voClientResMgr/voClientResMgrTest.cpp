// The client resource file "resource.dat": images found by exact name, the
// extensions that decode, and files that are wrong or cut short. Every file
// is made here with the engine's own PNG and JPEG writers.
#include "voClientResMgr/voClientResMgr.h"

#include "CoreLib/crStream.h"
#include "support/TempDir.h"
#include "support/UserData.h"
#include "voGImage/voJPEG.h"
#include "voGImage/voMipmap.h"
#include "voGImage/voPNG.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// "resources.log", where the refusals go, in a user folder of the program's
// own.
[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

// Writes the least significant byte first whatever the host's byte order, so 0x12345678 becomes 78
// 56 34 12.
std::string LE32(uint32_t value) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

// The rewind is needed because writing leaves the stream at its end. GetEOF gives the whole
// length, so everything written is copied.
std::string Bytes(crRAMStream& stream) {
    std::string out(stream.GetEOF(), '\0');
    stream.Rewind();
    stream.Read(static_cast<uint32_t>(out.size()), out.data());
    return out;
}

// A 32-bit image whose pixels follow from its size and seed.
crRef<voMipmap> MakeImage(uint32_t width, uint32_t height, uint32_t seed) {
    crRef<voMipmap> image(new voMipmap(width, height, voMipmap::kARGB32Config, 1), crStealRef);
    auto* pixels = reinterpret_cast<uint32_t*>(image->GetImage());
    // The colour bytes step by different amounts, so shifted pixels or swapped channels show up.
    // With seed 1 the first two pixels are FF010101 and FF040608. In the 16 by 8 image the sum
    // runs past 24 bits, and the OR still holds the alpha at FF.
    for (uint32_t i = 0; i < width * height; ++i)
        pixels[i] = 0xFF000000u | (seed * 0x10101u + i * 0x30507u);
    return image;
}

std::string PngBytes(const voMipmap* image) {
    crRAMStream out;
    // EXPECT rather than ASSERT, because an ASSERT can only return from a void function. After a
    // failed write the test is marked failed and goes on with whatever the stream holds.
    EXPECT_TRUE(voPNG::Instance().IWrite(image, &out, {}));
    return Bytes(out);
}

// The JPEG writer's length-prefixed form is exactly an entry's size field
// and data.
std::string JpegSizeAndData(const voMipmap* image) {
    crRAMStream out;
    EXPECT_TRUE(voJPEG::Instance().IWrite(image, &out));
    return Bytes(out);
}

// The size field and the data are kept as one string so that a test can pair data with a size that
// does not match it. The name's length is not stored here; ResourceFile puts it in front of the
// name.
struct Entry {
    std::string name;
    std::string sizeAndData; // the size field and the data
};

Entry Png(const std::string& name, const voMipmap* image) {
    const std::string png = PngBytes(image);
    return {name, LE32(static_cast<uint32_t>(png.size())) + png};
}

// Stores the data as given, whatever the extension says, so a name ending in .png can carry bytes
// that are no PNG. "abc" becomes 03 00 00 00 followed by the three letters.
Entry Blob(const std::string& name, const std::string& data) {
    return {name, LE32(static_cast<uint32_t>(data.size())) + data};
}

// Lays out a 12-byte header of three 32-bit values (a first value, the version, the entry count),
// then for each entry the name's length, the name, the size field and the data, with no padding
// between them.
std::string ResourceFile(const std::vector<Entry>& entries, uint32_t version = 1,
                         std::optional<uint32_t> count = std::nullopt) {
    std::string out = LE32(0x12345678) + LE32(version) +
                      LE32(count.value_or(static_cast<uint32_t>(entries.size())));
    for (const Entry& entry : entries)
        out += LE32(static_cast<uint32_t>(entry.name.size())) + entry.name + entry.sizeAndData;
    return out;
}

// Sorting makes the comparison independent of the order in which the manager lists its names. The
// order is by byte value, so expected lists must put capitals before small letters.
std::vector<std::string> SortedNames(const voClientResMgr& mgr) {
    std::vector<std::string> names;
    for (const ST::string& name : mgr.getResourceNames())
        names.push_back(name.c_str());
    std::sort(names.begin(), names.end());
    return names;
}

// A null image on either side gives false, so a resource that was not found fails the check
// instead of crashing it. The dimensions are compared first because memcmp reads the same length,
// 4 bytes a pixel, from both images.
bool SamePixels(const voMipmap* a, const voMipmap* b) {
    return a && b && a->GetWidth() == b->GetWidth() && a->GetHeight() == b->GetHeight() &&
           std::memcmp(a->GetImage(), b->GetImage(), size_t(a->GetWidth()) * a->GetHeight() * 4) ==
               0;
}

class ClientResMgrTest : public testing::Test {
protected:
    // Each call uses the same file name, so a test that writes several files must load one before
    // it writes the next.
    std::string Write(const std::string& bytes) { return fDir.WriteFile("resource.dat", bytes); }

    test::TempDir fDir;
};

TEST_F(ClientResMgrTest, ImagesAreFoundByTheirExactName) {
    const crRef<voMipmap> up = MakeImage(3, 2, 1);
    const crRef<voMipmap> frame = MakeImage(4, 4, 2);
    const crRef<voMipmap> first = MakeImage(2, 2, 3);
    const crRef<voMipmap> photo = MakeImage(16, 8, 4);
    // Seven entries but six names, since "cursor_up.png" comes twice. Its two images differ in
    // size, 2 by 2 and then 3 by 2, so the lookup shows which one was kept.
    const std::string path = Write(ResourceFile({
        Png("cursor_up.png", first.Get()),
        Png("xLoading_Linking.01.png", frame.Get()),
        {"speaker.jpg", JpegSizeAndData(photo.Get())},
        Blob("readme.txt", "0123456789"),
        Png("CURSOR.PNG", up.Get()),    // capitals: not decoded
        Png("noextension", up.Get()),   // no extension: skipped
        Png("cursor_up.png", up.Get()), // replaces the first one
    }));

    voClientResMgr mgr;
    ASSERT_TRUE(mgr.ILoadResources(path.c_str()));
    EXPECT_EQ(SortedNames(mgr),
              (std::vector<std::string>{"CURSOR.PNG", "cursor_up.png", "noextension", "readme.txt",
                                        "speaker.jpg", "xLoading_Linking.01.png"}));

    EXPECT_TRUE(SamePixels(mgr.getResource("cursor_up.png"), up.Get())) << "the later entry wins";
    EXPECT_TRUE(SamePixels(mgr.getResource("xLoading_Linking.01.png"), frame.Get()));
    // JPEG is lossy, so the pixels cannot be compared exactly and only the dimensions are checked.
    const voMipmap* jpeg = mgr.getResource("speaker.jpg");
    ASSERT_NE(jpeg, nullptr);
    EXPECT_EQ(jpeg->GetWidth(), 16u);
    EXPECT_EQ(jpeg->GetHeight(), 8u);

    // The first three names are in the list but have no image; the last two are not in the list at
    // all. getResource answers null for both kinds.
    for (const char* none : {"readme.txt", "CURSOR.PNG", "noextension", "Cursor_Up.png", "unknown"})
        EXPECT_EQ(mgr.getResource(none), nullptr) << none;
}

TEST_F(ClientResMgrTest, APngEndsWhereItsOwnDataEnds) {
    // The size field of a PNG is not used: the next entry starts after the
    // PNG's own end, even when the field says 0.
    const crRef<voMipmap> image = MakeImage(5, 3, 7);
    const std::string png = PngBytes(image.Get());
    // A reader that trusted the 0 would take the PNG signature 89 50 4E 47 for the next name's
    // length, 0x474E5089, and never reach "after.txt".
    const std::string path = Write(ResourceFile({
        {"cursor_open.png", LE32(0) + png},
        Blob("after.txt", "abc"),
    }));
    voClientResMgr mgr;
    ASSERT_TRUE(mgr.ILoadResources(path.c_str()));
    EXPECT_TRUE(SamePixels(mgr.getResource("cursor_open.png"), image.Get()));
    EXPECT_EQ(SortedNames(mgr), (std::vector<std::string>{"after.txt", "cursor_open.png"}));
}

TEST_F(ClientResMgrTest, UndecodableImagesAreListedWithoutImage) {
    const crRef<voMipmap> image = MakeImage(2, 2, 9);
    // Both broken entries have size fields that match their data, 16 and 10 bytes, so the reader
    // can step over them. "fine.png" comes last to show that it does, and the load as a whole
    // still succeeds.
    const std::string path = Write(ResourceFile({
        Blob("broken.png", "not a png at all"),
        Blob("broken.jpg", LE32(6) + "nojpeg"),
        Png("fine.png", image.Get()),
    }));
    voClientResMgr mgr;
    ASSERT_TRUE(mgr.ILoadResources(path.c_str()));
    EXPECT_EQ(SortedNames(mgr), (std::vector<std::string>{"broken.jpg", "broken.png", "fine.png"}));
    EXPECT_EQ(mgr.getResource("broken.png"), nullptr);
    EXPECT_EQ(mgr.getResource("broken.jpg"), nullptr);
    EXPECT_TRUE(SamePixels(mgr.getResource("fine.png"), image.Get()));
}

TEST_F(ClientResMgrTest, WrongVersionOrMissingFileLoadsNothing) {
    const crRef<voMipmap> image = MakeImage(2, 2, 1);
    const std::vector<Entry> entries = {Png("cursor_up.png", image.Get())};
    // The values on either side of the accepted version 1. Each gets a new manager, so an empty
    // list can only come from that load.
    for (uint32_t version : {0u, 2u}) {
        voClientResMgr mgr;
        EXPECT_FALSE(mgr.ILoadResources(Write(ResourceFile(entries, version)).c_str())) << version;
        EXPECT_TRUE(mgr.getResourceNames().empty()) << version;
    }
    voClientResMgr mgr;
    EXPECT_FALSE(mgr.ILoadResources((fDir / "missing.dat").c_str()));
    // Eight bytes hold the first value and the version, and the file ends where the count should
    // start.
    EXPECT_FALSE(mgr.ILoadResources(Write(LE32(0) + LE32(1)).c_str())) << "no count";
    EXPECT_TRUE(mgr.getResourceNames().empty());
}

TEST_F(ClientResMgrTest, DamagedFilesKeepTheEntriesBeforeTheFault) {
    // Cutting off the 12 header bytes leaves one complete entry of 18 bytes: 4 for the name's
    // length, 9 for "first.txt", 4 for the size and 1 of data. Each case puts its own header in
    // front.
    const std::string good = ResourceFile({Blob("first.txt", "1")}).substr(12);
    const auto file = [&](uint32_t count, const std::string& rest) {
        return LE32(0) + LE32(1) + LE32(count) + good + rest;
    };
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Each case has a valid header and one good entry before its fault. The name length 0xFFFFFFF0
    // is read up to offset 34, where a 32-bit sum of the two would wrap round to 18 and seem to
    // lie inside the file.
    const Case cases[] = {
        {"count beyond the entries", file(1000000, "")},
        {"count of 0xFFFFFFFF", file(0xFFFFFFFF, "")},
        {"name length beyond the file", file(2, LE32(0xFFFFFFF0) + "name")},
        {"name without size field", file(2, LE32(4) + "name")},
        {"size beyond the file", file(2, LE32(5) + "x.txt" + LE32(0x7FFFFFFF) + "abc")},
        {"png size beyond the file", file(2, LE32(5) + "x.png" + LE32(100) + "abc")},
        {"jpg size beyond the file", file(2, LE32(5) + "x.jpg" + LE32(100) + "abc")},
        {"name not valid UTF-8", file(2, LE32(2) + "\xff\xfe" + LE32(0))},
        {"cut inside the name length", file(2, "\x01\x00")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The log keeps growing from case to case, so the check is for one line more than before
        // this load.
        const size_t refusals = test::RefusalLines().size();
        voClientResMgr mgr;
        // Unlike a wrong version, a fault among the entries returns false and still leaves the
        // entries already read in the list.
        EXPECT_FALSE(mgr.ILoadResources(Write(c.bytes).c_str()));
        EXPECT_EQ(SortedNames(mgr), (std::vector<std::string>{"first.txt"}));
        // The one refusal line of every reader, naming this one.
        const std::vector<std::string> lines = test::RefusalLines();
        // Must be an ASSERT: it guarantees at least one line before lines.back() is used.
        ASSERT_EQ(lines.size(), refusals + 1);
        EXPECT_NE(lines.back().find("voClientResMgr"), std::string::npos) << lines.back();
    }
}

TEST_F(ClientResMgrTest, OneProcessWideInstance) {
    EXPECT_EQ(&voClientResMgr::Instance(), &voClientResMgr::Instance());
    const crRef<voMipmap> image = MakeImage(2, 1, 5);
    // What is loaded here stays in the shared instance after the test ends. The other tests use
    // managers of their own and so do not see it.
    ASSERT_TRUE(voClientResMgr::Instance().ILoadResources(
        Write(ResourceFile({Png("ui_speaker.png", image.Get())})).c_str()));
    EXPECT_TRUE(SamePixels(voClientResMgr::Instance().getResource("ui_speaker.png"), image.Get()));
}

} // namespace
