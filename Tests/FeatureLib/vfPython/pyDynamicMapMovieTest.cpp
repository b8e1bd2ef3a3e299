// Python in a packed script calling vtDynamicMap and vtMoviePlayer: the one
// command and the fields of each message that recording receivers see, the
// map read from an engine-written page drawing and measuring text, images
// and rectangles that reach past the map, and the movie messages a player
// sends from its making to its end.
#include "../../PubUtilLib/voGImage/FontTestSupport.h"
#include "MediaPage.h"
#include "support/RecordingReceiver.h"
#include "support/UserData.h"

#include "vfMessage/vfMovieEventMsg.h"
#include "voGImage/voFontCache.h"
#include "voMessage/voDynamicTextMsg.h"
#include "voMessage/voMovieMsg.h"
#include "vogDispatch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

// Runs Python statements against vtDynamicMap and vtMoviePlayer and checks what leaves them. Two
// recording receivers, A and B, turn the text-map and movie messages they get into lines of text
// with the Describe overload for the type, and Seen joins the lines gathered in fSeen while the
// statements ran. Map messages arrive through the receiver keys given to the map, movie messages
// because A is registered for their type. Other tests look at reference counts, at return values
// and error texts, or at the pixels of a real map drawn with a small block font. Objects that must
// outlast one script run are put in kept on the Python side.
[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

namespace {

struct SeenCase {
    const char* fStatements;
    const char* fSeen;
};

// %g keeps up to six significant digits and drops trailing zeros, so 1.0 reads 1 and 0.125 stays
// 0.125.
std::string Num(float value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%g", double(value));
    return text;
}

std::string Color(const crColorRGBA& c) {
    return Num(c.r) + "," + Num(c.g) + "," + Num(c.b) + "," + Num(c.a);
}

// A null key gives an empty name, which is how a callback without a sender comes out as "from=".
std::string Name(const voKey& key) {
    return key ? key->GetName().c_str() : "";
}

// A text-map message as one line: the command word, then only the fields
// that differ from a new message's, and the receivers in order.
std::string Describe(const voDynamicTextMsg* msg) {
    // The command word is hexadecimal with leading zeros. drawText(3, -4, 'hi') to A gives "0020
    // xy=3,-4 str='hi' to=A"; a field at its default adds nothing, so a field set by mistake makes
    // the line differ.
    char cmd[8];
    std::snprintf(cmd, sizeof(cmd), "%04x", msg->GetCmd());
    std::string out = cmd;
    // One nonzero value prints the pair. setFont sends its size here, hence "xy=12,0" for size 12.
    if (msg->GetX() || msg->GetY())
        out += " xy=" + std::to_string(msg->GetX()) + "," + std::to_string(msg->GetY());
    // The edges are unsigned 16-bit numbers, so a -1 from a script reads 65535.
    if (msg->GetLeft() || msg->GetTop() || msg->GetRight() || msg->GetBottom())
        out += " ltrb=" + std::to_string(msg->GetLeft()) + "," + std::to_string(msg->GetTop()) +
               "," + std::to_string(msg->GetRight()) + "," + std::to_string(msg->GetBottom());
    if (!(msg->GetClearColor() == crColorRGBA()))
        out += " clear=" + Color(msg->GetClearColor());
    // A default-built color counts as not set: fillRect with vtColor() leaves "color=" out.
    if (!(msg->GetColor() == crColorRGBA()))
        out += " color=" + Color(msg->GetColor());
    if (!msg->GetString().empty())
        out += " str='" + std::string(msg->GetString().c_str()) + "'";
    if (msg->GetImageKey())
        out += " img=" + Name(msg->GetImageKey());
    if (msg->GetFlags())
        out += " flags=" + std::to_string(msg->GetFlags());
    if (msg->GetBlockRGB())
        out += " block";
    if (msg->GetLineSpacing())
        out += " space=" + std::to_string(msg->GetLineSpacing());
    // Only these two network flags are of interest; the others are masked out. netForce alone
    // gives 0x200, netPropagate alone 0x40 and both together 0x240.
    const uint32_t net =
        msg->GetAllBCastFlags() & (voMessage::kNetPropagate | voMessage::kNetForce);
    if (net) {
        char flags[16];
        std::snprintf(flags, sizeof(flags), " bc=0x%x", net);
        out += flags;
    }
    if (msg->GetSender())
        out += " from=" + Name(msg->GetSender());
    out += " to=";
    for (size_t i = 0; i < msg->GetNumReceivers(); ++i)
        out += (i ? "," : "") + Name(msg->GetReceiver(i));
    return out;
}

// A movie message as one line: commands, file, sender, the fields that
// differ from a new message's and the callbacks.
std::string Describe(const voMovieMsg* msg) {
    char cmd[8];
    std::snprintf(cmd, sizeof(cmd), "%04x", msg->GetCmd());
    std::string out = std::string(cmd) + " '" + msg->GetFileName().c_str() + "'";
    if (msg->GetSender())
        out += " from=" + Name(msg->GetSender());
    if (msg->GetNumReceivers())
        out += " to=" + std::to_string(msg->GetNumReceivers());
    if (msg->GetCenterX() || msg->GetCenterY())
        out += " center=" + Num(msg->GetCenterX()) + "," + Num(msg->GetCenterY());
    if (msg->GetScaleX() != 1.f || msg->GetScaleY() != 1.f)
        out += " scale=" + Num(msg->GetScaleX()) + "," + Num(msg->GetScaleY());
    // A new movie message is opaque white, so setOpacity(0.5), which changes only the alpha, shows
    // as "color=1,1,1,0.5".
    if (!(msg->GetColor() == crColorRGBA(1.f, 1.f, 1.f, 1.f)))
        out += " color=" + Color(msg->GetColor());
    if (msg->GetVolume() != 1.f)
        out += " volume=" + Num(msg->GetVolume());
    for (size_t i = 0; i < msg->GetNumCallbacks(); ++i) {
        const auto* done = vfMovieEventMsg::ConvertNoRef(msg->GetCallback(i));
        if (!done) {
            out += " cb=" + std::string(msg->GetCallback(i)->ClassName());
            continue;
        }
        // Written as movie name, reason, sender and receivers. For a new player made with the
        // script's own key it reads "(avi/intro.webm,0,from=,to=cPyMedia)": no sender, and the key
        // given to the player as the receiver.
        out += " cb=(" + std::string(done->fMovieName.AsString().c_str()) + "," +
               std::to_string(done->fReason) + ",from=" + Name(done->GetSender()) + ",to=";
        for (size_t r = 0; r < done->GetNumReceivers(); ++r)
            out += (r ? "," : "") + Name(done->GetReceiver(r));
        out += ")";
    }
    // The usual case is left unsaid. Only a message lacking the by-type flag is marked, since
    // sending by type is how movie messages are meant to reach the recorder.
    if (!msg->HasBCastFlag(voMessage::kBCastByType))
        out += " not-by-type";
    return out;
}

// The separator goes between lines only: "x" and "y" give "x | y", and no lines give an empty
// string.
std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines)
        out += (out.empty() ? "" : " | ") + line;
    return out;
}

class DynamicMapMovieTest : public mediatest::MediaPageFixture {
protected:
    // The recorders get a page of their own, which SetUp must create before Recorder adds keys to
    // it.
    static constexpr voLocation kRecLoc = voLocation(0x1A2);

    void SetUp() override {
        MediaPageFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(fMgr->CreatePage(kRecLoc, "ScriptAge", "Recorders"));
        fRecA = Recorder("A");
        fRecB = Recorder("B");
        // Scripts see these as key_a, key_b and key_checker.
        GiveKey("a", fRecA);
        GiveKey("b", fRecB);
        GiveKey("checker", Find("Checker", voMipmap::Index()));
        // Only A is registered, so a movie message is noted once and its line needs no recorder
        // name.
        vogDispatch::Dispatch()->RegisterForType(voMovieMsg::Index(), fRecA);
    }
    void TearDown() override {
        // fRecA is null when SetUp stopped early. The dispatcher's entry is removed before the
        // keys are released, so that no movie message is sent to a recorder that is going away.
        if (fRecA)
            vogDispatch::Dispatch()->UnRegisterForType(voMovieMsg::Index(), fRecA);
        ClearScript();
        fRecA = fRecB = voKey();
        if (fCache) {
            // Undoes both references: UnRegisterAs gives up the fixed key's, and clearing fCache
            // gives up ours.
            fCache->UnRegisterAs(kFontCache_KEY);
            fCache = nullptr;
        }
        fFont = nullptr;
        MediaPageFixture::TearDown();
    }

    // A recording receiver that notes each text-map and movie message it
    // gets, with its name after the text-map ones.
    voKey Recorder(const std::string& name) {
        auto* rec = new test::RecordingReceiver;
        const voKey key = fMgr->NewKey(name.c_str(), rec, kRecLoc);
        // name is captured by value because the function runs after Recorder has returned. It also
        // writes to fSeen through this, so the recorder must get no messages once the fixture is
        // gone.
        rec->fOnReceive = [this, name](voMessage* msg) {
            if (const auto* text = voDynamicTextMsg::ConvertNoRef(msg))
                fSeen.push_back(Describe(text) + " @" + name);
            else if (const auto* movie = voMovieMsg::ConvertNoRef(msg))
                fSeen.push_back(Describe(movie));
        };
        fKeys.push_back(key);
        return key;
    }
    // What the receivers saw while the statements ran.
    std::string Seen(const std::string& statements) {
        fSeen.clear();
        const std::string error = Run(statements);
        // A Python error takes the place of the lines, so a failing script shows its message in
        // the mismatch instead of an empty result.
        if (!error.empty())
            return error;
        return Joined(fSeen);
    }
    void CheckSeen(std::initializer_list<SeenCase> cases) {
        // The cases run in the order given, and EXPECT goes on after a mismatch. Later cases may
        // rely on objects that earlier ones put in kept.
        for (const SeenCase& c : cases)
            EXPECT_EQ(Seen(c.fStatements), c.fSeen) << c.fStatements;
    }

    // The font cache with the block font "Block" 12 (cells 4 x 4).
    void UseBlockFont() {
        auto* cache = new voFontCache;
        cache->Ref(); // ours; the fixed key holds the other
        fCache = crRef<voFontCache>(cache, crStealRef);
        fFont = fonttest::BlockFont("Block", 12);
        // Hands the font to the cache as a created reference, the way the resource manager tells
        // an object that something it refers to is there. fFont keeps a reference of its own until
        // TearDown.
        crRef<voGenRefMsg> ref(new voGenRefMsg(fCache->GetKey(), voRefMsg::kOnCreate, 0, -1),
                               crStealRef);
        ref->SetRef(fFont.Get());
        fCache->MsgReceive(ref.Get());
    }

    static uint32_t Pixel(voMipmap* image, uint32_t x, uint32_t y) {
        // Rows are GetRowBytes apart and a pixel takes 4 bytes: with rows of 128 bytes, (5, 1) is
        // at 128 + 20 = 148. The 64-bit factor keeps the product from overflowing. Callers must
        // have an image and stay inside it. The value reads 0xAARRGGBB, so opaque red is
        // 0xFFFF0000.
        return voPixel32::Load(image->GetImage() + uint64_t(y) * image->GetRowBytes() + x * 4);
    }

    voKey fRecA, fRecB;
    std::vector<std::string> fSeen;
    crRef<voFontCache> fCache;
    crRef<voFont> fFont;
};

TEST_F(DynamicMapMovieTest, EachMethodSendsItsOneCommandAndFields) {
    ASSERT_NE(Load("Checker", voMipmap::Index()), nullptr);
    // setClipping and setWrapping send nothing themselves. The map keeps the values, and drawText
    // picks its command from them: 0080 with wrapping, else 0040 with clipping, else 0020.
    // setWrapping(20, -1) becomes the rectangle 0,0,20,65535. One message lists all receivers and
    // is delivered once per entry, so A,B,A gives three lines with the same list. Calling __init__
    // again adds its key to the list instead of replacing it. The sender and the network flags
    // stay set for later messages.
    CheckSeen({
        {"Map(key_a).clearToColor(vtColor(1, 0, 0, 1))", "0001 clear=1,0,0,1 to=A @A"},
        {"Map(key_a).flush()", "0100 to=A @A"},
        {"Map(key_a).purgeImage()", "2000 to=A @A"},
        {"Map(key_a).setTextColor(vtColor(0, 1, 0, 0.5))", "0002 color=0,1,0,0.5 to=A @A"},
        {"Map(key_a).setTextColor(vtColor(0, 0, 1, 1), 1)", "0002 color=0,0,1,1 block to=A @A"},
        {"Map(key_a).setFont('Block', 12)", "0004 xy=12,0 str='Block' to=A @A"},
        {"Map(key_a).fillRect(1, 2, -1, 4, vtColor(1, 1, 1, 1))",
         "0008 ltrb=1,2,65535,4 color=1,1,1,1 to=A @A"},
        {"Map(key_a).frameRect(0, 0, 9, 9, vtColor(0, 0, 0, 1))",
         "0010 ltrb=0,0,9,9 color=0,0,0,1 to=A @A"},
        {"Map(key_a).drawText(3, -4, 'hi')", "0020 xy=3,-4 str='hi' to=A @A"},
        {"m = Map(key_a)\nm.setClipping(-1, 0, 10, 10)\nm.drawText(1, 2, 'c')",
         "0040 xy=1,2 ltrb=65535,0,10,10 str='c' to=A @A"},
        // Wrapping wins over clipping; each unset falls back to the next.
        {"m = Map(key_a)\nm.setClipping(1, 2, 3, 4)\nm.setWrapping(20, -1)\n"
         "m.drawText(0, 0, 'w')\nm.unsetWrapping()\nm.drawText(0, 0, 'c')\n"
         "m.unsetClipping()\nm.drawText(0, 0, 'p')",
         "0080 ltrb=0,0,20,65535 str='w' to=A @A | 0040 ltrb=1,2,3,4 str='c' to=A @A | "
         "0020 str='p' to=A @A"},
        {"Map(key_a).drawImage(4, 5, Image('Checker'), 5)",
         "0200 xy=4,5 img=Checker flags=1 to=A @A"},
        {"Map(key_a).drawImage(0, 0, vtImage(key_checker), 0)", "0200 img=Checker to=A @A"},
        {"Map(key_a).drawImageClipped(1, 2, Image('Checker'), 3, 4, 5, 6, 1)",
         "0800 xy=1,2 ltrb=3,4,5,6 img=Checker flags=1 to=A @A"},
        {"m = Map(key_a)\nm.setJustify(7)\nm.setJustify(VtJustify.kCenter)",
         "0400 flags=7 to=A @A | 0400 flags=1 to=A @A"},
        {"Map(key_a).setLineSpacing(-3)", "1000 space=-3 to=A @A"},
        {"m = Map(key_a)\nm.netForce(1)\nm.flush()\nm.netPropagate(1)\nm.flush()\n"
         "m.netForce(0)\nm.flush()",
         "0100 bc=0x200 to=A @A | 0100 bc=0x240 to=A @A | 0100 bc=0x40 to=A @A"},
        {"m = Map(key_a)\nm.sender(Self())\nm.flush()\nm.fillRect(0, 0, 1, 1, vtColor())",
         "0100 from=cPyMedia to=A @A | 0008 ltrb=0,0,1,1 from=cPyMedia to=A @A"},
        // A key added twice is listed twice.
        {"Map(key_a, key_b, key_a).flush()",
         "0100 to=A,B,A @A | 0100 to=A,B,A @B | 0100 to=A,B,A @A"},
        {"vtDynamicMap(key_b).flush()", "0100 to=B @B"},
        {"m = vtDynamicMap(key_b)\nm.__init__(key_a)\nm.flush()",
         "0100 to=B,A @B | 0100 to=B,A @A"},
        // Without receivers nothing is sent.
        {"m = Map(key_a)\nm.clearKeys()\nm.drawText(0, 0, 'x')\nm.flush()", ""},
        {"vtDynamicMap().drawText(0, 0, 'x')", ""},
    });
}

// A map let go gives back the keys it held: its receivers and its sender.
TEST_F(DynamicMapMovieTest, AMapLetGoReleasesItsKeys) {
    const uint32_t a = fRecA->GetRefCount();
    const uint32_t b = fRecB->GetRefCount();
    ASSERT_EQ(Run("kept['m'] = vtDynamicMap(key_a)\nkept['m'].addKey(key_a)\n"
                  "kept['m'].sender(key_b)"),
              "");
    // The constructor and addKey took one reference each, although the key is the same; the sender
    // took one on B.
    EXPECT_EQ(fRecA->GetRefCount(), a + 2);
    EXPECT_EQ(fRecB->GetRefCount(), b + 1);
    // Deleting the last reference destroys the map at once, without waiting for a garbage
    // collection.
    ASSERT_EQ(Run("del kept['m']"), "");
    EXPECT_EQ(fRecA->GetRefCount(), a);
    EXPECT_EQ(fRecB->GetRefCount(), b);
}

TEST_F(DynamicMapMovieTest, MapsReportTheirTextsAndReadNothingWithoutAMap) {
    // Without a loaded map to ask, sizes and extents read zero instead of raising an error. The
    // refused numbers lie outside their types: 40000 is above the 32767 of a signed short, 70000
    // above the 65535 of an unsigned one, and 256 does not fit in 8 bits. The method names are
    // compared in definition order, which a class's __dict__ keeps, so moving a method changes the
    // expected text.
    Check({
        {"vtDynamicMap().drawText(0, 0, 'x')", "None"},
        {"(vtDynamicMap().getWidth(), vtDynamicMap().getHeight(), "
         "vtDynamicMap().calcTextExtents('x'), Size(vtDynamicMap().getImage()))",
         "(0, 0, (0, 0), (0, 0))"},
        // A receiver that is no map, and a map not loaded.
        {"(Map(key_a).getWidth(), Map(key_a).calcTextExtents('x'))", "(0, (0, 0))"},
        {"(vtDynamicMap(Param(2)).getWidth(), vtDynamicMap(Param(2)).getHeight())", "(0, 0)"},
        {"vtDynamicMap(None)", "TypeError: __init__ expects an optional vtKey"},
        {"vtDynamicMap(key_a, key_b)", "TypeError: __init__ expects an optional vtKey"},
        {"Map().sender(1)", "TypeError: sender expects a vtKey"},
        {"Map().addKey(None)", "TypeError: addKey expects a vtKey"},
        {"Map().netPropagate(256)", "TypeError: netPropagate expects a boolean"},
        {"Map().netForce('x')", "TypeError: netForce expects a boolean"},
        {"Map().clearToColor(1)", "TypeError: clearToColor expects a vtColor"},
        {"Map().setTextColor(vtColor(), 'x')",
         "TypeError: setTextColor expects a vtColor and an optional boolean"},
        {"Map().setFont(b'Block', 12)", "TypeError: setFont expects a string and a short int"},
        {"Map().setFont('Block', 40000)", "TypeError: setFont expects a string and a short int"},
        {"Map().fillRect(0, 0, 1, 1)",
         "TypeError: fillRect expects four unsigned short ints and a vtColor"},
        {"Map().frameRect(0, 0, 1, 1, None)",
         "TypeError: frameRect expects four unsigned short ints and a vtColor"},
        {"Map().setClipping(0, 0, 1, 70000)",
         "TypeError: setClipping expects four unsigned short ints"},
        {"Map().setWrapping(1)", "TypeError: setWrapping expects two unsigned short ints"},
        {"Map().drawText(0, 0, 5)", "TypeError: drawText expects two short ints and a string"},
        {"Map().drawImage(0, 0, key_a, 1)",
         "TypeError: drawImage expects two shorts, a vtImage, and a boolean"},
        {"Map().drawImageClipped(0, 0, vtImage(key_a), 0, 0, 1, 1)",
         "TypeError: drawImageClipped expects two shorts, a vtImage, four shorts, and a boolean"},
        {"Map().calcTextExtents(None)", "TypeError: calcTextExtents expects a string"},
        {"Map().setJustify(-1)", "TypeError: setJustify expects a unsigned 8-bit int"},
        {"Map().setLineSpacing(1.5)", "TypeError: setLineSpacing expects a short int"},

        {"vtDynamicMap.__doc__", "Params: key=None\nCreates a vtDynamicMap object"},
        {"str(vtDynamicMap)", "<class 'Vosmar.vtDynamicMap'>"},
        {"[vtDynamicMap.__dict__[n].__doc__.split('\\n')[1] for n in ('sender', 'addKey', "
         "'netPropagate', 'netForce', 'setClipping', 'setWrapping')]",
         "['Set the sender of the message being sent to the DynamicMap', 'Add a receiver... in "
         "other words a DynamicMap', 'Specify whether this object needs to use messages that are "
         "sent on the network', 'Specify whether this object needs to use messages that are "
         "forced to the network', 'Sets the clipping rectangle', 'Set where text will be wrapped "
         "horizontally and vertically']"},
        {"[vtDynamicMap.__dict__[n].__doc__ for n in ('clearKeys', 'unsetClipping', "
         "'unsetWrapping')]",
         "['Clears the receiver list', 'Stop the clipping of text', 'Stop text wrapping']"},
        {"vtDynamicMap.setTextColor.__doc__.endswith(\"'blockRGB' must be true if you're trying "
         "to render onto a transparent or semi-transparent color\")",
         "True"},
        {"[n for n in vtDynamicMap.__dict__ if not n.startswith('_')]",
         "['sender', 'clearKeys', 'addKey', 'netPropagate', 'netForce', 'clearToColor', 'flush', "
         "'purgeImage', 'setTextColor', 'setFont', 'fillRect', 'frameRect', 'setClipping', "
         "'unsetClipping', 'setWrapping', 'unsetWrapping', 'drawText', 'drawImage', "
         "'drawImageClipped', 'getWidth', 'getHeight', 'calcTextExtents', 'setJustify', "
         "'setLineSpacing', 'getImage']"},
        {"[(m.name, m.value) for m in VtJustify]",
         "[('kCenter', 1), ('kLeftJustify', 0), ('kRightJustify', 2)]"},
        {"[(m.name, m.value) for m in VtFontFlags]",
         "[('kFontBold', 1), ('kFontItalic', 2), ('kFontShadowed', 4)]"},
        {"[(m.name, m.value) for m in VtMovieEventReason]", "[('kMovieDone', 0)]"},
    });
}

TEST_F(DynamicMapMovieTest, ARealMapDrawsMeasuresAndKeepsEverythingInside) {
    UseBlockFont();
    auto* sign = voDynamicTextMap::ConvertNoRef(Load("Sign", voDynamicTextMap::Index()));
    ASSERT_NE(sign, nullptr);
    ASSERT_NE(Load("Checker", voMipmap::Index()), nullptr);
    // Opaque black is the color the map is cleared to, so it marks pixels that nothing was drawn
    // on.
    constexpr uint32_t kBlack = 0xFF000000;
    ASSERT_EQ(Run("m = vtDynamicMap(Param(2))\n"
                  "kept['m'] = m\n"
                  "m.clearToColor(vtColor(0, 0, 0, 1))\n"
                  "m.setTextColor(vtColor(1, 1, 1, 1))\n"
                  "m.setFont('Block', 12)\n"
                  "m.drawText(0, 0, 'Hi')\n"
                  "m.flush()\n"),
              "");
    EXPECT_EQ(sign->GetFontFace(), "Block");
    ASSERT_NE(sign->GetImage(), nullptr);
    // With cells of 4 x 4, 'H' covers x 0 to 3 and 'i' covers x 4 to 7, both at y 0 to 3. So (1,
    // 1) and (5, 1) lie in the letters, (9, 1) to their right and (1, 5) below them.
    EXPECT_NE(Pixel(sign, 1, 1), kBlack) << "the text was drawn";
    EXPECT_NE(Pixel(sign, 5, 1), kBlack);
    EXPECT_EQ(Pixel(sign, 9, 1), kBlack);
    EXPECT_EQ(Pixel(sign, 1, 5), kBlack);
    // Two cells of width 4 make 8, and one line is 4 high. For the empty string only the width is
    // checked. Pixel takes its position as fractions of the size, so 0.9 lands near the lower
    // right corner, where nothing has been drawn yet, and the answer is red, green, blue, alpha.
    Check({
        {"(kept['m'].getWidth(), kept['m'].getHeight())", "(32, 32)"},
        {"kept['m'].calcTextExtents('Hi')", "(8, 4)"},
        {"kept['m'].calcTextExtents('')[0]", "0"},
        {"Pixel(kept['m'].getImage(), 0.9, 0.9)", "(0, 0, 0, 255)"},
    });

    // A rectangle past the edge fills up to it; an image region past its
    // source draws the part that exists; an image that does not fit the
    // map is left out; clipped and wrapped text far past the edge draws
    // only inside.
    ASSERT_EQ(Run("m = kept['m']\n"
                  "m.fillRect(28, 28, 40, -1, vtColor(1, 0, 0, 1))\n"
                  "m.frameRect(20, 0, 900, 3, vtColor(0, 1, 0, 1))\n"
                  "m.drawImageClipped(0, 8, Image('Checker'), 2, 2, 10, 10, 0)\n"
                  "m.drawImageClipped(0, 16, Image('Checker'), 9, 9, 2, 2, 0)\n"
                  "m.drawImage(30, 30, Image('Checker'), 1)\n"
                  "m.setClipping(20, 20, -1, -1)\n"
                  "m.drawText(20, 20, 'HiHiHiHi')\n"
                  "m.unsetClipping()\n"
                  "m.setWrapping(-1, -1)\n"
                  "m.drawText(-3, 30, 'HiHiHiHiHiHiHiHiHiHiHiHi')\n"
                  "m.flush()\n"),
              "");
    // The fill starting at 28 is cut at the map's edge, 32, so (28, 28) is red while the row above
    // it and the column to its left stay black.
    EXPECT_EQ(Pixel(sign, 28, 28), 0xFFFF0000);
    EXPECT_EQ(Pixel(sign, 31, 27), kBlack);
    EXPECT_EQ(Pixel(sign, 27, 28), kBlack);
    EXPECT_EQ(Pixel(sign, 31, 0), 0xFF00FF00);
    // The region starts at (2, 2) of the image and lands at (0, 8), so map pixel (1, 9) shows
    // image pixel (3, 3). (2, 8) lies past the part that exists. The region starting at (9, 9) has
    // no such part and draws nothing.
    EXPECT_EQ(Pixel(sign, 0, 8), mediatest::CheckerPixel(2, 2));
    EXPECT_EQ(Pixel(sign, 1, 9), mediatest::CheckerPixel(3, 3));
    EXPECT_EQ(Pixel(sign, 2, 8), kBlack);
    EXPECT_EQ(Pixel(sign, 0, 16), kBlack);
    EXPECT_EQ(Pixel(sign, 30, 29), 0xFFFF0000) << "the image did not fit";

    // A purged map keeps its size and has nothing to read.
    ASSERT_EQ(Run("kept['m'].purgeImage()"), "");
    // The pixels are gone, but the object and its size remain, so the color reads below give None.
    EXPECT_EQ(sign->GetImage(), nullptr);
    Check({
        {"Size(kept['m'].getImage())", "(32, 32)"},
        {"kept['m'].getImage().getPixelColor(0.5, 0.5)", "None"},
        {"kept['m'].getImage().getColorLoc(vtColor())", "None"},
    });
}

TEST_F(DynamicMapMovieTest, APlayerSendsItsMovieMessagesFromMakingToDropping) {
    // The cases form a sequence around kept['p'] and cannot be reordered. Making a player sends
    // one message with two command bits, 0x0400 and 0x0800, and its callback is addressed to the
    // key given. Calling __init__ again sends the stop, 0008, for the old movie before the new one
    // is made, and dropping the last reference sends it too. A player with an empty name, or one
    // made by __new__ without __init__, has no movie and stays silent even when dropped.
    CheckSeen({
        {"kept['p'] = vtMoviePlayer('avi/intro.webm', Self())",
         "0c00 'avi/intro.webm' from=cPyMedia cb=(avi/intro.webm,0,from=,to=cPyMedia)"},
        {"kept['p'].playPaused()", "0003 'avi/intro.webm' from=cPyMedia"},
        {"kept['p'].play()\nkept['p'].pause()\nkept['p'].resume()\nkept['p'].stop()",
         "0001 'avi/intro.webm' from=cPyMedia | 0002 'avi/intro.webm' from=cPyMedia | "
         "0004 'avi/intro.webm' from=cPyMedia | 0008 'avi/intro.webm' from=cPyMedia"},
        {"kept['p'].setCenter(1.5, -2)", "0010 'avi/intro.webm' from=cPyMedia center=1.5,-2"},
        {"kept['p'].setScale(2, 0.5)", "0020 'avi/intro.webm' from=cPyMedia scale=2,0.5"},
        {"kept['p'].setColor(vtColor(0.25, 0.5, 0.75, 0.125))",
         "0040 'avi/intro.webm' from=cPyMedia color=0.25,0.5,0.75,0.125"},
        {"kept['p'].setOpacity(0.5)", "0100 'avi/intro.webm' from=cPyMedia color=1,1,1,0.5"},
        {"kept['p'].setVolume(0.25)", "0080 'avi/intro.webm' from=cPyMedia volume=0.25"},
        // Set up again: the first movie stops before the second is made.
        {"kept['p'].__init__('avi/second.webm', Self())",
         "0008 'avi/intro.webm' from=cPyMedia | "
         "0c00 'avi/second.webm' from=cPyMedia cb=(avi/second.webm,0,from=,to=cPyMedia)"},
        {"del kept['p']", "0008 'avi/second.webm' from=cPyMedia"},
        // Another key of the script's own: the player's key is whichever it got.
        {"p = vtMoviePlayer('x.webm', key_b)\ndel p",
         "0c00 'x.webm' from=B cb=(x.webm,0,from=,to=B) | 0008 'x.webm' from=B"},
        // Without a name, or never set up, nothing is sent.
        {"p = vtMoviePlayer('', Self())\np.play()\np.setOpacity(0.5)\np.stop()\ndel p", ""},
        {"p = vtMoviePlayer.__new__(vtMoviePlayer)\np.play()\np.stop()\ndel p", ""},
        {"p = type('P', (vtMoviePlayer,), {})('sub.webm', Self())\np.playPaused()\ndel p",
         "0c00 'sub.webm' from=cPyMedia cb=(sub.webm,0,from=,to=cPyMedia) | "
         "0003 'sub.webm' from=cPyMedia | 0008 'sub.webm' from=cPyMedia"},
    });
    // Where a case needs a working player, it gets an empty name, so that making and dropping it
    // sends no messages and only the argument check is exercised. The method list is in definition
    // order, as for the map.
    Check({
        {"vtMoviePlayer('x.webm')", "TypeError: __init__ expects a string and vtKey"},
        {"vtMoviePlayer(5, Self())", "TypeError: __init__ expects a string and vtKey"},
        {"vtMoviePlayer('x.webm', 'key')", "TypeError: __init__ expects a string and vtKey"},
        {"vtMoviePlayer('', Self()).setCenter(1)", "TypeError: setCenter expects two floats"},
        {"vtMoviePlayer('', Self()).setScale('a', 1)", "TypeError: setScale expects two floats"},
        {"vtMoviePlayer('', Self()).setColor((1, 1, 1, 1))",
         "TypeError: setColor expects a vtColor"},
        {"vtMoviePlayer('', Self()).setVolume(None)", "TypeError: setVolume expects a float"},
        {"vtMoviePlayer('', Self()).setOpacity('x')", "TypeError: setOpacity expects a float"},
        {"vtMoviePlayer.__doc__",
         "Params: movieName,selfKey\nAccessor class to play in the MoviePlayer"},
        {"[(n, m.__doc__) for n, m in vtMoviePlayer.__dict__.items() if not n.startswith('_')]",
         "[('setCenter', 'Params: x,y\\nSets the center of the movie'), ('setScale', 'Params: "
         "width,height\\nSets the width and height scale of the movie'), ('setColor', 'Params: "
         "color\\nSets the color of the movie'), ('setVolume', 'Params: volume\\nSet the volume "
         "of the movie'), ('setOpacity', 'Params: opacity\\nSets the opacity of the movie'), "
         "('play', 'Plays the movie'), ('playPaused', 'Plays movie, but pauses at first frame'), "
         "('pause', 'Pauses the movie'), ('resume', 'Resumes movie after pausing'), ('stop', "
         "'Stops the movie')]"},
    });
    EXPECT_EQ(Seen("pass"), "") << "the failed calls sent nothing";
}

} // namespace
