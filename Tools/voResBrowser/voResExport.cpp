#include "Tools/voResBrowser/voResExport.h"

#include "CoreLib/crUNIXStream.h"
#include "vnKeyedObject/voKeyImp.h"
#include "voFile/voFileReplacer.h"
#include "voResMgr/voRegistryNode.h"
#include "voResMgr/voResManager.h"

#include <filesystem>
#include <system_error>

voResExport::Result voResExport::ReadRecord(voResManager* mgr, const voKey& key,
                                            std::vector<uint8_t>* bytes) {
    bytes->clear();
    const auto* imp = static_cast<const voKeyImp*>(key.GetKeyData());
    if (!imp)
        return kNoPage;
    const uint32_t start = imp->GetStartPos();
    const uint32_t length = imp->GetDataLen();
    if (length == 0)
        return kEmpty;

    voRegistryPageNode* page = mgr->FindPage(imp->GetUoid().GetLocation());
    if (!page)
        return kNoPage;
    crStream* stream = page->OpenStream();
    if (!stream)
        return kNoPage;

    // The file as it is now, not as the index was read: the page may have
    // been cut short since. A key without a record (start and length both
    // unknown) fails here too.
    Result result = kWritten;
    if (uint64_t(start) + length > stream->GetEOF()) {
        result = kBadRecord;
    } else {
        bytes->resize(length);
        stream->SetPosition(start);
        if (stream->Read(length, bytes->data()) != length) {
            bytes->clear();
            result = kReadFailed;
        }
    }
    page->CloseStream();
    return result;
}

voResExport::Result voResExport::SaveRecord(voResManager* mgr, const voKey& key,
                                            const voFileName& target) {
    std::vector<uint8_t> bytes;
    const Result read = ReadRecord(mgr, key, &bytes);
    if (read != kWritten)
        return read;

    voFileReplacer replacer(target);
    if (!replacer.Create())
        return kWriteFailed;
    {
        crUNIXStream out;
        if (!out.Open(replacer.GetTempName(), "wb"))
            return kWriteFailed;
        if (out.Write(static_cast<uint32_t>(bytes.size()), bytes.data()) != bytes.size())
            return kWriteFailed;
    }
    // The buffered file is flushed on close, which reports nothing: the
    // file's size says whether every byte reached it.
    std::error_code ec;
    const auto size = std::filesystem::file_size(replacer.GetTempName().AsString().c_str(), ec);
    if (ec || size != bytes.size())
        return kWriteFailed;
    return replacer.Commit() ? kWritten : kWriteFailed;
}
