#include "voScene/voVisRegion.h"

#include "voScene/voVisMgr.h"

voVisRegion::voVisRegion() {
    SetProperty(kReplaceNormal, true);
}

voVisRegion::~voVisRegion() {
    if (fMgr)
        fMgr->UnRegister(this, IsNot());
}

void voVisRegion::SetVisMgr(voVisMgr* mgr) {
    if (fMgr)
        fMgr->UnRegister(this, IsNot());
    fMgr = mgr;
    if (fMgr)
        fMgr->Register(this, IsNot());
}
