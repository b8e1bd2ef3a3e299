/*
 * Merges a partial state record into a kept one: both streams are parsed into the engine's
 * records, one is updated from the other, and the result is written out as a stream again. The
 * descriptions must be loaded first, because ReadRecord finds a record's description by the name
 * and version in its stream header.
 */
#include "support/servers/state/ServerStateMerge.h"

#include "CoreLib/crStream.h"
#include "voFile/voStreamSource.h"
#include "voSDL/voSDLMgr.h"
#include "voSDL/voStateDataRecord.h"

#include <memory>

namespace test {

namespace {

// The one record a stream holds, or null.
std::unique_ptr<voStateDataRecord> ReadRecord(const std::string& bytes) {
    crReadOnlyStream in(static_cast<int>(bytes.size()), bytes.data());
    ST::string name;
    int version = 0;
    if (!voStateDataRecord::ReadStreamHeader(&in, &name, &version))
        return nullptr;
    const voStateDescriptor* desc = voSDLMgr::GetInstance()->FindDescriptor(name, version);
    if (!desc)
        return nullptr;
    auto record = std::make_unique<voStateDataRecord>(desc);
    // Bytes left over after the record also make the stream unreadable, so two records run
    // together are refused.
    if (!record->Read(&in, 0.f, 0) || !in.AtEnd())
        return nullptr;
    return record;
}

} // namespace

bool LoadServerStateDescriptions(const std::vector<std::pair<std::string, std::string>>& files) {
    voSDLMgr* mgr = voSDLMgr::GetInstance();
    mgr->DeInit();
    for (const auto& [name, text] : files) {
        auto stream = std::make_unique<crRAMStream>();
        stream->Write(static_cast<uint32_t>(text.size()), text.data());
        // Writing left the position at the end, and the text has to be read from its first byte.
        stream->Rewind();
        // Refused when the name is there: the text first given stays.
        voStreamSource::GetInstance()->InsertFile(voFileName::Join(mgr->GetSDLDir(), name.c_str()),
                                                  std::move(stream));
    }
    mgr->Init();
    // One descriptor is enough for true, whichever text it came from; an empty list succeeds with
    // none.
    return files.empty() || !mgr->GetDescriptors().empty();
}

std::optional<std::string> MergeStateStreams(const std::string& kept, const std::string& incoming) {
    std::unique_ptr<voStateDataRecord> held = ReadRecord(kept);
    std::unique_ptr<voStateDataRecord> update = ReadRecord(incoming);
    if (!held || !update || !held->UpdateFrom(*update))
        return std::nullopt;
    crRAMStream out;
    // The header goes first, as ReadRecord expects, so the result can serve as the kept stream of
    // the next merge.
    held->WriteStreamHeader(&out);
    if (!held->Write(&out))
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetEOF());
}

} // namespace test
