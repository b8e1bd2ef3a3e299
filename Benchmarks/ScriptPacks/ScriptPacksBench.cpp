// Importing 1,000 modules from one script pack through the client's
// interpreter, as the import statement does (the packed-module finder on
// sys.meta_path after the interpreter's own finders, the index look-up, the
// ModuleSpec, the positioned read from the data-file table, unmarshalling,
// running the code in a new module and registering it in sys.modules).
//
// Its floor is the same work done the plainest way: look the entry up in an
// ordered index, read it from the pack's stream at its offset, unmarshal it,
// run it in a new module and register the module, which stays as an imported
// one does. The ratio is what the finder, the loader and the interpreter's
// import system add. A second, smaller floor unmarshals and runs the same
// bytes held in memory into a dictionary that is dropped at once; it keeps
// no module alive, so it leaves out the work of every object the modules
// hold. Each round starts by forgetting the modules of the round before and
// collecting them, timed on every side: the garbage an import leaves (its
// classes hold cycles) is part of what it costs.
#define PY_SSIZE_T_CLEAN
#include <Python.h>
#include <marshal.h>

#include "CoreLib/crStream.h"
#include "support/MedianTimeReporter.h"
#include "vfPython/PythonInterface.h"
#include "voFile/voStreamSource.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kModules = 1000;

std::vector<std::string> gNames;     // "benchmod0" ...
std::vector<std::string> gMarshaled; // the code of each, as packed

std::string Source(int i) {
    return "X = " + std::to_string(i) +
           "\n"
           "def f(a):\n    return a + X\n"
           "class C:\n    def m(self):\n        return f(1)\n"
           "TABLE = {'name': 'benchmod', 'index': X, 'items': [X, X + 1, X + 2]}\n";
}

void PutLE32(std::string& bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Compiles the modules in a short-lived interpreter, as the packer does, and
// lays them out in the pack format.
std::string MakePack() {
    PyConfig config;
    PyConfig_InitIsolatedConfig(&config);
    config.site_import = 0;
    config.optimization_level = 2;
    const PyStatus status = Py_InitializeFromConfig(&config);
    PyConfig_Clear(&config);
    if (PyStatus_Exception(status))
        return {};
    for (int i = 0; i < kModules; ++i) {
        gNames.push_back("benchmod" + std::to_string(i));
        PyObject* code = PythonInterface::CompileString(Source(i).c_str(), gNames.back().c_str());
        PyObject* bytes = code ? PyMarshal_WriteObjectToString(code, 4) : nullptr;
        if (!bytes)
            return {};
        gMarshaled.emplace_back(PyBytes_AsString(bytes), static_cast<size_t>(PyBytes_Size(bytes)));
        Py_DECREF(bytes);
        Py_DECREF(code);
    }
    Py_FinalizeEx();

    uint32_t offset = 4;
    for (const std::string& name : gNames)
        offset += 2 + static_cast<uint32_t>(name.size() + 3) + 4;
    std::string pack;
    PutLE32(pack, kModules);
    for (int i = 0; i < kModules; ++i) {
        const std::string entry = gNames[i] + ".py";
        const uint16_t word = static_cast<uint16_t>(entry.size() | 0xF000);
        pack.push_back(static_cast<char>(word & 0xFF));
        pack.push_back(static_cast<char>(word >> 8));
        for (char c : entry)
            pack.push_back(static_cast<char>(~c));
        PutLE32(pack, offset);
        offset += 4 + static_cast<uint32_t>(gMarshaled[i].size());
    }
    for (const std::string& code : gMarshaled) {
        PutLE32(pack, static_cast<uint32_t>(code.size()));
        pack += code;
    }
    return pack;
}

// At the start of each round: the modules of the last round leave
// sys.modules, and the collector frees them (their classes hold cycles).
void ForgetModules() {
    PyObject* modules = PyImport_GetModuleDict();
    for (const std::string& name : gNames)
        if (PyDict_DelItemString(modules, name.c_str()) < 0)
            PyErr_Clear();
    PyGC_Collect();
}

// Where the import stood above twice its floor (about 2.3 to 2.6; 1.6 to
// 2.0 on a busy machine once the program ran with the client's threads and
// both floors kept their modules). A profile: 91% of the time inside the interpreter's library (its
// bytecode loop 14%, running the import system's own Python code: the module locks, the search of
// sys.meta_path through the interpreter's own finders before the pack's, the ModuleSpec,
// module_from_spec and the module's attributes, then running the module's code as the floor does),
// 5% the C library, 3% the pack's finder and loader themselves. An import statement goes through
// that machinery whoever finds the module; the floor skips it and runs the
// unmarshalled code into a module of its own, which is what the engine's
// part of the work costs at the least.
void BM_ImportFromPack(benchmark::State& state) {
    if (!PythonInterface::IsRunning()) {
        state.SkipWithError("interpreter not running");
        return;
    }
    for (auto _ : state) {
        ForgetModules();
        for (const std::string& name : gNames) {
            // What the import statement calls for an absolute import.
            PyObject* module =
                PyImport_ImportModuleLevel(name.c_str(), nullptr, nullptr, nullptr, 0);
            if (!module) {
                PyErr_Print();
                state.SkipWithError("import failed");
                return;
            }
            Py_DECREF(module);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kModules);
}
BENCHMARK(BM_ImportFromPack)->Unit(benchmark::kMillisecond)->Repetitions(5);

// Both floors: marshalled code run into a new module, which is registered
// in sys.modules and stays there (as an imported module does) until the
// next round forgets it. False, with the error printed, when it fails.
bool RunIntoModule(const std::string& name, const char* bytes, size_t size) {
    PyObject* code = PyMarshal_ReadObjectFromString(bytes, static_cast<Py_ssize_t>(size));
    PyObject* module = code ? PyModule_New(name.c_str()) : nullptr;
    PyObject* dict = module ? PyModule_GetDict(module) : nullptr;
    PyObject* result = nullptr;
    if (dict && PyDict_SetItemString(dict, "__builtins__", PyEval_GetBuiltins()) == 0)
        result = PyEval_EvalCode(code, dict, dict);
    const bool ok =
        result && PyDict_SetItemString(PyImport_GetModuleDict(), name.c_str(), module) == 0;
    if (!ok)
        PyErr_Print();
    Py_XDECREF(result);
    Py_XDECREF(module);
    Py_XDECREF(code);
    return ok;
}

// The smaller floor: the same bytes from memory, each run into a module that
// is registered and kept.
bool InMemoryRound() {
    ForgetModules();
    for (size_t i = 0; i < gNames.size(); ++i) {
        if (!RunIntoModule(gNames[i], gMarshaled[i].data(), gMarshaled[i].size()))
            return false;
    }
    return true;
}

void BM_UnmarshalAndExecInMemory(benchmark::State& state) {
    if (!PythonInterface::IsRunning()) {
        state.SkipWithError("interpreter not running");
        return;
    }
    for (auto _ : state) {
        if (!InMemoryRound()) {
            state.SkipWithError("run failed");
            return;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kModules);
}
BENCHMARK(BM_UnmarshalAndExecInMemory)->Unit(benchmark::kMillisecond)->Repetitions(5);

// The floor: what an import from a pack has to do, the plainest way. The
// entry is looked up in an ordered index and read from the pack's bytes at
// its offset (a length, then the code), then run into a registered module.
std::string gPack;
std::map<std::string, uint32_t> gIndex; // entry name -> record offset

bool PackRound() {
    ForgetModules();
    for (const std::string& name : gNames) {
        const auto found = gIndex.find(name + ".py");
        if (found == gIndex.end() || gPack.size() - found->second < 4)
            return false;
        const auto* at = reinterpret_cast<const unsigned char*>(gPack.data()) + found->second;
        const uint32_t size = at[0] | at[1] << 8 | at[2] << 16 | uint32_t(at[3]) << 24;
        if (gPack.size() - found->second - 4 < size)
            return false;
        if (!RunIntoModule(name, reinterpret_cast<const char*>(at + 4), size))
            return false;
    }
    return true;
}

void BM_ReadRunAndRegisterModules(benchmark::State& state) {
    if (!PythonInterface::IsRunning()) {
        state.SkipWithError("interpreter not running");
        return;
    }
    for (auto _ : state) {
        if (!PackRound()) {
            state.SkipWithError("run failed");
            return;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kModules);
}
BENCHMARK(BM_ReadRunAndRegisterModules)->Unit(benchmark::kMillisecond)->Repetitions(5);

// The names each registered module defines (its dictionary's keys without
// the double-underscore ones), in module order.
std::vector<std::vector<std::string>> RegisteredNames() {
    std::vector<std::vector<std::string>> all;
    PyObject* modules = PyImport_GetModuleDict();
    for (const std::string& name : gNames) {
        std::vector<std::string>& names = all.emplace_back();
        PyObject* module = PyDict_GetItemString(modules, name.c_str());
        PyObject* dict = module ? PyModule_GetDict(module) : nullptr;
        PyObject* key = nullptr;
        PyObject* value = nullptr;
        for (Py_ssize_t pos = 0; dict && PyDict_Next(dict, &pos, &key, &value);) {
            const char* text = PyUnicode_Check(key) ? PyUnicode_AsUTF8(key) : nullptr;
            if (text && std::strncmp(text, "__", 2) != 0)
                names.emplace_back(text);
        }
        std::sort(names.begin(), names.end());
    }
    return all;
}

// Each floor's modules define what the imported ones do. Prints what
// differs.
bool FloorsMatchImport() {
    ForgetModules();
    for (const std::string& name : gNames) {
        PyObject* module = PyImport_ImportModuleLevel(name.c_str(), nullptr, nullptr, nullptr, 0);
        if (!module) {
            PyErr_Print();
            return false;
        }
        Py_DECREF(module);
    }
    const auto imported = RegisteredNames();
    const bool packSame = PackRound() && RegisteredNames() == imported;
    const bool memorySame = InMemoryRound() && RegisteredNames() == imported;
    ForgetModules();
    if (!packSame || !memorySame || imported.empty() || imported.front().empty())
        std::fprintf(stderr, "a floor's modules differ from the imported ones\n");
    return packSame && memorySame && !imported.empty() && !imported.front().empty();
}

class FloorReporter : public MedianTimeReporter {
protected:
    void PrintRatios() override {
        PrintTimeRatio("import from pack", "read, run and register", "BM_ImportFromPack",
                       "BM_ReadRunAndRegisterModules");
        PrintTimeRatio("import from pack", "in memory, modules kept", "BM_ImportFromPack",
                       "BM_UnmarshalAndExecInMemory");
    }
};

} // namespace

int main(int argc, char** argv) {
    // The script log goes to a user data folder of the run's own.
    char folder[] = "/tmp/scriptpacksbench-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    setenv("XDG_CONFIG_HOME", folder, 1);

    std::string pack = MakePack();
    if (pack.empty()) {
        std::fprintf(stderr, "could not compile the benchmark modules\n");
        return 1;
    }
    auto stream = std::make_unique<crRAMStream>();
    stream->Write(static_cast<uint32_t>(pack.size()), pack.data());
    stream->Rewind();
    voStreamSource::GetInstance()->InsertFile("python/bench.pak", std::move(stream));
    // The floor's own copy of the pack and its index.
    gPack = pack;
    uint32_t offset = 4;
    for (const std::string& name : gNames)
        offset += 2 + static_cast<uint32_t>(name.size() + 3) + 4;
    for (int i = 0; i < kModules; ++i) {
        gIndex[gNames[i] + ".py"] = offset;
        offset += 4 + static_cast<uint32_t>(gMarshaled[i].size());
    }
    PythonInterface::initPython();

    FloorReporter reporter;
    const int result = PythonInterface::IsRunning() && FloorsMatchImport()
                           ? RunBenchmarksWith(argc, argv, reporter)
                           : 1;
    PythonInterface::WeAreInShutdown();
    PythonInterface::finiPython();
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    return result;
}
