// voPythonPack: the reader of script packs.
//
// A pack is a count, an index of (safe-string name, offset) entries and, at
// each offset, a 32-bit size and one marshalled code object. The client's
// packs sit in the folder "python" of the data-file table (voStreamSource),
// which owns their streams; this reader indexes every pack once, on the
// first question, and merges the indexes: of several packs holding a name
// the one newest on disk wins, at equal times the first in the table's order,
// and within a pack the first occurrence.
//
// Packs come from outside, so the index is read bounded: the count, every
// name and every offset must fit the stream, or the whole pack is refused
// with one line and skipped. Stream errors never reach the interpreter: a
// record that cannot be read gives no code.
//
// Main thread only, with the interpreter lock held for OpenPacked.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "CoreLib/stString.h"

#include <cstdint>
#include <map>
#include <vector>

class crStream;

struct voPackOffsetInfo {
    uint32_t fOffset = 0;      // the entry's code record, from the start of the pack
    uint32_t fStreamIndex = 0; // its pack in fPackStreams
};

class voPythonPack {
public:
    // The process's reader, made on first use, gone at process exit.
    static voPythonPack& Instance();

    // A reader of its own over streams the caller owns (the fuzz target and
    // the tests use one; the engine uses Instance).
    voPythonPack() = default;
    voPythonPack(const voPythonPack&) = delete;
    voPythonPack& operator=(const voPythonPack&) = delete;

    // Indexing
    // Indexes the table's packs on the first call; true when at least one
    // pack was indexed.
    bool Open();
    // Indexes one pack with its disk time; false (and the pack refused with a
    // line in "resources.log") when its index does not fit the stream.
    bool IndexPack(crStream* stream, uint64_t diskTime);

    // Look-ups
    bool IsPacked(const ST::string& moduleName);
    // The entry's code object (owned), or null: not indexed, size not
    // positive, a record that does not fit, or marshal data that does not
    // load (then the interpreter's error is pending).
    PyObject* OpenPacked(const ST::string& moduleName);
    // The indexed entry names, in name order.
    std::vector<ST::string> GetEntryNames() const;

private:
    std::vector<crStream*> fPackStreams; // not owned: the data-file table's
    std::vector<uint64_t> fPackTimes;    // disk time of each pack, by stream index
    bool fPackNotFound = false;          // an indexing pass found no pack
    std::map<ST::string, voPackOffsetInfo> fFileOffsets;
};

namespace PythonPack {
// True when the packs hold the module as a plain entry ("{name}.py").
bool IsItPythonPacked(const ST::string& moduleName);
} // namespace PythonPack
