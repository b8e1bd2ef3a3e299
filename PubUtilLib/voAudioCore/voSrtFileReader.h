// voSrtFileReader: the subtitles of one sound, read from the ".sub" file of
// the same stem in the folder "sfx" of the working directory.
//
// An entry is three non-empty lines: its number, its timing line
// ("hh:mm:ss,mmm --> hh:mm:ss,mmm") and one text line, optionally opened by a
// speaker name with its colon. Empty lines and lines that begin with "#" are
// skipped; so are lines over 4 KiB, before any pattern looks at them.
// Badly formed entries are logged to "audio.log" and dropped. Read on the
// sound loader thread, then used by the main thread.
#pragma once

#include "CoreLib/stString.h"
#include "CoreLib/voFileName.h"

#include <cstdint>
#include <vector>

class voSrtEntry {
public:
    voSrtEntry(uint32_t entryNum, uint32_t startTimeMs, uint32_t endTimeMs, ST::string text,
               ST::string speaker)
        : fEntryNum(entryNum), fStartTimeMs(startTimeMs), fEndTimeMs(endTimeMs),
          fSubtitleText(std::move(text)), fSpeakerName(std::move(speaker)) {}

    uint32_t GetEntryNum() const { return fEntryNum; }
    uint32_t GetStartTimeMs() const { return fStartTimeMs; }
    uint32_t GetEndTimeMs() const { return fEndTimeMs; }
    const ST::string& GetSubtitleText() const { return fSubtitleText; }
    const ST::string& GetSpeakerName() const { return fSpeakerName; }

private:
    uint32_t fEntryNum;
    uint32_t fStartTimeMs;
    uint32_t fEndTimeMs;
    ST::string fSubtitleText;
    ST::string fSpeakerName; // with its colon, or empty
};

class voSrtFileReader {
public:
    // Lines longer than this are skipped unread by the patterns.
    static constexpr size_t kMaxLineLength = 4096;

    explicit voSrtFileReader(const voFileName& audioFileName) : fAudioFileName(audioFileName) {}

    // Reading: false when the file is missing or cannot be opened.
    bool ReadFile();

    // Playback: entries are handed out in file order as the play position
    // passes their start.
    void StartOver() { fCurrentEntryIndex = 0; }
    const voSrtEntry* GetNextEntryStartingBeforeTime(uint32_t timeMs);
    uint32_t GetLastEntryEndTime() const;
    // Passes the entries that ended by the time (a play that starts late).
    void SkipEntriesEndedBy(uint32_t timeMs);

    const voFileName& GetCurrentAudioFileName() const { return fAudioFileName; }
    const std::vector<voSrtEntry>& GetEntries() const { return fEntries; }

private:
    voFileName fAudioFileName;
    std::vector<voSrtEntry> fEntries;
    uint32_t fCurrentEntryIndex = 0; // the next entry to show
};
