// voNetLinkEffectsMgr: the client's link-effects manager, held under
// kLinkEffectsMgr_KEY.
//
// For every link-out and link-in in the current age it broadcasts the effect
// message to the effect providers, counts the reports they promise (one of
// its own included), and on the time tick after the last report tells the
// rest of the client that the link is over: the network client manager that
// the age may be unloaded after the local player's link-out, the avatar (and
// for the local player the manager) that a link-in is done. When another
// player's avatar pages in during play a backup trigger is scheduled 30 s
// ahead, so that the link-in still plays when that player's own trigger never
// arrives; a remote trigger that does arrive makes the backup obsolete. It
// also plays pseudo links: a player's avatar fades out, is moved onto an
// object and fades in, without any change of age.
//
// Ownership: every listed message holds one reference of the manager's,
// released when it leaves its list and at destruction. Main thread only.
#pragma once

#include "CoreLib/crRefCnt.h"
#include "voMessage/voLinkEffectsMgr.h"

#include <vector>

class voLinkEffectsTriggerMsg;
class voPlayerPageMsg;
class voSceneObject;
class voPseudoLinkEffectMsg;

// It answers as the class it implements (its index and name are those of
// voLinkEffectsMgr), so that providers find it by that class.
class voNetLinkEffectsMgr : public voLinkEffectsMgr {
public:
    // The delay of a backup trigger after the remote avatar paged in.
    static constexpr double kBackupDelaySecs = 30.0;

    voNetLinkEffectsMgr();
    ~voNetLinkEffectsMgr() override;

    // Registers for player pages and pseudo-link requests.
    void Init();
    bool MsgReceive(voMessage* msg) override;
    voLinkEffectsTriggerMsg* IFindLinkTriggerMsg(const voKey& linkKey) override;

    size_t GetNumLinks() const { return fLinks.size(); }
    size_t GetNumWaiting() const { return fWaitlist.size(); }
    size_t GetNumDead() const { return fDeadlist.size(); }
    size_t GetNumPseudoLinks() const { return fPseudolist.size(); }

private:
    bool IHandleTrigger(voLinkEffectsTriggerMsg* trigger);
    // True when the linking manager's links silence the local player's link.
    static bool ILocalLinkIsQuiet();
    void IHandlePlayerPage(const voPlayerPageMsg* page);
    // The link-in animation, played backwards once on the avatar's armature.
    void IPlayLinkInAnim(voSceneObject* avatar, const voLinkEffectsTriggerMsg* trigger);
    // Removes every waiting entry that is this very message; true if any.
    bool IHuntWaitlist(const voLinkEffectsTriggerMsg* msg);
    // Moves every waiting backup of the avatar to the dead list; true if any.
    bool IHuntWaitlist(const voKey& linkKey);
    bool IHuntDeadlist(const voLinkEffectsTriggerMsg* msg);
    void ISendAllReadyCallbacks();
    void ILog(const ST::string& text) const;

    std::vector<crRef<voLinkEffectsTriggerMsg>> fLinks;    // running, counting reports
    std::vector<crRef<voLinkEffectsTriggerMsg>> fWaitlist; // scheduled backups
    std::vector<crRef<voLinkEffectsTriggerMsg>> fDeadlist; // obsolete backups
    std::vector<crRef<voPseudoLinkEffectMsg>> fPseudolist; // pseudo links under way
};
