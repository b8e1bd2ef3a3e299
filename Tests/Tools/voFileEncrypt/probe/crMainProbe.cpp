// Prints the argument list that the tool entry hands to crMain, one
// argument a line in brackets, and ends with a status made from the count.

#include "CoreLib/stString.h"

#include <cstdio>
#include <vector>

static int crMain(std::vector<ST::string> args) {
    for (const ST::string& arg : args)
        std::printf("[%s]\n", arg.c_str());
    return 40 + static_cast<int>(args.size());
}

#include "CoreLib/crMain.h"
