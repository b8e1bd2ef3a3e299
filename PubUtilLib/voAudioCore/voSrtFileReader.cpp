/*
 * Parses the ".sub" file that belongs to a sound into a list of timed entries and hands them out
 * in file order. ReadFile fills fEntries; GetNextEntryStartingBeforeTime and SkipEntriesEndedBy
 * then share fCurrentEntryIndex, which they only move forward. Both look at the current entry
 * alone, so they rely on entries being in time order. Badly formed entries are dropped while the
 * rest of the file is still read.
 */
#include "voAudioCore/voSrtFileReader.h"

#include "CoreLib/voFileSystem.h"
#include "voStatusLog/voStatusLog.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

namespace {

constexpr uint32_t kRed = 0xFFFF0000;

// The next line worth parsing: not empty, not a "#" comment, not longer than
// the limit. Gives false at the end of the file.
bool NextLine(FILE* file, std::string* line) {
    for (;;) {
        line->clear();
        bool tooLong = false;
        int c;
        // Carriage returns are dropped, so both line ending styles work. An overlong line is read
        // to its end and skipped whole, so its tail is not taken for the next line.
        while ((c = std::fgetc(file)) != EOF && c != '\n') {
            if (c == '\r')
                continue;
            if (line->size() < voSrtFileReader::kMaxLineLength)
                line->push_back(char(c));
            else
                tooLong = true;
        }
        if (!tooLong && !line->empty() && (*line)[0] != '#')
            return true;
        if (c == EOF)
            return false;
    }
}

// Looks one character ahead and puts it back, since feof() only turns true after a read has
// failed.
bool AtEnd(FILE* file) {
    int c = std::fgetc(file);
    if (c == EOF)
        return true;
    std::ungetc(c, file);
    return false;
}

// Takes four groups from first on: 01:02:03,456 gives 3600000 + 120000 + 3000 + 456 = 3723456. The
// largest text the pattern admits, 99:99:99,999, gives 362439999 and still fits in 32 bits.
uint32_t ToMs(const std::smatch& m, int first) {
    return uint32_t(std::stoul(m[first].str())) * 3600000u +
           uint32_t(std::stoul(m[first + 1].str())) * 60000u +
           uint32_t(std::stoul(m[first + 2].str())) * 1000u +
           uint32_t(std::stoul(m[first + 3].str()));
}

ST::string Text(const std::string& s) {
    return ST::string(s, ST::substitute_invalid);
}

} // namespace

bool voSrtFileReader::ReadFile() {
    voFileName subName = fAudioFileName.StripFileExt();
    subName += ".sub";
    voFileName path = voFileName::Join(voFileSystem::GetCWD(), "sfx", subName);
    FILE* file = voFileSystem::Open(path, "rb");
    if (!file)
        return false;

    std::error_code error;
    auto absolute = std::filesystem::absolute(path.AsString().c_str(), error);
    voStatusLog::AddLineSF("audio.log", "Successfully opened subtitle file {}",
                           error ? path.AsString() : Text(absolute.string()));

    static const std::regex timing(
        R"(^(\d{2}):(\d{2}):(\d{2}),(\d{3}) --> (\d{2}):(\d{2}):(\d{2}),(\d{3})$)",
        std::regex::ECMAScript);
    // Group 2 is the speaker with the colon and group 5 the rest: "Guard Two: Halt" gives "Guard
    // Two:" and "Halt". A name has at most two words; any other line is all text with an empty
    // speaker.
    static const std::regex speech(R"(^((([\w.]+(\s\w+)?):) )?(.*))", std::regex::ECMAScript);

    uint32_t number = 0, start = 0, end = 0;
    std::string text, speaker, line;
    auto store = [&]() {
        if (number != 0 && !text.empty())
            fEntries.emplace_back(number, start, end, Text(text), Text(speaker));
    };
    // An entry is three usable lines (number, timing, text) and a fourth step that stores it
    // without reading. Blank lines between entries are skipped by the NextLine call of the
    // following step 0.
    for (uint32_t step = 0; !AtEnd(file); ++step) {
        switch (step % 4) {
        case 0:
            if (NextLine(file, &line))
                number = uint32_t(std::strtoul(line.c_str(), nullptr, 0));
            break;
        case 1: {
            if (!NextLine(file, &line))
                break;
            std::smatch m;
            if (std::regex_match(line, m, timing)) {
                start += ToMs(m, 1);
                end += ToMs(m, 5);
            } else {
                voStatusLog::AddLineSF("audio.log", kRed,
                                       "   Subtitle timings '{}' are formatted incorrectly.",
                                       Text(line));
                // Only the number is cleared; the steps go on, so the text line is still consumed
                // and the next entry starts in the right place.
                number = 0;
            }
            break;
        }
        case 2: {
            if (!NextLine(file, &line))
                break;
            std::smatch m;
            if (std::regex_search(line, m, speech)) {
                speaker = m[2].str();
                text = m[5].str();
            } else {
                voStatusLog::AddLineSF(
                    "audio.log", kRed,
                    "   Subtitle text and/or speaker name '{}' are formatted incorrectly.",
                    Text(line));
                number = 0;
            }
            break;
        }
        case 3:
            store();
            number = start = end = 0;
            text.clear();
            speaker.clear();
            break;
        }
    }
    // When the file ends right after a text line, the loop stops before step 3, and this stores
    // the last entry. If step 3 did run, number is 0 and nothing is stored twice.
    store();
    std::fclose(file);
    return true;
}

// Gives at most one entry per call and moves past it, so callers repeat until null. With starts at
// 1000 and 2500, time 2600 gives the first, then the second, then null. The pointer refers into
// fEntries and holds only while that list is unchanged.
const voSrtEntry* voSrtFileReader::GetNextEntryStartingBeforeTime(uint32_t timeMs) {
    if (fCurrentEntryIndex >= fEntries.size())
        return nullptr;
    const voSrtEntry& entry = fEntries[fCurrentEntryIndex];
    if (entry.GetStartTimeMs() > timeMs)
        return nullptr;
    ++fCurrentEntryIndex;
    return &entry;
}

// Passes over entries without delivering them, for instance after playback has jumped ahead. An
// entry ending exactly at timeMs counts as ended.
void voSrtFileReader::SkipEntriesEndedBy(uint32_t timeMs) {
    while (fCurrentEntryIndex < fEntries.size() &&
           timeMs >= fEntries[fCurrentEntryIndex].GetEndTimeMs())
        ++fCurrentEntryIndex;
}

// The end of the last entry in file order, which is not compared with the others; 0 when there are
// none.
uint32_t voSrtFileReader::GetLastEntryEndTime() const {
    return fEntries.empty() ? 0 : fEntries.back().GetEndTimeMs();
}
