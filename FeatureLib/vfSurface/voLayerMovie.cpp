/*
 * Turns animation time into a frame number on each Eval and calls the subclass's fetch only when
 * that number changes. A fetch that ends the movie clears fMovieName, and from then on Eval
 * returns just the base animation's dirty bits until a name is set again.
 */
#include "vfSurface/voLayerMovie.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "crGDeviceRef.h"
#include "voGImage/voBitmap.h"
#include "voStatusLog/voStatusLog.h"

#include <vector>

voLayerMovie::voLayerMovie() {
    IOwnChannels(kTexture);
}

voLayerMovie::~voLayerMovie() {
    // The frame bitmap is the layer's own.
    if (fTexture && *fTexture) {
        (*fTexture)->UnRef();
        *fTexture = nullptr;
    }
}

uint32_t voLayerMovie::Eval(double secs, uint32_t frame, uint32_t ignore) {
    const uint32_t dirty = voLayerAnimation::Eval(secs, frame, ignore);
    if (!fMovieName.IsValid() || (ignore & kTexture))
        return dirty;

    const int32_t n = ISecsToFrame(fTimeConvert.WorldToAnimTime(secs));
    if (n != fCurrentFrame) {
        // Set before the fetch, since IGetCurrentFrame takes the frame number from here.
        fCurrentFrame = n;
        if (IGetCurrentFrame())
            fMovieName = voFileName();
        voBitmap* bitmap = fTexture ? *fTexture : nullptr;
        if (bitmap && bitmap->GetDeviceRef())
            bitmap->GetDeviceRef()->SetDirty(true);
    } else if (fTimeConvert.IsStopped()) {
        // Reached at each evaluation while time stands still on the same frame, so IRelease must
        // bear repeated calls.
        IRelease();
    }
    return dirty | kTexture;
}

void voLayerMovie::DefaultMovie() {
    fMovieName = voFileName();
    fCurrentFrame = -1;
    fLength = 0.f;
    fWidth = 32;
    fHeight = 32;
}

void voLayerMovie::Read(crStream* stream, crResMgr* mgr) {
    voLayerAnimation::Read(stream, mgr);

    crCheckedReader in(stream);
    uint32_t len = 0;
    // The length is checked against the bytes left before the buffer is made, so a damaged count
    // cannot force a huge allocation.
    if (!in.LE32(&len) || !in.Fits(len, 1)) {
        voStatusLog::RefuseRecord(ClassName(), "movie name longer than the record");
        return;
    }
    std::vector<char> bytes(len);
    if (len && !in.Bytes(len, bytes.data())) {
        voStatusLog::RefuseRecord(ClassName(), "movie name cut short");
        return;
    }
    try {
        // Bad UTF-8 throws before the assignment, so fMovieName keeps the value it had.
        fMovieName = ST::string(bytes.data(), bytes.size(), ST::check_validity);
    } catch (const ST::unicode_error&) {
        voStatusLog::RefuseRecord(ClassName(), "movie name is not UTF-8");
    }
}

void voLayerMovie::Write(crStream* stream, crResMgr* mgr) {
    voLayerAnimation::Write(stream, mgr);
    const ST::string& name = fMovieName.AsString();
    stream->WriteLE32(static_cast<uint32_t>(name.size()));
    if (!name.empty())
        stream->Write(static_cast<uint32_t>(name.size()), name.c_str());
}
