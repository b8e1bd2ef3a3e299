/*
 * Keeps the process's list of loaded fonts and picks the closest one for a requested face, size
 * and flags. Custom fonts read from a folder are not put in the list directly: loading gives each
 * a key if it lacks one, then asks the resource manager to notify this cache. The list changes
 * only in the message handler, on the reference messages that result. Lookups therefore see a font
 * only once its message has arrived.
 */
#include "voGImage/voFontCache.h"

#include "CoreLib/crUNIXStream.h"
#include "CoreLib/stFormat.h"
#include "CoreLib/voFileSystem.h"
#include "crResMgr.h"
#include "vnMessage/voRefMsg.h"
#include "voGImage/voFont.h"
#include "voStatusLog/voStatusLog.h"

#include <algorithm>
#include <cstdlib>

voFontCache::voFontCache() {
    // One cache a process: a second one (a record from outside can name this
    // class) neither takes the fixed key from the first, which would leave
    // the first without its owner, nor replaces it as the instance.
    if (fInstance)
        return;
    if (crgResMgr::ResMgr())
        RegisterAs(kFontCache_KEY);
    fInstance = this;
}

voFontCache::~voFontCache() {
    if (fInstance == this)
        fInstance = nullptr;
}

void voFontCache::Read(crStream* stream, crResMgr* mgr) {
    (void)mgr->ReadKey(stream);
}

voFont* voFontCache::GetFont(const ST::string& face, int size, uint32_t flags) const {
    voFont* best = nullptr;
    int bestDistance = 0;
    for (voFont* font : fCache) {
        if (!font || font->GetFlags() != flags || font->GetFace().size() != face.size() ||
            font->GetFace().compare_i(face) != 0)
            continue;
        const int distance = std::abs(int(font->GetSize()) - size);
        // Strict comparison, so the earlier entry wins a tie: for size 12 with 10 and 14 cached,
        // both are 2 away and the first in the list is returned.
        if (!best || distance < bestDistance) {
            best = font;
            bestDistance = distance;
        }
    }
    if (best)
        return best;

    // The fallback cuts the face at its first space before it gives up the flags: "Arial Black"
    // with flags 1 tries "Arial" with 1, then "Arial" with 0. Every call removes the spaces or the
    // flags, so the recursion ends.
    const ptrdiff_t space = face.find(" ");
    if (space >= 0)
        return GetFont(face.left(static_cast<size_t>(space)), size, flags);
    if (flags != 0)
        return GetFont(face, size, 0);
    return nullptr;
}

void voFontCache::LoadCustomFonts(const voFileName& dir) {
    fCustFontDir = dir;
    ILoadCustomFonts();
}

void voFontCache::ILoadCustomFonts() {
    crResMgr* mgr = crgResMgr::ResMgr();
    if (!fCustFontDir.IsValid() || !mgr)
        return;

    for (const voFileName& path : voFileSystem::ListDir(fCustFontDir, "*.v2f")) {
        crRef<voFont> font(new voFont, crStealRef);
        {
            crUNIXStream file;
            if (!file.Open(path, "rb"))
                continue; // unreadable files are skipped quietly
            if (!font->ReadRaw(&file)) {
                voStatusLog::RefuseRecord(ClassName(), ST::format("font file {}", path));
                continue;
            }
        }

        // A font without a key is named from face and size, such as "Arial-12".
        if (!font->GetKey()) {
            const ST::string name = ST::format("{}-{}", font->GetFace(), font->GetSize());
            if (!mgr->NewKey(name, font.Get(), voLocation::kGlobalFixedLoc, voLoadMask::kAlways))
                continue;
        }
        // The key now holds the font's reference.
        voFont* keyed = font.Release();

        mgr->AddViaNotify(keyed->GetKey(), new voGenRefMsg(GetKey(), voRefMsg::kOnCreate, 0, -1),
                          voRefFlags::kActiveRef);
    }
}

bool voFontCache::MsgReceive(voMessage* msg) {
    if (voGenRefMsg* ref = voGenRefMsg::ConvertNoRef(msg)) {
        voFont* font = voFont::ConvertNoRef(ref->GetRef());
        if (ref->GetContext() &
            (voRefMsg::kOnCreate | voRefMsg::kOnRequest | voRefMsg::kOnReplace)) {
            if (font)
                fCache.push_back(font);
        } else {
            // Any other context drops the font, matched by pointer; one not in the list is
            // ignored.
            auto it = std::find(fCache.begin(), fCache.end(), font);
            if (it != fCache.end())
                fCache.erase(it);
        }
        return true;
    }
    return crKeyedObject::MsgReceive(msg);
}
