// crG3DDeviceDumper: lists the graphics devices and display modes that the
// engine would offer on this machine, found the way the client finds them
// before it picks one (enumeration, then removal of what cannot be used).
//
// No options, no files; the only input is whether DISPLAY is set (an empty
// value counts as set), which decides whether the X11 display helper takes
// part. Ends with status 0, or 1 with one line on standard error when the
// list cannot be written.
#include "CoreLib/crRefCnt.h"
#include "CoreLib/crToolOutput.h"
#include "vfDisplayHelpers/voX11DisplayHelper.h"
#include "vfGLPipeline/vfGLPipelineCreatable.h"
#include "voPipeline/crG3DDeviceSelector.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

void PrintText(const ST::string& text) {
    std::fwrite(text.c_str(), 1, text.size(), stdout);
}

} // namespace

int main(int, char**) {
    crRef<crG3DDeviceSelector> selector(new crG3DDeviceSelector, crStealRef);

    // The helper stays installed, and its display open, until the program
    // ends; made here so that it goes before the X bindings it closes the
    // display with.
    std::unique_ptr<voX11DisplayHelper> helper;
    if (std::getenv("DISPLAY")) {
        helper = std::make_unique<voX11DisplayHelper>();
        voDisplayHelper::SetInstance(helper.get());
    }

    std::fputs("Checking device records... ", stdout);
    std::fflush(stdout);

    const crDisplayHndl display = helper ? helper->DefaultDisplay() : nullptr;
    selector->Enumerate(display);
    selector->RemoveUnusableDevModes(true);

    const std::vector<crG3DDeviceRecord>& records = selector->GetDeviceRecords();
    std::printf("%zu found.\n\n", records.size());
    for (const crG3DDeviceRecord& record : records) {
        PrintText(record.GetDriverName());
        std::fputs(" (", stdout);
        PrintText(record.GetDriverVersion());
        std::fputs(") - ", stdout);
        PrintText(record.GetDeviceDesc());
        std::fputc('\n', stdout);
        for (const crG3DDeviceMode& mode : record.GetModes())
            std::printf("    %ux%u (%u-bit color)\n", mode.GetWidth(), mode.GetHeight(),
                        mode.GetColorDepth());
        std::fputc('\n', stdout);
    }
    const bool written = crToolOutput::Finish("crG3DDeviceDumper");

    selector = nullptr;
    voDisplayHelper::SetInstance(nullptr);
    return written ? 0 : 1;
}
