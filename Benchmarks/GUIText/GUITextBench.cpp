// Cost of one typed character at the end of a long note: a multi-line edit
// control holding 2,000 lines, scrolled to its end, takes one character at
// the cursor (the line starts shift, the last lines are laid out again and
// the changed lines of the view are drawn into its text map).
//
// The floor, in the same run, is the plainest form of the drawing's own
// measuring: the visible lines measured with the same font in a plain loop,
// one call a line. The ratio is printed after the table.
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
    Editor() {
        voFont* font = TheFont();
        map = crRef<voDynamicTextMap>(new voDynamicTextMap, crStealRef);
        map->Create(kMapWidth, kMapHeight, true);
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

class FloorReporter : public LeastTimeReporter {
protected:
    void PrintRatios() override {
        const double m = Least("BM_TypeAtTheEnd"), f = Least("BM_MeasureVisibleLines");
        if (m <= 0. || f <= 0.)
            return;
        std::printf("\nRatio to the floor (same run):\n  typed character / visible lines "
                    "measured %8.3f\n",
                    m / f);
    }
};

} // namespace

int main(int argc, char** argv) {
    FloorReporter reporter;
    return RunBenchmarksWith(argc, argv, reporter);
}
