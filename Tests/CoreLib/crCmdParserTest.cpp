#include "CoreLib/crCmdParser.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace {

enum {
    kArgSkipIntro,
    kArgServerIni,
    kArgPlayerId,
    kArgPort,
    kArgScale,
    kArgWindowed,
    kArgQuiet,
};

// A client-like table of named options.
const voCmdArgDef kOptions[] = {
    {kCmdArgFlagged | kCmdTypeBool, "SkipIntroMovies", kArgSkipIntro},
    {kCmdArgFlagged | kCmdTypeString, "ServerIni", kArgServerIni},
    {kCmdArgFlagged | kCmdTypeInt, "PlayerId", kArgPlayerId},
    {kCmdArgFlagged | kCmdTypeUint, "Port", kArgPort},
    {kCmdArgFlagged | kCmdTypeFloat, "Scale", kArgScale},
    {kCmdArgFlagged | kCmdTypeBool | kCmdBoolUnset, "Windowed", kArgWindowed},
    {kCmdArgFlagged | kCmdTypeBool | kCmdCaseSensitive, "Quiet", kArgQuiet},
};

std::vector<ST::string> Words(std::initializer_list<const char*> words) {
    std::vector<ST::string> result{"prog"};
    for (const char* w : words)
        result.emplace_back(w);
    return result;
}

} // namespace

TEST(voCmdParser, DefaultsBeforeParsing) {
    voCmdParser parser(kOptions, std::size(kOptions));
    EXPECT_FALSE(parser.GetBool(kArgSkipIntro));
    EXPECT_TRUE(parser.GetBool(kArgWindowed)); // kCmdBoolUnset starts true
    EXPECT_EQ(parser.GetString(kArgServerIni), "");
    EXPECT_EQ(parser.GetInt(kArgPlayerId), 0);
    EXPECT_EQ(parser.GetUint(kArgPort), 0u);
    EXPECT_EQ(parser.GetFloat(kArgScale), 0.0f);
    EXPECT_FALSE(parser.IsSpecified(kArgServerIni));
    EXPECT_EQ(parser.GetError(), kCmdErrorSuccess);

    ASSERT_TRUE(parser.Parse(Words({})));
    EXPECT_EQ(parser.GetProgramName(), "prog");
    EXPECT_FALSE(parser.IsSpecified(kArgSkipIntro));
}

TEST(voCmdParser, StringValueForms) {
    // Every way of giving the value ends in the same string.
    const std::vector<std::vector<const char*>> forms = {
        {"/ServerIni=my.ini"},    {"-ServerIni:my.ini"},    {"-ServerInimy.ini"},
        {"-ServerIni", "my.ini"}, {"--ServerIni=my.ini"},   {"-/-serverini=my.ini"},
        {"-server", "my.ini"},    {"-SERVERINI", "my.ini"},
    };
    for (const auto& form : forms) {
        std::vector<ST::string> args{"prog"};
        for (const char* w : form)
            args.emplace_back(w);
        voCmdParser parser(kOptions, std::size(kOptions));
        EXPECT_TRUE(parser.Parse(args)) << form[0];
        EXPECT_EQ(parser.GetString(kArgServerIni), "my.ini") << form[0];
        EXPECT_TRUE(parser.IsSpecified(kArgServerIni)) << form[0];
        EXPECT_FALSE(parser.IsSpecified(kArgSkipIntro)) << form[0];
    }
}

TEST(voCmdParser, BooleanValues) {
    struct Case {
        std::vector<const char*> words;
        size_t id;
        bool value;
        CmdError error;
    };
    const Case cases[] = {
        {{"-skipintro"}, kArgSkipIntro, true, kCmdErrorSuccess},
        {{"-SkipIntroMovies=false"}, kArgSkipIntro, false, kCmdErrorSuccess},
        {{"-SkipIntroMovies:TRUE"}, kArgSkipIntro, true, kCmdErrorSuccess},
        {{"-SkipIntroMovies=maybe"}, kArgSkipIntro, false, kCmdErrorInvalidValue},
        {{"-Windowed"}, kArgWindowed, false, kCmdErrorSuccess}, // an unset option clears
        {{"-Windowed=true"}, kArgWindowed, true, kCmdErrorSuccess},
        {{"-Quiet"}, kArgQuiet, true, kCmdErrorSuccess},
        {{"-quiet"}, kArgQuiet, false, kCmdErrorInvalidArg}, // case-sensitive name
    };
    for (const Case& c : cases) {
        std::vector<ST::string> args{"prog"};
        for (const char* w : c.words)
            args.emplace_back(w);
        voCmdParser parser(kOptions, std::size(kOptions));
        EXPECT_EQ(parser.Parse(args), c.error == kCmdErrorSuccess) << c.words[0];
        EXPECT_EQ(parser.GetError(), c.error) << c.words[0];
        EXPECT_EQ(parser.GetBool(c.id), c.value) << c.words[0];
    }
}

TEST(voCmdParser, SeveralBooleansInOneWord) {
    voCmdParser parser(kOptions, std::size(kOptions));
    ASSERT_TRUE(parser.Parse(Words({"-SkipIntroMovies -Windowed -Quiet"})));
    EXPECT_TRUE(parser.GetBool(kArgSkipIntro));
    EXPECT_FALSE(parser.GetBool(kArgWindowed));
    EXPECT_TRUE(parser.GetBool(kArgQuiet));
}

TEST(voCmdParser, NumberConversions) {
    struct Case {
        const char* word;
        int32_t intVal;
        uint32_t uintVal;
        float floatVal;
    };
    // Integers take C prefixes; unsigned values are decimal only.
    const Case cases[] = {
        {"0x10", 16, 0, 16.0f}, {"010", 8, 10, 10.0f}, {"-5", -5, 0xFFFFFFFBu, -5.0f},
        {"2.5", 2, 2, 2.5f},    {"abc", 0, 0, 0.0f},
    };
    for (const Case& c : cases) {
        voCmdParser parser(kOptions, std::size(kOptions));
        ST::string value(c.word);
        ASSERT_TRUE(parser.Parse({"prog", "-PlayerId", value, "-Port", value, "-Scale", value}))
            << c.word;
        EXPECT_EQ(parser.GetInt(kArgPlayerId), c.intVal) << c.word;
        EXPECT_EQ(parser.GetUint(kArgPort), c.uintVal) << c.word;
        EXPECT_FLOAT_EQ(parser.GetFloat(kArgScale), c.floatVal) << c.word;
    }
}

TEST(voCmdParser, ExactNameWinsElseLastOfTheLongest) {
    enum { kA, kAb, kAbc, kAbd };
    const voCmdArgDef defs[] = {
        {kCmdArgFlagged | kCmdTypeString, "a", kA},
        {kCmdArgFlagged | kCmdTypeString, "abc", kAbc},
        {kCmdArgFlagged | kCmdTypeString, "abd", kAbd},
        {kCmdArgFlagged | kCmdTypeString, "ab", kAb},
    };
    struct Case {
        const char* word;
        size_t id;
        const char* value; // empty: the value is the next word
    };
    const Case cases[] = {
        {"-a=x", kA, "x"},      // exact, though longer names agree with it
        {"-ab=x", kAb, "x"},    // exact, though it comes after longer names
        {"-abcdx", kAbc, "dx"}, // the longest agreeing name, value behind it
        {"-abdz", kAbd, "z"},
        {"-abzz", kAb, "zz"}, // "abc" and "abd" disagree at the third letter
        {"-ABC", kAbc, ""},
    };
    for (const Case& c : cases) {
        voCmdParser parser(defs, std::size(defs));
        std::vector<ST::string> args{"prog", c.word};
        if (!c.value[0])
            args.emplace_back("next");
        EXPECT_TRUE(parser.Parse(args)) << c.word;
        EXPECT_TRUE(parser.IsSpecified(c.id)) << c.word;
        const char* expected = c.value[0] ? c.value : "next";
        EXPECT_EQ(parser.GetString(c.id), expected) << c.word;
    }

    // Two names that a shorter word abbreviates equally: the later one.
    const voCmdArgDef tie[] = {
        {kCmdArgFlagged | kCmdTypeString, "abc", kAbc},
        {kCmdArgFlagged | kCmdTypeString, "abd", kAbd},
    };
    voCmdParser parser(tie, std::size(tie));
    EXPECT_TRUE(parser.Parse({"prog", "-ab", "v"}));
    EXPECT_EQ(parser.GetString(kAbd), "v");
    EXPECT_FALSE(parser.IsSpecified(kAbc));
}

TEST(voCmdParser, Errors) {
    struct Case {
        std::vector<const char*> words;
        CmdError error;
    };
    const Case cases[] = {
        {{"-Foo"}, kCmdErrorInvalidArg},
        {{"--"}, kCmdErrorInvalidArg},                          // no name at all
        {{"stray"}, kCmdErrorTooManyArgs},                      // no positional arguments here
        {{"-Foo", "-Quiet"}, kCmdErrorInvalidArg},              // the error stays recorded
        {{"-SkipIntroMovies=no", "-Foo"}, kCmdErrorInvalidArg}, // the last error wins
        {{"-ServerIni"}, kCmdErrorSuccess},                     // value never came: not given
    };
    for (const Case& c : cases) {
        std::vector<ST::string> args{"prog"};
        for (const char* w : c.words)
            args.emplace_back(w);
        voCmdParser parser(kOptions, std::size(kOptions));
        EXPECT_EQ(parser.Parse(args), c.error == kCmdErrorSuccess) << c.words[0];
        EXPECT_EQ(parser.GetError(), c.error) << c.words[0];
    }

    voCmdParser parser(kOptions, std::size(kOptions));
    parser.Parse(Words({"-ServerIni"}));
    EXPECT_FALSE(parser.IsSpecified(kArgServerIni));
}

// An unknown option records its error but does not stop parsing: the options
// after it still take effect, while a surplus plain word still ends it.
TEST(voCmdParser, OptionsAfterAnUnknownOneStillCount) {
    voCmdParser parser(kOptions, std::size(kOptions));
    EXPECT_FALSE(parser.Parse(Words({"-Foo", "-SkipIntroMovies", "/Bar", "-ServerIni=my.ini"})));
    EXPECT_EQ(parser.GetError(), kCmdErrorInvalidArg);
    EXPECT_TRUE(parser.GetBool(kArgSkipIntro));
    EXPECT_EQ(parser.GetString(kArgServerIni), "my.ini");

    voCmdParser stops(kOptions, std::size(kOptions));
    EXPECT_FALSE(stops.Parse(Words({"-Foo", "stray", "-SkipIntroMovies"})));
    EXPECT_EQ(stops.GetError(), kCmdErrorInvalidArg);
    EXPECT_FALSE(stops.IsSpecified(kArgSkipIntro));
}

TEST(voCmdParser, PositionalArguments) {
    enum { kIn, kOut, kExtra, kQuietFlag };
    const voCmdArgDef defs[] = {
        {kCmdArgOptional | kCmdTypeString, "extra", kExtra},
        {kCmdArgRequired | kCmdTypeString, "in", kIn},
        {kCmdArgFlagged | kCmdTypeBool, "quiet", kQuietFlag},
        {kCmdArgRequired | kCmdTypeInt, "out", kOut},
    };

    {
        // Required ones fill first, in table order, then the optional ones.
        voCmdParser parser(defs, std::size(defs));
        ASSERT_TRUE(parser.Parse({"prog", "a", "-q", "0x20", "c"}));
        EXPECT_EQ(parser.GetString(kIn), "a");
        EXPECT_EQ(parser.GetInt(kOut), 32);
        EXPECT_EQ(parser.GetString(kExtra), "c");
        EXPECT_TRUE(parser.GetBool(kQuietFlag));
    }
    {
        voCmdParser parser(defs, std::size(defs));
        EXPECT_FALSE(parser.Parse({"prog", "a"}));
        EXPECT_EQ(parser.GetError(), kCmdErrorTooFewArgs);
        EXPECT_FALSE(parser.IsSpecified(kOut));
    }
    {
        voCmdParser parser(defs, std::size(defs));
        EXPECT_FALSE(parser.Parse({"prog"}));
        EXPECT_EQ(parser.GetError(), kCmdErrorTooFewArgs);
    }
    {
        voCmdParser parser(defs, std::size(defs));
        EXPECT_FALSE(parser.Parse({"prog", "a", "1", "c", "d"}));
        EXPECT_EQ(parser.GetError(), kCmdErrorTooManyArgs);
        EXPECT_EQ(parser.GetString(kExtra), "c");
    }
    {
        // An option word that names nothing is reported and fills a slot.
        voCmdParser parser(defs, std::size(defs));
        EXPECT_FALSE(parser.Parse({"prog", "-zzz", "1"}));
        EXPECT_EQ(parser.GetError(), kCmdErrorInvalidArg);
        EXPECT_EQ(parser.GetString(kIn), "-zzz");
    }
}

TEST(voCmdParser, LookupsByIdAndName) {
    // Sparse identifiers: beyond twice the table size look-ups search.
    const voCmdArgDef defs[] = {
        {kCmdArgFlagged | kCmdTypeString, "far", 1000},
        {kCmdArgFlagged | kCmdTypeInt, "near", 1},
        {kCmdArgFlagged | kCmdTypeBool | kCmdCaseSensitive, "Exact", 3},
    };
    voCmdParser parser(defs, std::size(defs));
    ASSERT_TRUE(parser.Parse({"prog", "-far=x", "-near=7", "-Exact"}));

    EXPECT_EQ(parser.GetString(1000), "x");
    EXPECT_EQ(parser.GetInt(1), 7);
    EXPECT_TRUE(parser.GetBool(3));
    EXPECT_FALSE(parser.IsSpecified(2)); // within the array, no definition
    EXPECT_FALSE(parser.IsSpecified(999));
    EXPECT_EQ(parser.GetString(999), "");
    EXPECT_EQ(parser.GetString(1), ""); // asked as the wrong type
    ASSERT_NE(parser.GetImpl()->FindArgById(1000), nullptr);
    EXPECT_EQ(parser.GetImpl()->FindArgById(5), nullptr);

    EXPECT_EQ(parser.GetString("FAR"), "x");
    EXPECT_EQ(parser.GetInt("Near"), 7);
    EXPECT_TRUE(parser.IsSpecified("Exact"));
    EXPECT_FALSE(parser.IsSpecified("exact")); // that name asks for case
    EXPECT_FALSE(parser.IsSpecified("fa"));    // look-ups by name are whole names
}

// A value joined to its option by '=' or ':' is everything after that
// separator, as typed: blanks, non-ASCII letters and further separators are
// part of it, as they are of the value given as the next word.
TEST(voCmdParser, AJoinedValueKeepsBlanks) {
    struct Case {
        const char* word;
        const char* value;
    };
    const Case cases[] = {
        {"-ServerIni=sp ace \xC3\xA9/server.ini", "sp ace \xC3\xA9/server.ini"},
        {"--ServerIni=my dir/a.ini", "my dir/a.ini"},
        {"/ServerIni:C:/tab\there", "C:/tab\there"},
        {"-ServerIni=a=b:c", "a=b:c"},
        {"-ServerIni= leading", " leading"},
    };
    for (const Case& c : cases) {
        voCmdParser parser(kOptions, std::size(kOptions));
        EXPECT_TRUE(parser.Parse(Words({c.word}))) << c.word;
        EXPECT_EQ(parser.GetString(kArgServerIni), c.value) << c.word;
    }
    // Booleans before the joined one in the same word still count.
    voCmdParser parser(kOptions, std::size(kOptions));
    ASSERT_TRUE(parser.Parse(Words({"-SkipIntroMovies -ServerIni=x y"})));
    EXPECT_TRUE(parser.GetBool(kArgSkipIntro));
    EXPECT_EQ(parser.GetString(kArgServerIni), "x y");
}

// A word that names an existing file or folder is a path, whatever it
// begins with: an absolute path is never taken for options.
TEST(voCmdParser, AnExistingPathIsAPositionalWord) {
    enum { kPath, kQuietFlag };
    const voCmdArgDef defs[] = {
        {kCmdArgOptional | kCmdTypeString, "path", kPath},
        {kCmdArgFlagged | kCmdTypeBool, "quiet", kQuietFlag},
    };
    // Folders and files every Linux system has; "/q" names none.
    for (const char* path : {"/tmp", "/etc/passwd", "/"}) {
        voCmdParser parser(defs, std::size(defs));
        EXPECT_TRUE(parser.Parse({"prog", path, "-q"})) << path;
        EXPECT_EQ(parser.GetString(kPath), path);
        EXPECT_TRUE(parser.GetBool(kQuietFlag));
    }
    voCmdParser parser(defs, std::size(defs));
    EXPECT_TRUE(parser.Parse({"prog", "/q"}));
    EXPECT_TRUE(parser.GetBool(kQuietFlag));
    EXPECT_FALSE(parser.IsSpecified(kPath));
}
