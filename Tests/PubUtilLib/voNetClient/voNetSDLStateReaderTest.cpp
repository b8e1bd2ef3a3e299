// The record of a state net message: read whole, or refused with a line and
// no record at all.

#include "voNetClient/voNetSDLStateReader.h"
#include "PubUtilLib/voSDL/SDLTestSupport.h"
#include "support/UserData.h"
#include "voNetMessage/voNetMsgObject.h"
#include "voSDL/voSimpleStateVariable.h"

#include <string>
#include <vector>

namespace {

using namespace sdltest;

const char* const kText = R"(
STATEDESC Lamp
{
    VERSION 2
    VAR int   count[1]
    VAR float level[1]
    VAR string32 names[]
}
)";

class NetSDLStateReaderTest : public SDLTest {
protected:
    void SetUp() override {
        SDLTest::SetUp();
        Parse(kText);
    }

    // The stream of a "Lamp" record as the state glue writes it.
    static Bytes LampStream(int count, int names = 0) {
        voStateDataRecord rec("Lamp");
        rec.FindVar("count")->Set(count);
        rec.FindVar("level")->Set(0.5f);
        rec.FindVar("names")->Alloc(names);
        for (int i = 0; i < names; ++i)
            rec.FindVar("names")->Set("a name of some length", i);
        crRAMStream stream;
        rec.WriteStreamHeader(&stream);
        EXPECT_TRUE(rec.Write(&stream, 0.f, voSDL::kDirtyOnly | voSDL::kTimeStampOnRead));
        return StreamBytes(stream);
    }

    // A message carrying the bytes, poked and peeked back as the wire does.
    static crRef<voNetMsgSDLState> Carried(const Bytes& bytes) {
        crRef<voNetMsgSDLState> sent(new voNetMsgSDLState, crStealRef);
        crRAMStream in;
        in.Write(static_cast<uint32_t>(bytes.size()), bytes.data());
        sent->StreamInfo()->CopyStream(&in);
        crRAMStream wire;
        sent->PokeBuffer(&wire);
        wire.Rewind();
        crRef<voNetMsgSDLState> got(new voNetMsgSDLState, crStealRef);
        EXPECT_NE(got->PeekBuffer(&wire), 0);
        return got;
    }
};

TEST_F(NetSDLStateReaderTest, ARecordReadsBackWhole) {
    // Long enough that the wire compresses it.
    const Bytes bytes = LampStream(7, 20);
    ASSERT_GT(bytes.size(), voNetMsgStreamHelper::kDefaultCompressionThreshold);
    auto rec = voNetSDLStateReader::Read(*Carried(bytes).Get());
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->GetDescriptor(), Find("Lamp"));
    int count = 0;
    rec->FindVar("count")->Get(&count);
    EXPECT_EQ(count, 7);
    EXPECT_EQ(rec->FindVar("names")->GetCount(), 20);
}

TEST_F(NetSDLStateReaderTest, MessagesThatAreNotOneKnownRecordAreRefused) {
    const Bytes good = LampStream(7);
    struct Case {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases;
    {
        Bytes b = good;
        b.push_back(0);
        cases.push_back({"a byte after the record", b});
    }
    cases.push_back({"the body cut short", Bytes(good.begin(), good.end() - 3)});
    cases.push_back({"the header only", Bytes(good.begin(), good.begin() + 2 + 2 + 4 + 2)});
    {
        Bytes b;
        AppendLE16(b, voSDL::kAddedVarLengthIO);
        AppendSafeString(b, "Lantern");
        AppendLE16(b, 2);
        cases.push_back({"an unknown description", b});
    }
    {
        Bytes b;
        AppendLE16(b, voSDL::kAddedVarLengthIO);
        AppendSafeString(b, "Lamp");
        AppendLE16(b, 1);
        b.insert(b.end(), good.begin() + 10, good.end());
        cases.push_back({"an unknown version", b});
    }
    {
        Bytes b = good;
        b[0] = 0; // header flags without the variable-length form
        b[1] = 0;
        cases.push_back({"a header of the old form", b});
    }
    for (const Case& c : cases) {
        const size_t refusals = test::RefusalLines().size();
        EXPECT_EQ(voNetSDLStateReader::Read(*Carried(c.bytes).Get()), nullptr) << c.what;
        EXPECT_EQ(test::RefusalLines().size(), refusals + 1) << c.what;
    }

    // A message without a stream, and one whose stream is still packed.
    crRef<voNetMsgSDLState> empty(new voNetMsgSDLState, crStealRef);
    EXPECT_EQ(voNetSDLStateReader::Read(*empty.Get()), nullptr);
    crRef<voNetMsgSDLState> packed(new voNetMsgSDLState, crStealRef);
    packed->StreamInfo()->SetStreamBuf(good.data(), static_cast<uint32_t>(good.size()));
    packed->StreamInfo()->SetCompressionType(voNetMessage::kCompressionZlib);
    EXPECT_EQ(voNetSDLStateReader::Read(*packed.Get()), nullptr);
}

// The incoming handler looks at what the header names before the body is
// read: the reader gives the name, version and description of a header it
// read, nothing of one it could not, and the record once.
TEST_F(NetSDLStateReaderTest, TheHeaderIsReadOnceBeforeTheBody) {
    const Bytes good = LampStream(7);
    Bytes unknown;
    AppendLE16(unknown, voSDL::kAddedVarLengthIO);
    AppendSafeString(unknown, "Lamp");
    AppendLE16(unknown, 1);
    unknown.insert(unknown.end(), good.begin() + 10, good.end());
    struct Case {
        const char* what;
        Bytes bytes;
        const char* name;
        int version;
        bool known;
    };
    const Case cases[] = {
        {"a record", good, "Lamp", 2, true},
        {"an unknown version", unknown, "Lamp", 1, false},
        {"the header cut short", Bytes(good.begin(), good.begin() + 5), "", -1, false},
    };
    for (const Case& c : cases) {
        const crRef<voNetMsgSDLState> msg = Carried(c.bytes);
        voNetSDLStateReader reader(*msg.Get());
        EXPECT_EQ(reader.GetName(), c.name) << c.what;
        if (c.version >= 0) {
            EXPECT_EQ(reader.GetVersion(), c.version) << c.what;
        }
        EXPECT_EQ(reader.GetDescriptor(), c.known ? Find("Lamp") : nullptr) << c.what;
        const size_t refusals = test::RefusalLines().size();
        auto rec = reader.ReadRecord();
        EXPECT_EQ(rec != nullptr, c.known) << c.what;
        EXPECT_EQ(test::RefusalLines().size(), refusals + (c.known ? 0 : 1)) << c.what;
        if (rec) {
            int count = 0;
            rec->FindVar("count")->Get(&count);
            EXPECT_EQ(count, 7);
        }
        // The body is read once.
        EXPECT_EQ(reader.ReadRecord(), nullptr) << c.what;
        EXPECT_EQ(test::RefusalLines().size(), refusals + (c.known ? 0 : 1)) << c.what;
    }
}

} // namespace
