// Python code of a packed script, attached by a script modifier on a page
// the engine wrote, calling the content classes of vault nodes without a
// server: state nodes and the state records and variables they hand out,
// from descriptions the engine parsed, and image nodes with the pictures
// they store, decode, key and capture. What the scripts change is read back
// from the nodes.
#include "support/NetAppDouble.h"
#include "support/ScriptPage/ScriptPage.h"
#include "support/UserData.h"
#include "vfPython/koMisc.h"
#include "vfPython/pyImage.h"
#include "vfPython/pyKey.h"
#include "vfPython/pyVaultImageNode.h"
#include "vfPython/pyVaultSDLNode.h"

#include "CoreLib/crStream.h"
#include "crResMgr.h"
#include "voFile/voStreamSource.h"
#include "voGImage/voJPEG.h"
#include "voGImage/voMipmap.h"
#include "voGImage/voPNG.h"
#include "voPipeline/voNullPipeline.h"
#include "voSDL/voSDL.h"
#include "voSDL/voSDLMgr.h"
#include "voSDL/voStateDataRecord.h"
#include "voVault/voVaultNodeAccess.h"
#include "voVault/voVaultNodeTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

namespace {

using namespace voVault;

constexpr const char* kStateDescs = R"(STATEDESC xInner
{
    VERSION 1
    VAR INT n[1]
}
STATEDESC xContent
{
    VERSION 2
    VAR INT      count[3]  DEFAULT=7 DISPLAYOPTION=red
    VAR BYTE     level[1]
    VAR SHORT    small[1]
    VAR BOOL     flag[1]   DEFAULT=0 DEFAULTOPTION=VAULT
    VAR FLOAT    speed[1]
    VAR DOUBLE   exact[1]
    VAR TIME     when[1]
    VAR string32 label[1]  DISPLAYOPTION=hidden
    VAR voKey    who[1]
    VAR RGB8     tint[1]   DEFAULT=(1,2,3)
    VAR $xInner  inner[1]
}
)";
constexpr const char* kSDLDir = "SDL_vaultContent";

// A solid 32-bit picture of one level.
crRef<voMipmap> SolidPicture(uint32_t width, uint32_t height, uint32_t argb) {
    crRef<voMipmap> picture(new voMipmap(width, height, voMipmap::kARGB32Config, 1), crStealRef);
    uint32_t rowBytes = 0;
    uint8_t* pixels = picture->GetLevelPtr(0, nullptr, nullptr, &rowBytes);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            std::memcpy(pixels + y * rowBytes + x * 4, &argb, 4);
    return picture;
}

class VaultContentTest : public test::ScriptPageFixture {
protected:
    void SetUp() override {
        ScriptPageFixture::SetUp();
        voSDLMgr* mgr = voSDLMgr::GetInstance();
        mgr->DeInit();
        mgr->SetSDLDir(kSDLDir);
        auto stream = std::make_unique<crRAMStream>();
        stream->Write(static_cast<uint32_t>(std::char_traits<char>::length(kStateDescs)),
                      kStateDescs);
        stream->Rewind();
        voStreamSource::GetInstance()->InsertFile(voFileName::Join(kSDLDir, "xContent.sdl"),
                                                  std::move(stream));
        mgr->SetNetApp(&fLog);
        mgr->Init();
        for (const std::string& line : fLog.fLines)
            ADD_FAILURE() << line;
        fLog.fLines.clear();
        ASSERT_NE(mgr->FindDescriptor("xContent", voSDL::kLatestVersion), nullptr);
        fSavedOffset = voSDL::GetGameTimeOffset();

        const voKey object = AddSceneObject("Content_01");
        AddScriptMod("cPyContent_01", "xVaultCases", {}, {object});
        WritePages();
        ASSERT_NE(LoadObject("Content_01"), nullptr);
        ASSERT_EQ(
            test::ExecScript("import sys\nV = sys.modules['Content01cPyContent01'].glue_inst\n"),
            "");
    }
    void TearDown() override {
        koMisc::fPipeline = nullptr;
        EXPECT_EQ(
            test::ExecScript(
                "V = node = rec = var = img = other = same = pic = blank = shot = pngBytes = None\n"
                "import gc\ngc.collect()\n"),
            "");
        crgResMgr::Dispatch()->MsgQueueProcess();
        voSDL::SetGameTimeOffset(fSavedOffset);
        ScriptPageFixture::TearDown();
        voSDLMgr* mgr = voSDLMgr::GetInstance();
        mgr->SetNetApp(nullptr);
        mgr->DeInit();
        mgr->SetSDLDir("SDL");
    }

    static void Check(const std::vector<test::ScriptCase>& cases) {
        std::vector<test::ScriptCase> checked;
        for (const test::ScriptCase& c : cases)
            checked.push_back({"V.check('" + test::PyQuoted(c.fExpression) + "')", c.fResult});
        test::CheckScript(checked);
    }
    bool Logged(const std::string& text) const {
        return std::any_of(fLog.fLines.begin(), fLog.fLines.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        });
    }

    // A state node the test keeps, shown to the script as "node".
    crRef<RelVaultNode> BindStateNode() {
        crRef<RelVaultNode> node = pyVaultNode::NewLocalNode(kNodeType_SDL);
        crRef<RelVaultNode> shown = node; // New takes over its handle
        test::PublishInMain("node", pyVaultSDLNode::New(shown));
        return node;
    }
    // The record the node holds, read by the vault's own reader.
    static std::unique_ptr<voStateDataRecord> Stored(RelVaultNode* node) {
        auto rec = std::make_unique<voStateDataRecord>();
        if (!VaultSDLNode(node).GetStateDataRecord(rec.get()))
            return nullptr;
        return rec;
    }

    test::NetAppDouble fLog;
    double fSavedOffset = 0.0;
};

TEST_F(VaultContentTest, StateNodesHandOutRecordsTheScriptChangesAndWritesBack) {
    crRef<RelVaultNode> node = BindStateNode();
    Check({
        // A new state node holds no record; the ident is stored as given.
        {"(node.getStateDataRecord(), node.getIdent(), node.setIdent(-5), node.getIdent())",
         "(None, 0, None, -5)"},
        {"node.initStateDataRecord('xNoSuchState', 0)", "None"},
        {"node.getStateDataRecord()", "None"},
        {"node.initStateDataRecord('xContent')",
         "TypeError: initStateDataRecord expects a string and an int"},
    });
    EXPECT_TRUE(VaultSDLNode(node.Get()).GetSDLData().empty());

    ASSERT_EQ(test::ExecScript("node.initStateDataRecord('xContent', 0)\n"
                               "rec = node.getStateDataRecord()\n"),
              "");
    const std::vector<uint8_t> initial = VaultSDLNode(node.Get()).GetSDLData();
    ASSERT_FALSE(initial.empty());
    voSDL::SetGameTimeOffset(100.25);
    Check({
        {"(type(rec).__name__, rec.getName(), rec.getVarList())",
         "('vtSDLStateDataRecord', 'xContent', ['count', 'level', 'small', 'flag', 'speed', "
         "'exact', 'when', 'label', 'who', 'tint', 'inner'])"},
        // Names without case; a nested record is listed but not found.
        {"(rec.findVar('COUNT').getInt(2), rec.findVar('Count').getDefault(), "
         "rec.findVar('inner'), rec.findVar('nothing'))",
         "(7, '7', None, None)"},
        // Element indices.
        {"(lambda v: (v.setInt(9, 2), v.setInt(9, 3), v.setInt(9, -1), v.getInt(3), "
         "v.getInt(2)))(rec.findVar('count'))",
         "(True, False, False, 0, 9)"},
        // Whole numbers keep the variable's width; a bool takes any byte.
        {"(lambda v: (v.setInt(300), v.getInt(), v.getByte(), v.getShort()))(rec.findVar('level'))",
         "(True, 44, 44, 0)"},
        {"(lambda v: (v.setShort(-2), v.getShort(), v.getInt(), v.setFloat(1.0)))"
         "(rec.findVar('small'))",
         "(True, -2, -2, False)"},
        {"(lambda v: (v.isUsed(), v.setShort(1), v.setByte(2), v.getBool(), v.getInt(), "
         "v.isUsed(), v.isAlwaysNew()))(rec.findVar('flag'))",
         "(True, False, True, True, 0, True, True)"},
        // Floats and doubles take only their own type.
        {"(rec.findVar('exact').setFloat(1.5), rec.findVar('speed').setDouble(1.5), "
         "rec.findVar('speed').setFloat(0.25), rec.findVar('speed').getDouble(), "
         "rec.findVar('speed').getFloat(), rec.findVar('exact').setDouble(2.5), "
         "rec.findVar('exact').getFloat())",
         "(False, False, True, 0.0, 0.25, True, 2.5)"},
        {"(lambda v: (v.setDouble(1234.5678905), abs(v.getDouble() - 1234.5678905) <= 1e-6, "
         "v.getType()))(rec.findVar('when'))",
         "(True, True, 8)"},
        // Keys: always a vtKey, holding none here.
        {"[(type(k).__name__, k.getName()) for k in (rec.findVar('count').getKey(), "
         "rec.findVar('who').getKey())]",
         "[('vtKey', 'nil'), ('vtKey', 'nil')]"},
        {"(lambda v: (v.getType(), v.getByte(), v.getInt(), v.setByte(1)))(rec.findVar('tint'))",
         "(55, 1, 1, False)"},
        // Text keeps 31 bytes at most, cut on a character.
        {"(lambda v: (v.setString('a' * 40), v.getString(), v.setString('\\u00e9' * 20), "
         "v.getString() == '\\u00e9' * 15, v.isInternal(), v.setInt(1)))(rec.findVar('label'))",
         "(True, 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa', True, True, True, False)"},
        {"(lambda v: (v.getDisplayOptions(), v.isInternal(), v.isAlwaysNew()))"
         "(rec.findVar('count'))",
         "('red', False, False)"},
    });
    EXPECT_TRUE(Logged("Failed to find SDL var inner"));
    EXPECT_TRUE(Logged("SDL var. Validation failed: idx < fVar.GetCount()"));

    // Nothing reaches the node until the record is written back.
    EXPECT_EQ(VaultSDLNode(node.Get()).GetSDLData(), initial);
    node->SetDirtyFlags(0);
    Check({{"node.setStateDataRecord(rec, 1)", "None"}});
    EXPECT_NE(node->GetDirtyFlags() & NetVaultNode::kBlob_1, 0u);
    std::unique_ptr<voStateDataRecord> stored = Stored(node.Get());
    ASSERT_TRUE(stored);
    int whole[3] = {};
    ASSERT_TRUE(stored->FindVar("count")->Get(whole, 2));
    EXPECT_EQ(whole[0], 9);
    ASSERT_TRUE(stored->FindVar("level")->Get(whole, 0));
    EXPECT_EQ(whole[0], 44);
    ST::string label;
    ASSERT_TRUE(stored->FindVar("label")->Get(&label));
    EXPECT_EQ(label.size(), 30u);
    // The time is kept on the calendar scale: the offset is taken off.
    double when = 0.0;
    voSDL::SetGameTimeOffset(0.0);
    ASSERT_TRUE(stored->FindVar("when")->Get(&when));
    EXPECT_NEAR(when, 1234.5678905 - 100.25, 1e-6);

    // A record a script made holds nothing and stores nothing; a readable
    // record stays when the node is asked to start one again.
    const std::vector<uint8_t> written = VaultSDLNode(node.Get()).GetSDLData();
    Check({
        {"(lambda r: (r.getName(), r.getVarList(), r.findVar('count'), r.setFromDefaults(1), "
         "node.setStateDataRecord(r)))(vtSDLStateDataRecord(1, x=2))",
         "('', [], None, None, None)"},
        {"node.initStateDataRecord('xContent', 0)", "None"},
        {"node.setStateDataRecord(vtVaultSDLNode())",
         "TypeError: setStateDataRecord expects a vtSDLStateDataRecord and an optional int"},
        {"(lambda v: (v.getType(), v.getInt(), v.getString(), v.getKey().getName(), "
         "v.setBool(1), v.isUsed(), v.getDefault()))(vtSimpleStateVariable(3))",
         "(-1, 0, '', 'nil', False, False, '')"},
    });
    EXPECT_EQ(VaultSDLNode(node.Get()).GetSDLData(), written);
}

TEST_F(VaultContentTest, AVariableKeepsItsRecordAfterTheRecordObjectGoes) {
    BindStateNode();
    ASSERT_EQ(test::ExecScript("node.initStateDataRecord('xContent', 0)\n"
                               "var = node.getStateDataRecord().findVar('count')\n"
                               "import gc\ngc.collect()\n"),
              "");
    Check({
        {"(var.setInt(5, 1), var.getInt(1), var.getInt(0), var.getType())", "(True, 5, 7, 0)"},
    });
    // The record went with the last variable; then setting defaults on a
    // fresh one changes only that one.
    ASSERT_EQ(test::ExecScript("var = None\nrec = node.getStateDataRecord()\n"
                               "var = rec.findVar('level')\nrec = None\n"),
              "");
    Check({{"(var.setByte(3), var.getByte())", "(True, 3)"}});
}

// A pipeline whose capture fills the picture with a solid colour of the
// size asked, or fails; it notes each request.
class CapturingPipeline : public voNullPipeline {
public:
    CapturingPipeline() : voNullPipeline(nullptr, 0, nullptr) {}
    bool CaptureScreen(voMipmap* dest, bool flip, uint16_t width, uint16_t height) override {
        fRequests.push_back(std::to_string(flip) + " " + std::to_string(width) + "x" +
                            std::to_string(height));
        if (!fSucceed)
            return false;
        crRef<voMipmap> shot = SolidPicture(width, height, 0xFF3080C0);
        dest->CopyFrom(shot.Get());
        return true;
    }
    bool fSucceed = true;
    std::vector<std::string> fRequests;
};

TEST_F(VaultContentTest, ImageNodesStoreDecodeKeyAndCapturePictures) {
    // Two nodes of the client, with ids; the script sees one object each,
    // and a second object of the first node.
    crRef<RelVaultNode> first = pyVaultNode::NewLocalNode(kNodeType_Image);
    crRef<RelVaultNode> second = pyVaultNode::NewLocalNode(kNodeType_Image);
    first->SetNodeId(5);
    second->SetNodeId(9);
    crRef<RelVaultNode> a = first, b = second, c = first; // New takes over its handle
    PyObject* imgObj = pyVaultImageNode::New(a);
    ASSERT_NE(imgObj, nullptr);
    pyVaultImageNode* img = pyVaultImageNode::ConvertFrom(imgObj);
    test::PublishInMain("img", imgObj);
    PyObject* otherObj = pyVaultImageNode::New(b);
    pyVaultImageNode* other = pyVaultImageNode::ConvertFrom(otherObj);
    test::PublishInMain("other", otherObj);
    test::PublishInMain("same", pyVaultImageNode::New(c));

    // A keyed picture, as a script gets it from the engine.
    crRef<voMipmap> picture = SolidPicture(16, 8, 0xFF2040C0);
    const voKey pictureKey = fMgr->NewKey("Painting", picture.Get(), kScriptLoc);
    picture->Ref(); // the key holds one of its own
    fKeys.push_back(pictureKey);
    test::PublishInMain("pic", pyImage::New(picture.Get()));
    voKey none;
    test::PublishInMain("blank", pyImage::New(none));

    Check({
        {"(img.setTitle('Gallery'), img.getTitle(), img.setImage(pic))", "(None, 'Gallery', None)"},
    });
    // JPEG at quality 70 with type 1, the picture's own key held.
    VaultImageNode node(first.Get());
    EXPECT_EQ(node.GetImageType(), kJPEG);
    {
        voJPEG::Instance().SetWriteQuality(70);
        crRAMStream out;
        ASSERT_TRUE(voJPEG::Instance().WriteToStream(&out, picture.Get()));
        const std::vector<uint8_t> expected(out.GetData() + 4, out.GetData() + out.GetEOF());
        EXPECT_EQ(node.GetImageData(), expected);
    }
    EXPECT_EQ(img->fMipmapKey, pictureKey);
    EXPECT_EQ(img->fMipmap, picture.Get());
    Check({{"(img.getImage() == pic, img.getImage().getWidth())", "(1, 16)"}});

    // A vtImage without a picture: the node keeps its data.
    const std::vector<uint8_t> stored = node.GetImageData();
    Check({{"img.setImage(blank)", "None"}});
    EXPECT_EQ(node.GetImageData(), stored);
    EXPECT_EQ(node.GetImageType(), kJPEG);
    EXPECT_EQ(img->fMipmap, nullptr);
    EXPECT_FALSE(img->fMipmapKey);

    // Decoding: once, under a new key named after the node and the count of
    // keys made so far, whatever node they belong to.
    Check({{"(lambda x, y: (x == y, x.getWidth(), x.getHeight()))(img.getImage(), img.getImage())",
            "(1, 16, 8)"}});
    ASSERT_TRUE(img->fMipmapKey);
    // The count is the process's: this run's first key gives where it stands.
    const std::string firstName = img->fMipmapKey->GetName().c_str();
    ASSERT_EQ(firstName.rfind("VaultImg_5_", 0), 0u) << firstName;
    const int count = std::stoi(firstName.substr(std::strlen("VaultImg_5_")));
    const auto keyName = [count](uint32_t node, int made) {
        return "VaultImg_" + std::to_string(node) + "_" + std::to_string(count + made);
    };
    const voMipmap* decoded = img->fMipmap.Get();
    Check({{"img.getImage().getWidth()", "16"}});
    EXPECT_EQ(img->fMipmap, decoded);
    EXPECT_EQ(std::string(img->fMipmapKey->GetName().c_str()), keyName(5, 0));

    // PNG bytes are stored as PNG; other bytes as JPEG, read by the JPEG
    // reader, which refuses them.
    crRAMStream png;
    ASSERT_TRUE(voPNG::Instance().WriteToStream(&png, picture.Get(), {}));
    test::PublishInMain("pngBytes",
                        PyBytes_FromStringAndSize(reinterpret_cast<const char*>(png.GetData()),
                                                  static_cast<Py_ssize_t>(png.GetEOF())));
    Check({{"(other.setImageFromBuf(bytearray(pngBytes)), other.getImage().getWidth())",
            "(None, 16)"}});
    VaultImageNode otherNode(second.Get());
    EXPECT_EQ(otherNode.GetImageType(), kPNG);
    EXPECT_EQ(otherNode.GetImageData().size(), png.GetEOF());
    EXPECT_EQ(std::string(other->fMipmapKey->GetName().c_str()), keyName(9, 1));
    Check({
        {"(other.setImageFromBuf(b'not a picture'), other.getImage())", "(None, None)"},
        {"other.setImageFromBuf(5)", "TypeError: setImageFromBuf expects a buffer object"},
        {"img.setImage(pngBytes)", "TypeError: setImage expects a vtImage"},
    });
    EXPECT_EQ(otherNode.GetImageType(), kJPEG);
    // Type 0 holds no picture, whatever the data.
    node.SetImageType(kNone);
    Check({{"same.getImage()", "None"}});

    // Screenshots: without a pipeline only the held picture goes; a failed
    // capture empties the node; one that works is stored as JPEG, asked at
    // 800x600 without a flip.
    Check({{"(img.setImageFromScrShot(), img.getImage())", "(None, None)"}});
    EXPECT_EQ(img->fMipmap, nullptr);
    EXPECT_EQ(node.GetImageData(), stored);
    CapturingPipeline pipe;
    koMisc::fPipeline = &pipe;
    pipe.fSucceed = false;
    Check({{"img.setImageFromScrShot()", "None"}});
    EXPECT_TRUE(node.GetImageData().empty());
    EXPECT_EQ(node.GetImageType(), kNone);
    pipe.fSucceed = true;
    Check({{"(img.setImageFromScrShot(), img.getImage().getWidth(), same.getImage().getHeight())",
            "(None, 800, 600)"}});
    EXPECT_EQ(pipe.fRequests, (std::vector<std::string>{"0 800x600", "0 800x600"}));
    EXPECT_EQ(node.GetImageType(), kJPEG);
    EXPECT_EQ(std::string(img->fMipmapKey->GetName().c_str()), keyName(5, 2));
    crRef<voMipmap> back(node.ExtractImage(), crStealRef);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetWidth(), 800u);

    // The picture outlives the node objects while a vtImage shows it.
    ASSERT_EQ(test::ExecScript("shot = img.getImage()\nimg = same = None\n"), "");
    crgResMgr::Dispatch()->MsgQueueProcess();
    Check({{"shot.getHeight()", "600"}});
    ASSERT_EQ(test::ExecScript("shot = None\n"), "");
}

} // namespace
