#include "vfPython/voPythonPack.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "CoreLib/voFileSystem.h"
#include "voFile/voStreamSource.h"
#include "voStatusLog/voStatusLog.h"

#include <marshal.h>

#include <climits>
#include <cstdint>
#include <exception>
#include <string>

namespace {

// The smallest index entry: an empty name's length word and the offset.
constexpr uint32_t kMinEntryBytes = 2 + 4;

// The interpreter's unmarshaller sizes tuples, lists, sets and long integers
// by the count in the data before it reads their items, so a few bytes can
// ask for gigabytes. This pass walks the same format first and accepts only
// data whose every count fits in the bytes that follow, nested no deeper than
// the unmarshaller itself allows. It follows the types marshal version 4
// writes; anything else is refused, as the unmarshaller would refuse it.
class MarshalScan {
public:
    MarshalScan(const uint8_t* data, size_t size) : fPos(data), fEnd(data + size) {}

    bool Object() {
        if (++fDepth > kMaxDepth)
            return false;
        const bool fits = IObject();
        --fDepth;
        return fits;
    }

private:
    static constexpr int kMaxDepth = 2000; // the unmarshaller's own nesting limit

    size_t Left() const { return static_cast<size_t>(fEnd - fPos); }
    bool Skip(size_t count) {
        if (count > Left())
            return false;
        fPos += count;
        return true;
    }
    bool Byte(uint8_t* value) {
        if (Left() < 1)
            return false;
        *value = *fPos++;
        return true;
    }
    bool Int32(int32_t* value) {
        if (Left() < 4)
            return false;
        *value = static_cast<int32_t>(
            static_cast<uint32_t>(fPos[0]) | static_cast<uint32_t>(fPos[1]) << 8 |
            static_cast<uint32_t>(fPos[2]) << 16 | static_cast<uint32_t>(fPos[3]) << 24);
        fPos += 4;
        return true;
    }
    // A 32-bit count of items of at least one byte each.
    bool Count(int32_t* count) {
        return Int32(count) && *count >= 0 && static_cast<size_t>(*count) <= Left();
    }
    bool Items(int32_t count) {
        for (int32_t i = 0; i < count; ++i)
            if (!Object())
                return false;
        return true;
    }
    bool SizedBytes() {
        int32_t count = 0;
        return Count(&count) && Skip(static_cast<size_t>(count));
    }
    bool ShortBytes() {
        uint8_t count = 0;
        return Byte(&count) && Skip(count);
    }

    bool IObject() {
        uint8_t code = 0;
        if (!Byte(&code))
            return false;
        int32_t count = 0;
        uint8_t small = 0;
        switch (code & 0x7F) { // the top bit only marks the object for back-references
        case '0':              // the end of a dictionary
        case 'N':
        case 'F':
        case 'T':
        case 'S':
        case '.':
            return true;
        case 'i':
        case 'r':
            return Skip(4);
        case 'g':
            return Skip(8);
        case 'y':
            return Skip(16);
        case 'f':
            return ShortBytes();
        case 'x':
            return ShortBytes() && ShortBytes();
        case 'l': // 15-bit digits, two bytes each; the sign is the count's
            if (!Int32(&count) || count == INT32_MIN)
                return false;
            return Skip(2 * static_cast<size_t>(count < 0 ? -count : count));
        case 's':
        case 't':
        case 'u':
        case 'a':
        case 'A':
            return SizedBytes();
        case 'z':
        case 'Z':
            return ShortBytes();
        case ')':
            return Byte(&small) && Items(small);
        case '(':
        case '[':
        case '<':
        case '>':
            return Count(&count) && Items(count);
        case '{':
            for (;;) {
                if (Left() < 1)
                    return false;
                if ((*fPos & 0x7F) == '0') {
                    ++fPos;
                    return true;
                }
                if (!Object() || !Object())
                    return false;
            }
        case 'c':
            // Five 32-bit fields; code, constants, names, local names and
            // kinds, file name, name, qualified name; the first line; the
            // line table and the exception table.
            return Skip(20) && Object() && Object() && Object() && Object() && Object() &&
                   Object() && Object() && Object() && Skip(4) && Object() && Object();
        default:
            return false;
        }
    }

    const uint8_t* fPos;
    const uint8_t* fEnd;
    int fDepth = 0;
};

struct IndexEntry {
    ST::string fName;
    uint32_t fOffset;
};

} // namespace

voPythonPack& voPythonPack::Instance() {
    static voPythonPack instance;
    return instance;
}

bool voPythonPack::Open() {
    if (!fPackStreams.empty())
        return true;
    if (fPackNotFound)
        return false;
    fPackNotFound = true;

    voStreamSource* table = voStreamSource::GetInstance();
    for (const voFileName& name : table->GetListOfNames("python", "pak")) {
        crStream* stream = table->GetFile(name);
        if (!stream)
            continue;
        // The updater writes each pack it downloads beside the program too;
        // the newer copy of a module wins, so a pack patched on disk serves
        // the modules it holds.
        const voFileInfo info(name);
        IndexPack(stream, info.Exists() ? info.ModifyTime() : 0);
    }
    return !fPackNotFound;
}

bool voPythonPack::IndexPack(crStream* stream, uint64_t diskTime) {
    std::vector<IndexEntry> entries;
    try {
        stream->Rewind();
        crCheckedReader reader(stream);
        const uint32_t eof = stream->GetEOF();
        uint32_t count = 0;
        if (!reader.LE32(&count) || !reader.Fits(count, kMinEntryBytes)) {
            voStatusLog::RefuseRecord("voPythonPack", "entry count does not fit the pack");
            return false;
        }
        entries.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            IndexEntry entry;
            if (!reader.SafeString(&entry.fName, ST::check_validity) ||
                !reader.LE32(&entry.fOffset)) {
                voStatusLog::RefuseRecord("voPythonPack", "index entry cut short");
                return false;
            }
            // Every record begins with its 4-byte size inside the pack.
            if (eof < 4 || entry.fOffset > eof - 4) {
                voStatusLog::RefuseRecord("voPythonPack",
                                          ST::format("offset {} of '{}' lies outside the pack",
                                                     entry.fOffset, entry.fName));
                return false;
            }
            entries.push_back(std::move(entry));
        }
    } catch (const std::exception& error) {
        voStatusLog::RefuseRecord("voPythonPack", ST::format("pack unreadable: {}", error.what()));
        return false;
    }

    fPackNotFound = false;
    const auto index = static_cast<uint32_t>(fPackStreams.size());
    // Known before merging, so that a name repeated within this pack meets
    // an equal time and its first occurrence stays.
    fPackStreams.push_back(stream);
    fPackTimes.push_back(diskTime);
    for (IndexEntry& entry : entries) {
        auto found = fFileOffsets.find(entry.fName);
        if (found == fFileOffsets.end())
            fFileOffsets.emplace(std::move(entry.fName), voPackOffsetInfo{entry.fOffset, index});
        else if (fPackTimes[found->second.fStreamIndex] < diskTime)
            found->second = voPackOffsetInfo{entry.fOffset, index};
    }
    return true;
}

bool voPythonPack::IsPacked(const ST::string& moduleName) {
    if (!Open())
        return false;
    return fFileOffsets.count(moduleName + ".py") != 0;
}

PyObject* voPythonPack::OpenPacked(const ST::string& moduleName) {
    if (!Open())
        return nullptr;
    auto found = fFileOffsets.find(moduleName + ".py");
    if (found == fFileOffsets.end())
        return nullptr;
    crStream* stream = fPackStreams[found->second.fStreamIndex];
    std::string code;
    try {
        stream->SetPosition(found->second.fOffset);
        crCheckedReader reader(stream);
        uint32_t size = 0;
        if (!reader.LE32(&size) || static_cast<int32_t>(size) <= 0 || !reader.Fits(size, 1))
            return nullptr;
        code.resize(size);
        if (!reader.Bytes(size, code.data()))
            return nullptr;
    } catch (const std::exception&) {
        return nullptr;
    }
    if (!MarshalScan(reinterpret_cast<const uint8_t*>(code.data()), code.size()).Object()) {
        PyErr_SetString(PyExc_ValueError, "bad marshal data (a count does not fit the record)");
        return nullptr;
    }
    return PyMarshal_ReadObjectFromString(code.data(), static_cast<Py_ssize_t>(code.size()));
}

std::vector<ST::string> voPythonPack::GetEntryNames() const {
    std::vector<ST::string> names;
    names.reserve(fFileOffsets.size());
    for (const auto& [name, info] : fFileOffsets)
        names.push_back(name);
    return names;
}

bool PythonPack::IsItPythonPacked(const ST::string& moduleName) {
    return voPythonPack::Instance().IsPacked(moduleName);
}
