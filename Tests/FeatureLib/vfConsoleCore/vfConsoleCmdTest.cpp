/*
 * Checks the console command tree: how entries link and unlink, how groups and commands are found,
 * and how parameter declarations and values are read. Most tests look at the tree that the linked
 * command files built before main, and the others add short-lived groups and commands on the stack
 * or heap. The tree is shared by the whole process, so each test must leave it as it was; the
 * destructors of its local entries do that. A sentinel object checks at process exit that nothing
 * remains.
 */
#include "TestCommands.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Made before every command file registers, so destroyed after all of them:
// by then the tree must be empty and the base group freed.
struct TreeEmptyAtExit {
    // Runs at the end of an ordinary test run too, so a leftover entry makes the whole program
    // exit with status 3. It uses _exit because calling exit again while static destructors are
    // running is undefined behaviour.
    ~TreeEmptyAtExit() {
        if (vfConsoleCmdGroup::GetRegisteredCount() != 0 || vfConsoleCmdGroup::HasBaseGroup()) {
            std::fputs("console command tree not empty after static destruction\n", stderr);
            _exit(3);
        }
    }
};
// Lower priority numbers are constructed first and destroyed last, and objects without a priority
// come after all that have one. Raising the number could let registrations outlive this check.
[[gnu::init_priority(900)]] TreeEmptyAtExit gTreeEmptyAtExit;

// Returns the names in list order, which is newest first. The group must not be null, so a failed
// Group lookup can't be passed in.
std::vector<std::string> SubGroupNames(const vfConsoleCmdGroup* group) {
    std::vector<std::string> names;
    for (const vfConsoleCmdGroup* g = group->GetFirstSubGroup(); g; g = g->GetNext())
        names.push_back(g->GetName().to_std_string());
    return names;
}

std::vector<std::string> CommandNames(const vfConsoleCmdGroup* group) {
    std::vector<std::string> names;
    for (const vfConsoleCmd* c = group->GetFirstCommand(); c; c = c->GetNext())
        names.push_back(c->GetName().to_std_string());
    return names;
}

// Counts all commands and groups beneath the group, leaving out the group itself. For Graphics the
// sum is 3: Renderer, Fog and the command SetDefColor.
uint32_t CountBelow(const vfConsoleCmdGroup* group) {
    uint32_t count = 0;
    for (const vfConsoleCmd* c = group->GetFirstCommand(); c; c = c->GetNext())
        ++count;
    for (const vfConsoleCmdGroup* g = group->GetFirstSubGroup(); g; g = g->GetNext())
        count += 1 + CountBelow(g);
    return count;
}

// Fills the handler argument of commands that are registered and looked up here but never run.
void NoOp(int32_t, vfConsoleCmdParam*, vfConsolePrintFunc) {}

// Starts at the base group and gives null when a part of the path names no group.
vfConsoleCmdGroup* Group(const char* path) {
    return vfConsoleCmdGroup::FindSubGroupRecurse(path);
}

using Names = std::vector<std::string>;

} // namespace

TEST(vfConsoleCmdTest, StaticRegistrationFollowsFileOrderHeadFirst) {
    const vfConsoleCmdGroup* base = vfConsoleCmdGroup::GetBaseGroup();
    EXPECT_EQ(base->GetName(), "base");
    EXPECT_EQ(base->GetParentGroup(), nullptr);
    // Game, Net, the logging file, the library (audio step), then the
    // default step; each new entry goes to the head of its list.
    EXPECT_EQ(SubGroupNames(base), (Names{"Test", "Lib", "Graphics", "Net", "Game"}));
    // DisableLogging is declared first in its file and so comes last here.
    EXPECT_EQ(CommandNames(base), (Names{"DumpLogs", "EnableLogging", "DisableLogging"}));
    EXPECT_EQ(SubGroupNames(Group("Net")), (Names{"Auth", "Voice"}));
    EXPECT_EQ(CommandNames(Group("Net")), Names{});
    EXPECT_EQ(CommandNames(Group("Net.Voice")),
              (Names{"SetMaxNumListeningTo", "SetMaxListeningRadius", "Echo"}));
    // Every linked group and command is counted, the base group is not.
    EXPECT_EQ(vfConsoleCmdGroup::GetRegisteredCount(), CountBelow(base));
}

TEST(vfConsoleCmdTest, LibraryCommandFileIsLinkedThroughItsAnchor) {
    const vfConsoleCmdGroup* lib = Group("Lib");
    // ASSERT rather than EXPECT, since the next line dereferences the pointer.
    ASSERT_NE(lib, nullptr);
    ASSERT_NE(lib->FindCommandNoCase("ping"), nullptr);
}

TEST(vfConsoleCmdTest, RuntimeRegistrationLinksHeadFirstAndUnlinks) {
    const uint32_t before = vfConsoleCmdGroup::GetRegisteredCount();
    {
        // The parent is declared first because its children find it by name when constructed.
        // Locals are destroyed in reverse order, so the commands and sub-groups unlink before the
        // parent goes.
        vfConsoleCmdGroup parent("Scratch", "");
        vfConsoleCmdGroup a("A", "Scratch");
        vfConsoleCmdGroup b("B", "Scratch");
        vfConsoleCmdGroup c("C", "Scratch");
        vfConsoleCmd one("Scratch", "One", "", "", NoOp);
        vfConsoleCmd two("Scratch_B", "Two", "", "", NoOp);
        EXPECT_EQ(SubGroupNames(&parent), (Names{"C", "B", "A"}));
        // Four groups and two commands make six; sub-groups and commands share one count.
        EXPECT_EQ(vfConsoleCmdGroup::GetRegisteredCount(), before + 6);
        EXPECT_EQ(two.GetParentGroup(), &b);
        {
            // Unlinking from the middle of a list keeps the rest linked.
            vfConsoleCmdGroup d("D", "Scratch");
            EXPECT_EQ(SubGroupNames(&parent), (Names{"D", "C", "B", "A"}));
        }
        EXPECT_EQ(SubGroupNames(&parent), (Names{"C", "B", "A"}));
    }
    EXPECT_EQ(vfConsoleCmdGroup::GetRegisteredCount(), before);
    EXPECT_EQ(Group("Scratch"), nullptr);
}

TEST(vfConsoleCmdTest, MiddleEntryUnlinksInConstantTime) {
    vfConsoleCmdGroup parent("Scratch", "");
    auto first = std::make_unique<vfConsoleCmd>("Scratch", "First", "", "", NoOp);
    auto middle = std::make_unique<vfConsoleCmd>("Scratch", "Middle", "", "", NoOp);
    auto last = std::make_unique<vfConsoleCmd>("Scratch", "Last", "", "", NoOp);
    // The list is Last, Middle, First at this point. The three resets remove an inner entry, then
    // the head, then the only one left.
    middle.reset();
    EXPECT_EQ(CommandNames(&parent), (Names{"Last", "First"}));
    last.reset();
    EXPECT_EQ(CommandNames(&parent), (Names{"First"}));
    first.reset();
    EXPECT_EQ(parent.GetFirstCommand(), nullptr);
}

TEST(vfConsoleCmdTest, RegistrationPathNamingNoGroupLeavesTheEntryUnlinked) {
    const uint32_t before = vfConsoleCmdGroup::GetRegisteredCount();
    {
        // Neither constructor fails on an unknown path: the entry exists without a parent and
        // isn't counted. Its destructor must then leave the count alone too, which the check after
        // the block confirms.
        vfConsoleCmd orphan("NoSuch_Group", "Orphan", "int x", "", NoOp);
        vfConsoleCmdGroup lost("Lost", "NoSuch");
        EXPECT_EQ(orphan.GetParentGroup(), nullptr);
        EXPECT_EQ(lost.GetParentGroup(), nullptr);
        EXPECT_EQ(vfConsoleCmdGroup::GetRegisteredCount(), before);
        EXPECT_EQ(vfConsoleCmdGroup::GetBaseGroup()->FindSubGroupNoCase("Lost"), nullptr);
    }
    EXPECT_EQ(vfConsoleCmdGroup::GetRegisteredCount(), before);
}

TEST(vfConsoleCmdTest, FindSubGroupRecurseSplitsAtSeparatorsCaseSensitively) {
    const vfConsoleCmdGroup* voice = Group("Net.Voice");
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(Group("Net_Voice"), voice);
    EXPECT_EQ(Group("Net Voice"), voice);
    // Leading, trailing and repeated separators produce no empty path parts. A path made only of
    // separators therefore has no parts and stays at the base group.
    EXPECT_EQ(Group("_Net.._Voice_"), voice);
    EXPECT_EQ(Group("net.voice"), nullptr);
    EXPECT_EQ(Group(""), vfConsoleCmdGroup::GetBaseGroup());
    EXPECT_EQ(Group("._ "), vfConsoleCmdGroup::GetBaseGroup());
}

TEST(vfConsoleCmdTest, LookupFoldsAsciiCaseAndFindsPartialNamesInListOrder) {
    const vfConsoleCmdGroup* voice = Group("Net.Voice");
    const vfConsoleCmd* echo = voice->FindCommandNoCase("echo");
    ASSERT_NE(echo, nullptr);
    EXPECT_EQ(echo->GetName(), "Echo");
    EXPECT_EQ(voice->FindCommandNoCase("ECHO"), echo);
    EXPECT_EQ(voice->FindCommandNoCase("Ech"), nullptr);
    EXPECT_EQ(voice->FindCommandNoCase("Ech", vfConsoleCmdGroup::kFindPartial), echo);
    // A partial match needs the whole search text to occur in the name, so text longer than the
    // name finds nothing.
    EXPECT_EQ(voice->FindCommandNoCase("Echoo", vfConsoleCmdGroup::kFindPartial), nullptr);

    const vfConsoleCmd* first = voice->FindCommandNoCase("se", vfConsoleCmdGroup::kFindPartial);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetName(), "SetMaxNumListeningTo");
    // The third argument is the previous match, and the search resumes after it. Passing each
    // result back in walks through the matches until null.
    const vfConsoleCmd* second =
        voice->FindCommandNoCase("se", vfConsoleCmdGroup::kFindPartial, first);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetName(), "SetMaxListeningRadius");
    EXPECT_EQ(voice->FindCommandNoCase("se", vfConsoleCmdGroup::kFindPartial, second), nullptr);

    const vfConsoleCmdGroup* net = Group("Net");
    EXPECT_EQ(net->FindSubGroupNoCase("VOICE"), voice);
    EXPECT_EQ(net->FindSubGroupNoCase("v"), nullptr);
    EXPECT_EQ(net->FindSubGroupNoCase("v", vfConsoleCmdGroup::kFindPartial), voice);
    EXPECT_EQ(net->FindSubGroupNoCase("v", vfConsoleCmdGroup::kFindPartial, voice), nullptr);
}

TEST(vfConsoleCmdTest, NestedPartialSearchCountsMatchesDepthFirst) {
    const vfConsoleCmdGroup* base = vfConsoleCmdGroup::GetBaseGroup();
    const char* expected[] = {"Graphics.Renderer.Fog.SetDefColor", "Net.Auth.SetAccountPassword",
                              "Net.Auth.SetAccountName", "Net.Voice.SetMaxNumListeningTo",
                              "Net.Voice.SetMaxListeningRadius"};
    for (uint32_t n = 0; n < 5; ++n) {
        // On input the counter is the number of matches to skip. With 2, SetDefColor and
        // SetAccountPassword are passed over and SetAccountName is returned. The search changes
        // the counter, so each round starts with a fresh one.
        uint32_t counter = n;
        const vfConsoleCmd* cmd = base->FindNestedPartialCommand("set", &counter);
        ASSERT_NE(cmd, nullptr) << n;
        EXPECT_EQ(cmd->GetFullName(), expected[n]);
    }
    uint32_t counter = 5;
    EXPECT_EQ(base->FindNestedPartialCommand("set", &counter), nullptr);
    EXPECT_EQ(counter, 0u); // every match was counted off
}

TEST(vfConsoleCmdTest, FullNames) {
    EXPECT_EQ(vfConsoleCmdGroup::GetBaseGroup()->GetFullName(), "base");
    EXPECT_EQ(Group("Net")->GetFullName(), "Net");
    EXPECT_EQ(Group("Graphics_Renderer_Fog")->GetFullName(), "Graphics.Renderer.Fog");
    EXPECT_EQ(Group("Net.Voice")->FindCommandNoCase("Echo")->GetFullName(), "Net.Voice.Echo");
    EXPECT_EQ(vfConsoleCmdGroup::GetBaseGroup()->FindCommandNoCase("DumpLogs")->GetFullName(),
              "DumpLogs");
}

// Each declaration yields three results: the type entries, the labels, and a usage text that pairs
// the two by position. Since entries and labels are collected separately, their counts can differ,
// as the last two rows show.
TEST(vfConsoleCmdTest, DeclarationsGiveSignatureEntriesLabelsAndUsage) {
    using T = vfConsoleCmd;
    struct Row {
        const char* decl;
        std::vector<uint8_t> entries;
        Names labels;
        const char* usage;
    };
    const Row rows[] = {
        {"string channel, float percentage",
         {T::kString, T::kFloat},
         {"channel", "percentage"},
         "X [string channel], [float percentage]"},
        {"bool on", {T::kBool}, {"on"}, "X [bool on]"},
        {"float g, ...", {T::kFloat, T::kEtc}, {"g", ""}, "X [float g], [...]"},
        {"", {}, {}, "X "},
        {"bool", {T::kBool}, {""}, "X [bool]"},
        {"void", {T::kAny}, {""}, "X [void]"},
        {"char c", {T::kChar}, {"c"}, "X [char c]"},
        {"int:a", {T::kInt}, {"a"}, "X [int a]"},
        {"int--a", {T::kInt}, {"a"}, "X [int a]"},
        {"int a b", {T::kInt}, {""}, "X [int]"},
        // An empty piece still takes a label, which then pairs with the
        // entry of the next piece.
        {"float x,,int y", {T::kFloat, T::kInt}, {"x", "", "y"}, "X [float x], [int]"},
        // Type words are case-sensitive: no entry, but a label.
        {"Float x", {}, {"x"}, "X "},
    };
    for (const Row& row : rows) {
        // Registers in the base group for one round only; the destructor removes X before the next
        // row adds its own.
        vfConsoleCmd cmd("", "X", row.decl, "", NoOp);
        EXPECT_EQ(cmd.GetSignatureEntries(), row.entries) << row.decl;
        Names labels;
        for (const ST::string& label : cmd.GetSignatureLabels())
            labels.push_back(label.to_std_string());
        EXPECT_EQ(labels, row.labels) << row.decl;
        EXPECT_EQ(cmd.GetSignature(), row.usage) << row.decl;
    }
}

// Untyped text is converted only when read, and each reader has its own rules. For "0x10" the int
// reader stops at the x and gives 0, while the float reader accepts hexadecimal and gives 16. The
// bool result is true there, so it can't be derived from the int. A leading zero doesn't mean
// octal: "010" reads as 10.
TEST(vfConsoleCmdTest, ParamReadersConvertUntypedText) {
    struct Row {
        const char* text;
        int32_t asInt;
        float asFloat;
        bool asBool;
    };
    const Row rows[] = {
        {"42", 42, 42.0f, true},  {" -7xyz", -7, -7.0f, true}, {"2.5", 2, 2.5f, true},
        {"TRUE", 0, 0.0f, true},  {"false", 0, 0.0f, false},   {"0x10", 0, 16.0f, true},
        {"010", 10, 10.0f, true}, {"", 0, 0.0f, false},        {"yes", 0, 0.0f, false},
    };
    for (const Row& row : rows) {
        vfConsoleCmdParam p;
        p.SetAny(row.text);
        EXPECT_EQ(p.GetType(), vfConsoleCmdParam::kAny);
        EXPECT_EQ(p.AsInt(), row.asInt) << row.text;
        EXPECT_FLOAT_EQ(p.AsFloat(), row.asFloat) << row.text;
        EXPECT_EQ(p.AsBool(), row.asBool) << row.text;
        EXPECT_EQ(p.AsString(), row.text);
        EXPECT_EQ(p.AsFileName().AsString(), row.text);
    }

    // One parameter is reused to show that each setter replaces the earlier type and value: after
    // SetString, AsInt gives 0 and not the 1 left by SetBool. A number has no text form, so
    // AsString is empty.
    vfConsoleCmdParam number;
    number.SetInt(2);
    EXPECT_TRUE(number.AsBool());
    EXPECT_TRUE(number.AsString().empty());
    number.SetBool(true);
    EXPECT_EQ(number.AsInt(), 1);
    number.SetString("text");
    EXPECT_EQ(number.AsInt(), 0);
    EXPECT_EQ(number.AsString(), "text");
}

TEST(vfConsoleCmdDeathTest, StaticDestructionEmptiesTheTreeAndFreesTheBaseGroup) {
    // The exit runs every static destructor; the sentinel above ends the
    // process with status 3 when anything is left.
    EXPECT_EXIT(std::exit(0), testing::ExitedWithCode(0), "");
}
