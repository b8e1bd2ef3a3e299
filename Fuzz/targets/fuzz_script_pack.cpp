// A script pack indexed by the pack reader, then every entry's record read
// and unmarshalled. Packs are code: the client runs only packs the updater
// delivered, and nothing verifies bytecode, so what is read is never run.
#include "FuzzPython.h"
#include "FuzzSupport.h"

#include "vfPython/voPythonPack.h"

#include <cstdlib>

void fuzz::InitTarget() {
    // The interpreter unmarshals.
    fuzz::StartIsolatedPython();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<crRAMStream> stream = fuzz::StreamOf(data, size);
    voPythonPack reader;
    if (!reader.IndexPack(stream.get(), 0))
        return 0;
    for (const ST::string& name : reader.GetEntryNames()) {
        // Entries are looked up by module name, the entry name without ".py".
        if (!name.ends_with(".py"))
            continue;
        PyObject* code = reader.OpenPacked(name.left(name.size() - 3));
        Py_XDECREF(code);
        PyErr_Clear();
    }
    return 0;
}
