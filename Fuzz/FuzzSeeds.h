// The seed writer's shared pieces: saving one seed under its target's
// folder, and the seed groups, each written in the file of its part of
// the engine (FuzzSeedsResources.cpp, FuzzSeedsGraphics.cpp, ...).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

class crRAMStream;
class voKey;
class voLocation;
class voCreatable;
class vfGUIControlMod;
class voResManager;

// The output folder, set once by main; scratch files go there too.
extern std::filesystem::path gOut;

// Writing one seed: <output folder>/<target>/<name>.
void Save(const char* target, const std::string& name, const void* data, size_t size);
void Save(const char* target, const std::string& name, const std::string& text);
void Save(const char* target, const std::string& name, crRAMStream& stream);
std::string ReadFile(const std::filesystem::path& path);
// Writes the objects of keys as the page named page of the age (the fuzz
// age unless named) at loc, and saves it as the "page" seed name, and as
// the page tools' seed too when asked (nothing when the writer refuses).
void SavePage(voResManager* mgr, const voLocation& loc, const char* page,
              const std::vector<voKey>& keys, const std::string& name,
              bool alsoForPageTools = false, const char* age = "FuzzAge");
// A GUI control on a scene object of its own ("{name}Obj"), both keyed at
// loc and added to keys; the control's key.
voKey PlaceGUIControl(voResManager* mgr, const voLocation& loc, std::vector<voKey>& keys,
                      const char* name, vfGUIControlMod* ctrl);
// Saves each object's creatable record as the "creatable" seed of its name.
void SaveCreatables(voResManager* mgr,
                    std::initializer_list<std::pair<const char*, voCreatable*>> records);
// The concrete classes the factory knows, by index.
std::vector<uint16_t> ConcreteClasses();

// The seed groups; main calls each once.
void CreatableSeeds(const std::vector<uint16_t>& classes);
void PageSeeds(const std::vector<uint16_t>& classes);
void FontFileSeeds();
void StateSeeds();
void TextSeeds();
void NetChannelSeeds();
void AuthReplySeeds();
void ServerIniSeeds();
void ServerStatusSeeds();
void VaultNodeSeeds();
void SoundSeeds();
void StreamSeeds();
void ScriptPackSeeds();
void ScriptModifierSeeds();
void ScriptFileSeeds();
void LocSeeds();
void ImageSeeds();
void SpanSeeds();
void DrawableSeeds();
void ClusterSeeds();
void MorphSeeds();
void NetMessageSeeds(const std::vector<uint16_t>& classes);
void DecalSeeds();
void CasterSeeds();
void RenderTargetSeeds();
void OccluderSeeds();
void ClipSeeds();
void LightSeeds();
void ParticleSeeds();
void MaterialSeeds();
void CameraSeeds();
void AnimModifierSeeds();
void ResponderSeeds();
void OpacityModSeeds();
void PhysMeshSeeds();
void WaveSetSeeds();
void AudibleSeeds();
void PathSeeds();
void LogicSeeds();
void DetectorSeeds();
void RegionSeeds();
void ArmatureSeeds();
void EffectsSeeds();
void ClothingSeeds();
void VoiceSeeds();
void WebmSeeds();
void PlacementSeeds();
void CreatureSeeds();
void AvatarPointSeeds();
void SwimSeeds();
void MultistageSeeds();
void OutfitSeeds();
void AvatarStateSeeds();
void GUISeeds();
void GUIValueSeeds();
void FileSrvSeeds();
void AuthFileAgeScoreSeeds();
void PageToolSeeds();
void GUIListSeeds();
void GUIListElementSeeds();
// The multi-line edit control's coded text, as getEncodedBuffer gives it.
void GUICodedTextSeeds();
void GUITextSeeds();
void GameMgrSeeds();
void BookSeeds();
void GUIMenuSeeds();
void IncomingSeeds();
