// voSpawnPointInfo: the place where a player enters an age, named by the
// spawn point's title (shown to the player), its name (the scene object the
// avatar appears at) and the camera stack to use there.
//
// A plain value, copied and assigned member by member; age links own one.
// kDefaultSpawnPoint is the entry every age has.
#pragma once

#include "CoreLib/stString.h"

class crStream;

class voSpawnPointInfo {
public:
    // Content bits of the stream form.
    enum { kHasTitle = 0, kHasName = 1, kHasCameraStack = 2 };

    voSpawnPointInfo() = default;
    voSpawnPointInfo(const ST::string& title, const ST::string& name,
                     const ST::string& cameraStack = ST::string())
        : fTitle(title), fSpawnPt(name), fCameraStack(cameraStack) {}

    const ST::string& GetTitle() const { return fTitle; }
    void SetTitle(const ST::string& title) { fTitle = title; }
    const ST::string& GetName() const { return fSpawnPt; }
    void SetName(const ST::string& name) { fSpawnPt = name; }
    const ST::string& GetCameraStack() const { return fCameraStack; }
    void SetCameraStack(const ST::string& stack) { fCameraStack = stack; }

    bool operator==(const voSpawnPointInfo& other) const = default;

    // Stream form: a content bit vector (bit 0 title, 1 name, 2 camera
    // stack), then the marked texts in that order as message strings. The
    // writer always marks all three. A vector without words marks nothing;
    // Read returns false (and reads nothing more) for a word count larger
    // than the bytes left.
    bool Read(crStream* stream);
    void Write(crStream* stream) const;

private:
    ST::string fTitle;
    ST::string fSpawnPt; // the spawn point's name
    ST::string fCameraStack;
};

// Title "Default", name "LinkInPointDefault", no camera stack.
extern const voSpawnPointInfo kDefaultSpawnPoint;
