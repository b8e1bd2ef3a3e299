// Behaviour of the render-side, reference, particle and physics messages
// beyond their plain records: the dynamic-text command groups and versioned
// record, refused records, the objects the capture and render-request
// messages hold, and the addressing and small operations of the others.

#include "MsgTestSupport.h"
#include "RenderPhysicsMsgSupport.h"
#include "vnFactory/voFactory.h"
#include "vnTimer/crTimer.h"
#include "voMessage/voMessageCreatable.h"
#include "voStatusLog/voStatusLog.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace test;

namespace {

// The lines a status log keeps for display.
class LogLines : public voStatusLogDrawerStub {
public:
    // Returns true only if one single line holds both texts, so a class name in one line and the
    // refusal text in another do not count as a match. The lines come from the inherited
    // IGetLines, which reads what the named log keeps at that moment.
    static bool Contains(const char* log, const std::string& a, const std::string& b) {
        for (const ST::string& line : IGetLines(voStatusLog::IFindLog(log))) {
            const std::string text = line.c_str();
            if (text.find(a) != std::string::npos && text.find(b) != std::string::npos)
                return true;
        }
        return false;
    }
};

// ---- dynamic text ----

struct CommandCase {
    // Doubles as the suffix of the generated test name, so it must be unique within the suite and
    // use only letters, digits and underscores, as googletest requires.
    std::string name;
    // Runs against a freshly built message, so the bits and fields seen afterwards come from these
    // calls alone.
    std::function<void(voDynamicTextMsg&)> calls;
    uint16_t cmd; // the bits left set
    // Optional look at the fields behind the bits. Cases that leave it null compare the command
    // word only.
    std::function<void(const voDynamicTextMsg&)> check = nullptr;
};

// Found by googletest through argument-dependent lookup, so it must stay in the same namespace as
// CommandCase. A failing case then prints its name rather than a dump of the struct's bytes.
void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << c.name;
}

class DynamicTextCommandTest : public ::testing::TestWithParam<CommandCase> {};

// Commands that share a field clear one another; the last call wins.
TEST_P(DynamicTextCommandTest, LeavesTheBitsOfTheLastConflictingCall) {
    // Both steps use the same message: the calls run in order, the whole command word is compared,
    // and then the optional check reads the fields. Comparing for equality rather than testing
    // single bits also catches a stale bit left by an earlier call.
    const CommandCase& c = GetParam();
    voDynamicTextMsg msg;
    c.calls(msg);
    // The streamed value appears only on failure and repeats the command word in hex, which is
    // easier to match to bits than googletest's decimal.
    EXPECT_EQ(msg.GetCmd(), c.cmd) << std::hex << msg.GetCmd();
    if (c.check)
        c.check(msg);
}

// The two colors differ so that a check can tell whose color the shared field kept: blue from one
// call or red from another.
const crColorRGBA kRed(1, 0, 0, 1);
const crColorRGBA kBlue(0, 0, 1, 1);

INSTANTIATE_TEST_SUITE_P(
    Groups, DynamicTextCommandTest,
    ::testing::Values(CommandCase{"StringAfterFont",
                                  [](voDynamicTextMsg& m) {
                                      // A font and a string conflict because SetFont keeps the
                                      // face name in the string field and the size in X. Here
                                      // "Sans" and 14 go in first and are replaced by "Hello" and
                                      // 5, so the font bit has to go too.
                                      m.SetFont("Sans", 14, true);
                                      m.DrawString(5, 6, "Hello");
                                  },
                                  voDynamicTextMsg::kDrawString,
                                  [](const voDynamicTextMsg& m) {
                                      EXPECT_EQ(m.GetString(), ST::string("Hello"));
                                      EXPECT_EQ(m.GetX(), 5);
                                  }},
                      CommandCase{"FontAfterString",
                                  [](voDynamicTextMsg& m) {
                                      // The same pair in reverse: X goes from 5 to 14 and the
                                      // string from "Hello" to "Sans". The bold argument, true,
                                      // ends up as flag value 1.
                                      m.DrawString(5, 6, "Hello");
                                      m.SetFont("Sans", 14, true);
                                  },
                                  voDynamicTextMsg::kSetFont,
                                  [](const voDynamicTextMsg& m) {
                                      EXPECT_EQ(m.GetString(), ST::string("Sans"));
                                      EXPECT_EQ(m.GetX(), 14);
                                      EXPECT_EQ(m.GetFlags(), 1u);
                                  }},
                      // A string would otherwise be drawn at the image's position.
                      CommandCase{"ImageAfterString",
                                  [](voDynamicTextMsg& m) {
                                      // The image brings no string of its own, so the clash is
                                      // over the position: 40, 50 replaces 5, 6. Its last
                                      // argument, true, is kept in the flags field as 1, the same
                                      // field the font uses.
                                      m.DrawString(5, 6, "Hello");
                                      m.DrawImage(40, 50, CamKey(), true);
                                  },
                                  voDynamicTextMsg::kDrawImage,
                                  [](const voDynamicTextMsg& m) {
                                      EXPECT_EQ(m.GetImageKey(), CamKey());
                                      EXPECT_EQ(m.GetFlags(), 1u);
                                  }},
                      CommandCase{"ClippedImageAfterString",
                                  [](voDynamicTextMsg& m) {
                                      m.DrawString(5, 6, "Hello");
                                      m.DrawClippedImage(40, 50, CamKey(), 1, 2, 3, 4);
                                  },
                                  voDynamicTextMsg::kDrawClippedImage},
                      CommandCase{"StringAfterImage",
                                  [](voDynamicTextMsg& m) {
                                      // The mirror of ImageAfterString: the image was placed at
                                      // 40, 50, and once DrawString stores 5, 6 its bit can no
                                      // longer stand.
                                      m.DrawImage(40, 50, CamKey());
                                      m.DrawString(5, 6, "Hello");
                                  },
                                  voDynamicTextMsg::kDrawString},
                      CommandCase{"FillAfterTextColor",
                                  [](voDynamicTextMsg& m) {
                                      // Text color and fill color are one field, so GetColor
                                      // returns the blue of the later fill and the text color
                                      // command is dropped.
                                      m.SetTextColor(kRed, true);
                                      m.FillRect(10, 10, 19, 19, kBlue);
                                  },
                                  voDynamicTextMsg::kFillRect,
                                  [](const voDynamicTextMsg& m) {
                                      EXPECT_EQ(m.GetColor(), kBlue);
                                      // Inclusive edges: a 10 by 10 square.
                                      EXPECT_EQ(m.GetRight() - m.GetLeft() + 1, 10);
                                      // With top and bottom at 10 and 19 the height is 19 - 10 + 1
                                      // = 10. Without the added one, the square would come out a
                                      // row short.
                                      EXPECT_EQ(m.GetBottom() - m.GetTop() + 1, 10);
                                  }},
                      CommandCase{"TextColorAfterFrame",
                                  [](voDynamicTextMsg& m) {
                                      // Shows that the color conflict also works in this
                                      // direction: setting the text color removes a pending frame,
                                      // even though it gives no rectangle.
                                      m.FrameRect(1, 2, 3, 4, kBlue);
                                      m.SetTextColor(kRed);
                                  },
                                  voDynamicTextMsg::kSetTextColor},
                      CommandCase{"FrameAfterFill",
                                  [](voDynamicTextMsg& m) {
                                      // Fill and frame share both the color and the rectangle, so
                                      // two commands with different corners cannot sit in one
                                      // message.
                                      m.FillRect(1, 2, 3, 4, kBlue);
                                      m.FrameRect(5, 6, 7, 8, kRed);
                                  },
                                  voDynamicTextMsg::kFrameRect},
                      CommandCase{"ClippedStringAfterFill",
                                  [](voDynamicTextMsg& m) {
                                      // The rectangle is shared here, not the color. The clipped
                                      // string takes a position first and then left, top, right
                                      // and bottom, so 10, 20, 30, 40 replaces the fill's 1, 2, 3,
                                      // 4, giving a left of 10 and a bottom of 40.
                                      m.FillRect(1, 2, 3, 4, kBlue);
                                      m.DrawClippedString(0, 0, 10, 20, 30, 40, "Clip");
                                  },
                                  voDynamicTextMsg::kDrawClippedString,
                                  [](const voDynamicTextMsg& m) {
                                      EXPECT_EQ(m.GetLeft(), 10);
                                      EXPECT_EQ(m.GetBottom(), 40);
                                  }},
                      CommandCase{"WrappedStringKeepsWidthAndHeight",
                                  [](voDynamicTextMsg& m) {
                                      // A wrapped string stores its width and height directly in
                                      // the right and bottom fields: 200 and 100, not 2 + 200 and
                                      // 3 + 100. Code that reads the rectangle must look at the
                                      // command to know which meaning applies.
                                      m.DrawClippedString(0, 0, 10, 20, 30, 40, "Clip");
                                      m.DrawWrappedString(2, 3, 200, 100, "Wrap");
                                  },
                                  voDynamicTextMsg::kDrawWrappedString,
                                  [](const voDynamicTextMsg& m) {
                                      EXPECT_EQ(m.GetRight(), 200);
                                      EXPECT_EQ(m.GetBottom(), 100);
                                      EXPECT_EQ(m.GetString(), ST::string("Wrap"));
                                  }},
                      CommandCase{"JustifyAfterFont",
                                  [](voDynamicTextMsg& m) {
                                      // Both commands use the flags field: the font sets it to 1
                                      // for bold, and the justification overwrites it with 2. If
                                      // the font bit stayed, the 2 would be read as font flags.
                                      m.SetFont("Sans", 14, true);
                                      m.SetJustify(2);
                                  },
                                  voDynamicTextMsg::kSetJustify,
                                  [](const voDynamicTextMsg& m) { EXPECT_EQ(m.GetFlags(), 2u); }},
                      CommandCase{"ImageAfterJustify",
                                  [](voDynamicTextMsg& m) {
                                      // The image's last argument also lives in the flags field,
                                      // so even passing false overwrites the justification and
                                      // must clear its command bit.
                                      m.SetJustify(2);
                                      m.DrawImage(1, 1, CamKey(), false);
                                  },
                                  voDynamicTextMsg::kDrawImage},
                      CommandCase{"JustifyAfterClippedImage",
                                  [](voDynamicTextMsg& m) {
                                      m.DrawClippedImage(1, 1, CamKey(), 1, 2, 3, 4);
                                      m.SetJustify(1);
                                  },
                                  voDynamicTextMsg::kSetJustify},
                      // Commands without shared fields travel together.
                      CommandCase{"IndependentCommandsStay",
                                  [](voDynamicTextMsg& m) {
                                      // Clearing has a color field of its own, which is why it can
                                      // travel with a text color: GetClearColor stays blue while
                                      // GetColor is red. The justification uses the flags and the
                                      // plain string does not, so those two coexist as well.
                                      m.ClearToColor(kBlue);
                                      m.SetTextColor(kRed);
                                      m.SetLineSpacing(3);
                                      m.SetJustify(1);
                                      m.DrawString(1, 2, "A");
                                      m.Flush();
                                      m.PurgeImage();
                                  },
                                  voDynamicTextMsg::kClear | voDynamicTextMsg::kSetTextColor |
                                      voDynamicTextMsg::kSetLineSpacing |
                                      voDynamicTextMsg::kSetJustify |
                                      voDynamicTextMsg::kDrawString | voDynamicTextMsg::kFlush |
                                      voDynamicTextMsg::kPurgeImage,
                                  [](const voDynamicTextMsg& m) {
                                      EXPECT_EQ(m.GetClearColor(), kBlue);
                                      EXPECT_EQ(m.GetColor(), kRed);
                                      EXPECT_EQ(m.GetLineSpacing(), 3);
                                  }}),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return info.param.name; });

// Pins the numeric masks, because adding a command that reuses a field means adding its bit to
// each group it touches. One command can be in several groups: the clipped string's bit, 0x40, is
// in the string, rectangle and position masks. The color mask 0x1A has three bits, for text color,
// frame and fill.
TEST(DynamicTextMsg, GroupMasksHoldTheCommandsThatShareAField) {
    EXPECT_EQ(voDynamicTextMsg::kColorCmds, 0x1A);
    EXPECT_EQ(voDynamicTextMsg::kStringCmds, 0xE4);
    EXPECT_EQ(voDynamicTextMsg::kRectCmds, 0x8D8);
    EXPECT_EQ(voDynamicTextMsg::kPosCmds, 0xAC4);
    EXPECT_EQ(voDynamicTextMsg::kFlagCmds, 0xE04);
}

TEST(DynamicTextMsg, VersionedRecordCarriesEveryFieldBehindFourteenBits) {
    voDynamicTextMsg msg;
    msg.SetTextColor(kRed, true);
    msg.DrawClippedString(-3, 7, 1, 2, 30, 40, "Hi");
    msg.SetLineSpacing(5);
    // The content word 0x3FFF has fourteen ones, one per field: command, X, Y, the four rectangle
    // edges, clear color, color, string, image key, flags, the block-RGB word and line spacing. X
    // is -3, which a 16-bit field stores as 0xFFFD. The command 0x1042 joins text color 0x2,
    // clipped string 0x40 and line spacing 0x1000.
    const Bytes record = Cat(
        {Bytes().VBase().Bits({0x3FFF}).U16(0x1042).U16(0xFFFD).U16(7).U16(1).U16(2).U16(30).U16(
             40),
         Color(0, 0, 0, 0), Color(1, 0, 0, 1), WStr(u"Hi"), Bytes().NoKey().U32(0).U32(1).U16(5)});
    ASSERT_EQ(msg.GetCmd(), 0x1042);
    EXPECT_EQ(Hex(WriteOf(&msg, true)), Hex(record.Get()));

    auto read = ReadFrom<voDynamicTextMsg>(record, true);
    EXPECT_EQ(read->GetCmd(), 0x1042);
    EXPECT_EQ(read->GetX(), -3);
    EXPECT_EQ(read->GetString(), ST::string("Hi"));
    EXPECT_TRUE(read->GetBlockRGB());
    // Writing the message just read must give the same bytes, so a field that was read into the
    // wrong place or dropped shows up even without a getter check of its own.
    EXPECT_EQ(Hex(WriteOf(read.Get(), true)), Hex(record.Get()));
}

TEST(DynamicTextMsg, VersionedRecordReadsOnlyTheFieldsWhoseBitsAreSet) {
    // The message is filled before reading, since only old values can show that fields whose bits
    // are clear are left alone instead of being reset.
    crRef<voDynamicTextMsg> msg(new voDynamicTextMsg, crStealRef);
    msg->DrawString(4, 5, "Old");
    msg->SetLineSpacing(9);
    // Only the string and block-RGB bits are set, so the reader may take just those two values
    // from the stream.
    const Bytes partial = Bytes().VBase().Bits({(1u << voDynamicTextMsg::kDynTextMsgString) |
                                                (1u << voDynamicTextMsg::kDynTextMsgBlockRGB)});
    crRAMStream stream;
    Fill(stream, Cat({partial, WStr(u"New"), Bytes().U32(1)}).Get());
    msg->ReadVersion(&stream, &Mgr());
    // Nothing may be left over: a reader that skipped a flagged field would leave bytes behind and
    // throw off whatever follows in the stream.
    EXPECT_EQ(stream.GetSizeLeft(), 0u);
    EXPECT_EQ(msg->GetString(), ST::string("New"));
    EXPECT_TRUE(msg->GetBlockRGB());
    // The command field's bit was clear in the record, so the command word still holds the bits
    // set by the two calls above, as do X with 4 and line spacing with 9.
    EXPECT_EQ(msg->GetCmd(), voDynamicTextMsg::kDrawString | voDynamicTextMsg::kSetLineSpacing);
    EXPECT_EQ(msg->GetX(), 4);
    EXPECT_EQ(msg->GetLineSpacing(), 9);
}

TEST(DynamicTextMsg, AnyNonZeroBlockRGBWordReadsAsTrue) {
    // The unversioned form has no content bits: command 0x2 is followed by X, Y and the four edges
    // as 16-bit zeros, then every remaining field in fixed order.
    const Bytes head = Bytes().Base().U16(0x2).U16(0).U16(0).U16(0).U16(0).U16(0).U16(0);
    auto msg =
        ReadFrom<voDynamicTextMsg>(Cat({head, Color(0, 0, 0, 0), Color(1, 1, 1, 1), WStr(u""),
                                        Bytes().NoKey().U32(0).U32(0x100).U16(0)}));
    // The word in the record is 0x100, whose low byte is zero. Reading one byte, or narrowing the
    // word before testing it, would wrongly give false.
    EXPECT_TRUE(msg->GetBlockRGB());
    EXPECT_EQ(msg->GetColor(), crColorRGBA(1, 1, 1, 1));
}

// ---- refused records ----

struct RefusedCase {
    std::string name;
    // The class index handed to the factory, which lets one test body cover several message
    // classes.
    uint16_t index;
    // Chooses the reader: ReadVersion when true, Read when false. The two expect different
    // layouts, so the record must be built to match.
    bool versioned;
    Bytes record;
};

// Prints the case by name on failure. Otherwise googletest would fall back to dumping the struct's
// raw bytes.
void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class RenderPhysicsRefusedTest : public ::testing::TestWithParam<RefusedCase> {};

// A count that the bytes left cannot hold, or a record cut inside a unique
// id or whose object name is not UTF-8, is refused: a line goes to "resources.log" and the message
// is left inert (no receivers, no broadcast flags), so it reaches nobody.
TEST_P(RenderPhysicsRefusedTest, LogsAndLeavesTheMessageInert) {
    const RefusedCase& c = GetParam();
    crRef<voCreatable> created(voFactory::Create(c.index), crStealRef);
    voMessage* msg = voMessage::ConvertNoRef(created.Get());
    // Stops the test here if the factory gave no object or one that is not a message, because the
    // pointer is used without a check from here on.
    ASSERT_NE(msg, nullptr);
    // Gives the message a receiver before the read, so that a count of zero afterwards proves the
    // refusal removed it rather than that none was ever there.
    msg->AddReceiver(CamKey());
    // Empties the log first. Several cases use the same message class, so a line left by an
    // earlier case could otherwise satisfy the search at the end.
    voStatusLog::IFindLog("resources.log")->Clear();

    crRAMStream stream;
    Fill(stream, c.record.Get());
    if (c.versioned)
        msg->ReadVersion(&stream, &Mgr());
    else
        msg->Read(&stream, &Mgr());
    // Both must be zero: a receiver list delivers a message directly and the flags can spread it
    // further, so clearing only one could still let a half-read message out.
    EXPECT_EQ(msg->GetAllBCastFlags(), 0u);
    EXPECT_EQ(msg->GetNumReceivers(), 0u);
    EXPECT_TRUE(LogLines::Contains("resources.log", msg->ClassName(), "record dropped"));
}

// The largest positive signed 32-bit value, so it stays positive under either signedness and far
// exceeds what any record here could hold.
constexpr uint32_t kHuge = 0x7FFFFFFF;

// Most records stop right after a count, so no bytes back it up. The count of 1000 shows that the
// test is against the bytes left, not a fixed ceiling that only a huge number would pass. The
// versioned dynamic text has two such counts: the words of its content bits, and the receivers
// behind the base class's own bits 0xF.
INSTANTIATE_TEST_SUITE_P(
    Records, RenderPhysicsRefusedTest,
    ::testing::Values(
        RefusedCase{"SwimReceivers", voSwimMsgIDX, false, Bytes().NoKey().U32(kHuge)},
        RefusedCase{"LayerRefReceivers", voLayRefMsgIDX, false, Bytes().NoKey().U32(kHuge)},
        RefusedCase{"MeshRefReceivers", voMeshRefMsgIDX, false, Bytes().NoKey().U32(kHuge)},
        RefusedCase{"DynamicTextReceivers", voDynamicTextMsgIDX, false, Bytes().NoKey().U32(1000)},
        RefusedCase{"DynamicTextContentBits", voDynamicTextMsgIDX, true,
                    Bytes().VBase().U32(kHuge)},
        RefusedCase{"DynamicTextVersionedReceivers", voDynamicTextMsgIDX, true,
                    Bytes().Bits({0xF}).NoKey().U32(kHuge)},
        RefusedCase{"SpawnModUoidCutShort", voSpawnModMsgIDX, false,
                    Bytes().Base().Pt(1, 2, 3).U8(0).U32(0x21)},
        // The object's name: "A" then a lone 0xFF, not UTF-8.
        RefusedCase{"SpawnModUoidNameNotUtf8", voSpawnModMsgIDX, false,
                    Bytes().Base().Pt(1, 2, 3).U8(0).U32(0x21).U16(0).U16(2).U32(4).Safe(
                        std::string("A\xFF"))},
        RefusedCase{"MatrixUpdateReceivers", voMatrixUpdateMsgIDX, false,
                    Bytes().NoKey().U32(kHuge)}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

// ---- objects the messages hold ----

TEST(CaptureRenderMsg, HoldsOneReferenceToItsImageAndReleasesItOnce) {
    // The crRef takes over the reference the object is born with, so each count starts at 1 and
    // anything above that belongs to the message.
    crRef<TestCounted> first(new TestCounted, crStealRef);
    crRef<TestCounted> second(new TestCounted, crStealRef);
    {
        crRef<voCaptureRenderMsg> msg(new voCaptureRenderMsg, crStealRef);
        EXPECT_EQ(msg->GetAllBCastFlags(), 0x800u);
        // Before an image is set the getter returns null, so callers must be ready for a message
        // without one.
        EXPECT_EQ(msg->GetMipmap<TestCounted>(), nullptr);
        msg->SetMipmap(first.Get());
        EXPECT_EQ(first->RefCnt(), 2);
        EXPECT_EQ(msg->GetMipmap<TestCounted>(), first.Get());
        EXPECT_EQ(first->RefCnt(), 2); // GetMipmap adds none

        // Replacing the image must release the old one and take a reference to the new one: first
        // drops from 2 to 1 and second rises from 1 to 2.
        msg->SetMipmap(second.Get());
        EXPECT_EQ(first->RefCnt(), 1);
        EXPECT_EQ(second->RefCnt(), 2);
    }
    // The message is gone at this point. It released only second, so first stays at 1; releasing
    // it again would bring it to 0 while the crRef still points at it.
    EXPECT_EQ(first->RefCnt(), 1);
    EXPECT_EQ(second->RefCnt(), 1);
}

TEST(RenderRequestMsg, HoldsItsRequestAndAddressesTheClient) {
    const voKey client = ClientKey();
    crRef<TestRenderRequest> request(new TestRenderRequest, crStealRef);
    {
        crRef<voRenderRequestMsg> msg(new voRenderRequestMsg(AvatarKey(), request.Get()),
                                      crStealRef);
        // One reference belongs to the local crRef and one to the message, so the request stays
        // alive even if its creator lets go before the message is handled.
        EXPECT_EQ(request->RefCnt(), 2);
        EXPECT_EQ(msg->Request<TestRenderRequest>(), request.Get());
        EXPECT_EQ(msg->GetSender(), AvatarKey());
        ASSERT_EQ(msg->GetNumReceivers(), 1u);
        EXPECT_EQ(msg->GetReceiver(0), client);
        // The comparison is exact, so it relies on the system time not moving between building the
        // message and this line.
        EXPECT_EQ(msg->GetTimeStamp(), crTimer::GetSysSeconds());
        EXPECT_EQ(msg->GetAllBCastFlags(), 0x800u);
    }
    EXPECT_EQ(request->RefCnt(), 1);
}

TEST(RenderRequestMsg, ReadingDropsTheRequest) {
    crRef<TestRenderRequest> request(new TestRenderRequest, crStealRef);
    crRef<voRenderRequestMsg> msg(new voRenderRequestMsg(voKey(), request.Get()), crStealRef);
    crRAMStream stream;
    // The record holds the base fields only. The request is a pointer within this process and has
    // no place on a stream.
    Fill(stream, Bytes().Base().Get());
    msg->Read(&stream, &Mgr());
    // Reading must both clear the pointer and release the reference. Clearing alone would leave
    // the count at 2 and leak the request.
    EXPECT_EQ(msg->Request<TestRenderRequest>(), nullptr);
    EXPECT_EQ(request->RefCnt(), 1);
    // The message read back releases nothing more when it goes.
    msg = nullptr;
    EXPECT_EQ(request->RefCnt(), 1);
}

// ---- addressing and small operations ----

TEST(LOSRequestMsg, BothFormsAddressTheLineOfSightDispatcher) {
    const voKey dispatch = LOSKey();
    // The default form already has the dispatcher as its receiver, so a message made without
    // arguments, as a factory does, can be filled in and sent without being addressed.
    voLOSRequestMsg plain;
    ASSERT_EQ(plain.GetNumReceivers(), 1u);
    EXPECT_EQ(plain.GetReceiver(0), dispatch);
    EXPECT_FALSE(plain.GetSender());
    EXPECT_EQ(plain.GetAllBCastFlags(), 0x810u);

    voLOSRequestMsg request(CamKey(), crPoint3(0, 0, 10), crPoint3(0, 0, -10),
                            voSimDefs::kLOSDBCameraBlockers | voSimDefs::kLOSDBCustom,
                            voLOSRequestMsg::kTestClosest, voLOSRequestMsg::kReportMiss);
    EXPECT_EQ(request.GetSender(), CamKey());
    ASSERT_EQ(request.GetNumReceivers(), 1u);
    EXPECT_EQ(request.GetReceiver(0), dispatch);
    EXPECT_EQ(request.GetAllBCastFlags(), 0x810u);
    EXPECT_EQ(request.GetTimeStamp(), crTimer::GetSysSeconds());
    EXPECT_EQ(request.GetFrom(), crPoint3(0, 0, 10));
    EXPECT_EQ(request.GetTo(), crPoint3(0, 0, -10));
    // The two database bits combine to 0xC. The lines that follow pin the values of what the
    // constructor was not given: no cull database, the name "(unnamed)", id 0 and no world key.
    EXPECT_EQ(request.GetRequestType(), 0xCu);
    EXPECT_EQ(request.GetTestType(), voLOSRequestMsg::kTestClosest);
    EXPECT_EQ(request.GetReportType(), voLOSRequestMsg::kReportMiss);
    EXPECT_EQ(request.GetCullDB(), uint32_t(voSimDefs::kLOSDBNone));
    EXPECT_EQ(request.GetRequestName(), ST::string("(unnamed)"));
    EXPECT_EQ(request.GetRequestID(), 0u);
    EXPECT_FALSE(request.GetWorldKey());
}

TEST(DynaDecalEnableMsg, FlagsFollowTheEndAndArmatureArguments) {
    // The two booleans map to independent bits, 1 for end and 2 for armature, so both together
    // give 3.
    struct {
        bool end, armature;
        uint32_t flags;
    } const cases[] = {{false, false, 0}, {true, false, 1}, {false, true, 2}, {true, true, 3}};
    for (const auto& c : cases) {
        voDynaDecalEnableMsg msg(CamKey(), AvatarKey(), 1.0, 2.f, c.end, 7, c.armature);
        // The first constructor argument is the receiver, not the sender, which stays empty.
        EXPECT_FALSE(msg.GetSender());
        EXPECT_EQ(msg.GetReceiver(0), CamKey());
        EXPECT_EQ(msg.AtEnd(), c.end);
        EXPECT_EQ(msg.IsArmature(), c.armature);
        // The time stamp is part of the written bytes. Setting it to zero makes the record
        // predictable; the 1.0 further on is the constructor's own time argument and stays.
        msg.SetTimeStamp(0);
        EXPECT_EQ(Hex(WriteOf(&msg)), Hex(Bytes()
                                              .NoKey()
                                              .U32(1)
                                              .Cam()
                                              .F64(0)
                                              .U32(0x800)
                                              .Avatar()
                                              .F64(1.0)
                                              .U32(c.flags)
                                              .U32(7)
                                              .Get()));
    }
    voDynaDecalEnableMsg msg;
    msg.SetArmature(true);
    msg.SetAtEnd(true);
    // Clearing the end bit must leave the armature bit alone: the flags go 2, 3 and back to 2.
    // Assigning the whole word here would lose the armature setting.
    msg.SetAtEnd(false);
    EXPECT_TRUE(msg.IsArmature());
    EXPECT_FALSE(msg.AtEnd());
    msg.SetShapeKey(CamKey());
    // The shape key and the arm key are one field, so setting either replaces the other, and the
    // armature flag tells which kind of object it names.
    EXPECT_EQ(msg.GetArmKey(), CamKey());
}

TEST(BulletMsg, ShotsSpraysAndStops) {
    voBulletMsg msg;
    // A new message means stop, so one sent without a command fires nothing.
    EXPECT_TRUE(msg.Stop());
    msg.FireShot(crPoint3(1, 1, 1), crVector3(1, 0, 0), 0.25f, 50.f, 3.f);
    EXPECT_TRUE(msg.Shot());
    EXPECT_FALSE(msg.Stop());
    EXPECT_EQ(msg.From(), crPoint3(1, 1, 1));
    EXPECT_EQ(msg.Dir(), crVector3(1, 0, 0));
    EXPECT_EQ(msg.PartyTime(), 3.f);
    // SetCmd replaces the command instead of adding to it, so Shot turns false once Spray is true.
    msg.SetCmd(voBulletMsg::kSpray);
    EXPECT_TRUE(msg.Spray());
    EXPECT_FALSE(msg.Shot());
    // The command is one byte on streams.
    auto read = ReadFrom<voBulletMsg>(
        Cat({Bytes().Base(0x841).U8(2), Bytes().Pt(0, 0, 0).Pt(0, 0, 0).F32(0).F32(0).F32(0)}));
    EXPECT_EQ(read->GetCmd(), voBulletMsg::kSpray);
}

TEST(DisplayScaleChangedMsg, CarriesTheScaleAndAnOptionalWindow) {
    voDisplayScaleChangedMsg plain(2.f);
    EXPECT_EQ(plain.GetScale(), 2.f);
    // No window is distinct from a window of zeros, so a handler has to test has_value before
    // using the location.
    EXPECT_FALSE(plain.GetSuggestedLocation().has_value());

    voDisplayScaleChangedMsg moved(1.25f, voDisplayScaleChangedMsg::ClientWindow{1, 2, 3, 4});
    ASSERT_TRUE(moved.GetSuggestedLocation().has_value());
    EXPECT_EQ(moved.GetSuggestedLocation()->fLeft, 1);
    EXPECT_EQ(moved.GetSuggestedLocation()->fBottom, 4);
    // Writing produces no bytes at all, not even the base fields, so neither the scale nor the
    // window reaches whoever reads the stream.
    EXPECT_TRUE(Hex(WriteOf(&moved)).empty());
}

TEST(SpawnModMsg, FactoryMadeWritesAnInvalidUniqueId) {
    // Made through the factory, so no caller has supplied a unique id. The crRef owns the object,
    // while the converted pointer only borrows it and must not outlive it.
    crRef<voCreatable> made(voFactory::Create(voSpawnModMsgIDX), crStealRef);
    auto* msg = voSpawnModMsg::ConvertNoRef(made.Get());
    ASSERT_NE(msg, nullptr);
    // No contents flags, invalid page, class 0, object id 0, empty name.
    EXPECT_EQ(
        Hex(WriteOf(msg)),
        Hex(Bytes().Base().Pt(0, 0, 0).U8(0).U32(0xFFFFFFFF).U16(0).U16(0).U32(0).Safe("").Get()));
}

TEST(MatrixUpdateMsg, IdentityTravelsAsOneByteAndComesBackFlagged) {
    voMatrixUpdateMsg msg;
    msg.SetMatrix(crMatrix44());
    // The zero byte after the base fields stands for the identity, and no matrix elements follow
    // it.
    const Bytes record = Bytes().Base(0x810).U8(0);
    EXPECT_EQ(Hex(WriteOf(&msg)), Hex(record.Get()));
    auto read = ReadFrom<voMatrixUpdateMsg>(record);
    EXPECT_EQ(read->GetMatrix().fFlags, uint32_t(crMatrix44::kIsIdent));
    // The record carries no elements, so the reader has to fill in the identity itself. Checking a
    // diagonal element shows that it sets the values and not just the flag.
    EXPECT_EQ(read->GetMatrix().fMap[3][3], 1.f);
}

TEST(SubWorldMsg, NoWorldKeyReadsBackAsTheMainWorld) {
    // The arguments are sender, receiver and world. An empty world key is written as an absent key
    // after the base fields, not left out, so the record keeps the same layout.
    voSubWorldMsg leaving(voKey(), AvatarKey(), voKey());
    leaving.SetTimeStamp(0);
    const std::string bytes = Hex(WriteOf(&leaving));
    EXPECT_EQ(bytes, Hex(Bytes().NoKey().U32(1).Avatar().F64(0).U32(0x800).NoKey().Get()));

    // Read into a message that named a subworld before.
    crRef<voSubWorldMsg> msg(new voSubWorldMsg(voKey(), voKey(), CamKey()), crStealRef);
    crRAMStream stream;
    Fill(stream, Bytes().NoKey().U32(1).Avatar().F64(0).U32(0x800).NoKey().Get());
    msg->Read(&stream, &Mgr());
    // The absent key must overwrite the camera key given at construction. Keeping the old one
    // would leave the avatar in its former subworld.
    EXPECT_FALSE(msg->GetWorldKey());
    // The conversion succeeds only if the class derives from voSimulationMsg, which handlers that
    // accept the general simulation type depend on.
    EXPECT_NE(voSimulationMsg::ConvertNoRef(msg.Get()), nullptr);
}

TEST(PipelineMsgs, CarryTheirBorrowedPointersAndBroadcastFlags) {
    // Only the addresses of these ints matter. The messages must hand the pointers back without
    // following or freeing them, because no pipeline or caster lies behind them.
    int pipeStandIn = 0;
    int casterStandIn = 0;
    auto* pipe = reinterpret_cast<voPipeline*>(&pipeStandIn);
    auto* caster = reinterpret_cast<voShadowCaster*>(&casterStandIn);

    voRenderMsg render(pipe);
    EXPECT_EQ(render.Pipeline(), pipe);
    EXPECT_EQ(render.GetAllBCastFlags(), 0x808u);
    voPreResourceMsg preResource(pipe);
    EXPECT_EQ(preResource.Pipeline(), pipe);
    EXPECT_EQ(preResource.GetAllBCastFlags(), 0x808u);
    // Unlike the two messages above, this one names a receiver, and its flags differ too: 0x801
    // instead of 0x808.
    voShadowCastMsg shadow(CamKey(), caster, pipe);
    EXPECT_EQ(shadow.Caster(), caster);
    EXPECT_EQ(shadow.Pipeline(), pipe);
    EXPECT_EQ(shadow.GetReceiver(0), CamKey());
    EXPECT_EQ(shadow.GetAllBCastFlags(), 0x801u);
    voDeviceRecreateMsg recreate(pipe);
    EXPECT_EQ(recreate.Pipeline(), pipe);
}

} // namespace
