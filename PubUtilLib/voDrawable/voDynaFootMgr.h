// voDynaFootMgr: footprints under the feet of avatars.
//
// On each foot message it finds the foot's print-shape bone on the avatar,
// places the cutting box under it and cuts a print out of every target.
// With fWaitOnEnable set, prints fade with the time since the foot left
// water (the wetness the enable messages record per print shape). Main
// thread only.
#pragma once

#include "voDrawable/voDynaDecalMgr.h"

class voDynaFootMgr : public voDynaDecalMgr {
    VO_CREATABLE(voDynaFootMgr, voDynaDecalMgr)
public:
    voDynaFootMgr() = default;

    // Registers for the avatar foot messages after reading.
    void Read(crStream* stream, crResMgr* mgr) override;
    bool MsgReceive(voMessage* msg) override;

    // Cuts a print under shape (flip mirrors it for the left foot); true
    // when the shape counts as printing (also when it is too dry to leave a
    // visible print).
    bool IPrintFromShape(const voPrintShape* shape, bool flip);

protected:
    size_t INewDecal() override;
};
