// Importing 1,000 modules from one script pack through the client's
// interpreter (the packed-module finder on sys.meta_path, the index look-up,
// the positioned read from the data-file table, unmarshalling and running
// the code in a new module), against the floor of unmarshalling and running
// the same bytes held in memory into a fresh dictionary. The ratio is what
// the import machinery and the pack reader add.
#define PY_SSIZE_T_CLEAN
#include <Python.h>
#include <marshal.h>

#include "CoreLib/crStream.h"
#include "support/LeastTimeReporter.h"
#include "vfPython/PythonInterface.h"
#include "voFile/voStreamSource.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

void ForgetModules() {
    PyObject* modules = PyImport_GetModuleDict();
    for (const std::string& name : gNames)
        if (PyDict_DelItemString(modules, name.c_str()) < 0)
            PyErr_Clear();
}

void BM_ImportFromPack(benchmark::State& state) {
    if (!PythonInterface::IsRunning()) {
        state.SkipWithError("interpreter not running");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        ForgetModules();
        state.ResumeTiming();
        for (const std::string& name : gNames) {
            PyObject* module = PyImport_ImportModule(name.c_str());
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
BENCHMARK(BM_ImportFromPack)->Unit(benchmark::kMillisecond);

// Floor: the same bytes from memory, unmarshalled and run into a dictionary.
void BM_UnmarshalAndExecInMemory(benchmark::State& state) {
    if (!PythonInterface::IsRunning()) {
        state.SkipWithError("interpreter not running");
        return;
    }
    PyObject* builtins = PyEval_GetBuiltins();
    for (auto _ : state) {
        for (const std::string& bytes : gMarshaled) {
            PyObject* code =
                PyMarshal_ReadObjectFromString(bytes.data(), static_cast<Py_ssize_t>(bytes.size()));
            PyObject* dict = PyDict_New();
            PyDict_SetItemString(dict, "__builtins__", builtins);
            PyObject* result = code ? PyEval_EvalCode(code, dict, dict) : nullptr;
            if (!result) {
                PyErr_Print();
                state.SkipWithError("run failed");
                return;
            }
            Py_DECREF(result);
            Py_DECREF(dict);
            Py_DECREF(code);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kModules);
}
BENCHMARK(BM_UnmarshalAndExecInMemory)->Unit(benchmark::kMillisecond);

class FloorReporter : public LeastTimeReporter {
protected:
    void PrintRatios() override {
        const double m = Least("BM_ImportFromPack"), f = Least("BM_UnmarshalAndExecInMemory");
        if (m <= 0. || f <= 0.)
            return;
        std::printf("\nRatio to the floor (same run):\n  import from pack / in memory %8.3f\n",
                    m / f);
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
    PythonInterface::initPython();

    FloorReporter reporter;
    const int result = RunBenchmarksWith(argc, argv, reporter);
    PythonInterface::WeAreInShutdown();
    PythonInterface::finiPython();
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    return result;
}
