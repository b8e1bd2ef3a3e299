/*
 * Loads and saves a print's three dimensions after the interface record; both directions must keep
 * the same order.
 */
#include "voDrawable/voPrintShape.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crStream.h"
#include "voStatusLog/voStatusLog.h"

void voPrintShape::Read(crStream* stream, crResMgr* mgr) {
    if (!IReadInterface(stream, mgr))
        return;
    crCheckedReader in(stream);
    float w, l, h;
    if (!in.Float(&w) || !in.Float(&l) || !in.Float(&h)) {
        voStatusLog::RefuseRecord("voPrintShape", "the size is cut short");
        return;
    }
    // Assigned only once all three floats have been read, so a short record leaves the earlier
    // size whole.
    fWidth = w;
    fLength = l;
    fHeight = h;
}

void voPrintShape::Write(crStream* stream, crResMgr* mgr) {
    voObjInterface::Write(stream, mgr);
    stream->WriteLEFloat(fWidth);
    stream->WriteLEFloat(fLength);
    stream->WriteLEFloat(fHeight);
}
