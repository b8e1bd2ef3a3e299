// voSceneInputInterface: the input layer (priority 50) that lets the player
// click things in the world.
//
// Every frame it casts two rays from the camera through the mouse cursor
// with the line-of-sight service: ray 2 looks for clickables and other
// players' avatars, ray 3 for the local avatar, which is half-faded while the
// cursor rests on it. What ray 2 finds becomes the current clickable; the
// keys its interface-information modifier names are asked every frame
// (voFakeOutMsg) whether they may be clicked now, and their answers
// (voCursorChangeMsg) choose the cursor. A left press on a clickable picks it
// (voPickedMsg true), the release unpicks it (false). While the ignore-avatars
// control is held, the other players' avatars drop out of the rays.
//
// It also keeps the engine side of holding out a linking book to another
// player: the offer state (fBookMode and the offer fields) changes the cursor,
// limits what may be targeted, and makes the offering avatar unclickable on
// the other clients while an offer runs. Once the offeree has taken the book
// it builds the link (registering a new instance in the vault when the player
// owns none, and waiting for it) and hands it to the linking manager
// through the network client application: sent at once, or for the personal
// age as the book-sharing animation.
//
// One instance, made by the client's input set-up and held by the manager's
// stack. Its rays name the manager's key as requestor, and the messages it
// needs are registered for the manager's key, which offers them to the
// layers; the replies therefore arrive one message or more after the
// request, never inside it. Every object it points at is held by key. The
// pipeline is borrowed from the first render message: the client owns it
// for longer than the input stack lives. Main thread only.
#pragma once

#include "CoreLib/crGeometry3.h"
#include "CoreLib/stString.h"
#include "vnKeyedObject/voKey.h"
#include "vnUUID/voUUID.h"
#include "voInputCore/voInputInterface.h"

#include <cstdint>
#include <vector>

class voCursorChangeMsg;
class voInputIfaceMgrMsg;
class voLOSHitMsg;
class voNotifyMsg;
class voPipeline;
class voPlayerPageMsg;

class voSceneInputInterface : public voInputInterface {
public:
    // The offer state.
    enum BookMode : uint8_t {
        kNotOffering = 0,     // normal clicking
        kOfferBook = 1,       // the book is out; the player picks an avatar
        kBookOffered = 2,     // offered to fOffereeKey
        kOfferAccepted = 3,   // the offeree accepted
        kOfferLinkPending = 4 // the link has been started and is not finished
    };

    // The request ids of the two rays.
    enum : uint32_t { kFindClickableRay = 2, kFindLocalAvatarRay = 3 };

    // What an offer notification says to the book (AddOfferBookEvent).
    static constexpr int32_t kOfferTheBook = 999;
    static constexpr int32_t kWithdrawOffer = -999;
    static constexpr int32_t kOfferOver = 0;

    // Enabled, with every field empty.
    voSceneInputInterface();
    ~voSceneInputInterface() override;

    // ---- voInputInterface ----
    // Casts the rays and asks the clickables.
    bool IEval(double secs, float del, uint32_t dirty) override;
    uint32_t GetPriorityLevel() const override { return kSceneInteractionPriority; }
    bool InterpretInputEvent(voInputEventMsg* msg) override;
    uint32_t GetCurrentCursorID() const override { return fCurrentCursor; }
    bool HasInterestingCursorID() const override { return fCurrentCursor != kNullCursor; }
    bool MsgReceive(voMessage* msg) override;
    // Registers the manager's key for the render, manager and player-page
    // messages and for the control events; resets the clicking and offer
    // state.
    void Init(voInputInterfaceMgr* manager) override;
    void Shutdown() override;
    // Unpicks, forgets the clickable and its tests.
    void ResetClickableState() override;

    // ---- Cursor ----
    // Stores the cursor for a wanted one, as the offer state maps it.
    void SetCurrentCursorID(uint32_t id);

    // ---- State, for the client, the scripts and the tests ----
    bool GetClickability() const { return fClickability; }
    const voKey& GetCurrentClickable() const { return fCurrentClickable; }
    const voKey& GetCurrentClickableLogicMod() const { return fCurrentClickableLogicMod; }
    const crPoint3& GetCurrentClickPoint() const { return fCurrentClickPoint; }
    const voKey& GetLastClicked() const { return fLastClicked; }
    bool IsCurrentClickAvatar() const { return fCurrClickIsAvatar; }
    bool IsLocalAvatarFaded() const { return fFadedLocalAvatar; }
    uint8_t GetButtonState() const { return fButtonState; }
    voPipeline* GetPipeline() const { return fPipe; }
    const crPoint3& GetLastStartPt() const { return fLastStartPt; }
    const crPoint3& GetLastEndPt() const { return fLastEndPt; }

    // One clickable test: a key whose logic decides, and its last answer.
    struct ClickableTest {
        voKey fKey;
        bool fVal = false; // the last answer was: can be clicked
    };
    const std::vector<ClickableTest>& GetClickableMap() const { return fClickableMap; }
    void ClearClickableMap() { fClickableMap.clear(); }

    const std::vector<voKey>& GetIgnoredAvatars() const { return fIgnoredAvatars; }
    const std::vector<voKey>& GetGUIIgnoredAvatars() const { return fGUIIgnoredAvatars; }
    const std::vector<voKey>& GetLocalIgnoredAvatars() const { return fLocalIgnoredAvatars; }

    // The offer.
    BookMode GetBookMode() const { return fBookMode; }
    bool IsLinkPending() const { return fPendingLink; }
    const voKey& GetBookKey() const { return fBookKey; }
    const voKey& GetOffereeKey() const { return fOffereeKey; }
    uint32_t GetOffereeID() const { return fOffereeID; }
    const ST::string& GetOfferedAgeFile() const { return fOfferedAgeFile; }
    const ST::string& GetOfferedAgeInstance() const { return fOfferedAgeInstance; }
    const ST::string& GetSpawnPoint() const { return fSpawnPoint; }
    const voUUID& GetAgeInstanceGuid() const { return fAgeInstanceGuid; }

private:
    // ---- Rays and replies ----
    void IRequestLOSCheck(float x, float y, uint32_t id);
    bool IHandleLOSHit(voLOSHitMsg* hit);
    // Ray 2 found an avatar (an object with an armature).
    void IHandleAvatarHit(const voKey& avatar, const crPoint3& hitPoint);
    // In offer mode: whether the two avatars stand face to face and close.
    bool IOfferTargetInReach(const voKey& target) const;
    bool IHandleCursorChange(voCursorChangeMsg* msg);
    void IHalfFadeAvatar(bool out);

    // ---- Picking ----
    void ISetLastClicked(const voKey& key, const crPoint3& hitPoint);

    // ---- Other messages ----
    bool IHandlePlayerPage(voPlayerPageMsg* page);
    bool IHandleMgrMsg(voInputIfaceMgrMsg* msg);
    bool IHandleOfferCommand(voInputIfaceMgrMsg* msg);
    void IHandleMultistageNotify(voNotifyMsg* notify);
    // Adds to (disable) or removes from (enable) one of the ignore lists.
    bool IChangeAvatarList(std::vector<voKey>& list, const voKey& avatar, bool disable);

    // ---- Offer ----
    // The offer mode ends: not offering, no offeree, the avatar clickable
    // again for everybody.
    void IEndOfferMode();
    // A voNotifyMsg with one offer-book event to the book object.
    void ISendOfferNotification(const voKey& avatar, int32_t number, bool net);
    // Tells every other client that the local avatar may (enable) or may
    // not be clicked.
    void ISendAvatarDisabledNotification(bool enable);
    // Tells one other client (by player id) that the local avatar may not
    // be clicked, from its GUI's list (gui) or because of the offer.
    void ISendAvatarDisabledTo(uint32_t playerID, bool gui);
    // Carries out an accepted offer. A failed vault registration of a new
    // instance leaves everything as it was, for the scripts to clear.
    void ILinkOffereeToAge();
    // The player id of the member whose avatar that is (the local player's
    // own id for the local avatar); -1 (all bits) when nobody's.
    uint32_t IPlayerIDOf(const voKey& avatar) const;

    uint32_t fCurrentCursor = kNullCursor;
    uint8_t fButtonState = 0; // bit 0: a left press that picked something is held
    bool fClickability = false;
    voKey fCurrentClickable;         // clickable or avatar under the cursor
    voKey fLastClicked;              // picked by the held press
    voKey fCurrentClickableLogicMod; // null for an avatar
    crPoint3 fCurrentClickPoint;     // where the last clickable ray hit
    bool fCurrClickIsAvatar = false;
    bool fLastClickIsAvatar = false;
    bool fFadedLocalAvatar = false;

    // The offer.
    bool fPendingLink = false; // a link still has to be carried out or finished
    BookMode fBookMode = kNotOffering;
    voKey fBookKey;    // the book that switched offer mode on
    voKey fOffereeKey; // the avatar offered to
    uint32_t fOffereeID = 0;
    ST::string fOfferedAgeFile;
    ST::string fOfferedAgeInstance;
    ST::string fSpawnPoint;  // may be empty
    voUUID fAgeInstanceGuid; // may be nil

    std::vector<ClickableTest> fClickableMap;
    std::vector<voKey> fIgnoredAvatars;      // made unclickable by other players
    std::vector<voKey> fGUIIgnoredAvatars;   // ... by their GUIs
    std::vector<voKey> fLocalIgnoredAvatars; // the other players' avatars paged in

    crPoint3 fLastStartPt;
    crPoint3 fLastEndPt;
    voPipeline* fPipe = nullptr; // borrowed; from the first render message
};
