/*
 * Holds and streams one link into an age, handing the age part to voAgeInfoStruct and the entry
 * point to voSpawnPointInfo. The flag word decides what Write emits and is not recomputed from the
 * contents, so callers that fill a part directly must see to its flag. ReadChecked does the
 * parsing for Read as well and turns old spawn-point forms into the current one.
 */
#include "voNetCommon/voAgeLinkStruct.h"

#include "CoreLib/crStream.h"
#include "vnMessage/voMessage.h"
#include "voStatusLog/voStatusLog.h"

voAgeLinkStruct::voAgeLinkStruct() : fSpawnPoint(kDefaultSpawnPoint) {}

void voAgeLinkStruct::SetFlag(uint16_t bit, bool on) {
    fFlags = on ? static_cast<uint16_t>(fFlags | bit) : static_cast<uint16_t>(fFlags & ~bit);
}

void voAgeLinkStruct::SetLinkingRules(int rules) {
    // The rule is narrowed to the one signed byte that the record has for it, so only -128 to 127
    // survive unchanged.
    fLinkingRules = static_cast<int8_t>(rules);
    SetFlag(kHasLinkingRules);
}

void voAgeLinkStruct::SetParentAgeFilename(const ST::string& name) {
    if (name.empty()) {
        ClearFlag(kHasParentAgeFilename);
        return;
    }
    fParentAgeFilename = name;
    SetFlag(kHasParentAgeFilename);
}

void voAgeLinkStruct::CopyFrom(const voAgeLinkStruct* other) {
    if (!other) {
        Clear();
        return;
    }
    if (other == this)
        return;
    fFlags = other->fFlags;
    fAgeInfo.CopyFrom(&other->fAgeInfo);
    fLinkingRules = other->fLinkingRules;
    fSpawnPoint = other->fSpawnPoint;
    fAmQSA = other->fAmQSA;
    fParentAgeFilename = other->fParentAgeFilename;
}

void voAgeLinkStruct::Clear() {
    // The constructor starts with flags 0x23, but a cleared link has none and writes just a zero
    // flag word. Filling the age info or calling SetSpawnPoint afterwards does not bring their
    // flags back.
    fFlags = 0;
    fAgeInfo.Clear();
    fLinkingRules = voNetCommon::LinkingRules::kBasicLink;
    fSpawnPoint = kDefaultSpawnPoint;
    fAmQSA = 0;
}

bool voAgeLinkStruct::ReadChecked(crStream* stream, crResMgr* mgr) {
    // The tests below use this copy because fFlags changes during the parse. With stream flags
    // 0x04, fFlags becomes 0x20 after the conversion, and testing it would read a second spawn
    // point that is not there.
    const uint16_t flags = stream->ReadLE16();
    fFlags = flags;
    if (flags & kHasAgeInfo)
        fAgeInfo.Read(stream, mgr);
    if (flags & kHasLinkingRules)
        fLinkingRules = static_cast<int8_t>(stream->ReadByte());

    // The oldest form kept only the spawn point's name (the default one's
    // title was implied), the second its title and name.
    if (flags & kHasSpawnPt_DEAD) {
        ST::string name;
        voMsgStringHelper::Peek(name, stream);
        fSpawnPoint.SetName(name);
        // A name other than the default one doubles as its own title, since this form has no title
        // to read.
        fSpawnPoint.SetTitle(name == kDefaultSpawnPoint.GetName() ? kDefaultSpawnPoint.GetTitle()
                                                                  : name);
        ClearFlag(kHasSpawnPt_DEAD);
        SetFlag(kHasSpawnPt);
    }
    if (flags & kHasSpawnPt_DEAD2) {
        ST::string title, name;
        voMsgStringHelper::Peek(title, stream);
        voMsgStringHelper::Peek(name, stream);
        fSpawnPoint.SetTitle(title);
        fSpawnPoint.SetName(name);
        // This form carries no camera stack, so one left from earlier use is dropped.
        fSpawnPoint.SetCameraStack(ST::string());
        ClearFlag(kHasSpawnPt_DEAD2);
        SetFlag(kHasSpawnPt);
    } else if (flags & kHasSpawnPt) {
        if (!fSpawnPoint.Read(stream)) {
            voStatusLog::RefuseRecord(ClassName(),
                                      "spawn point content vector longer than the record");
            // The stream now stands inside the record, so the caller cannot read on from it.
            // voCreatableListHelper passes this false up and drops its whole list.
            return false;
        }
    }

    // The QSA byte follows the spawn point although its bit, 0x10, is the lower one. Write keeps
    // the same order.
    if (flags & kHasAmQSA)
        fAmQSA = stream->ReadByte();
    if (flags & kHasParentAgeFilename)
        voMsgStringHelper::Peek(fParentAgeFilename, stream);
    return true;
}

void voAgeLinkStruct::Write(crStream* stream, crResMgr* mgr) {
    stream->WriteLE16(fFlags);
    if (fFlags & kHasAgeInfo)
        fAgeInfo.Write(stream, mgr);
    if (fFlags & kHasLinkingRules)
        stream->WriteByte(static_cast<uint8_t>(fLinkingRules));
    if (fFlags & kHasSpawnPt)
        fSpawnPoint.Write(stream);
    if (fFlags & kHasAmQSA)
        stream->WriteByte(fAmQSA);
    if (fFlags & kHasParentAgeFilename)
        voMsgStringHelper::Poke(fParentAgeFilename, stream);
}
