// voResMgrSettings: the switches of the resource manager.
//
// One settings object for the process, made on first Get and kept until
// exit. The client leaves every switch at its default; the page tools turn
// the page filters and the loading of every page at start-up off.
#pragma once

#include <cstdint>

class voResMgrSettings {
public:
    static voResMgrSettings& Get();

    // VerifyPages drops out-of-date and corrupt pages / pages of a newer
    // format.
    bool GetFilterOlderPageVersions() const { return fFilterOlderPageVersions; }
    void SetFilterOlderPageVersions(bool on) { fFilterOlderPageVersions = on; }
    bool GetFilterNewerPageVersions() const { return fFilterNewerPageVersions; }
    void SetFilterNewerPageVersions(bool on) { fFilterNewerPageVersions = on; }

    // Lines of "resources.log" up to this level are written (0: none).
    uint8_t GetLoggingLevel() const { return fLoggingLevel; }
    void SetLoggingLevel(uint8_t level) { fLoggingLevel = level; }

    // A lookup of a key that a page does not hold gives a new key that is
    // registered nowhere.
    bool GetPassiveKeyRead() const { return fPassiveKeyRead; }
    void SetPassiveKeyRead(bool on) { fPassiveKeyRead = on; }

    // IInit registers every page file of the data folder.
    bool GetLoadPagesOnInit() const { return fLoadPagesOnInit; }
    void SetLoadPagesOnInit(bool on) { fLoadPagesOnInit = on; }

    // Back to the defaults above (tools and tests that change them).
    void Reset() { *this = voResMgrSettings(); }

private:
    voResMgrSettings() = default;

    bool fFilterOlderPageVersions = true;
    bool fFilterNewerPageVersions = true;
    uint8_t fLoggingLevel = 0;
    bool fPassiveKeyRead = false;
    bool fLoadPagesOnInit = true;
};
