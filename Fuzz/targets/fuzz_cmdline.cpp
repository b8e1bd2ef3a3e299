// A command line: the input's NUL-separated words (the first is the
// program) against a table with every kind of argument, as the client and
// the tools parse theirs; words that are not UTF-8 are refused before the
// parser, as the programs' entry point refuses them.
#include "FuzzSupport.h"

#include "CoreLib/crCmdParser.h"

#include <vector>

namespace {

enum { kBool, kUnset, kInt, kUint, kFloat, kString, kCased, kFirst, kSecond };

const voCmdArgDef kDefs[] = {
    {kCmdArgFlagged | kCmdTypeBool, "SkipIntroMovies", kBool},
    {kCmdArgFlagged | kCmdTypeBool | kCmdBoolUnset, "Sound", kUnset},
    {kCmdArgFlagged | kCmdTypeInt, "Width", kInt},
    {kCmdArgFlagged | kCmdTypeUint, "Port", kUint},
    {kCmdArgFlagged | kCmdTypeFloat, "Gamma", kFloat},
    {kCmdArgFlagged | kCmdTypeString, "Age", kString},
    {kCmdArgFlagged | kCmdTypeString | kCmdCaseSensitive, "LocalData", kCased},
    {kCmdArgRequired | kCmdTypeString, "source", kFirst},
    {kCmdArgOptional | kCmdTypeInt, "count", kSecond},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<ST::string> args;
    size_t start = 0;
    for (size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == 0) {
            try {
                args.emplace_back(
                    ST::string(reinterpret_cast<const char*>(data) + start, i - start));
            } catch (const ST::unicode_error&) {
                return 0;
            }
            start = i + 1;
        }
    }
    voCmdParser parser(kDefs, std::size(kDefs));
    (void)parser.Parse(args);
    for (size_t id = kBool; id <= kSecond; ++id) {
        (void)parser.IsSpecified(id);
        (void)parser.GetBool(id);
        (void)parser.GetFloat(id);
        (void)parser.GetString(id);
    }
    return 0;
}
