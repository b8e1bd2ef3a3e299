/*
 * Plays the target's sounds one at a time. IPlayNext counts the candidates, has the base pick one,
 * turns the pick into a sound index, starts that sound and asks for the next wake-up with its
 * length. fCurrent is a position in the current group or in fActiveList, not a sound index, and
 * fEndTimes is indexed by the same positions. ICurrentSoundIndex makes the translation for
 * playing, stopping and volume changes. fExcluded and fCurrent are the live pick state of the
 * group in use, which SetCurrentGroup exchanges with the copies kept in the groups.
 */
#include "vfAudio/voRandomSoundMod.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "vnMessage/voSoundMsg.h"
#include "vnSceneObject/voAudioInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "vnTimer/crTimer.h"
#include "voAudible.h"
#include "voAudio/voSound.h"
#include "voAudio/voWin32GroupedSound.h"
#include "voAudio/vogAudioSys.h"
#include "voMessage/voAnimCmdMsg.h"
#include "voStatusLog/voStatusLog.h"

#include <utility>

// The current group goes back to 0 because the old number may lie past the end of the new vector.
void voRandomSoundMod::SetGroups(std::vector<voRandomSoundModGroup> groups) {
    fGroups = std::move(groups);
    fCurrentGroup = 0;
}

// The copies stored in the group in use are stale until it is left, so the live state must be
// written back before the new group's state overwrites it.
void voRandomSoundMod::SetCurrentGroup(uint16_t group) {
    if (group == fCurrentGroup || group >= fGroups.size())
        return;
    if (fCurrentGroup < fGroups.size()) {
        fGroups[fCurrentGroup].fExcluded = fExcluded;
        fGroups[fCurrentGroup].fCurrent = fCurrent;
    }
    fExcluded = fGroups[group].fExcluded;
    fCurrent = fGroups[group].fCurrent;
    fCurrentGroup = group;
}

// Null stands for a missing target, audio interface or audible alike; callers then treat the
// target as having no sounds.
voAudible* voRandomSoundMod::ITargetAudible() const {
    const voAudioInterface* ai = fTarget ? fTarget->GetAudioInterface() : nullptr;
    return ai ? ai->GetAudible() : nullptr;
}

// With group indices {4, 7, 9} and fCurrent 1 the result is 7. For a group built over a grouped
// sound that 7 is a sub-sound number and must not be used to index the audible.
int voRandomSoundMod::ICurrentSoundIndex() const {
    if (fCurrent < 0)
        return -1;
    const size_t pos = static_cast<size_t>(fCurrent);
    if (!fGroups.empty()) {
        if (fCurrentGroup >= fGroups.size() || pos >= fGroups[fCurrentGroup].fIndices.size())
            return -1;
        return fGroups[fCurrentGroup].fIndices[pos];
    }
    // The active list may have been rebuilt shorter since the pick, so an old position can lie
    // past its end.
    return pos < fActiveList.size() ? fActiveList[pos] : -1;
}

void voRandomSoundMod::IPlayNextIfMaster() {
    if (!fTarget) {
        IRetry(2.f);
        return;
    }
    // No ownership check: every client plays the sounds itself.
    if (!IsStopped())
        IPlayNext();
}

void voRandomSoundMod::IPlayNext() {
    if (!vogAudioSys::IsInitialized()) {
        IRetry(10.f);
        return;
    }
    if (!fTarget || !fTarget->GetAudioInterface()) {
        IRetry(2.f);
        return;
    }
    voAudible* audible = ITargetAudible();
    const bool grouped = !fGroups.empty();
    if (grouped && fCurrentGroup >= fGroups.size())
        return;

    // In a group every index is a candidate; the priority cutoff is applied only to the ungrouped
    // list below.
    size_t n =
        grouped ? fGroups[fCurrentGroup].fIndices.size() : (audible ? audible->GetNumSounds() : 0);
    if (!grouped) {
        // The list is cached per cutoff. With a cutoff of 3 and priorities 1, 5, 3 it becomes {0,
        // 2}, and position 1 then means sound 2.
        const int cutoff = vogAudioSys::GetPriorityCutoff();
        if (cutoff != fOldPriority) {
            fActiveList.clear();
            const size_t count = audible ? audible->GetNumSounds() : 0;
            // Entries are 16 bits wide, so the scan ends before an index would be cut off by the
            // cast.
            for (size_t i = 0; i < count && i <= UINT16_MAX; ++i) {
                const voSound* sound = audible->GetSound(i);
                if (sound && sound->GetPriority() <= cutoff)
                    fActiveList.push_back(static_cast<uint16_t>(i));
            }
            // With no sound inside the cutoff, sound 0 stands in, so there is still one candidate
            // to pick.
            if (fActiveList.empty())
                fActiveList.push_back(0);
            fOldPriority = cutoff;
        }
        n = fActiveList.size();
    }
    // The picks are 8-bit positions.
    if (n > INT8_MAX)
        n = INT8_MAX;
    // Every candidate position has an end time, also the stand-in entry of
    // an empty active list.
    if (fEndTimes.size() < n)
        fEndTimes.resize(n, 0.0);

    // The flag is cleared before returning, so the wake-up asked for here goes on to play. In
    // one-command mode the first call plays at once.
    if (fFirstTimePlay) {
        fFirstTimePlay = false;
        if (!(fMode & kOneCmd)) {
            ISendWakeUp(0.f);
            return;
        }
    }

    // Everything below reads the pick from fCurrent, so the index may be looked up only after the
    // selection has succeeded.
    if (ISelectNext(static_cast<int>(n)) < 0)
        return;
    const int index = ICurrentSoundIndex();

    // Stays 0 when no sound is found, which makes the end time now and adds no playing time to the
    // next wake-up.
    float length = 0.f;
    const int16_t groupedIdx = grouped ? fGroups[fCurrentGroup].fGroupedIdx : -1;
    if (groupedIdx != -1) {
        voSound* sound = (audible && groupedIdx >= 0 &&
                          static_cast<size_t>(groupedIdx) < audible->GetNumSounds())
                             ? audible->GetSound(static_cast<size_t>(groupedIdx))
                             : nullptr;
        auto* group = voWin32GroupedSound::ConvertNoRef(sound);
        if (!group)
            return;
        group->SetLocalOnly(true);

        // Two messages are needed: the grouped sound itself is told which sub-sound to use, then
        // the target is told to play the grouped sound. The selection has to be sent first, or the
        // play request would go out for the previous sub-sound.
        auto* select = new voSoundMsg(GetKey(), group->GetKey(), nullptr);
        select->SetCmd(voSoundMsg::kSelectFromGroup);
        select->fIndex = index;
        select->Send();

        // One message carries all three commands, asking for a restart from time 0 even if the
        // sound is still running.
        auto* play = new voSoundMsg(GetKey(), fTarget->GetKey(), nullptr);
        play->SetCmd(voSoundMsg::kGoToTime);
        play->fTime = 0.0;
        play->SetCmd(voSoundMsg::kStop);
        play->SetCmd(voSoundMsg::kPlay);
        play->fIndex = groupedIdx;
        play->Send();

        // The length of the chosen sub-sound is what counts for the next wake-up, not that of the
        // grouped sound as a whole.
        length = group->GetSoundLength(static_cast<int16_t>(index));
    } else {
        voSound* sound =
            (audible && index >= 0 && static_cast<size_t>(index) < audible->GetNumSounds())
                ? audible->GetSound(static_cast<size_t>(index))
                : nullptr;
        if (sound) {
            sound->SetLocalOnly(true);
            sound->Stop();
            sound->Play();
            length = static_cast<float>(sound->GetLength());
        }
    }

    // The number logged is the position among the candidates, not the audible's sound index.
    if (vogAudioSys::AreExtendedLogsEnabled()) {
        if (grouped)
            voStatusLog::AddLineS("audio.log",
                                  ST::format("{}: Playing sound #{} from group {}",
                                             fTarget->GetKeyName(), fCurrent, fCurrentGroup));
        else
            voStatusLog::AddLineS(
                "audio.log", ST::format("{}: Playing sound #{}", fTarget->GetKeyName(), fCurrent));
    }

    // A sound of 2.5 s started at system time 100 is marked as ending at 102.5. Positions never
    // played hold 0.0, a time long past.
    fEndTimes[static_cast<size_t>(fCurrent)] = crTimer::GetSysSeconds() + length;

    if (fMode & kOneCmd) {
        fState |= kStopped;
        return;
    }
    // The length is passed so that the pause begins after the sound has ended; the very first
    // wake-up passes 0 because nothing is playing.
    ISendWakeUp(length);
}

void voRandomSoundMod::IStop() {
    // Set ahead of the early returns, so the sequence ends even when there is no audio system or
    // target to send a stop to.
    fState |= kStopped;
    if (!vogAudioSys::IsInitialized() || !fTarget || !fTarget->GetAudioInterface())
        return;
    int index = -1;
    if (!fGroups.empty() && fCurrentGroup < fGroups.size() &&
        fGroups[fCurrentGroup].fGroupedIdx != -1) {
        // The target knows a grouped sound by its own audible index; the pick is only a sub-sound
        // number and would stop the wrong sound.
        index = fGroups[fCurrentGroup].fGroupedIdx;
    } else {
        index = ICurrentSoundIndex();
        if (index < 0)
            return;
    }
    auto* stop = new voSoundMsg(GetKey(), fTarget->GetKey(), nullptr);
    stop->SetCmd(voSoundMsg::kStop);
    stop->fIndex = index;
    stop->Send();
}

bool voRandomSoundMod::MsgReceive(voMessage* msg) {
    // The message is not consumed here: the base still receives it below, with whatever other
    // commands it carries.
    if (const voAnimCmdMsg* cmd = voAnimCmdMsg::ConvertNoRef(msg)) {
        if (cmd->Cmd(voAnimCmdMsg::kSetSpeed) && fGroups.empty() && fCurrent != -1) {
            voAudible* audible = ITargetAudible();
            const int index = ICurrentSoundIndex();
            if (audible && index >= 0 && static_cast<size_t>(index) < audible->GetNumSounds()) {
                if (voSound* sound = audible->GetSound(static_cast<size_t>(index)))
                    sound->SetVolume(cmd->fSpeed);
            }
        }
    }
    return voRandomCommandMod::MsgReceive(msg);
}

void voRandomSoundMod::Read(crStream* stream, crResMgr* mgr) {
    voRandomCommandMod::Read(stream, mgr);
    // Cleared before parsing, so a refused record leaves the object without groups instead of with
    // its former ones.
    fGroups.clear();
    fCurrentGroup = 0;

    // A group takes at least four bytes and an index two: counts beyond the
    // bytes left are refused before anything is sized by them.
    crCheckedReader in(stream);
    uint16_t numGroups = 0;
    if (!in.LE16(&numGroups) || !in.Fits(numGroups, 4)) {
        voStatusLog::RefuseRecord(ClassName(), ST::format("group count {}", numGroups));
        return;
    }
    // Groups are built in a local vector and moved in at the end, so a record refused halfway
    // leaves no partial set.
    std::vector<voRandomSoundModGroup> groups(numGroups);
    for (voRandomSoundModGroup& group : groups) {
        uint16_t count = 0;
        uint16_t groupedIdx = 0;
        if (!in.LE16(&count) || !in.LE16(&groupedIdx) || !in.Fits(count, 2)) {
            voStatusLog::RefuseRecord(ClassName(), ST::format("sound count {}", count));
            return;
        }
        // The record holds the value unsigned; the cast turns 65535 back into -1, meaning no
        // grouped sound.
        group.fGroupedIdx = static_cast<int16_t>(groupedIdx);
        group.fIndices.resize(count);
        // The results need no check, since Fits has already confirmed two bytes for each index.
        for (uint16_t& index : group.fIndices)
            in.LE16(&index);
    }
    fGroups = std::move(groups);
}

// The layout must stay in step with Read. The pick state of the groups is not stored, so a loaded
// group starts without a last pick.
void voRandomSoundMod::Write(crStream* stream, crResMgr* mgr) {
    voRandomCommandMod::Write(stream, mgr);
    stream->WriteLE16(static_cast<uint16_t>(fGroups.size()));
    for (const voRandomSoundModGroup& group : fGroups) {
        stream->WriteLE16(group.NumSounds());
        stream->WriteLE16(static_cast<uint16_t>(group.fGroupedIdx));
        for (uint16_t index : group.fIndices)
            stream->WriteLE16(index);
    }
}
