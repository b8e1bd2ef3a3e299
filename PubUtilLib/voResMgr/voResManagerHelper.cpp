/*
 * Carries out the resource manager's deferred work when a helper message is delivered: releasing a
 * held key collection or swapping a page file through the manager. Read and Write move just the
 * command, so a message built from a stream has neither keys nor a page path.
 */
#include "voResMgr/voResManagerHelper.h"

#include "CoreLib/crStream.h"
#include "voResMgr/voResManager.h"
#include "voResMgr/voResMgrLog.h"

void voResMgrHelperMsg::Read(crStream* stream, crResMgr* mgr) {
    // A record that ends after its base part leaves the constructor's command, kKeyRefList by
    // default, and delivery then finds no collection to drop.
    if (IMsgRead(stream, mgr) && stream->GetPosition() < stream->GetEOF())
        fCommand = stream->ReadByte();
}

void voResMgrHelperMsg::Write(crStream* stream, crResMgr* mgr) {
    IMsgWrite(stream, mgr);
    stream->WriteByte(fCommand);
}

voResManagerHelper::voResManagerHelper(voResManager* manager) : fResManager(manager) {
    fInstance = this;
}

voResManagerHelper::~voResManagerHelper() {
    // A helper made later has already taken this pointer over, and clearing it here would lose
    // that one.
    if (fInstance == this)
        fInstance = nullptr;
}

bool voResManagerHelper::MsgReceive(voMessage* msg) {
    if (auto* helperMsg = voResMgrHelperMsg::ConvertNoRef(msg)) {
        if (helperMsg->GetCommand() == voResMgrHelperMsg::kKeyRefList) {
            voResMgrLog::ColorLine(voResMgrLog::kSteps, voResMgrLog::kKeyLoadColor,
                                   "Dropping page keys after timed delay");
            // Releases the handles at delivery, even if something still holds a reference to the
            // message.
            helperMsg->DropKeyList();
        } else if ((helperMsg->GetCommand() == voResMgrHelperMsg::kRemovePage ||
                    helperMsg->GetCommand() == voResMgrHelperMsg::kAddPage) &&
                   fResManager && !helperMsg->HasBCastFlag(voMessage::kNetNonLocal)) {
            // Page swaps come only from this process: a record from elsewhere
            // carries no page path and never swaps a page.
            if (helperMsg->GetCommand() == voResMgrHelperMsg::kRemovePage)
                fResManager->RemoveSinglePage(helperMsg->GetPagePath());
            else if (helperMsg->GetPagePath().IsValid())
                fResManager->AddSinglePage(helperMsg->GetPagePath());
        }
        return true;
    }
    return crKeyedObject::MsgReceive(msg);
}
