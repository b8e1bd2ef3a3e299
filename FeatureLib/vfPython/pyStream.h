// pyStream and the script class vtStream: a file that a script reads or
// writes as lines of text, plain or in the encrypted-stream format.
//
// Scripts come from downloaded packs, so the files they may open are
// confined to the user data directory: a relative name starts there, and a
// name whose canonical path (links followed) leads outside it is refused.
// The object owns its stream; closing or freeing it closes the file (an
// enciphered file is written whole then). Main thread only, like all script
// code.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "CoreLib/crStream.h"
#include "CoreLib/stString.h"
#include "CoreLib/voFileName.h"

#include <memory>
#include <vector>

class pyStream {
public:
    // The longest line readlines keeps; the rest of a longer line is skipped.
    static constexpr size_t kMaxLineBytes = 4096;

    static bool Check(PyObject* obj);
    // The pyStream of a vtStream or subclass instance; else TypeError
    // "object is not a vtStream" and null.
    static pyStream* ConvertFrom(PyObject* obj);
    static void AddVosmarClasses(PyObject* module);

    // The file a script names, as a canonical path inside the user data
    // directory; false for an empty name or one that leads outside it.
    static bool IResolveScriptPath(const voFileName& name, voFileName* resolved);

    // Closes what is open, then opens name as the flags say (W writes, E
    // enciphers, case ignored); true when a stream is open afterwards.
    bool Open(const voFileName& name, const ST::string& flags);
    // The lines of the rest of the stream, without their line ends and
    // without empty lines. A line that is not UTF-8 is skipped (and noted in
    // the script log); empty without a stream.
    std::vector<ST::string> ReadLines() {
        return fStream ? ReadLines(fStream.get()) : std::vector<ST::string>();
    }
    // The same for any stream: the files scripts read come from anywhere.
    static std::vector<ST::string> ReadLines(crStream* stream);
    // False, nothing written, without a stream.
    bool WriteText(const char* data, size_t size);
    void Close() { fStream.reset(); }
    bool IsOpen() const { return fStream != nullptr; }

private:
    std::unique_ptr<crStream> fStream;
};
