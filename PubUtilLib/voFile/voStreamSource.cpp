/*
 * Keeps named streams in a map under one lock, with each name normalised before the map is touched
 * so that storing and looking up use the same key. The directory and extension are split off at
 * insertion, which lets the listing compare them without parsing names again.
 */
#include "voFile/voStreamSource.h"

voStreamSource* voStreamSource::GetInstance() {
    static voStreamSource instance;
    return &instance;
}

voStreamSource::~voStreamSource() {
    std::lock_guard<std::mutex> lock(fMutex);
    fFileData.clear();
}

bool voStreamSource::InsertFile(const voFileName& name, std::unique_ptr<crStream>&& stream) {
    const voFileName normalised = name.Normalize('/');
    std::lock_guard<std::mutex> lock(fMutex);
    // Looked up before the move, so a duplicate leaves the caller's stream untouched.
    if (fFileData.find(normalised) != fFileData.end())
        return false;
    fileData& entry = fFileData[normalised];
    entry.fFilename = normalised;
    entry.fDir = normalised.StripFileName();
    entry.fExt = normalised.GetFileExt();
    entry.fStream = std::move(stream);
    return true;
}

crStream* voStreamSource::GetFile(const voFileName& name) {
    const voFileName normalised = name.Normalize('/');
    std::lock_guard<std::mutex> lock(fMutex);
    auto it = fFileData.find(normalised);
    // The pointer is borrowed: it dangles once Cleanup or the destructor empties the table.
    return it == fFileData.end() ? nullptr : it->second.fStream.get();
}

std::vector<voFileName> voStreamSource::GetListOfNames(const voFileName& dir,
                                                       const ST::string& ext) {
    const voFileName normalisedDir = dir.Normalize('/');
    std::lock_guard<std::mutex> lock(fMutex);
    std::vector<voFileName> names;
    for (const auto& [key, entry] : fFileData) {
        if (entry.fDir.AsString().compare_i(normalisedDir.AsString()) == 0 &&
            entry.fExt.compare_i(ext) == 0)
            names.push_back(entry.fFilename);
    }
    return names;
}

void voStreamSource::Cleanup() {
    std::lock_guard<std::mutex> lock(fMutex);
    fFileData.clear();
}
