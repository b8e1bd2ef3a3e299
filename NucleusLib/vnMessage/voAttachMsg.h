// Messages that change where a scene object hangs.
//
// voAttachMsg asks a parent scene object (its receiver) to take the
// referenced scene object as a child of its transform hierarchy or to let it
// go; the reference context tells which (kOnRequest attaches, kOnRemove
// detaches). It is a reference message with no fields or record of its own.
// The referenced object is borrowed, as in every reference message.
//
// voNodeChangeMsg moves its receiver, with its whole transform subtree, to
// another scene node.
#pragma once

#include "vnMessage/voRefMsg.h"

class voAttachMsg : public voRefMsg {
    VO_CREATABLE(voAttachMsg, voRefMsg)
public:
    // No sender or receivers, time stamp 0, context 0.
    voAttachMsg() = default;
    // To the parent, about child; stamped with the current system seconds.
    voAttachMsg(const voKey& parent, crKeyedObject* child, uint8_t context, const voKey& sender)
        : voRefMsg(parent, context) {
        SetRef(child);
        SetSender(sender);
    }
};

class voNodeChangeMsg : public voMessage {
    VO_CREATABLE(voNodeChangeMsg, voMessage)
public:
    // No sender or receivers, time stamp 0, no node.
    voNodeChangeMsg() = default;
    // The time stamp as in voMessage (null: the current system seconds).
    voNodeChangeMsg(const voKey& sender, const voKey& receiver, const voKey& node,
                    const double* timeStamp)
        : voMessage(sender, receiver, timeStamp), fNodeKey(node) {}

    const voKey& GetNodeKey() const { return fNodeKey; }
    void SetNodeKey(const voKey& node) { fNodeKey = node; }

    // Record: the base record, the node's key reference.
    void Read(crStream* stream, crResMgr* mgr) override;
    void Write(crStream* stream, crResMgr* mgr) override;

private:
    voKey fNodeKey;
};
