// voFontCache: the registry of loaded fonts, found by face, size and flags.
//
// The client makes the one cache at start-up; it registers under the fixed
// key kFontCache_KEY and is reached through GetInstance. Fonts join it
// through reference messages: those of the custom font folder that
// LoadCustomFonts reads (each given a key of its own), and those that
// resource pages hold. The cache only points at its fonts; their keys own
// them, and a reference message that takes a font away removes it here.
// Used on the main thread.
#pragma once

#include "CoreLib/voFileName.h"
#include "vnKeyedObject/crKeyedObject.h"

#include <cstdint>
#include <vector>

class voFont;

class voFontCache : public crKeyedObject {
    VO_CREATABLE(voFontCache, crKeyedObject)

public:
    // The first cache of the process registers under kFontCache_KEY (when a
    // resource manager is installed) and becomes the instance; later ones
    // stay unregistered.
    voFontCache();
    ~voFontCache() override;

    static voFontCache* GetInstance() { return fInstance; }

    // The record is the key, which is read and dropped: a cache's key is the
    // fixed one it got at construction. Taking the record's key instead would
    // drop the fixed key's hold on the cache (its only one) during the read,
    // or hand the fixed key to a second cache.
    void Read(crStream* stream, crResMgr* mgr) override;

    // Finding fonts. Among the fonts of the face (same length, letters A-Z
    // without case) whose flags match exactly, the one nearest in size (the
    // earliest on equal distance); else the first word of the face; else the
    // plain (flags 0) face; else null. The cache keeps ownership.
    voFont* GetFont(const ST::string& face, int size, uint32_t flags) const;
    size_t GetNumFonts() const { return fCache.size(); }

    // Loads every "*.v2f" font file of the folder (the client passes "dat").
    void LoadCustomFonts(const voFileName& dir);

    // Reference messages add fonts (create, request, replace) or remove the
    // first entry of their object (any other context).
    bool MsgReceive(voMessage* msg) override;

protected:
    void ILoadCustomFonts();

    std::vector<voFont*> fCache; // in order of arrival; not owned
    voFileName fCustFontDir;     // empty until LoadCustomFonts

    inline static voFontCache* fInstance = nullptr;
};
