// Costs of the multi-line edit control's text layout, each over a floor
// measured in the same run (the ratios are printed after the table):
//
// - One typed character at the end of a long note: a control holding 2,000
//   lines, scrolled to its end, takes one character at the cursor (the line
//   starts shift, the last lines are laid out again and the changed lines
//   of the view are drawn into its text map). The floor is the plainest
//   form of the drawing's own measuring: the visible lines measured with
//   the same font in a plain loop, one call a line.
// - A text of 8,000 units without a space (one word, cut into lines where
//   each still fits) laid out in a 256-pixel control, over the same text
//   with a space after every seventh unit: a word wider than the line must
//   cost no more than words that wrap.
#include "Benchmarks/support/LeastTimeReporter.h"
#include "CoreLib/crStream.h"
#include "Tests/support/FontFiles.h"
#include "vfGameGUIMgr/vfGUIMultiLineEditCtrl.h"
#include "vnMessage/voRefMsg.h"
#include "voGImage/voDynamicTextMap.h"
#include "voGImage/voFont.h"
#include "voGImage/voFontCache.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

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
        crRef<vfGUIColorScheme> scheme(new vfGUIColorScheme, crStealRef);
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

// The floor: the view's lines measured one call a line.
void BM_MeasureVisibleLines(benchmark::State& state) {
    Editor e;
    const std::wstring text = e.edit->GetCodedBuffer();
    const std::vector<int32_t>& starts = e.edit->GetLineStarts();
    const int32_t top = e.edit->GetScrollPosition();
    const int32_t count = e.edit->ICalcNumVisibleLines();
    std::vector<std::wstring> lines;
    for (int32_t l = top; l < top + count && l < static_cast<int32_t>(starts.size()); ++l) {
        const size_t from = static_cast<size_t>(starts[static_cast<size_t>(l)]);
        const size_t to = static_cast<size_t>(l) + 1 < starts.size()
                              ? static_cast<size_t>(starts[static_cast<size_t>(l) + 1])
                              : text.size();
        lines.push_back(text.substr(from, to - from));
    }
    for (auto _ : state) {
        uint32_t total = 0;
        for (const std::wstring& line : lines)
            total += e.map->CalcStringWidth(line);
        benchmark::DoNotOptimize(total);
    }
    state.counters["lines"] = static_cast<double>(lines.size());
}
BENCHMARK(BM_MeasureVisibleLines)->Unit(benchmark::kMicrosecond)->Repetitions(3);

// 8,000 units, with or without a space after every seventh.
std::wstring LongText(bool spaced) {
    std::wstring text(kLongUnits, L'x');
    if (spaced) {
        for (size_t i = 7; i < text.size(); i += 8)
            text[i] = L' ';
    }
    return text;
}

void LayOut(benchmark::State& state, bool spaced) {
    Editor e(kNarrowWidth);
    const std::wstring text = LongText(spaced);
    for (auto _ : state)
        e.edit->SetBuffer(text); // laid out whole, the view drawn
    state.counters["lines"] = static_cast<double>(e.edit->GetLineStarts().size());
}

void BM_LayOutLongWord(benchmark::State& state) {
    LayOut(state, false);
}
BENCHMARK(BM_LayOutLongWord)->Unit(benchmark::kMicrosecond)->Repetitions(3);

// The floor: the same text as words.
void BM_LayOutSpacedWords(benchmark::State& state) {
    LayOut(state, true);
}
BENCHMARK(BM_LayOutSpacedWords)->Unit(benchmark::kMicrosecond)->Repetitions(3);

class FloorReporter : public LeastTimeReporter {
protected:
    void PrintRatios() override {
        std::printf("\nRatio to the floor (same run):\n");
        Ratio("typed character / visible lines measured", "BM_TypeAtTheEnd",
              "BM_MeasureVisibleLines");
        Ratio("long word laid out / the same text with spaces", "BM_LayOutLongWord",
              "BM_LayOutSpacedWords");
    }

private:
    void Ratio(const char* what, const char* measured, const char* floor) {
        const double m = Least(measured), f = Least(floor);
        if (m > 0. && f > 0.)
            std::printf("  %s %8.3f\n", what, m / f);
    }
};

} // namespace

int main(int argc, char** argv) {
    FloorReporter reporter;
    return RunBenchmarksWith(argc, argv, reporter);
}
