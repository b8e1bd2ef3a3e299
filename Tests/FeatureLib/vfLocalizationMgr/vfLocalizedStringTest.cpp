#include "vfLocalizationMgr/vfLocalizedString.h"
#include "LocalizationTestSupport.h"

#include <gtest/gtest.h>

namespace {

using loctest::Blocks;

struct TextCase {
    const char* text;   // parsed as read from a file
    const char* blocks; // loctest::Blocks of the result
    uint16_t arguments; // GetArgumentCount
    const char* plain;  // the plain-text form
    const char* xml;    // the file form
    std::vector<ST::string> args;
    const char* formatted; // operator% with args
};

const TextCase kTextCases[] = {
    {"", "", 0, "", "", {}, ""},
    {"Hello %1s, you have %2s new messages",
     "[Hello ][#0][, you have ][#1][ new messages]",
     2,
     "Hello %1s, you have %2s new messages",
     "Hello %1s, you have %2s new messages",
     {"Bob"},
     "Hello Bob, you have  new messages"},
    {"%1s%1s", "[#0][#0]", 2, "%1s%1s", "%1s%1s", {"x"}, "xx"},
    {"50%s", "[50][#0]", 1, "50%1s", "50%1s", {"!"}, "50!"},
    {"Total: %s of %s",
     "[Total: ][#0][ of ][#1]",
     2,
     "Total: %1s of %2s",
     "Total: %1s of %2s",
     {"3", "4"},
     "Total: 3 of 4"},
    // The unnumbered counter ignores numbered parameters.
    {"%2s %s", "[#1][ ][#0]", 2, "%2s %1s", "%2s %1s", {"a", "b"}, "b a"},
    {"100% sure", "[100% sure]", 0, "100\\% sure", "100\\% sure", {}, "100% sure"},
    {"100\\% done", "[100% done]", 0, "100\\% done", "100\\% done", {}, "100% done"},
    {"Loading 50%", "[Loading 50%]", 0, "Loading 50\\%", "Loading 50\\%", {}, "Loading 50%"},
    {"Loading 50\\%", "[Loading 50%]", 0, "Loading 50\\%", "Loading 50\\%", {}, "Loading 50%"},
    {"%0s", "[#255]", 1, "%256s", "%256s", {"a"}, ""},
    {"%abcs", "[#255]", 1, "%256s", "%256s", {"a"}, ""},
    {"%257s", "[#0]", 1, "%1s", "%1s", {"a"}, "a"},
    // Two backslashes keep one; both forms double it again.
    {"a\\\\b", "[a\\b]", 0, "a\\\\b", "a\\\\b", {}, "a\\b"},
    // A doubled backslash before a parameter is a backslash and the parameter.
    {"a\\\\%1s", "[a\\][#0]", 1, "a\\\\%1s", "a\\\\%1s", {"x"}, "a\\x"},
    {"a\\\\\\%1s", "[a\\%1s]", 0, "a\\\\\\%1s", "a\\\\\\%1s", {}, "a\\%1s"},
    {"<b>Note</b>: 5%",
     "[<b>Note</b>: 5%]",
     0,
     "<b>Note</b>: 5\\%",
     "<![CDATA[<b>Note</b>: 5\\%]]>",
     {},
     "<b>Note</b>: 5%"},
    {"a < b & c", "[a < b & c]", 0, "a < b & c", "a &lt; b &amp; c", {}, "a < b & c"},
    {"a <\n> b", "[a <\n> b]", 0, "a <\n> b", "a &lt;\n&gt; b", {}, "a <\n> b"},
    // A CDATA section cannot hold "]]>": it is split over two sections.
    {"<i>x]]>y</i> %1s",
     "[<i>x]]>y</i> ][#0]",
     1,
     "<i>x]]>y</i> %1s",
     "<![CDATA[<i>x]]]]><![CDATA[>y</i> %1s]]>",
     {"z"},
     "<i>x]]>y</i> z"},
    {"Hi %1s", "[Hi ][#0]", 1, "Hi %1s", "Hi %1s", {"A", "B"}, "Hi A"},
};

TEST(vfLocalizedString, TextsGiveBlocksCountsAndBothForms) {
    for (const TextCase& c : kTextCases) {
        SCOPED_TRACE(c.text);
        vfLocalizedString str;
        str.FromXML(c.text);
        EXPECT_EQ(Blocks(str), c.blocks);
        EXPECT_EQ(str.GetArgumentCount(), c.arguments);
        EXPECT_EQ(str.GetPlainText().to_std_string(), c.plain);
        EXPECT_EQ(str.ToXML().to_std_string(), c.xml);
        EXPECT_EQ((str % c.args).to_std_string(), c.formatted);
    }
}

// Whatever the forms look like, each reads back as the same blocks: what a
// translator typed survives saving, and what was saved survives loading.
TEST(vfLocalizedString, BothFormsReadBackAsTheSameBlocks) {
    for (const TextCase& c : kTextCases) {
        SCOPED_TRACE(c.text);
        vfLocalizedString original;
        original.FromXML(c.text);

        vfLocalizedString fromPlain;
        fromPlain.IConvertFromPlainText(original.GetPlainText());
        EXPECT_EQ(Blocks(fromPlain), Blocks(original));
        EXPECT_EQ(fromPlain.ToXML(), original.ToXML());

        // The file form as the XML parser hands it over: CDATA markers gone,
        // entities resolved.
        std::string delivered;
        const std::string xml = original.ToXML().to_std_string();
        if (xml.rfind("<![CDATA[", 0) == 0) {
            std::string inner = xml.substr(9, xml.size() - 12);
            for (size_t at; (at = inner.find("]]><![CDATA[")) != std::string::npos;)
                inner.erase(at, 12);
            delivered = inner;
        } else {
            delivered = xml;
            for (auto [entity, ch] : {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}}) {
                for (size_t at; (at = delivered.find(entity)) != std::string::npos;)
                    delivered.replace(at, std::string(entity).size(), ch);
            }
        }
        vfLocalizedString fromXML;
        fromXML.FromXML(ST::string(delivered));
        EXPECT_EQ(Blocks(fromXML), Blocks(original));
        EXPECT_EQ(fromXML.GetArgumentCount(), original.GetArgumentCount());
    }
}

TEST(vfLocalizedString, PlainTextIsKeptAsTyped) {
    vfLocalizedString str;
    str.IConvertFromPlainText("Loading 50%");
    EXPECT_EQ(str.GetPlainText(), "Loading 50%");
    EXPECT_EQ(str.ToXML(), "Loading 50\\%");
    EXPECT_EQ(Blocks(str), "[Loading 50%]");

    vfLocalizedString copy = str;
    EXPECT_EQ(copy.GetPlainText(), str.GetPlainText());
    EXPECT_EQ(Blocks(copy), Blocks(str));
}

} // namespace
