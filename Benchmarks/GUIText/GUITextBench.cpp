// Costs of the multi-line edit control's text layout, each over a floor
// measured in the same run (the ratios are printed after the table):
//
// - One typed character at the end of a long note: a control holding 2,000
//   lines, scrolled to its end, takes one character at the cursor (the line
//   starts shift, the last lines are laid out again and the changed lines
//   of the view are drawn into its text map). The floor is the drawing the
//   control must do for it, done the plainest way: the last line measured
//   with the one before, its band filled and the line drawn with one call,
//   the cursor framed, and the whole view drawn again when it moves down a
//   line (BM_RedrawTypedLinePlainly). Measuring the visible lines alone, the
//   floor this benchmark had before, draws nothing, while every typed
//   character must be drawn.
// - A text of 8,000 units without a space (one word, cut into lines where
//   each still fits) laid out in a 256-pixel control, over the same text
//   laid out in one plain pass (BM_LayOutLongWordPlainly); and the long word
//   over the same text with a space after every seventh unit: a word wider
//   than the line must cost no more than words that wrap (goal 1).
//
// And the growth of two costs with the size of the text, at two sizes ten
// times apart, printed as the cost per item at the larger size over the
// cost per item at the smaller (1 is linear, 10 quadratic; the goal is at
// most 2):
//
// - All but the last line of a long text deleted from the top at once, as
//   a chat window drops its oldest lines.
// - A book whose source changes its font before every paragraph (never
//   setting every property, so each page start must look further back for
//   the rest), with the font in force found at one chunk in ten, as laying
//   out its pages does at each page start.
#include "Benchmarks/support/MedianTimeReporter.h"
#include "CoreLib/crStream.h"
#include "Tests/support/FontFiles.h"
#include "vfGameGUIMgr/vfGUIMultiLineEditCtrl.h"
#include "vfGameGUIMgr/vfJournalBook.h"
#include "vnMessage/voRefMsg.h"
#include "voGImage/voDynamicTextMap.h"
#include "voGImage/voFont.h"
#include "voGImage/voFontCache.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr int kLines = 2000;
constexpr uint32_t kMapWidth = 512;
constexpr uint32_t kMapHeight = 400;
constexpr uint32_t kNarrowWidth = 256;
constexpr size_t kLongUnits = 8000;

// The font cache with one bitmap font, made once for the run.
voFont* TheFont() {
    static voFont* font = [] {
        auto* cache = new voFontCache; // the instance; lives for the run
        (void)cache;
        auto* f = new voFont;
        const std::string bytes = test::StandardFNT(0x0300).Bytes();
        crReadOnlyStream stream(static_cast<int>(bytes.size()), bytes.data());
        if (!f->LoadFromFNTStream(&stream)) {
            std::fprintf(stderr, "the benchmark's font did not load\n");
            std::abort();
        }
        crRef<voGenRefMsg> ref(new voGenRefMsg(voKey(), voRefMsg::kOnCreate, 0, -1), crStealRef);
        ref->SetRef(f);
        voFontCache::GetInstance()->MsgReceive(ref.Get());
        return f;
    }();
    return font;
}

std::wstring Note() {
    std::wstring text;
    for (int i = 0; i < kLines; ++i) {
        if (i > 0)
            text += L'\n';
        text += L"entry " + std::to_wstring(i) + L": the journal keeps every word";
    }
    return text;
}

// An edit control with its own text map and scheme, focused, showing the
// end of the note.
struct Editor {
    explicit Editor(uint32_t width = kMapWidth) {
        voFont* font = TheFont();
        map = crRef<voDynamicTextMap>(new voDynamicTextMap, crStealRef);
        map->Create(width, kMapHeight, true);
        scheme = crRef<vfGUIColorScheme>(new vfGUIColorScheme, crStealRef);
        scheme->fFontFace = font->GetFace();
        scheme->fFontSize = font->GetSize();
        edit = crRef<vfGUIMultiLineEditCtrl>(new vfGUIMultiLineEditCtrl, crStealRef);
        edit->SetColorScheme(scheme);
        edit->SetDynTextMap(nullptr, map.Get());
        edit->IPostSetUpDynTextMap();
        edit->SetBuffer(Note());
        edit->SetFocused(true);
        edit->MoveCursor(vfGUIMultiLineEditCtrl::kBufferEnd);
    }
    ~Editor() { edit->SetDynTextMap(nullptr, nullptr); }

    crRef<voDynamicTextMap> map;
    crRef<vfGUIColorScheme> scheme;
    crRef<vfGUIMultiLineEditCtrl> edit;
};

void BM_TypeAtTheEnd(benchmark::State& state) {
    Editor e;
    const wchar_t typed[] = L"and a few more words ";
    size_t i = 0;
    for (auto _ : state) {
        e.edit->InsertChar(typed[i]);
        i = (i + 1) % (sizeof(typed) / sizeof(typed[0]) - 1);
    }
    state.counters["lines"] = static_cast<double>(e.edit->GetLineStarts().size());
}
BENCHMARK(BM_TypeAtTheEnd)->Unit(benchmark::kMicrosecond)->Repetitions(3);

// The fair floor of a typed character: the drawing the control must do for
// it, done the plainest way on the same note, font and map. The last line
// (a plain string) takes the character and is measured, with the line before
// it (which a shorter word could join); while it fits, its band is filled,
// it is drawn with one call, measured to the cursor, the cursor is framed
// and the map below it filled; once it does not, its last word starts a
// new line, and when that passes the view, the view moves down a line and
// is cleared and every visible line drawn again.
void BM_RedrawTypedLinePlainly(benchmark::State& state) {
    Editor e;
    const std::wstring text = e.edit->GetCodedBuffer();
    const std::vector<int32_t>& starts = e.edit->GetLineStarts();
    std::vector<std::wstring> lines;
    for (size_t l = 0; l < starts.size(); ++l) {
        const size_t from = static_cast<size_t>(starts[l]);
        const size_t to = l + 1 < starts.size() ? static_cast<size_t>(starts[l + 1]) : text.size();
        lines.push_back(text.substr(from, to - from));
    }
    voDynamicTextMap* map = e.map.Get();
    const vfGUIColorScheme& scheme = *e.scheme;
    const uint16_t lineH = e.edit->GetLineHeight();
    const int32_t visible = e.edit->ICalcNumVisibleLines();
    const uint16_t width = static_cast<uint16_t>(map->GetVisibleWidth());
    const uint16_t height = static_cast<uint16_t>(map->GetVisibleHeight());
    int32_t top = e.edit->GetScrollPosition();
    const auto y = [&](size_t line) {
        return static_cast<uint16_t>((int32_t(line) - top) * lineH);
    };
    const wchar_t typed[] = L"and a few more words ";
    size_t i = 0;
    for (auto _ : state) {
        lines.back() += typed[i];
        i = (i + 1) % (sizeof(typed) / sizeof(typed[0]) - 1);
        uint32_t measured = map->CalcStringWidth(lines[lines.size() - 2]);
        if (map->CalcStringWidth(lines.back()) >= width) {
            const size_t space = lines.back().find_last_of(L' ', lines.back().size() - 2);
            const size_t cut = space == std::wstring::npos ? lines.back().size() - 1 : space + 1;
            lines.push_back(lines.back().substr(cut));
            lines[lines.size() - 2].resize(cut);
            if (int32_t(lines.size()) - 1 > top + visible - 2) {
                ++top;
                map->ClearToColor(scheme.fBackColor);
                for (size_t l = size_t(top); l < lines.size() && l < size_t(top + visible); ++l)
                    map->DrawString(0, y(l), lines[l]);
            }
        }
        const size_t last = lines.size() - 1;
        map->FillRect(0, y(last), width, lineH, scheme.fBackColor);
        map->DrawString(0, y(last), lines.back());
        const uint16_t cursor = map->CalcStringWidth(lines.back());
        map->FrameRect(cursor, y(last), 2, lineH, scheme.fSelForeColor);
        if (y(last + 1) < height)
            map->FillRect(0, y(last + 1), width, static_cast<uint16_t>(height - y(last + 1)),
                          scheme.fBackColor);
        map->FlushToHost();
        benchmark::DoNotOptimize(measured += cursor);
    }
    state.counters["lines"] = static_cast<double>(lines.size());
}
BENCHMARK(BM_RedrawTypedLinePlainly)->Unit(benchmark::kMicrosecond)->Repetitions(3);

// 8,000 units, with or without a space after every seventh.
std::wstring LongText(bool spaced) {
    std::wstring text(kLongUnits, L'x');
    if (spaced) {
        for (size_t i = 7; i < text.size(); i += 8)
            text[i] = L' ';
    }
    return text;
}

// A narrow editor showing the top of its note. The view must stay at the
// top for the layouts below: left at the end of the 2,000-line note, it
// would show lines past the end of an 8,000-unit text, and every layout
// would draw nothing.
void ShowTop(Editor& e) {
    e.edit->MoveCursor(vfGUIMultiLineEditCtrl::kBufferStart);
    if (e.edit->GetScrollPosition() != 0) {
        std::fprintf(stderr, "the editor did not show the top of its text\n");
        std::abort();
    }
}

void LayOut(benchmark::State& state, bool spaced) {
    Editor e(kNarrowWidth);
    ShowTop(e);
    const std::wstring text = LongText(spaced);
    for (auto _ : state)
        e.edit->SetBuffer(text); // laid out whole, the view drawn
    state.counters["lines"] = static_cast<double>(e.edit->GetLineStarts().size());
}

void BM_LayOutLongWord(benchmark::State& state) {
    LayOut(state, false);
}
BENCHMARK(BM_LayOutLongWord)->Unit(benchmark::kMicrosecond)->Repetitions(3);

// The same text as words: a word wider than the line must cost no more
// than words that wrap. This is the control against itself, not a floor:
// each wrapped word is measured up to the edge and again on the next line,
// so the spaced text costs the control more than the long word does.
void BM_LayOutSpacedWords(benchmark::State& state) {
    LayOut(state, true);
}
BENCHMARK(BM_LayOutSpacedWords)->Unit(benchmark::kMicrosecond)->Repetitions(3);

// The floor of the long word: what the control must produce for it, done
// the plainest way. The text is copied into a buffer, measured once from
// left to right with the font's own one-character pen, a new line started
// before the first unit that would reach the usable width, and the visible
// lines drawn into the cleared map with the cursor framed. No unit is
// measured twice and nothing is looked at but the units themselves, so no
// layout can do less for this text.
void BM_LayOutLongWordPlainly(benchmark::State& state) {
    Editor e(kNarrowWidth);
    ShowTop(e);
    const std::wstring text = LongText(false);
    e.edit->SetBuffer(text);
    const std::vector<int32_t> expected = e.edit->GetLineStarts();
    voDynamicTextMap* map = e.map.Get();
    const voFont* font = map->GetCurrFont();
    const vfGUIColorScheme& scheme = *e.scheme;
    int top = 0, left = 0, bottom = 0, right = 0;
    e.edit->GetMargins(top, left, bottom, right);
    const int32_t usable = std::max(0, int32_t(uint16_t(map->GetVisibleWidth())) - right);
    const uint16_t lineH = e.edit->GetLineHeight();
    const int32_t visible = e.edit->ICalcNumVisibleLines();
    std::wstring buffer;
    std::vector<int32_t> starts;
    for (auto _ : state) {
        buffer.assign(text);
        starts.assign(1, 0);
        const int32_t n = static_cast<int32_t>(buffer.size());
        for (int32_t pos = 0;;) {
            voFont::voMeasurePen pen = font->BeginMeasure(buffer[size_t(pos)]);
            int32_t q = pos;
            while (q < n) {
                font->MeasureChar(pen, buffer[size_t(q)]);
                if (left + int32_t(pen.Width()) >= usable)
                    break;
                ++q;
            }
            const int32_t next = q > pos ? q : pos + 1;
            if (q >= n || next >= n)
                break;
            starts.push_back(next);
            pos = next;
        }
        map->ClearToColor(scheme.fBackColor);
        const int32_t shown = std::min(int32_t(starts.size()), visible);
        for (int32_t l = 0; l < shown; ++l) {
            const size_t from = size_t(starts[size_t(l)]);
            const size_t to =
                size_t(l) + 1 < starts.size() ? size_t(starts[size_t(l) + 1]) : size_t(n);
            map->DrawString(uint16_t(left), uint16_t(top + l * lineH),
                            buffer.substr(from, to - from));
        }
        map->FrameRect(uint16_t(left), uint16_t(top), 2, lineH, scheme.fSelForeColor);
        map->FlushToHost();
        benchmark::DoNotOptimize(starts.data());
    }
    if (starts != expected) {
        std::fprintf(stderr,
                     "the plain layout of the long word cut other lines than the control\n");
        std::abort();
    }
    state.counters["lines"] = static_cast<double>(starts.size());
}
BENCHMARK(BM_LayOutLongWordPlainly)->Unit(benchmark::kMicrosecond)->Repetitions(3);

constexpr long kFewLines = 2000, kManyLines = 20000;

void BM_DeleteLinesFromTop(benchmark::State& state) {
    const long lines = state.range(0);
    std::wstring text;
    for (long i = 0; i < lines; ++i)
        text += L"line " + std::to_wstring(i) + L" of the chat\n";
    text += L"the last line";
    Editor e;
    for (auto _ : state) {
        state.PauseTiming();
        e.edit->SetBuffer(text);
        state.ResumeTiming();
        e.edit->DeleteLinesFromTop(static_cast<int>(lines));
    }
    if (e.edit->GetCodedBuffer() != L"the last line") {
        std::fprintf(stderr, "the lines were not deleted from the top\n");
        std::abort();
    }
    state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_DeleteLinesFromTop)
    ->Arg(kFewLines)
    ->Arg(kManyLines)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);

constexpr long kFewFontChanges = 2000, kManyFontChanges = 20000;

// Both sizes start with the book's memory out of the caches. The compile
// just before writes every chunk, so without that the chunks of 2,000
// changes (about 700 KB) are still in the second-level cache when the walk
// reads them and those of 20,000 (about 7 MB) are not, and the ratio then
// measured the cache's size rather than the walk's growth: 1.1 to 4.2 from
// one run to the next, with the same instructions per font change at both
// sizes (144 and 157). A book is not laid out from warm caches either: its
// pages are found as they are turned, between frames. Writing a buffer
// larger than the last-level cache, outside the time, leaves both sizes
// reading from memory.
void SweepTheCaches() {
    static std::vector<char> sweeper = [] {
        const long size = sysconf(_SC_LEVEL3_CACHE_SIZE);
        return std::vector<char>(static_cast<size_t>(size > 0 ? size : 32L << 20) * 2);
    }();
    for (size_t at = 0; at < sweeper.size(); at += 64)
        sweeper[at] = static_cast<char>(sweeper[at] + 1);
    benchmark::ClobberMemory();
}

void BM_BookFontAtPageStarts(benchmark::State& state) {
    const long changes = state.range(0);
    std::string source;
    for (long i = 0; i < changes; ++i)
        source += "<font face=Arial>word " + std::to_string(i) + "\n";
    crRef<vfJournalBook> book;
    for (auto _ : state) {
        // The source compiled anew, and the last one let go, outside the
        // time: the font in force is worked out once for each compiled
        // source, and freeing the compiled chunks is no part of finding it.
        state.PauseTiming();
        book = crRef<vfJournalBook>(new vfJournalBook(ST::string(source.c_str())), crStealRef);
        SweepTheCaches();
        state.ResumeTiming();
        const size_t chunks = book->fHTMLSource.size();
        ST::string face;
        uint8_t size = 0, flags = 0;
        crColorRGBA color;
        int16_t spacing = 0;
        for (size_t at = 0; at < chunks; at += 10)
            book->IFindFontProps(static_cast<uint32_t>(at), face, size, flags, color, spacing);
        benchmark::DoNotOptimize(face);
    }
    state.SetItemsProcessed(state.iterations() * changes);
}
// The sweep costs milliseconds, so the iterations are set rather than left
// to the library, which would run the short size tens of thousands of times.
BENCHMARK(BM_BookFontAtPageStarts)
    ->Arg(kFewFontChanges)
    ->Arg(kManyFontChanges)
    ->Iterations(200)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);

class FloorReporter : public MedianTimeReporter {
protected:
    void PrintRatios() override {
        PrintTimeRatio("typed character", "its line redrawn plainly", "BM_TypeAtTheEnd",
                       "BM_RedrawTypedLinePlainly");
        PrintTimeRatio("long word laid out", "one plain pass of measure and draw",
                       "BM_LayOutLongWord", "BM_LayOutLongWordPlainly");
        PrintTimeRatio("long word laid out", "the same text with spaces", "BM_LayOutLongWord",
                       "BM_LayOutSpacedWords", 1.0);
        PrintGrowth("lines deleted from the top", kFewLines,
                    SizedName("BM_DeleteLinesFromTop", kFewLines), kManyLines,
                    SizedName("BM_DeleteLinesFromTop", kManyLines));
        PrintGrowth("book font found at page starts", kFewFontChanges,
                    SizedName("BM_BookFontAtPageStarts", kFewFontChanges), kManyFontChanges,
                    SizedName("BM_BookFontAtPageStarts", kManyFontChanges));
    }
};

} // namespace

int main(int argc, char** argv) {
    FloorReporter reporter;
    return RunBenchmarksWith(argc, argv, reporter);
}
