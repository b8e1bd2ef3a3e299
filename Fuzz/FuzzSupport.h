// Shared pieces of the fuzz targets.
//
// Every target is one file under targets/ defining LLVMFuzzerTestOneInput
// (and, when it needs set-up of its own, fuzz::InitTarget); the build renames
// both per target so that every target shares one program (FuzzTargetTable.h).
// The same file is built twice: with clang and libFuzzer into build-fuzz/ for
// coverage-guided runs, and with the ordinary compiler into a replay program
// that the test suite runs over the inputs kept under Tests/data/fuzz/<target>/
// and over the seeds the engine's own writers make, so an input that once
// failed keeps being tried by every test run.
//
// The helpers here give a target what a reader of outside data expects to
// find around it: a user data folder of its own (status logs land there, not
// in the user's), a scratch folder for readers that take file names, and a
// resource manager for readers of keyed records.
#pragma once

#include "CoreLib/crRefCnt.h"
#include "CoreLib/crStream.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class vfGUIControlMod;
class voDynamicTextMap;
class voResManager;

namespace fuzz {

// Points the user data folder at a fresh temporary folder (once per process)
// and makes the scratch folder inside it. Both programs call it before the
// chosen target's InitTarget, which a target may define.
void InitProcess();
void InitTarget();

// The scratch folder, and a file in it holding the bytes given.
const std::string& ScratchDir();
std::string WriteScratchFile(const char* name, const uint8_t* data, size_t size);

// The bytes as a memory stream positioned at its start.
std::unique_ptr<crRAMStream> StreamOf(const uint8_t* data, size_t size);

// A resource manager over an empty data folder installed as the process's
// manager; StopResManager unloads every object of every page and shuts it
// down, so nothing one input made is seen by the next.
voResManager* StartResManager();
void StopResManager();
// After StopResManager: aborts (a finding) when a key record is still
// adopted by voOwnerlessKeys. Such a record is reachable, so the leak check
// does not see it, yet nothing will ever give it back.
void CheckNoKeyLeftAdopted();

// The state descriptions that state records are read against (the damaged-
// record test's, test::kStateDescFuzzText, and a few more types), loaded into
// the manager with a resource manager for the key and creatable variables;
// the seed writer makes records of the same.
extern const char* const kStateDescExtraText;
void LoadStateDescriptions();

// Text layout (FuzzTextMaps.cpp). InstallTextFont puts one font of the face
// kTextFace ("Arial", the journal book's default face) into the font cache,
// made by the engine's FNT importer once a process; it lives for the
// process, and the cache finds it for any size. GiveTextMap hands ctrl a text
// map of width x height and a colour scheme naming that font, and sets the
// control up as the control base does once its map exists. The control
// borrows the map: the caller keeps it and takes it back
// (SetDynTextMap(nullptr, nullptr)) before it goes.
extern const char* const kTextFace;
void InstallTextFont();
crRef<voDynamicTextMap> GiveTextMap(vfGUIControlMod* ctrl, uint32_t width, uint32_t height);

} // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
