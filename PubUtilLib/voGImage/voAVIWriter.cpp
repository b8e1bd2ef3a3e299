/*
 * Makes, registers and takes down the single movie writer, whose open state amounts to one
 * registration for the render message.
 */
#include "voGImage/voAVIWriter.h"

#include "vnMessage/voSelfDestructMsg.h"
#include "vogDispatch.h"

voAVIWriter* voAVIWriter::Instance() {
    if (!fInstance) {
        // The fixed key takes over the first reference.
        fInstance = new voAVIWriterImp;
        fInstance->RegisterAs(kAVIWriter_KEY);
        fInitialized = true;
    }
    return fInstance;
}

void voAVIWriter::Shutdown() {
    crRef<voAVIWriter> hold(this); // survives the key's release below
    // Close needs the key to unregister for the render message, so it runs before the key is given
    // up.
    Close();
    UnRegisterAs(kAVIWriter_KEY);
    SetKey(nullptr);
    if (fInstance == this) {
        fInstance = nullptr;
        fInitialized = false;
    }
}

voAVIWriterImp::~voAVIWriterImp() {
    Close();
}

bool voAVIWriterImp::Open(const voFileName& fileName, voPipeline* pipeline) {
    (void)fileName;
    (void)pipeline;
    // Opening twice must not register twice.
    if (!fOpen) {
        if (voDispatchBase* dispatch = vogDispatch::Dispatch())
            dispatch->RegisterForExactType(voRenderMsgIDX, GetKey());
        fOpen = true;
    }
    return true;
}

void voAVIWriterImp::Close() {
    if (!fOpen)
        return;
    if (voDispatchBase* dispatch = vogDispatch::Dispatch())
        dispatch->UnRegisterForExactType(voRenderMsgIDX, GetKey());
    fOpen = false;
}

bool voAVIWriterImp::MsgReceive(voMessage* msg) {
    if (voSelfDestructMsg::ConvertNoRef(msg)) {
        // No member is touched after this, since the object may be gone.
        UnRef(); // may delete this writer
        return true;
    }
    return false;
}
