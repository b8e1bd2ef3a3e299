#include "voMessage/voRenderMsg.h"

#include "CoreLib/crStream.h"

voMatrixUpdateMsg::voMatrixUpdateMsg() {
    SetBCastFlag(kPropagateToModifiers);
    for (auto& row : fMatrix.fMap) {
        for (float& element : row)
            element = 0.f;
    }
    fMatrix.fFlags = 0;
}

void voMatrixUpdateMsg::Read(crStream* stream, crResMgr* mgr) {
    if (!IMsgRead(stream, mgr))
        return;
    fMatrix.Read(stream);
}

void voMatrixUpdateMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    // The const form writes from a snapped copy: writing leaves the message
    // as it was.
    static_cast<const crMatrix44&>(fMatrix).Write(stream);
}
