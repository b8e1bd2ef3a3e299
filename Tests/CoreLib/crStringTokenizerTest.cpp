#include "CoreLib/crStringTokenizer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Tokens(const char* text, const char* seps, bool quotes = false) {
    crStringTokenizer tokenizer(text, seps);
    tokenizer.ParseQuotes(quotes);
    std::vector<std::string> tokens;
    char token[512];
    while (tokenizer.Next(token, sizeof(token)))
        tokens.emplace_back(token);
    return tokens;
}

using Strings = std::vector<std::string>;

TEST(crStringTokenizerTest, SplitsAtSeparators) {
    const struct {
        const char* text;
        const char* seps;
        bool quotes;
        Strings expected;
    } cases[] = {
        {"a,,b", ",", false, {"a", "b"}},
        {",a", ",", false, {"", "a"}},
        {"a,", ",", false, {"a"}},
        {"", ",", false, {}},
        {"one two\tthree", " \t", false, {"one", "two", "three"}},
        {"x=1, y=2", "=, ", false, {"x", "1", "y", "2"}},
        // Letters and digits only split when a separator is one itself.
        {"a1b2", "1,", false, {"a", "b2"}},
        {"ab", "", false, {"ab"}},
        // High bytes are never letters or digits.
        {"\xC3\xA9-x", "-", false, {"\xC3\xA9", "x"}},
        // Quotes end a token and keep separators inside them; a quote that
        // opens a token ends it too, so an empty token comes first.
        {"a \"b c\" d", " ", true, {"a", "", "b c", "d"}},
        {"\"x,y\",z", ",", true, {"", "x,y", "z"}},
        {"a \"b c\" d", " ", false, {"a", "\"b", "c\"", "d"}},
        {"ab\"cd ef\"", " ", true, {"ab", "cd ef"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Tokens(c.text, c.seps, c.quotes), c.expected);
    }
}

TEST(crStringTokenizerTest, NextCutsLongTokensToTheBuffer) {
    crStringTokenizer tokenizer("abcdef,gh", ",");
    char token[4];
    ASSERT_TRUE(tokenizer.Next(token, sizeof(token)));
    EXPECT_STREQ(token, "abc");
    ASSERT_TRUE(tokenizer.Next(token, sizeof(token)));
    EXPECT_STREQ(token, "gh");
    EXPECT_FALSE(tokenizer.Next(token, sizeof(token)));
}

TEST(crStringTokenizerTest, InPlaceTokensAndTheRestOfTheText) {
    crStringTokenizer tokenizer("key=value=more", "=");
    EXPECT_TRUE(tokenizer.HasMoreTokens());
    char* key = tokenizer.next();
    EXPECT_STREQ(key, "key");
    EXPECT_STREQ(tokenizer.GetRestOfString(), "value=more");

    // Putting the separator back joins the token with the rest again.
    tokenizer.RestoreLastTerminator();
    EXPECT_STREQ(key, "key=value=more");

    tokenizer.Reset("p q", " ");
    EXPECT_STREQ(tokenizer.next(), "p");
    EXPECT_STREQ(tokenizer.next(), "q");
    EXPECT_FALSE(tokenizer.HasMoreTokens());
    EXPECT_EQ(tokenizer.next(), nullptr);

    crStringTokenizer none(nullptr, nullptr);
    EXPECT_FALSE(none.HasMoreTokens());
}

TEST(crStringTokenizerTest, IsSep) {
    crStringTokenizer tokenizer("", ",x");
    EXPECT_TRUE(tokenizer.IsSep(','));
    EXPECT_TRUE(tokenizer.IsSep('x')); // a letter separator switches the check off
    EXPECT_FALSE(tokenizer.IsSep('y'));
    EXPECT_FALSE(tokenizer.IsSep('\0'));

    crStringTokenizer plain("", ",");
    EXPECT_FALSE(plain.IsSep('a'));
    EXPECT_FALSE(plain.IsSep(' '));
}

} // namespace
