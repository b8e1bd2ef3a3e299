/*
 * Gives scripts line-based reading and writing of files. Open turns the name a script gives into a
 * path under the user data folder, picks a reader or writer from the flag letters and keeps it in
 * fStream. ReadLines cuts the bytes into checked UTF-8 lines, which IReadLines copies into a
 * Python list; IWriteLines gathers a list's texts and hands them to WriteText. Without a
 * successful Open first, readlines returns an empty list and writelines returns False.
 */
#include "vfPython/pyStream.h"

#include "vfPython/PythonInterface.h"
#include "vfPython/pyGlue.h"

#include "CoreLib/voFileSystem.h"
#include "voFile/voEncryptedStream.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace {

using ptStream = pyGlue::Wrapper<pyStream>;

pyStream* IThis(PyObject* self) {
    return reinterpret_cast<ptStream*>(self)->fThis;
}

int IInitNothing(PyObject*, PyObject*, PyObject*) {
    return 0;
}

bool ILineEnd(char c) {
    return c == '\r' || c == '\n' || c == '\0';
}

PyObject* IOpen(PyObject* self, PyObject* args) {
    voFileName fileName;
    ST::string flags;
    if (!PyArg_ParseTuple(args, "O&O&", PyUnicode_PlFileNameDecoder, &fileName,
                          PyUnicode_STStringConverter, &flags)) {
        PyErr_SetString(PyExc_TypeError, "open expects a pathlike object or string, and a string");
        return nullptr;
    }
    return PyBool_FromLong(IThis(self)->Open(fileName, flags) ? 1 : 0);
}

PyObject* IReadLines(PyObject* self, PyObject*) {
    const std::vector<ST::string> lines = IThis(self)->ReadLines();
    pyObjectRef list(PyList_New(static_cast<Py_ssize_t>(lines.size())));
    if (!list)
        return nullptr;
    for (size_t i = 0; i < lines.size(); ++i) {
        PyObject* line = voPython::ConvertFrom(lines[i]);
        if (!line)
            return nullptr;
        // PyList_SET_ITEM takes over the reference to line, so it is not released here. After an
        // early return the slots not yet filled are null, which list deallocation allows.
        PyList_SET_ITEM(list.Get(), static_cast<Py_ssize_t>(i), line);
    }
    return list.Release();
}

PyObject* IWriteLines(PyObject* self, PyObject* args) {
    PyObject* lines = nullptr;
    bool ok = PyArg_ParseTuple(args, "O", &lines) && PyList_Check(lines);
    // Every element is checked before anything is written.
    std::vector<std::pair<const char*, Py_ssize_t>> texts;
    for (Py_ssize_t i = 0; ok && i < PyList_GET_SIZE(lines); ++i) {
        PyObject* item = PyList_GET_ITEM(lines, i);
        Py_ssize_t size = 0;
        // The UTF-8 bytes are cached in the string object and belong to it, so texts holds
        // borrowed pointers that last only while the string lives.
        const char* utf8 = PyUnicode_Check(item) ? PyUnicode_AsUTF8AndSize(item, &size) : nullptr;
        ok = utf8 != nullptr;
        if (ok)
            texts.emplace_back(utf8, size);
    }
    if (!ok) {
        PyErr_SetString(PyExc_TypeError, "writelines expects a list of strings");
        return nullptr;
    }
    pyStream* stream = IThis(self);
    // A bad list raises TypeError even on a closed stream, because this test comes after the
    // element checks.
    if (!stream->IsOpen())
        Py_RETURN_FALSE;
    for (const auto& [data, size] : texts)
        stream->WriteText(data, static_cast<size_t>(size));
    Py_RETURN_TRUE;
}

PyObject* IClose(PyObject* self, PyObject*) {
    IThis(self)->Close();
    Py_RETURN_NONE;
}

PyObject* IIsOpen(PyObject* self, PyObject*) {
    return PyBool_FromLong(IThis(self)->IsOpen() ? 1 : 0);
}

PyMethodDef sStreamMethods[] = {
    {"open", IOpen, METH_VARARGS,
     "Params: fileName,flags\nOpen a stream file for reading or writing"},
    {"readlines", IReadLines, METH_NOARGS, "Reads a list of strings from the file"},
    {"writelines", IWriteLines, METH_VARARGS, "Params: lines\nWrite a list of strings to the file"},
    {"close", IClose, METH_NOARGS, "Close the status log file"},
    {"isOpen", IIsOpen, METH_NOARGS, "Returns whether the stream file is currently opened"},
    {nullptr, nullptr, 0, nullptr},
};

pyGlue::ScriptType sStreamType({"Vosmar.vtStream", "A basic stream class", sizeof(ptStream),
                                pyGlue::WrapperNew<pyStream>, IInitNothing,
                                pyGlue::WrapperDealloc<pyStream>, sStreamMethods});

} // namespace

bool pyStream::IResolveScriptPath(const voFileName& name, voFileName* resolved) {
    namespace fs = std::filesystem;
    if (name.AsString().empty())
        return false;
    std::error_code error;
    fs::path root =
        fs::weakly_canonical(fs::path(voFileSystem::GetUserDataPath().AsString().c_str()), error);
    if (error || root.empty())
        return false;
    // Left in, a trailing separator would give the root an empty last component, and the
    // comparison below would fail for paths inside the folder.
    if (root.filename().empty())
        root = root.parent_path(); // a trailing separator
    fs::path path(name.AsString().c_str());
    if (path.is_relative())
        path = root / path;
    // Links of the part that exists are followed, so none leads out.
    const fs::path canonical = fs::weakly_canonical(path, error);
    if (error)
        return false;
    const auto [rootEnd, pathEnd] =
        std::mismatch(root.begin(), root.end(), canonical.begin(), canonical.end());
    // Strictly below the folder: the folder itself is no file.
    if (rootEnd != root.end() || pathEnd == canonical.end())
        return false;
    *resolved = voFileName(canonical.string().c_str());
    return true;
}

bool pyStream::Open(const voFileName& name, const ST::string& flags) {
    Close();
    if (name.AsString().empty() || flags.empty())
        return false;
    bool write = false;
    bool encrypt = false;
    // Letters other than w and e are ignored, and without a w the file is opened for reading: we
    // takes the encrypted branch, wb the last one, and e alone reads.
    for (char c : std::string_view(flags.data(), flags.size())) {
        if (c == 'w' || c == 'W')
            write = true;
        else if (c == 'e' || c == 'E')
            encrypt = true;
    }
    voFileName path;
    if (!IResolveScriptPath(name, &path))
        return false;
    if (!write) {
        fStream = voEncryptedStream::OpenEncryptedFile(path);
    } else if (encrypt) {
        // The default key only hides the text from casual reading.
        auto stream = std::make_unique<voEncryptedStream>();
        if (stream->Open(path, "wb"))
            fStream = std::move(stream);
    } else {
        fStream = voEncryptedStream::OpenEncryptedFileWrite(path);
    }
    return IsOpen();
}

std::vector<ST::string> pyStream::ReadLines(crStream* stream) {
    std::vector<ST::string> lines;
    std::string line;
    bool inLine = false;
    auto finish = [&]() {
        // A 5000-byte line arrives here as 4097 bytes and is cut to at most 4096 before the
        // validity check. The state below is reset even when the text is rejected, so the next
        // line starts empty.
        const size_t keep = ST::utf8_cut_length(line, kMaxLineBytes);
        try {
            lines.push_back(ST::string::from_utf8(line.data(), keep, ST::check_validity));
        } catch (const ST::unicode_error&) {
            if (voStatusLog* log = PythonInterface::GetLog())
                log->AddLine("vtStream.readlines skipped a line that is not UTF-8");
        }
        line.clear();
        inLine = false;
    };
    char buffer[4096];
    // line and inLine outlive each buffer, so a line split across two reads is joined.
    while (!stream->AtEnd()) {
        const uint32_t got = stream->Read(sizeof(buffer), buffer);
        // A read of nothing ends the loop even if AtEnd still says false; otherwise it could spin
        // forever.
        if (got == 0)
            break;
        for (uint32_t i = 0; i < got; ++i) {
            const char c = buffer[i];
            if (ILineEnd(c)) {
                // In a CR LF pair the CR ends the line and the LF finds inLine false, so no empty
                // line results.
                if (inLine)
                    finish();
                continue;
            }
            inLine = true;
            // One byte past the limit tells a cut line from a full one.
            if (line.size() <= kMaxLineBytes)
                line.push_back(c);
        }
    }
    if (inLine)
        finish();
    return lines;
}

bool pyStream::WriteText(const char* data, size_t size) {
    if (!fStream)
        return false;
    // The stream API counts in 32 bits; a longer text goes in pieces.
    while (size > 0) {
        // 0x40000000 bytes is 1 GiB, so a text of 2.5 GiB goes out as writes of 1, 1 and 0.5 GiB.
        // A size of 0 writes nothing and still returns true.
        const uint32_t chunk = static_cast<uint32_t>(std::min<size_t>(size, 0x40000000));
        fStream->Write(chunk, data);
        data += chunk;
        size -= chunk;
    }
    return true;
}

bool pyStream::Check(PyObject* obj) {
    return sStreamType.Check(obj);
}

pyStream* pyStream::ConvertFrom(PyObject* obj) {
    return sStreamType.CheckOrRaise(obj) ? IThis(obj) : nullptr;
}

void pyStream::AddVosmarClasses(PyObject* module) {
    sStreamType.AddTo(module);
}
