#include "voClientResMgr/voClientResMgr.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crUNIXStream.h"
#include "CoreLib/stFormat.h"
#include "voGImage/voJPEG.h"
#include "voGImage/voMipmap.h"
#include "voGImage/voPNG.h"
#include "voStatusLog/voStatusLog.h"

#include <exception>
#include <string>

namespace {

constexpr uint32_t kResourceVersion = 1;

// A file that is not what it should be, in the one refusal line.
bool IRefuse(const voFileName& fileName, const ST::string& why) {
    voStatusLog::RefuseRecord("voClientResMgr", ST::format("{}: {}", fileName, why));
    return false;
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

    crCheckedReader reader(&file);
    uint32_t header = 0, version = 0, count = 0;
    if (!reader.LE32(&header) || !reader.LE32(&version))
        return IRefuse(fileName, "header cut short");
    if (version != kResourceVersion)
        return IRefuse(fileName, ST::format("version {} is not {}", version, kResourceVersion));
    if (!reader.LE32(&count))
        return IRefuse(fileName, "header cut short");

    // The count is only a loop bound: each entry is checked as it comes, and
    // the loop ends with the file.
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t nameLength = 0;
        if (!reader.LE32(&nameLength) || !reader.Fits(uint64_t(nameLength) + 4, 1))
            return IRefuse(fileName, ST::format("entry {} of {} cut short", i, count));
        std::string bytes(nameLength, '\0');
        if (!reader.Bytes(nameLength, bytes.data()))
            return IRefuse(fileName, ST::format("entry {} of {} cut short", i, count));
        ST::string name;
        try {
            name = ST::string(bytes, ST::check_validity);
        } catch (const std::exception&) {
            return IRefuse(fileName, ST::format("entry {} has a name that is not UTF-8", i));
        }

        // The size field: where the data ends, whatever the image reader does.
        const uint32_t sizeField = file.GetPosition();
        uint32_t size = 0;
        if (!reader.LE32(&size) || reader.Left() < size)
            return IRefuse(fileName, ST::format("entry {} ({}) cut short", i, name));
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
