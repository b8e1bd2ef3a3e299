/*
 * Collects the records that the registered enumerators append, marks and drops the unusable ones,
 * and copies one device with one mode out to the caller. A selector is filled by Enumerate,
 * thinned by RemoveUnusableDevModes and then asked through GetRequested. Dropping takes two
 * stages: flags are set first, then the lists are rebuilt from what is left, so nothing is erased
 * while it is being walked. The enumerator list is shared by the whole process, while each
 * selector holds its own records.
 */
#include "voPipeline/crG3DDeviceSelector.h"

#include <utility>

namespace {

// Full-screen modes smaller than this are of no use to the client.
constexpr uint32_t kMinUsableWidth = 640;
constexpr uint32_t kMinUsableHeight = 480;

} // namespace

// ---- crG3DDeviceMode ----------------------------------------------------------

void crG3DDeviceMode::SetDiscarded(bool on) {
    if (on)
        fFlags |= kDiscarded;
    else
        fFlags &= ~uint32_t(kDiscarded);
}

void crG3DDeviceMode::Clear() {
    fFlags = kNone;
    fWidth = 0;
    fHeight = 0;
    fDepth = 0;
    fZStencilDepths.clear();
    fFSAATypes.clear();
    fCanRenderToCubics = false;
}

// ---- crG3DDeviceRecord ---------------------------------------------------------

crG3DDeviceRecord& crG3DDeviceRecord::operator=(const crG3DDeviceRecord& other) {
    if (this == &other)
        return *this;
    // The default index stays the destination's and may therefore not fit the mode list copied
    // from the source. A destination at -1 that takes over a record whose default is 2 still
    // reports no default mode.
    const intptr_t keptDefault = fDefaultModeIndex;
    fFlags = other.fFlags;
    fG3DDeviceType = other.fG3DDeviceType;
    fG3DSubDeviceType = other.fG3DSubDeviceType;
    fG3DDriverDesc = other.fG3DDriverDesc;
    fG3DDriverName = other.fG3DDriverName;
    fG3DDriverVersion = other.fG3DDriverVersion;
    fG3DDeviceDesc = other.fG3DDeviceDesc;
    fCaps = other.fCaps;
    fLayersAtOnce = other.fLayersAtOnce;
    fMemoryBytes = other.fMemoryBytes;
    fModes = other.fModes;
    fDefaultModeIndex = keptDefault;
    fZBiasRating = other.fZBiasRating;
    fLODBiasRating = other.fLODBiasRating;
    fFogExpApproxStart = other.fFogExpApproxStart;
    fFogExp2ApproxStart = other.fFogExp2ApproxStart;
    fFogEndBias = other.fFogEndBias;
    for (int i = 0; i < kNumFogTypes; ++i) {
        fFogKnees[i] = other.fFogKnees[i];
        fFogKneeVals[i] = other.fFogKneeVals[i];
    }
    fAASetting = other.fAASetting;
    fMaxAnisotropicSamples = other.fMaxAnisotropicSamples;
    return *this;
}

void crG3DDeviceRecord::SetDiscarded(bool on) {
    if (on)
        fFlags |= kDiscarded;
    else
        fFlags &= ~uint32_t(kDiscarded);
}

void crG3DDeviceRecord::SetInvalid(bool on) {
    if (on)
        fFlags |= kInvalid;
    else
        fFlags &= ~uint32_t(kInvalid);
}

const crG3DDeviceMode* crG3DDeviceRecord::GetDefaultMode() const {
    // The value -1 for no default fails the first test, and an index equal to the mode count fails
    // the second: with three modes, 0 to 2 pass. The returned pointer leads into fModes and goes
    // stale when that list changes.
    if (fDefaultModeIndex < 0 || size_t(fDefaultModeIndex) >= fModes.size())
        return nullptr;
    return &fModes[size_t(fDefaultModeIndex)];
}

void crG3DDeviceRecord::ClearModes() {
    for (crG3DDeviceMode& mode : fModes)
        mode.Clear();
    fModes.clear();
}

void crG3DDeviceRecord::RemoveDiscarded() {
    // The survivors are moved into a new list in their old order, which takes their format lists
    // along without copying them.
    std::vector<crG3DDeviceMode> kept;
    kept.reserve(fModes.size());
    for (crG3DDeviceMode& mode : fModes) {
        if (mode.GetDiscarded())
            mode.Clear();
        else
            kept.push_back(std::move(mode));
    }
    fModes = std::move(kept);
}

void crG3DDeviceRecord::SetFogApproxStarts(float exp, float exp2) {
    fFogExpApproxStart = exp;
    fFogExp2ApproxStart = exp2;
}

void crG3DDeviceRecord::SetFogKneeParams(int type, float knee, float kneeVal) {
    // The knee arrays have one entry for each fog type, so 0 and 1 are stored and other values are
    // ignored.
    if (type < 0 || type >= kNumFogTypes)
        return;
    fFogKnees[type] = knee;
    fFogKneeVals[type] = kneeVal;
}

void crG3DDeviceRecord::Clear() {
    fFlags = kNone;
    fG3DDriverDesc = ST::string();
    fG3DDriverName = ST::string();
    fG3DDriverVersion = ST::string();
    fG3DDeviceDesc = ST::string();
    fCaps.Clear();
    fLayersAtOnce = 0;
    ClearModes();
    fZBiasRating = 0.f;
    fLODBiasRating = 0.f;
    fFogExpApproxStart = 0.f;
    fFogExp2ApproxStart = 0.f;
    fFogEndBias = 0.f;
    for (int i = 0; i < kNumFogTypes; ++i) {
        fFogKnees[i] = 0.f;
        fFogKneeVals[i] = 0.f;
    }
    fAASetting = 0;
    fMaxAnisotropicSamples = 1;
}

// ---- crG3DDeviceSelector ---------------------------------------------------------

crG3DDeviceSelector::~crG3DDeviceSelector() {
    IClearRecords();
}

std::vector<crG3DDeviceSelector::DeviceEnumerator>& crG3DDeviceSelector::Enumerators() {
    // Made on first use: the enumerators register from static objects of
    // other files, whose order of construction is not known.
    static std::vector<DeviceEnumerator> enumerators;
    return enumerators;
}

// The list is static, so an enumerator added here runs for every selector that enumerates
// afterwards.
void crG3DDeviceSelector::AddDeviceEnumerator(DeviceEnumerator enumerator) {
    Enumerators().push_back(std::move(enumerator));
}

void crG3DDeviceSelector::IClearRecords() {
    for (crG3DDeviceRecord& record : fRecords)
        record.Clear();
    fRecords.clear();
}

void crG3DDeviceSelector::Enumerate(crDisplayHndl display) {
    // Enumerators only get a list to append to; emptying it first keeps a second call from listing
    // the devices twice.
    IClearRecords();
    for (const DeviceEnumerator& enumerator : Enumerators())
        enumerator(fRecords, display);
}

void crG3DDeviceSelector::RemoveUnusableDevModes(bool bTough) {
    (void)bTough;
    for (crG3DDeviceRecord& record : fRecords) {
        for (crG3DDeviceMode& mode : record.GetModes()) {
            // Both limits are exclusive: 640 x 480 itself stays, while 1024 x 400 is dropped for
            // its height alone.
            if (mode.GetWidth() < kMinUsableWidth || mode.GetHeight() < kMinUsableHeight)
                mode.SetDiscarded();
        }
        const uint32_t type = record.GetG3DDeviceType();
        const uint32_t sub = record.GetG3DHALorHEL();
        // The subtype counts only together with the Direct3D type, because OpenGL records keep
        // their provider in the same field and the numbers overlap: kGLProviderWGL and
        // kHHD3DHALDev are both 2.
        if (type == kDevTypeUnknown ||
            (type == kDevTypeDirect3D && sub != kHHD3DHALDev && sub != kHHD3DTnLHalDev))
            record.SetDiscarded();
    }

    std::vector<crG3DDeviceRecord> kept;
    kept.reserve(fRecords.size());
    for (crG3DDeviceRecord& record : fRecords) {
        // This has to come before the test for an empty mode list, so that a device whose modes
        // were all marked above is dropped as well.
        record.RemoveDiscarded();
        if (record.GetDiscarded() || record.GetModes().empty())
            record.Clear();
        else
            kept.push_back(std::move(record));
    }
    // Moving the vector hands over its storage and assigns no record. Assigning record by record
    // would leave the destination's default mode indices in place.
    fRecords = std::move(kept);
}

bool crG3DDeviceSelector::GetRequested(crG3DDeviceModeRecord* out, uint32_t devType) {
    if (fRecords.empty())
        return false;

    // One slot for each usable kind of device. The pointers lead into fRecords, which does not
    // change during this call.
    const crG3DDeviceRecord* tnlHal = nullptr;
    const crG3DDeviceRecord* hal = nullptr;
    const crG3DDeviceRecord* metal3 = nullptr;
    const crG3DDeviceRecord* metal2 = nullptr;
    const crG3DDeviceRecord* openGL = nullptr;
    for (const crG3DDeviceRecord& record : fRecords) {
        const uint32_t type = record.GetG3DDeviceType();
        // kDevTypeUnknown as the request matches every type; any other value must match exactly.
        if (devType != kDevTypeUnknown && type != devType)
            continue;
        const crG3DDeviceRecord** slot = nullptr;
        if (type == kDevTypeDirect3D && record.GetG3DHALorHEL() == kHHD3DTnLHalDev)
            slot = &tnlHal;
        else if (type == kDevTypeDirect3D && record.GetG3DHALorHEL() == kHHD3DHALDev)
            slot = &hal;
        else if (type == kDevTypeMetal3)
            slot = &metal3;
        else if (type == kDevTypeMetal2)
            slot = &metal2;
        else if (type == kDevTypeOpenGL)
            slot = &openGL;
        // The first record of a kind keeps the slot, so among equal devices the order of
        // enumeration decides.
        if (slot && !*slot)
            *slot = &record;
    }

    const crG3DDeviceRecord* chosen = nullptr;
    // The order of this list is the order of preference, whatever the order of the records. With
    // an OpenGL record first and a Metal 3 record second, a request for any type gives the Metal 3
    // one.
    for (const crG3DDeviceRecord* candidate : {tnlHal, hal, metal3, metal2, openGL}) {
        if (candidate) {
            chosen = candidate;
            break;
        }
    }
    if (!chosen)
        return false;

    const std::vector<crG3DDeviceMode>& modes = chosen->GetModes();
    // The fallback to modes.front() below needs at least one mode. No other candidate is tried
    // once a device is chosen.
    if (modes.empty())
        return false;

    // A default index outside the mode list names no mode (GetDefaultMode
    // gives null), so the scan decides instead of reading past the list.
    const crG3DDeviceMode* mode = chosen->GetDefaultMode();
    // A valid default mode wins whatever its size; the scan runs only without one.
    if (!mode) {
        // The first 800 x 600 mode with a depth format at 32 bits, else the
        // last 800 x 600 mode with a depth format, else the first mode.
        for (const crG3DDeviceMode& candidate : modes) {
            if (candidate.GetWidth() != kDefaultWidth || candidate.GetHeight() != kDefaultHeight ||
                candidate.GetZStencilDepths().empty())
                continue;
            // A found mode is replaced until one with 32 bits is held. Matching modes of 16, 32
            // and 16 bits give the second, and 16 followed by 24 gives the 24-bit one.
            if (!mode || mode->GetColorDepth() != kDefaultDepth)
                mode = &candidate;
        }
        if (!mode)
            mode = &modes.front();
    }

    // This assignment leaves the default mode index in out as it was, so the chosen mode is the
    // one in fMode and not necessarily what fDevice.GetDefaultMode() returns.
    out->fDevice = *chosen;
    out->fMode = *mode;
    return true;
}
