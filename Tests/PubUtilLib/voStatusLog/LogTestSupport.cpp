#include "LogTestSupport.h"

#include <filesystem>
#include <sstream>

namespace logtest {

namespace {

// The engine works the user data path out once per process: it is set
// before the first test.
[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

} // namespace

bool LogExists(const std::string& name) {
    return std::filesystem::exists(LogFile(name));
}

std::vector<std::string> FileLines(const std::string& name) {
    std::vector<std::string> lines;
    std::istringstream in(ReadLog(name));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> Peek::Lines(const voStatusLog* log) {
    std::vector<std::string> lines;
    for (const ST::string& line : IGetLines(log))
        lines.emplace_back(line.c_str(), line.size());
    return lines;
}

std::vector<std::string> Peek::LinesWith(const voStatusLog* log, const std::string& part) {
    std::vector<std::string> out;
    if (log)
        for (std::string& line : Lines(log))
            if (line.find(part) != std::string::npos)
                out.push_back(std::move(line));
    return out;
}

std::vector<std::string> Peek::Names(const voStatusLog* head) {
    std::vector<std::string> names;
    for (const voStatusLog* log = head; log; log = IGetNext(log))
        names.emplace_back(IGetFilename(log).AsString().c_str());
    return names;
}

} // namespace logtest
