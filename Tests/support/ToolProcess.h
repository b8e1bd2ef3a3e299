// Runs a built program in a working directory and collects what it printed
// and its exit status.
#pragma once

#include <string>
#include <vector>

struct ToolResult {
    int status = -1; // exit status, -1 when it did not exit normally
    std::string out;
    std::string err;
};

ToolResult RunTool(const std::string& program, const std::vector<std::string>& args,
                   const std::string& workingDir);
