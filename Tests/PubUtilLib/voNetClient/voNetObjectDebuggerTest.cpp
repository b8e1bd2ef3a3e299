// The network object debugger: which objects its watch entries match, the
// texts it logs when they name a watched object, and its place as the state
// layer's debug log.

#include "voNetClient/voNetObjectDebugger.h"
#include "PubUtilLib/voStatusLog/LogTestSupport.h"
#include "support/RecordingReceiver.h"
#include "support/TestResMgr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Entry = voNetObjectDebugger::DebugObject;

// Checks the process-wide debugger through a fixture that clears its log before a test and its
// watch entries and debug switch after it. Object() makes keyed receivers for the entries to be
// matched against, while LastLine() and LastLineHas() read back what was logged. The tests go from
// the instance and its state log interface, through matching by name and by page, to picking an
// object's name out of a text. Entries add up in the shared debugger, so a test that wants a fresh
// set has to clear them itself.
class NetObjectDebuggerTest : public testing::Test {
protected:
    void SetUp() override {
        fDbg = voNetObjectDebugger::GetInstance();
        // The debugger and its log are the process's: each test reads only
        // the lines it made.
        voStatusLog::IFindLog(fDbg->GetStatusLog()->GetFileName())->Clear();
    }
    // Entries left behind would watch objects in the next test, and a switch left on would fail
    // the check that debugging starts off.
    void TearDown() override {
        fDbg->ClearDebugObjects();
        fDbg->SetDebugging(false);
    }

    // Name and location go into the key, which is where a watch entry finds them; the receiver
    // type itself plays no part in the matching.
    crKeyedObject* Object(const ST::string& name,
                          const voLocation& loc = test::TestResMgr::kTestLoc) {
        voKey key = fMgr->AddKey(name, test::RecordingReceiver::Index(), loc);
        auto* obj = new test::RecordingReceiver;
        obj->SetKey(key);
        return obj;
    }

    // The newest display line of "NetObject.log", "" while it has none.
    std::string LastLine() const {
        const std::vector<std::string> lines = logtest::Peek::Lines(fDbg->GetStatusLog());
        return lines.empty() ? std::string() : lines.back();
    }
    // An empty text is refused because find("") succeeds at position 0 of any string, even the ""
    // that LastLine() gives for an empty log.
    bool LastLineHas(const std::string& text) const {
        return !text.empty() && LastLine().find(text) != std::string::npos;
    }

    test::TestResMgrScope fMgr;
    voNetObjectDebugger* fDbg = nullptr;
};

TEST_F(NetObjectDebuggerTest, OneDebuggerIsTheCurrentOneAndAStateDebugLog) {
    EXPECT_EQ(voNetObjectDebugger::GetInstance(), fDbg);
    EXPECT_EQ(voNetObjectDebuggerBase::GetInstance(), fDbg);
    EXPECT_FALSE(fDbg->GetDebugging());
    // The switch is set on the debugger and read through the interface, so both must share one
    // state. LogMsg needs no matching entry: none has been added here.
    voSDL::ObjectDebugLog* log = fDbg;
    fDbg->SetDebugging(true);
    EXPECT_TRUE(log->GetDebugging());
    log->LogMsg("SDR(0x1), desc=Lamp, showDirty=1, numVars=1, vol=0");
    EXPECT_TRUE(LastLineHas("SDR(0x1), desc=Lamp"));
    ASSERT_NE(fDbg->GetStatusLog(), nullptr);
    EXPECT_EQ(fDbg->GetStatusLog()->GetFileName(), voFileName("NetObject.log"));
}

TEST_F(NetObjectDebuggerTest, EntriesMatchNamesByTheirRule) {
    struct Case {
        const char* pattern;
        uint32_t flags;
        const char* name;
        bool watched;
    };
    using D = voNetObjectDebugger;
    const Case cases[] = {
        {"Door", D::kStartStringMatch, "doorLeft", true},
        {"Door", D::kStartStringMatch, "DOOR02", true},
        {"Door", D::kStartStringMatch, "TrapDoor", false},
        {"Door", D::kStartStringMatch, "Do", false},
        {"Door", D::kEndStringMatch, "TrapDoor", true},
        {"Door", D::kEndStringMatch, "doorLeft", false},
        {"", D::kEndStringMatch, "Any", true},
        {"", D::kStartStringMatch, "Any", true},
        {"door", D::kExactStringMatch, "DOOR", true},
        {"door", D::kExactStringMatch, "Doors", false},
        // The first rule the entry has decides.
        {"Door", D::kExactStringMatch | D::kSubStringMatch, "TrapDoorway", false},
        {"Door", D::kSubStringMatch, "TrapDoorway", true},
        {"", D::kSubStringMatch, "TrapDoorway", false},
        {"Door", 0, "Door", false},
        // Only letters A to Z fold.
        {"\xC3\xA9t\xC3\xA9", D::kExactStringMatch, "\xC3\xA9T\xC3\xA9", true},
        {"\xC3\xA9", D::kStartStringMatch, "\xC3\x89", false},
    };
    for (const Case& c : cases) {
        // Without this an earlier entry could answer for a later case: the empty start pattern,
        // for instance, would still watch "Doors" when the exact "door" must not.
        fDbg->ClearDebugObjects();
        fDbg->AddDebugObject({c.pattern, voLocation(), c.flags});
        EXPECT_EQ(fDbg->IsDebugObject(Object(c.name)), c.watched)
            << c.pattern << " " << c.flags << " " << c.name;
    }
}

TEST_F(NetObjectDebuggerTest, PageEntriesMatchTheLocationApartFromItinerance) {
    const voLocation page(0x123, 0x4);
    // An empty substring pattern matches no name, as the name cases show, so a match here comes
    // from the page alone.
    fDbg->AddDebugObject(
        {"", page, voNetObjectDebugger::kPageMatch | voNetObjectDebugger::kSubStringMatch});
    EXPECT_TRUE(fDbg->IsDebugObject(Object("", page)));
    EXPECT_TRUE(
        fDbg->IsDebugObject(Object("Named", voLocation(0x123, 0x4 | voLocation::kItinerant))));
    EXPECT_FALSE(fDbg->IsDebugObject(Object("Named", voLocation(0x123, 0))));
    EXPECT_FALSE(fDbg->IsDebugObject(Object("Named", voLocation(0x124, 0x4))));

    // A name entry never watches an object whose key has no name; missing
    // objects and objects without keys match nothing.
    fDbg->ClearDebugObjects();
    // An empty end pattern fits any name that has characters, so the refusal of the unnamed object
    // comes from its missing name, not from the pattern.
    fDbg->AddDebugObject({"", voLocation(), voNetObjectDebugger::kEndStringMatch});
    EXPECT_FALSE(fDbg->IsDebugObject(Object("", page)));
    EXPECT_TRUE(fDbg->IsDebugObject(Object("x", page)));
    EXPECT_FALSE(fDbg->IsDebugObject(nullptr));
    crRef<test::RecordingReceiver> keyless(new test::RecordingReceiver, crStealRef);
    EXPECT_FALSE(fDbg->IsDebugObject(keyless.Get()));

    fDbg->ClearDebugObjects();
    EXPECT_FALSE(fDbg->IsDebugObject(Object("x", page))) << "no entries, nothing watched";
}

// Debugging stays off throughout, and matching texts are logged all the same. The name is looked
// for after the word "object", in either case, past a space, colon, equals sign or quote. "Lamp,
// of Door05" is judged by Lamp, and an "object" that opens the text does not count.
TEST_F(NetObjectDebuggerTest, TextsNamingAWatchedObjectAreLogged) {
    fDbg->LogMsgIfMatch("Sending state of object Door00, no entries yet");
    EXPECT_FALSE(LastLineHas("Door00"));

    fDbg->AddDebugObject({"Door", voLocation(), voNetObjectDebugger::kStartStringMatch});
    struct Case {
        const char* text;
        bool logged;
    };
    // Each text is new, so the newest line shows whether it was logged.
    const Case cases[] = {
        {"Sending state of object Door01, 3 vars", true},
        {"Sending state of OBJECT: door02 now", true},
        {"Sending state of object=Door03", true},
        {"Sending state of object 'Door04'", true},
        {"Sending state of object Lamp, of Door05", false},
        {"object Door06 at the start", false},
        {"an object", false},
    };
    // No text may be in the newest line beforehand, or a later match would prove nothing.
    for (const Case& c : cases)
        EXPECT_EQ(LastLineHas(c.text), false) << c.text;
    for (const Case& c : cases) {
        fDbg->LogMsgIfMatch(c.text);
        // After a text that is not logged, the newest line is still that of 'Door04', which
        // contains none of the three refused texts.
        EXPECT_EQ(LastLineHas(c.text), c.logged) << c.text;
    }
    // LastLineHas() is false for an empty text whatever happens, so the whole newest line is
    // compared before and after.
    const std::string last = LastLine();
    fDbg->LogMsgIfMatch("");
    EXPECT_EQ(LastLine(), last);
}

} // namespace
