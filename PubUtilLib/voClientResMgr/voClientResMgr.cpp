#include "voClientResMgr/voClientResMgr.h"

#include "CoreLib/crUNIXStream.h"
#include "voGImage/voJPEG.h"
#include "voGImage/voMipmap.h"
#include "voGImage/voPNG.h"

#include <exception>
#include <string>

namespace {

constexpr uint32_t kResourceVersion = 1;

uint32_t ILeft(crStream& stream) {
    const uint32_t eof = stream.GetEOF();
    const uint32_t position = stream.GetPosition();
    return position < eof ? eof - position : 0;
}

// A u32 of the file, or false when fewer than four bytes are left.
bool IReadLE32(crStream& stream, uint32_t* value) {
    if (ILeft(stream) < 4)
        return false;
    *value = stream.ReadLE32();
    return true;
}

} // namespace

voClientResMgr& voClientResMgr::Instance() {
    static voClientResMgr instance;
    return instance;
}

bool voClientResMgr::ILoadResources(const voFileName& fileName) {
    crUNIXStream file;
    if (!file.Open(fileName, "rb"))
        return false;

    uint32_t header = 0, version = 0, count = 0;
    if (!IReadLE32(file, &header) || !IReadLE32(file, &version) || version != kResourceVersion ||
        !IReadLE32(file, &count)) {
        return false;
    }

    // The count is only a loop bound: each entry is checked as it comes, and
    // the loop ends with the file.
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t nameLength = 0;
        if (!IReadLE32(file, &nameLength) || ILeft(file) < nameLength ||
            ILeft(file) - nameLength < 4) {
            return false;
        }
        std::string bytes(nameLength, '\0');
        if (file.Read(nameLength, bytes.data()) != nameLength)
            return false;
        ST::string name;
        try {
            name = ST::string(bytes, ST::check_validity);
        } catch (const std::exception&) {
            return false;
        }

        // The size field: where the data ends, whatever the image reader does.
        const uint32_t sizeField = file.GetPosition();
        uint32_t size = 0;
        if (!IReadLE32(file, &size) || ILeft(file) < size)
            return false;
        const uint32_t dataEnd = sizeField + 4 + size;

        const ptrdiff_t dot = name.find_last('.');
        const ST::string ext = dot >= 0 ? name.substr(dot + 1) : ST::string();
        voMipmap* image = nullptr;
        if (ext == "png") {
            // The PNG's own structure says where it ends; a PNG that does not
            // decode leaves the reader anywhere, so the size takes over.
            image = voPNG::Instance().IRead(&file);
            if (!image)
                file.SetPosition(dataEnd);
        } else if (ext == "jpg") {
            file.SetPosition(sizeField);
            image = voJPEG::Instance().IRead(&file);
            file.SetPosition(dataEnd);
        } else {
            file.SetPosition(dataEnd);
        }
        ClientResources[name] = crRef<voMipmap>(image, crStealRef);
    }
    return true;
}

voMipmap* voClientResMgr::getResource(const ST::string& resname) const {
    auto it = ClientResources.find(resname);
    return it == ClientResources.end() ? nullptr : it->second.Get();
}

std::vector<ST::string> voClientResMgr::getResourceNames() const {
    std::vector<ST::string> names;
    names.reserve(ClientResources.size());
    for (const auto& [name, image] : ClientResources)
        names.push_back(name);
    return names;
}
