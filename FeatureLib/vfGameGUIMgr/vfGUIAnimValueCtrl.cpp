/*
 * Keeps the link between a control's value and an animation time. Reading forgets the cached begin
 * and end times, and the next IShowValue() finds them again before it sends the time of the value.
 */
#include "vfGameGUIMgr/vfGUIAnimValueCtrl.h"

#include "CoreLib/crCheckedReader.h"
#include "vfGameGUIMgr/vfGUIRecord.h"

bool vfGUIAnimValueCtrl::IReadAnimValueRecord(crStream* stream, crResMgr* mgr) {
    if (!IReadValueRecord(stream, mgr))
        return false;
    fAnimTimesCalced = false;
    return true;
}

bool vfGUIAnimValueCtrl::IReadAnimation(crStream* stream, crResMgr* mgr, crCheckedReader& in,
                                        std::vector<voKey>* keys, ST::string* name) {
    return vfGUIReadKeyList(stream, mgr, keys) && in.SafeString(name, ST::check_validity);
}

void vfGUIAnimValueCtrl::IWriteAnimValueRecord(crStream* stream, crResMgr* mgr) {
    vfGUIValueCtrl::Write(stream, mgr);
    vfGUIWriteKeyList(stream, mgr, fAnimationKeys);
    stream->WriteSafeString(fAnimName);
}

void vfGUIAnimValueCtrl::UpdateBounds(const crMatrix44* invXformMatrix, bool force) {
    vfGUIControlMod::UpdateBounds(invXformMatrix, force);
    if (!fAnimationKeys.empty())
        IInvalidateBounds();
}

// The flag is set only when the times were found, so a failed search is tried again at the next
// IShowValue().
void vfGUIAnimValueCtrl::ICalcAnimTimes() {
    if (IFindAnimTimes(fAnimationKeys, &fAnimBegin, &fAnimEnd))
        fAnimTimesCalced = true;
}

void vfGUIAnimValueCtrl::IShowValue(bool reverse, EmptyRange empty) {
    if (fAnimationKeys.empty())
        return;
    if (!fAnimTimesCalced)
        ICalcAnimTimes();
    // Matters only for an empty time range: with begin and end both 2 and a minimum of 5,
    // kAnimStart gives 2 and kMinValue gives 5.
    const float emptyTime = empty == EmptyRange::kAnimStart ? fAnimBegin : fMin;
    ISendAnimTime(fAnimationKeys, fAnimName,
                  IAnimTimeOfValue(fAnimBegin, fAnimEnd, reverse, emptyTime));
}
