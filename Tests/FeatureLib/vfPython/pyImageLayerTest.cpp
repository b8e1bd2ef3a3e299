// Python in a packed script calling vtImage, vtImageLibMod and vtLayer on
// images, a library and layers read from an engine-written page: pixels and
// colour searches, comparisons, JPEG and PNG files in and out of the user
// data folder, library lookups, layer textures and the layer finder.
#include "MediaPage.h"
#include "support/UserData.h"
#include "vfPython/pyImage.h"
#include "vfPython/pyLayer.h"

#include "CoreLib/voFileSystem.h"
#include "voGImage/voCubicEnvironmap.h"
#include "voGImage/voJPEG.h"
#include "voGImage/voPNG.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

// Runs short Python expressions inside a scripted page and compares the text they give with
// expected text, while C++ looks at the same engine objects from the other side. A test loads the
// images, layers or library it needs, hands keys to the script where it has to, then evaluates
// expressions with Check or In and statements with Run. Objects that must outlive one call are put
// in the script's `kept` dictionary. Loads and releases partly travel as messages, so the queue is
// processed before their outcome is checked. The temporary user data folder is set up here, during
// static initialisation, before a test can ask for its path.
[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

namespace {

namespace fs = std::filesystem;

// The tEXt chunks of a PNG file, in file order, as key and text.
std::vector<std::pair<std::string, std::string>> PNGTexts(const std::string& bytes) {
    std::vector<std::pair<std::string, std::string>> texts;
    size_t at = 8; // the signature
    // A chunk costs 12 bytes besides its data: four for the length, four for the type and four for
    // the checksum. With fewer bytes left there is no further chunk to read.
    while (at + 12 <= bytes.size()) {
        // The cast to unsigned keeps bytes from 0x80 up from turning negative when they are
        // shifted and joined.
        const auto byte = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
        // The length is stored high byte first: 00 00 01 02 gives 258. It counts the data alone,
        // without the other 12 bytes.
        const size_t length = size_t(byte(at)) << 24 | size_t(byte(at + 1)) << 16 |
                              size_t(byte(at + 2)) << 8 | byte(at + 3);
        const std::string type = bytes.substr(at + 4, 4);
        // A length that runs past the end of the file ends the walk, and the texts found so far
        // are returned.
        if (at + 12 + length > bytes.size())
            break;
        if (type == "tEXt") {
            const std::string data = bytes.substr(at + 8, length);
            // The key ends at the first zero byte and the text takes the rest. Five bytes holding
            // a, zero, o, n, e give the pair a and one. Without a zero byte, the whole data is the
            // key and the text is empty.
            const size_t zero = data.find('\0');
            texts.emplace_back(data.substr(0, zero),
                               zero == std::string::npos ? "" : data.substr(zero + 1));
        }
        // Steps over the checksum without verifying it. The header chunk at 8 has 13 bytes of
        // data, so the next chunk starts at 8 + 12 + 13 = 33.
        at += 12 + length;
    }
    return texts;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    // Binary mode keeps line ends from being translated. The stream closes as the function
    // returns, so the file is complete when the caller goes on to read it.
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Adds to the page fixture the steps from a script expression to an engine key, so that tests can
// compare what Python returned with the engine's own objects instead of with text.
class ImageLayerTest : public mediatest::MediaPageFixture {
protected:
    static fs::path UserDir() {
        return fs::path(voFileSystem::GetUserDataPath().AsString().c_str());
    }
    // The key behind the vtImage or vtLayer an expression gives.
    voKey ImageKey(const std::string& expression) const {
        pyObjectRef obj = Value(expression);
        pyImage* image = obj ? pyImage::ConvertFrom(obj.Get()) : nullptr;
        // An expression that fails, or gives something other than a vtImage, ends as an empty key.
        // Clearing the error keeps it from surfacing in a later, unrelated call.
        PyErr_Clear();
        return image ? image->GetKey() : voKey();
    }
    voKey LayerKey(const std::string& expression) const {
        pyObjectRef obj = Value(expression);
        pyLayer* layer = obj ? pyLayer::ConvertFrom(obj.Get()) : nullptr;
        PyErr_Clear();
        // The key is returned by value, so it stays usable after obj has released the script's
        // layer. Callers must test it: a script result of None also ends up as an empty key.
        return layer ? layer->fLayerKey : voKey();
    }
    voLayer* LoadLayer(const char* name) { return voLayer::ConvertNoRef(Load(name, 6)); }
};

TEST_F(ImageLayerTest, PixelsAndColourSearchesReadTheTopLevel) {
    ASSERT_NE(Load("Checker", voMipmap::Index()), nullptr);
    ASSERT_NE(Load("Twins", voMipmap::Index()), nullptr);
    // In these images red is ten times the row and green is 100 plus ten times the column. A
    // position is multiplied by the size and cut down to a whole pixel: 0.24 * 4 = 0.96 gives
    // column 0 and 0.26 * 4 = 1.04 gives row 1, hence (10, 100). Position 1.0 would be column 4
    // and is clamped to 3. A search answers with column / width and row / height, so in Twins,
    // which is 4 by 2, the second row lies at 0.5.
    Check({
        {"Size(Image('Checker'))", "(4, 4)"},
        // Column 2 of row 2, then the corners the clamps reach.
        {"Pixel(Image('Checker'), 0.5, 0.5)", "(20, 120, 7, 255)"},
        {"Pixel(Image('Checker'), 2.0, -1.0)", "(0, 130, 7, 255)"},
        {"Pixel(Image('Checker'), 1.0, 1.0)", "(30, 130, 7, 255)"},
        {"Pixel(Image('Checker'), 0.24, 0.26)", "(10, 100, 7, 255)"},
        // The last column of four is at 0.75.
        {"LocOfPixel(Image('Checker'), 1.0, 0.25)", "(0.75, 0.25, 0.0)"},
        // B repeats: the first in row order wins.
        {"LocOfPixel(Image('Twins'), 0.25, 0.5)", "(0.25, 0.0, 0.0)"},
        // G equals C but in alpha: an exact search tells them apart ...
        {"LocOfPixel(Image('Twins'), 0.75, 0.5)", "(0.75, 0.5, 0.0)"},
        // ... the nearest search does not look at alpha, and keeps the first of
        // equal distances (C before G, though G has the alpha asked for).
        {"Point(Image('Twins').getColorLoc(vtColor(0x71 / 255, 0x80 / 255, 0x90 / 255, 0.25)))",
         "(0.5, 0.0, 0.0)"},
        {"Point(Image('Twins').getColorLoc(vtColor(1, 1, 1, 1)))", "(0.75, 0.0, 0.0)"},
        // An image key whose image is not loaded reads as no image.
        {"(Size(Image('Spare')), Image('Spare').getPixelColor(0, 0), "
         "Image('Spare').getColorLoc(vtColor()))",
         "((0, 0), None, None)"},
    });
    // A map whose pixels are not made yet has a size but nothing to read.
    ASSERT_NE(Load("Sign", voDynamicTextMap::Index()), nullptr);
    // The size is answered from the map itself, so 32 by 32 does not show that there are pixels;
    // both reads have to give None on their own.
    Check({
        {"Size(vtDynamicMap(Param(2)).getImage())", "(32, 32)"},
        {"vtDynamicMap(Param(2)).getImage().getPixelColor(0.5, 0.5)", "None"},
        {"vtDynamicMap(Param(2)).getImage().getColorLoc(vtColor())", "None"},
    });
}

TEST_F(ImageLayerTest, ImagesCompareByKeyAndReportTheirTexts) {
    // The layer behind Param(1) has to be loaded for getTexture to hand out the Checker image that
    // is compared below.
    ASSERT_NE(LoadLayer("Lamp"), nullptr);
    // Makes the key visible to the script as key_checker, for building a vtImage straight from a
    // key.
    GiveKey("checker", Find("Checker", voMipmap::Index()));
    // Equality gives the integers 1 and 0, not True and False, and two images without a key count
    // as equal. Name searches are case-sensitive and take a part of the name, so 'heck' finds
    // Checker, but the empty text finds nothing instead of everything. A quality of 256 is one
    // past what eight bits hold and is refused while the arguments are read; 200 passes that step
    // and is dealt with when saving. Error texts and doc strings are compared word for word, so a
    // change to one must be made here too.
    Check({
        {"Image('Checker') == Image('Checker')", "1"},
        {"Image('Checker') == vtLayer(Param(1)).getTexture()", "1"},
        {"vtImage(key_checker) == Image('Checker')", "1"},
        {"Image('Checker') != Image('Twins')", "1"},
        {"Image('Checker') == Image('Twins')", "0"},
        {"(Image('Checker') == None, Image('Checker') != None, Image('Checker') == 4)",
         "(0, 1, 0)"},
        {"vtDynamicMap().getImage() == vtDynamicMap().getImage()", "1"},
        {"Image('Checker') < Image('Checker')",
         "NotImplementedError: invalid comparison for a vtImage object"},
        {"{Image('Checker'): 1}", "TypeError: unhashable type: 'Vosmar.vtImage'"},
        {"type(VtFindImage('Checker')).__name__", "tuple"},
        {"(VtFindImage(''), VtFindImage('CHECK'), len(VtFindImage('heck')))", "((), (), 1)"},

        {"vtImage()", "TypeError: __init__ expects a vtKey"},
        {"vtImage(Image('Checker'))", "TypeError: __init__ expects a vtKey"},
        {"Image('Checker').getPixelColor('a', 0)", "TypeError: getPixelColor expects two floats"},
        {"Image('Checker').getPixelColor(0)", "TypeError: getPixelColor expects two floats"},
        {"Image('Checker').getColorLoc(vtPoint3())", "TypeError: getColorLoc expects a vtColor"},
        {"Image('Checker').saveAsJPEG(1)",
         "TypeError: saveAsJPEG expects a string and a unsigned 8-bit int"},
        {"Image('Checker').saveAsJPEG('x.jpg', 256)",
         "TypeError: saveAsJPEG expects a string and a unsigned 8-bit int"},
        {"Image('Checker').saveAsPNG(None)",
         "TypeError: saveAsPNG expects a string, and an optional dict of key-value string pairs"},
        {"VtFindImage(b'Checker')", "TypeError: VtFindImage expects a string"},
        {"VtLoadJPEGFromDisk('x.jpg', 40000, 0)",
         "TypeError: VtLoadJPEGFromDisk expects a string and two unsigned shorts"},
        {"VtLoadPNGFromDisk('x.png', 0)",
         "TypeError: VtLoadPNGFromDisk expects a string and two unsigned shorts"},
        {"vtImageLibMod(3)", "TypeError: __init__ expects a vtKey"},
        {"vtImageLibMod(Param(1)).getImage(3)", "TypeError: getImage expects an image name"},
        {"vtLayer()", "TypeError: __init__ expects a vtKey"},
        {"vtLayer(Param(1)).setTexture(Param(1))", "TypeError: setTexture expects a vtImage"},
        {"VtFindLayer(1)", "TypeError: VtFindLayer expects a string and two optional strings"},
        {"VtFindLayer('a', 'b', 'c', 'd')",
         "TypeError: VtFindLayer expects a string and two optional strings"},
        {"VtFindLayer('a', color='b')",
         "TypeError: VtFindLayer expects a string and two optional strings"},

        {"vtImage.__doc__", "Params: imgKey\nVosmar image class"},
        {"vtImage.getPixelColor.__doc__",
         "Params: x,y\nReturns the vtColor at the specified location (float from 0 to 1)"},
        {"vtImage.getColorLoc.__doc__",
         "Params: color\nReturns the vtPoint3 where the specified color is located"},
        {"(vtImage.getWidth.__doc__, vtImage.getHeight.__doc__)",
         "('Returns the width of the image', 'Returns the height of the image')"},
        {"vtImage.saveAsJPEG.__doc__",
         "Params: filename,quality=75\nSaves this image to disk as a JPEG file"},
        {"vtImage.saveAsPNG.__doc__", "Params: filename\nSaves this image to disk as a PNG file"},
        {"vtImageLibMod.__doc__", "Params: ilmKey\nVosmar image library modifier class"},
        {"vtImageLibMod.getImage.__doc__",
         "Params: name\nReturns the vtImage with the specified name"},
        {"(vtImageLibMod.getImages.__doc__, vtImageLibMod.getNames.__doc__)",
         "(\"Returns a tuple of the library's vtImages\", 'Returns a tuple of the image names')"},
        {"VtFindImage.__doc__",
         "Type: (name: str) -> Iterable[vtImage]\nFind an already loaded image by name."},
        {"VtLoadJPEGFromDisk.__doc__ == VtLoadPNGFromDisk.__doc__", "True"},
        {"VtLoadPNGFromDisk.__doc__",
         "Params: filename,width,height\nThe image will be resized to fit the width and height "
         "arguments. Set to 0 if resizing is not desired.\nReturns a pyImage of the specified "
         "file."},
        {"vtLayer.__doc__", "Params: layerKey\nVosmar layer class"},
        {"vtLayer.getTexture.__doc__",
         "Type: () -> vtImage\nReturns the image texture of the layer"},
        {"vtLayer.setTexture.__doc__",
         "Type: (image: vtImage) -> None\nSets the vtImage texture of the layer"},
        {"VtFindLayer.__doc__",
         "Type: (name: str, age: str = '', page: str = '') -> Optional[vtLayer]\n"
         "Find a layer by name."},
        {"[str(c) for c in (vtImage, vtImageLibMod, vtLayer)]",
         "[\"<class 'Vosmar.vtImage'>\", \"<class 'Vosmar.vtImageLibMod'>\", "
         "\"<class 'Vosmar.vtLayer'>\"]"},
        {"(type('S', (vtImage,), {})(key_checker) == Image('Checker'))", "1"},
    });
}

// The image of a vtImage: the one it was made from, else its key's loaded
// object when that is a mipmap.
TEST_F(ImageLayerTest, AnImageIsItsOwnMipmapOrItsKeysLoadedMipmap) {
    auto* checker = voMipmap::ConvertNoRef(Load("Checker", voMipmap::Index()));
    ASSERT_NE(checker, nullptr);
    ASSERT_NE(Load("Cube", voCubicEnvironmap::Index()), nullptr);
    // Belongs to the test until the vtImage made in the table below has taken its own reference.
    auto* keyless = new voMipmap(2, 2, voMipmap::kARGB32Config, 1);
    // Building the table creates the Python objects at once, so their references exist before the
    // first check. The image cases hold a mipmap directly; the key cases look it up when GetImage
    // is called. A cube map is loaded but is no mipmap, so its key must give null and not a
    // pointer of the wrong class.
    const struct {
        const char* fWhat;
        PyObject* fImage;
        voMipmap* fExpected;
    } cases[] = {
        {"made from its image", pyImage::New(checker), checker},
        {"made from an image without a key", pyImage::New(keyless), keyless},
        {"a loaded mipmap's key", pyImage::New(Find("Checker", voMipmap::Index())), checker},
        {"a loaded cube map's key", pyImage::New(Find("Cube", voCubicEnvironmap::Index())),
         nullptr},
        {"the key of an image not loaded", pyImage::New(Find("Spare", voMipmap::Index())), nullptr},
        {"no key", pyImage::New(voKey()), nullptr},
    };
    keyless->UnRef(); // the vtImage keeps it
    // All are kept to the end: the first holds the only active reference
    // that keeps Checker loaded.
    std::vector<pyObjectRef> kept;
    for (const auto& c : cases) {
        // Takes over the new reference from pyImage::New before anything can fail for this case.
        kept.emplace_back(c.fImage);
        const pyImage* image = c.fImage ? pyImage::ConvertFrom(c.fImage) : nullptr;
        ASSERT_NE(image, nullptr) << c.fWhat;
        EXPECT_EQ(image->GetImage(), c.fExpected) << c.fWhat;
    }
}

TEST_F(ImageLayerTest, FindImageTakesEveryMipmapWhoseNameHoldsTheText) {
    // The cube map and the text map hold an "e" too, but are other classes.
    std::vector<std::string> names;
    pyObjectRef found = Value("VtFindImage('e')");
    ASSERT_TRUE(found && PyTuple_Check(found.Get()));
    for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(found.Get()); ++i) {
        // The tuple lends its items, and found keeps the tuple alive for the whole loop.
        const pyImage* image = pyImage::ConvertFrom(PyTuple_GET_ITEM(found.Get(), i));
        ASSERT_NE(image, nullptr);
        names.push_back(image->GetKey()->GetName().c_str());
        // Found images hold their keys only: nothing is loaded for them.
        EXPECT_EQ(image->GetImage(), nullptr);
    }
    // Sorted because the order in which the finder walks the keys is not part of what is tested.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Checker", "Spare"}));
}

TEST_F(ImageLayerTest, JPEGQualityAndPNGTextFieldsReachTheFiles) {
    voMipmap* checker = voMipmap::ConvertNoRef(Load("Checker", voMipmap::Index()));
    ASSERT_NE(checker, nullptr);
    // The same image written by the codec itself at 75 and at 100.
    voJPEG& codec = voJPEG::Instance();
    // The quality is a setting of the one shared codec, so it is set before each reference file
    // and put back to 75 before the script writes anything.
    codec.SetWriteQuality(75);
    ASSERT_TRUE(codec.WriteToFile((fDir / "ref75.jpg").c_str(), checker));
    codec.SetWriteQuality(100);
    ASSERT_TRUE(codec.WriteToFile((fDir / "ref100.jpg").c_str(), checker));
    codec.SetWriteQuality(75);
    const std::string ref75 = test::TempDir::ReadFile(fDir / "ref75.jpg");
    const std::string ref100 = test::TempDir::ReadFile(fDir / "ref100.jpg");
    // If both qualities gave the same bytes, the comparisons below could not tell which one had
    // been used.
    ASSERT_NE(ref75, ref100);

    // The tested values outside the range, 0, 101 and 200, are written at 75, and 100 is used as
    // given. The case without a quality comes right after 100 on purpose: it must go back to 75
    // and not pick up what the previous call left in the codec.
    for (const auto& [quality, expected] : std::vector<std::pair<std::string, const std::string*>>{
             {"0", &ref75}, {"200", &ref75}, {"100", &ref100}, {"", &ref75}, {"101", &ref75}}) {
        const std::string file = "q" + quality + ".jpg";
        const std::string call = "Image('Checker').saveAsJPEG('" + file + "'" +
                                 (quality.empty() ? "" : ", " + quality) + ")";
        EXPECT_EQ(In(call), "None") << call;
        // The script call returns None whether or not it wrote, so the file is what counts. Same
        // image, encoder and quality make a byte-for-byte comparison possible.
        EXPECT_EQ(test::TempDir::ReadFile((UserDir() / file).string()), *expected) << call;
    }
    // The setting stays for the process's later writes.
    EXPECT_EQ(In("Image('Checker').saveAsJPEG('q.jpg', 100)"), "None");
    EXPECT_EQ(codec.GetWriteQuality(), 100);
    // Undone by hand, since the codec outlives this test.
    codec.SetWriteQuality(75);

    // Only pairs of text, ordered by key, after the writer's own two fields.
    EXPECT_EQ(In("Image('Checker').saveAsPNG('f.png', {'b': 'two', 'n': 5, 7: 'x', 'a': 'one', "
                 "'c': None})"),
              "None");
    const auto texts = PNGTexts(test::TempDir::ReadFile((UserDir() / "f.png").string()));
    // Two fields from the writer plus a and b. The entries n and c have values that are not text
    // and 7 is a key that is not text, so they are dropped without an error. The count must hold
    // before the list is indexed.
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0].first, "Software");
    EXPECT_EQ(texts[1].first, "Creation Time");
    EXPECT_EQ(texts[2], (std::pair<std::string, std::string>{"a", "one"}));
    EXPECT_EQ(texts[3], (std::pair<std::string, std::string>{"b", "two"}));
    // A class derived from dict is taken as a dict. A list of pairs is not, yet it raises nothing:
    // the image is saved without extra fields.
    EXPECT_EQ(Run("class D(dict): pass\n"
                  "Image('Checker').saveAsPNG('d.png', D(k='v'))\n"
                  "Image('Checker').saveAsPNG('l.png', [('k', 'v')])\n"),
              "");
    // The writer's two fields and k make 3; the list adds none, which leaves 2.
    EXPECT_EQ(PNGTexts(test::TempDir::ReadFile((UserDir() / "d.png").string())).size(), 3u);
    EXPECT_EQ(PNGTexts(test::TempDir::ReadFile((UserDir() / "l.png").string())).size(), 2u);

    // Without a loaded image nothing is written.
    EXPECT_EQ(In("Image('Spare').saveAsPNG('spare.png')"), "None");
    EXPECT_FALSE(fs::exists(UserDir() / "spare.png"));
}

TEST_F(ImageLayerTest, DiskLoadsAndSavesStayInsideTheUserDataFolder) {
    voMipmap* checker = voMipmap::ConvertNoRef(Load("Checker", voMipmap::Index()));
    ASSERT_NE(checker, nullptr);
    // Takes over the new image's first reference and frees it at the end of the test. At 8 by 4 it
    // differs from the 4 by 4 Checker, so a size tells which image was read.
    crRef<voMipmap> wide(NewImage(8, 4, mediatest::CheckerPixel), crStealRef);
    const fs::path user = UserDir();
    const voPNG::TextFields none;
    // Written by the codecs directly, so that the load cases do not depend on the script's own
    // save calls.
    ASSERT_TRUE(
        voPNG::Instance().WriteToFile((user / "pic.png").string().c_str(), wide.Get(), none));
    ASSERT_TRUE(voJPEG::Instance().WriteToFile((user / "pic.jpg").string().c_str(), wide.Get()));
    fs::create_directories(user / "sub");
    // The user data folder belongs to the whole process, so a copy must cope with a file that is
    // already there.
    fs::copy_file(user / "pic.png", user / "sub" / "pic.png", fs::copy_options::overwrite_existing);
    // The same files outside the folder, next to it and elsewhere.
    fs::copy_file(user / "pic.png", user.parent_path() / "pic.png",
                  fs::copy_options::overwrite_existing);
    // The copies outside are valid PNG files. A None for their paths therefore means that the
    // place was refused, not that the file was missing or unreadable.
    fs::copy_file(user / "pic.png", fDir / "pic.png", fs::copy_options::overwrite_existing);
    WriteBytes((user / "bad.jpg").string(), "not a JPEG at all");
    GiveKey("checker", Find("Checker", voMipmap::Index()));
    const std::string outside = (fDir / "pic.png");
    // A full path is accepted too, as long as it leads into the user data folder.
    const std::string inside = (user / "sub" / "pic.png").string();

    // Resizing needs both sides: 64 by 0 keeps 8 by 4, while 2 by 3 is taken exactly, without
    // keeping the proportions. A path is judged by where it leads, so 'sub/../pic.png' loads and
    // '../pic.png' does not. 32767 by 32767 would be 1073676289 pixels. The strings joined in the
    // table live until Check returns, which keeps their c_str pointers valid.
    Check({
        {"Size(VtLoadPNGFromDisk('pic.png', 0, 0))", "(8, 4)"},
        {"Size(VtLoadPNGFromDisk('pic.png', 64, 0))", "(8, 4)"},
        {"Size(VtLoadPNGFromDisk('pic.png', 0, 64))", "(8, 4)"},
        {"Size(VtLoadPNGFromDisk('pic.png', 2, 3))", "(2, 3)"},
        {"Size(VtLoadJPEGFromDisk('pic.jpg', 0, 0))", "(8, 4)"},
        {"Size(VtLoadJPEGFromDisk('pic.jpg', 16, 16))", "(16, 16)"},
        {"Size(VtLoadPNGFromDisk('sub/../pic.png', 0, 0))", "(8, 4)"},
        {("Size(VtLoadPNGFromDisk('" + inside + "', 0, 0))").c_str(), "(8, 4)"},
        // A negative side would ask for tens of thousands of pixels.
        {"VtLoadPNGFromDisk('pic.png', -1, 4)", "None"},
        {"VtLoadJPEGFromDisk('pic.jpg', 4, -2)", "None"},
        // Too large to resize to.
        {"VtLoadPNGFromDisk('pic.png', 32767, 32767)", "None"},
        {"VtLoadPNGFromDisk('../pic.png', 0, 0)", "None"},
        {("VtLoadPNGFromDisk('" + outside + "', 0, 0)").c_str(), "None"},
        {"VtLoadPNGFromDisk('missing.png', 0, 0)", "None"},
        {"VtLoadJPEGFromDisk('bad.jpg', 0, 0)", "None"},
        {"VtLoadPNGFromDisk('bad.jpg', 0, 0)", "None"},
        {"VtLoadPNGFromDisk('', 0, 0)", "None"},
        {"Image('Checker').saveAsPNG('../out.png')", "None"},
        {("Image('Checker').saveAsJPEG('" + (fDir / "out.jpg") + "')").c_str(), "None"},
        {"vtImage(key_checker).saveAsPNG('sub/in.png')", "None"},
    });
    // A save gives None when it is refused and when it works, so the disk has to show which one
    // happened.
    EXPECT_FALSE(fs::exists(user.parent_path() / "out.png"));
    EXPECT_FALSE(fs::exists(fDir / "out.jpg"));
    EXPECT_TRUE(fs::exists(user / "sub" / "in.png"));

    // A loaded image lives under its own key in the global location, read
    // back as the file held it, for as long as the script holds it. (The
    // resource manager numbers a name that its page holds already.)
    fs::copy_file(user / "pic.png", user / "kept.png", fs::copy_options::overwrite_existing);
    // The file has a name of its own because the same pic.png was loaded several times above, and
    // a repeated name would not stay as it is. Putting the result in kept keeps the image alive
    // between script calls.
    EXPECT_EQ(Run("kept['png'] = VtLoadPNGFromDisk('kept.png', 64, 0)"), "");
    // This key stays valid after the script has let go, which allows the check below that the
    // image is gone.
    const voKey key = ImageKey("kept['png']");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->GetName(), "VtImageFromDisk_kept.png");
    EXPECT_EQ(key->GetUoid().GetLocation(), voLocation::kGlobalFixedLoc);
    // Both positions clamp to the last pixel, row 3 and column 7: red is 30 and green is 100 + 70
    // = 170. At a changed size or after a lossy step this would not match.
    EXPECT_EQ(In("Pixel(kept['png'], 1.0, 1.0)"), "(30, 170, 7, 255)");
    EXPECT_EQ(In("kept['png'] == kept['png']"), "1");
    EXPECT_EQ(Run("kept.clear()"), "");
    // Dropping the last script reference is not enough by itself; the image is gone once the
    // queued messages have been handled.
    crgResMgr::Dispatch()->MsgQueueProcess();
    EXPECT_EQ(key->ObjectIsLoaded(), nullptr);

    // The loader starts from a clean error text, as the saver does.
    EXPECT_EQ(In("VtLoadJPEGFromDisk('bad.jpg', 0, 0)"), "None");
    EXPECT_NE(voJPEG::GetLastError(), "Success");
    // The error text is shared by loads and saves. The save that works has to replace the text of
    // the failed load, so that what is read after a call tells of that call.
    EXPECT_EQ(In("Image('Checker').saveAsJPEG('again.jpg')"), "None");
    EXPECT_EQ(voJPEG::GetLastError(), "Success");
}

TEST_F(ImageLayerTest, LibrariesHandOutTheirMipmapsByExactName) {
    // The script gets the library's key before the library is loaded; with nothing behind the key,
    // the three lookups come back empty and raise nothing.
    GiveKey("lib", Find("Library", voImageLibMod::Index()));
    Check({
        {"(vtImageLibMod(key_lib).getNames(), vtImageLibMod(key_lib).getImages(), "
         "vtImageLibMod(key_lib).getImage('Checker'))",
         "((), (), None)"},
    });
    ASSERT_NE(Load("Library", voImageLibMod::Index()), nullptr);
    // getNames lists three entries but getImages gives two, because the cube map is left out.
    // Positions therefore do not match between them: Twins is at 2 among the names and at 1 among
    // the images. zip stops at the shorter side, so the length is checked separately. getImage
    // wants the full name in the right case, and a key of another class, such as Param(1), acts as
    // an empty library.
    Check({
        {"vtImageLibMod(key_lib).getNames()", "('Checker', 'Cube', 'Twins')"},
        // The cube map is no vtImage.
        {"[i == Image(n) for i, n in zip(vtImageLibMod(key_lib).getImages(), ['Checker', "
         "'Twins'])] + [len(vtImageLibMod(key_lib).getImages())]",
         "[1, 1, 2]"},
        {"vtImageLibMod(key_lib).getImage('Twins') == Image('Twins')", "1"},
        {"Size(vtImageLibMod(key_lib).getImage('Twins'))", "(4, 2)"},
        {"vtImageLibMod(key_lib).getImage('Cube')", "None"},
        {"vtImageLibMod(key_lib).getImage('twins')", "None"},
        {"vtImageLibMod(key_lib).getImage('Twin')", "None"},
        {"vtImageLibMod(Param(1)).getNames()", "()"},
        {"type('L', (vtImageLibMod,), {})(key_lib).getNames()", "('Checker', 'Cube', 'Twins')"},
    });
}

TEST_F(ImageLayerTest, LayerTexturesAreReadAndReplacedByReference) {
    voLayer* lamp = LoadLayer("Lamp");
    ASSERT_NE(lamp, nullptr);
    ASSERT_NE(LoadLayer("CubeLamp"), nullptr);
    auto* twins = voMipmap::ConvertNoRef(Load("Twins", voMipmap::Index()));
    ASSERT_NE(twins, nullptr);
    Check({
        {"Size(vtLayer(Param(1)).getTexture())", "(4, 4)"},
        {"vtLayer(Param(3)).getTexture()", "None"},
        {"vtLayer(Param(2)).getTexture()", "None"},
        // An image without a key names nothing to reference.
        {"vtLayer(Param(1)).setTexture(vtDynamicMap().getImage())", "None"},
    });
    // setTexture gave None for the image without a key, as it also does on success. The layer
    // itself shows that the old texture is still in place.
    EXPECT_EQ(lamp->GetTexture(), Find("Checker", voMipmap::Index())->ObjectIsLoaded());

    EXPECT_EQ(Run("vtLayer(Param(1)).setTexture(Image('Twins'))"), "");
    // Twins was loaded beforehand, so the new texture is there as soon as the call returns,
    // without processing the queue.
    EXPECT_EQ(lamp->GetTexture(), twins);
    EXPECT_EQ(In("vtLayer(Param(1)).getTexture() == Image('Twins')"), "1");

    // An image not loaded yet: the reference loads it and then arrives.
    const voKey spare = Find("Spare", voMipmap::Index());
    // Were Spare loaded already, the next step would repeat the Twins case and miss the path where
    // the reference has to load the image.
    ASSERT_EQ(spare->ObjectIsLoaded(), nullptr);
    EXPECT_EQ(Run("vtLayer(Param(1)).setTexture(Image('Spare'))"), "");
    crgResMgr::Dispatch()->MsgQueueProcess();
    ASSERT_NE(spare->ObjectIsLoaded(), nullptr);
    // Spare came in through the layer and not through the fixture's Load, so its key is added to
    // the fixture's list by hand.
    fKeys.push_back(spare);
    EXPECT_EQ(lamp->GetTexture(), spare->ObjectIsLoaded());
    // Spare is 2 by 2, unlike Checker at 4 by 4 and Twins at 4 by 2, so the size alone shows that
    // the script sees the new texture.
    EXPECT_EQ(In("Size(vtLayer(Param(1)).getTexture())"), "(2, 2)");

    // An unloaded layer has no texture.
    GiveKey("shade", Find("Shade", voLayer::Index(), kOtherLoc));
    EXPECT_EQ(In("vtLayer(key_shade).getTexture()"), "None");
}

TEST_F(ImageLayerTest, FindLayerSearchesAPageAnAgeOrEveryPage) {
    // One finder call and the layer it must give. The location matters only for calls that find
    // something.
    struct LayerCase {
        const char* fCall;
        const char* fName; // null: None
        voLocation fLoc;
    };
    const auto check = [&](std::initializer_list<LayerCase> cases) {
        for (const LayerCase& c : cases) {
            const voKey key = LayerKey(c.fCall);
            if (!c.fName) {
                // An empty key alone would not do, since a call that raised an error gives one as
                // well. The text proves that the finder really answered None.
                EXPECT_EQ(In(c.fCall), "None") << c.fCall;
                continue;
            }
            EXPECT_TRUE(key) << c.fCall << ": " << In(c.fCall);
            // A miss is already reported; going on to the next case avoids using an empty key and
            // still runs the remaining calls.
            if (!key)
                continue;
            EXPECT_EQ(key->GetName(), c.fName) << c.fCall;
            EXPECT_EQ(key->GetUoid().GetLocation(), c.fLoc) << c.fCall;
        }
    };
    // Without an age the finder looks through the pages whose keys are in:
    // one object of "Others" brings them in.
    ASSERT_NE(Load("Shade", voLayer::Index(), kOtherLoc), nullptr);
    // A name must match in full, so 'Sha' and the empty text find nothing, and Checker is not
    // found because it is an image and not a layer. A page narrows the search: Shade is in Others,
    // so asking for it in Scripts gives None though the age is right. The calls hand out keys,
    // which is why the test can ask for Lamp without loading it.
    check({
        {"VtFindLayer('Shade', 'ScriptAge')", "Shade", kOtherLoc},
        {"VtFindLayer(name='Lamp', age='ScriptAge')", "Lamp", kScriptLoc},
        {"VtFindLayer('Shade', 'OtherAge')", nullptr, {}},
        {"VtFindLayer('Checker', 'ScriptAge')", nullptr, {}},
        {"VtFindLayer('Sha', 'ScriptAge')", nullptr, {}},
        {"VtFindLayer('', 'ScriptAge')", nullptr, {}},
        {"VtFindLayer('Shade', 'ScriptAge', 'Others')", "Shade", kOtherLoc},
        {"VtFindLayer(page='Others', name='Shade', age='ScriptAge')", "Shade", kOtherLoc},
        {"VtFindLayer('Shade', 'ScriptAge', 'Scripts')", nullptr, {}},
        {"VtFindLayer('Lamp', 'ScriptAge', 'Scripts')", "Lamp", kScriptLoc},
        {"VtFindLayer('Shade')", "Shade", kOtherLoc},
        {"VtFindLayer('Lamp')", "Lamp", kScriptLoc},
        {"VtFindLayer('Nothing')", nullptr, {}},
    });
}

TEST_F(ImageLayerTest, AnImageUnloadedUnderItsScriptObjectIsNotReadAgain) {
    voLayer* lamp = LoadLayer("Lamp");
    ASSERT_NE(lamp, nullptr);
    const voKey checker = Find("Checker", voMipmap::Index());
    ASSERT_NE(checker->ObjectIsLoaded(), nullptr);
    // From here two parties hold the image actively, the layer and the script, which makes the
    // forced unload below a real test.
    EXPECT_EQ(Run("kept['tex'] = vtLayer(Param(1)).getTexture()"), "");
    EXPECT_EQ(checker->GetActiveRefs(), 2) << "the layer's and the script's";
    // The page lets its image go first, whatever holds it.
    fMgr->Unload(checker);
    crgResMgr::Dispatch()->MsgQueueProcess();
    ASSERT_EQ(checker->ObjectIsLoaded(), nullptr);
    // The layer has dropped its pointer while handling the messages, so it does not keep one to
    // the freed image.
    EXPECT_EQ(lamp->GetTexture(), nullptr);
    // Reading pixels needs the image and finds none, while comparing uses the key alone and still
    // gives 1.
    Check({
        {"Size(kept['tex'])", "(0, 0)"},
        {"kept['tex'].getPixelColor(0, 0)", "None"},
        {"kept['tex'] == Image('Checker')", "1"},
    });
    // Read again, the script's image is the key's new object, but its
    // reference went with the old one: letting go gives back nothing.
    ASSERT_NE(checker->VerifyLoaded(), nullptr);
    EXPECT_EQ(In("Pixel(kept['tex'], 0, 0)"), "(0, 100, 7, 255)");
    // The test takes a reference of its own, so the count stands at 1 before the script lets go.
    // If the script's object gave back a reference it no longer has, the count would fall to 0 and
    // the image would be unloaded.
    checker->RefObject(voRefFlags::kActiveRef);
    EXPECT_EQ(Run("kept.clear()"), "");
    crgResMgr::Dispatch()->MsgQueueProcess();
    EXPECT_NE(checker->ObjectIsLoaded(), nullptr);
    // The count is still the test's own 1, so clearing kept took nothing away from the new object.
    EXPECT_EQ(checker->GetActiveRefs(), 1);
    // Giving back the test's reference brings the count to 0, and after the queue has run the
    // image is unloaded. This also shows that no other reference was left behind.
    checker->UnRefObject(voRefFlags::kActiveRef);
    crgResMgr::Dispatch()->MsgQueueProcess();
    EXPECT_EQ(checker->ObjectIsLoaded(), nullptr);
}

} // namespace
