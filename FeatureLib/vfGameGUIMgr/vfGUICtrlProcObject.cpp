/*
 * Counts the holders of handlers and moves the storable kinds between records and memory. Reading
 * takes the kind code, makes the matching object and lets it read its own data through IRead;
 * writing keeps the same order with IWrite. When used, the console kind sends its text as a
 * message and the closing kind asks the GUI manager to hide its control's dialog.
 */
#include "vfGameGUIMgr/vfGUICtrlProcObject.h"

#include "CoreLib/crCheckedReader.h"
#include "CoreLib/crNestingGuard.h"
#include "CoreLib/crStream.h"
#include "vfGameGUIMgr/vfGUIControlMod.h"
#include "vfGameGUIMgr/vfGUIDialogMod.h"
#include "vfGameGUIMgr/vfGameGUIMgrView.h"
#include "voMessage/voConsoleMsg.h"
#include "voNestedCreatable.h"
#include "voStatusLog/voStatusLog.h"

#include <memory>
#include <string>

// ---- Counting --------------------------------------------------------------

void vfGUICtrlProcObject::DecRef() {
    // A call at count 0 does nothing, so the unsigned count cannot wrap round.
    if (fRefCnt > 0 && --fRefCnt == 0)
        delete this;
}

void vfGUIDropTargetProc::DecRef() {
    if (fRefCnt > 0 && --fRefCnt == 0)
        delete this;
}

// ---- Stored handlers -------------------------------------------------------

bool vfGUICtrlProcWriteableObject::Read(crStream* stream, const char* holder,
                                        vfGUICtrlProcWriteableObject** handler) {
    *handler = nullptr;
    // A handler holds nothing nested, but a control record that holds it may
    // itself sit deep inside other records: it shares their depth.
    const crNestingGuard guard(voCreatableNesting(), kMaxCreatableNesting);
    if (guard.IsTooDeepHere()) {
        voStatusLog::RefuseRecord(
            holder, ST::format("creatables nest deeper than {} levels", kMaxCreatableNesting));
        return false;
    }
    if (guard.TooDeep())
        return false;

    uint32_t type = kNull;
    if (!crCheckedReader(stream).LE32(&type)) {
        voStatusLog::RefuseRecord(holder, "stored handler cut short");
        return false;
    }
    // Frees the new handler if its data is refused below. A handler that is handed out still has
    // count 0, so the caller has to take the first reference.
    std::unique_ptr<vfGUICtrlProcWriteableObject> made;
    switch (type) {
    case kConsoleCmd:
        made = std::make_unique<vfGUIConsoleCmdProc>();
        break;
    case kPythonScript:
        made = std::make_unique<vfGUIPythonScriptProc>();
        break;
    case kCloseDlg:
        made = std::make_unique<vfGUICloseDlgProc>();
        break;
    default:
        return true; // no handler, nothing more to read
    }
    if (!made->IRead(stream)) {
        voStatusLog::RefuseRecord(holder, "stored handler cut short, too long or not UTF-8");
        return false;
    }
    *handler = made.release();
    return true;
}

void vfGUICtrlProcWriteableObject::Write(const vfGUICtrlProcWriteableObject* handler,
                                         crStream* stream) {
    if (!handler) {
        stream->WriteLE32(kNull);
        return;
    }
    stream->WriteLE32(handler->fType);
    handler->IWrite(stream);
}

// ---- The three stored kinds ------------------------------------------------

bool vfGUIConsoleCmdProc::IRead(crStream* stream) {
    fFromRecord = true;
    crCheckedReader in(stream);
    uint32_t stored = 0;
    if (!in.LE32(&stored))
        return false;
    // The count is signed: a stored 0xFFFFFFFF becomes -1 and, like 0, gives an empty command and
    // a successful read with no text bytes taken.
    const int32_t count = static_cast<int32_t>(stored);
    if (count <= 0) {
        fCommand = ST::string();
        return true;
    }
    // Checked before the buffer is made, so a huge count in a short record is refused without
    // allocating that much memory.
    if (!in.Fits(static_cast<uint32_t>(count), 1))
        return false;
    std::string bytes(static_cast<size_t>(count), '\0');
    if (!in.Bytes(static_cast<uint32_t>(count), bytes.data()))
        return false;
    try {
        fCommand = ST::string(std::string_view(bytes), ST::check_validity);
    } catch (const ST::unicode_error&) {
        return false;
    }
    return true;
}

void vfGUIConsoleCmdProc::IWrite(crStream* stream) const {
    // The size is in bytes and no terminator follows: "quit" is written as 4 and then four bytes.
    stream->WriteLE32(static_cast<uint32_t>(fCommand.size()));
    if (!fCommand.empty())
        stream->Write(static_cast<uint32_t>(fCommand.size()), fCommand.c_str());
}

void vfGUIConsoleCmdProc::DoSomething(vfGUIControlMod* ctrl) {
    (void)ctrl;
    if (fCommand.empty())
        return;
    // No sender or receiver: the console hears its class by exact type.
    auto* msg = new voConsoleMsg(voConsoleMsg::kExecuteLine, fCommand);
    msg->SetFromControlRecord(fFromRecord);
    msg->Send();
}

void vfGUICloseDlgProc::DoSomething(vfGUIControlMod* ctrl) {
    vfGUIDialogMod* dlg = ctrl ? ctrl->GetOwnerDlg() : nullptr;
    // A control without an owner, or one whose dialog is already hidden, leaves the manager alone.
    if (!dlg || !dlg->IsVisible())
        return;
    if (vfGameGUIMgrView* mgr = vfGameGUIMgrView::Instance())
        mgr->HideDialog(dlg);
}
