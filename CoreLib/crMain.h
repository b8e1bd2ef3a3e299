// crMain.h: the program entry shared by the command-line tools that take
// their arguments as text (the file updater, the script packer and the
// script stub generator).
//
// A tool's main source defines, before including this file,
//     static int crMain(std::vector<ST::string> args);
// This file supplies main: it turns the argument vector into UTF-8 strings
// (the program name first, empty arguments kept in place), hands the list to
// crMain and returns crMain's result as the exit status. Nothing else
// happens around crMain: no locale, no signal handlers, no exception caught.
// An argument that is not valid UTF-8 ends the program before crMain runs,
// with a message on standard error and exit status 2.
#pragma once

#include "CoreLib/stString.h"

#include <cstdio>
#include <utility>
#include <vector>

static int crMain(std::vector<ST::string> args);

int main(int argc, char* argv[]) {
    std::vector<ST::string> args;
    try {
        args.reserve(static_cast<size_t>(argc));
        for (int i = 0; i < argc; ++i)
            args.emplace_back(argv[i] ? ST::string(argv[i]) : ST::string());
    } catch (const ST::unicode_error& error) {
        std::fprintf(stderr, "%s: argument %zu is not valid UTF-8 text: %s\n",
                     argc > 0 && argv[0] ? argv[0] : "", args.size(), error.what());
        return 2;
    }
    return crMain(std::move(args));
}
