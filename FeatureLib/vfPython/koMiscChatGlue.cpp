// The engine module's chat, personal-device and staff functions: real-time
// chat to other players, commands to the device's front end, the private
// voice-chat list, and petitions and answers to the customer-service staff.
// Each builds one engine message and sends it, or reads one value.
#include "vfPython/koMisc.h"

#include "vfPython/pyGlue.h"
#include "vfPython/pyKey.h"
#include "vfPython/pyPlayer.h"
#include "voMessage/vfTakMsg.h"
#include "voMessage/voNetClientMgrMsg.h"
#include "voMessage/voQSAMsg.h"
#include "voNetApp.h"
#include "voVault/voVaultLookups.h"
#include "voVault/voVaultNodeAccess.h"
#include "vogDispatch.h"

#include <vector>

namespace {

// Checks all arguments first, then builds one message for the network and returns the flags it was
// given, unchanged. The script gets no count of receivers and no sign that anyone was left out.
PyObject* ISendRTChat(PyObject*, PyObject* args) {
    constexpr const char* kError =
        "VtSendRTChat expects a vtPlayer, a sequence of vtPlayers, a string, and an optional long";
    PyObject* fromObj = nullptr;
    PyObject* toList = nullptr;
    ST::string message;
    uint32_t flags = 0;
    // The flags are optional and stay 0 when left out. Both objects come back as borrowed
    // references, so nothing has to be released on the error returns.
    if (!PyArg_ParseTuple(args, "OOO&|I", &fromObj, &toList, PyUnicode_STStringConverter, &message,
                          &flags) ||
        !pyPlayer::Check(fromObj) || !PySequence_Check(toList))
        return pyGlue::TypeError(kError);
    // PySequence_Check also passes objects that define indexing but no usable length.
    // PySequence_Size then returns -1, which has to be caught before the loop.
    const Py_ssize_t count = PySequence_Size(toList);
    if (count < 0)
        return pyGlue::TypeError(kError);
    // Every item is checked before anything is sent.
    std::vector<uint32_t> receivers;
    for (Py_ssize_t i = 0; i < count; ++i) {
        // PySequence_GetItem returns a new reference, unlike the list macro in
        // ISendPrivateChatList, so the holder has to release it on each path out of the loop body,
        // the early return included.
        pyObjectRef item(PySequence_GetItem(toList, i));
        if (!item || !pyPlayer::Check(item.Get()))
            return pyGlue::TypeError(kError);
        const uint32_t id = pyPlayer::ConvertFrom(item.Get())->GetPlayerID();
        // A player the local user ignores is dropped without an error. For a list of players 5, 6
        // and 7 with 6 ignored, receivers ends up as 5 and 7.
        if (!VaultAmIgnoringPlayer(id))
            receivers.push_back(id);
    }

    const pyPlayer* from = pyPlayer::ConvertFrom(fromObj);
    // Created only after the last error return, so a refused call leaves no half-built message
    // behind.
    auto* msg = new vfTakMsg(vfTakMsg::kHACKChatMsg);
    msg->fString = message;
    msg->fUser = from->GetPlayerName();
    msg->fPlayerID = from->GetPlayerID();
    msg->fFlags = flags;
    // For the other players only: the local scripts do not hear it.
    msg->SetBCastFlag(voMessage::kLocalPropagate, false);
    msg->SetBCastFlag(voMessage::kNetPropagate | voMessage::kNetForce);
    // The chat flags travel in fFlags for the receiving scripts, and two of them also change how
    // the message is routed. With kInterAgeMsg alone, the message may leave the age but is not
    // marked for all players.
    if (flags & vfTakMsg::kGlobalMsg)
        msg->SetBCastFlag(voMessage::kQSASendToAllPlayers);
    if (flags & vfTakMsg::kInterAgeMsg)
        msg->SetBCastFlag(voMessage::kNetAllowInterAge);
    if (!receivers.empty())
        msg->AddNetReceivers(receivers);
    msg->Send();
    return PyLong_FromUnsignedLong(flags);
}

// The Python type of value decides the route: a str fills fString here, while a float or an int
// goes through koMisc::SendTakMessage, which decides from the command where the number belongs.
// Other types, None among them, raise the error.
PyObject* ISendTakMessage(PyObject*, PyObject* args) {
    constexpr const char* kError = "VtSendTakMessage expects a long and either a float or a string";
    long command = 0;
    PyObject* value = nullptr;
    if (!PyArg_ParseTuple(args, "lO", &command, &value))
        return pyGlue::TypeError(kError);
    if (PyUnicode_Check(value)) {
        // The command is narrowed to eight bits, so 257 would go out as 1.
        auto* msg = new vfTakMsg(static_cast<uint8_t>(command));
        msg->fString = PyUnicode_AsSTString(value);
        PyErr_Clear(); // a text that cannot be encoded goes as empty text
        vogDispatch::MsgSend(msg);
    } else if (PyFloat_Check(value)) {
        koMisc::SendTakMessage(static_cast<uint32_t>(command),
                               static_cast<float>(PyFloat_AsDouble(value)));
    } else if (PyLong_Check(value)) {
        // A bool is an int to Python, so True arrives here and becomes 1.0. An int too large for a
        // double, such as 10**400, sets an error. The error state is tested rather than the
        // result, because the failure value -1.0 is also a legal number.
        const double number = PyLong_AsDouble(value);
        if (PyErr_Occurred())
            return pyGlue::TypeError(kError);
        koMisc::SendTakMessage(static_cast<uint32_t>(command), static_cast<float>(number));
    } else {
        return pyGlue::TypeError(kError);
    }
    Py_RETURN_NONE;
}

// Keeps the number whole in fValue. ISendTakMessage turns an int into a float, which is exact for
// all integers only up to 16777216: 16777217 would become 16777216, enough to name a different
// player.
PyObject* ISendTakMessageInt(PyObject*, PyObject* args) {
    long command = 0;
    long value = 0;
    if (!PyArg_ParseTuple(args, "ll", &command, &value))
        return pyGlue::TypeError("VtSendTakMessageInt expects two longs");
    auto* msg = new vfTakMsg(static_cast<uint8_t>(command));
    // Going through uint32_t keeps the low 32 bits as they are. Where long has 64 bits, 3000000000
    // is stored as -1294967296, and a reader that casts back to uint32_t gets 3000000000 again.
    msg->fValue = static_cast<int32_t>(static_cast<uint32_t>(value));
    vogDispatch::MsgSend(msg);
    Py_RETURN_NONE;
}

// Borrows the general fields of the device message for its own use: the chronicle name travels in
// fUser, the prompt in fString and the once flag in fValue as 0 or 1. Code that handles kRateIt
// must read them that way.
PyObject* IRateIt(PyObject*, PyObject* args) {
    ST::string chronicle;
    ST::string prompt;
    unsigned char once = 0;
    if (!PyArg_ParseTuple(args, "O&O&b", PyUnicode_STStringConverter, &chronicle,
                          PyUnicode_STStringConverter, &prompt, &once))
        return pyGlue::TypeError("VtRateIt expects two strings and a boolean");
    auto* msg = new vfTakMsg(vfTakMsg::kRateIt);
    msg->fUser = chronicle;
    msg->fPlayerID = 0;
    msg->fString = prompt;
    msg->fValue = once != 0 ? 1 : 0;
    vogDispatch::MsgSend(msg);
    Py_RETURN_NONE;
}

// Takes a real list only, where ISendRTChat takes any sequence. One item that is not a player
// refuses the whole call before a message exists.
PyObject* ISendPrivateChatList(PyObject*, PyObject* args) {
    constexpr const char* kError = "VtSendPrivateChatList expects a list of vtPlayers";
    PyObject* list = nullptr;
    if (!PyArg_ParseTuple(args, "O", &list) || !PyList_Check(list))
        return pyGlue::TypeError(kError);
    std::vector<uint32_t> ids;
    // The list macros do no checking of their own and rely on the PyList_Check above.
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(list); ++i) {
        PyObject* item = PyList_GET_ITEM(list, i); // borrowed
        if (!pyPlayer::Check(item))
            return pyGlue::TypeError(kError);
        ids.push_back(pyPlayer::ConvertFrom(item)->GetPlayerID());
    }
    // An empty list sends nothing and still returns None, so it is no way to leave private chat;
    // IClearPrivateChatList sends the message for that.
    if (ids.empty())
        Py_RETURN_NONE;
    auto* msg = new voNetVoiceListMsg(voNetVoiceListMsg::kForcedListenerMode);
    // The ids are moved into the message, so the local vector must not be read after this line.
    msg->GetClientList() = std::move(ids);
    // Here the key is the local player's own, while IClearPrivateChatList puts the key passed by
    // the script in the same field.
    msg->SetRemovedKey(voNetClientApp::LocalPlayerKey());
    msg->Send();
    Py_RETURN_NONE;
}

// Counterpart of ISendPrivateChatList, with the same message class but in distance mode. No client
// list is filled in; the member is named by the key alone.
PyObject* IClearPrivateChatList(PyObject*, PyObject* args) {
    PyObject* keyObj = nullptr;
    if (!PyArg_ParseTuple(args, "O", &keyObj) || !pyKey::Check(keyObj))
        return pyGlue::TypeError("VtClearPrivateChatList expects a vtKey");
    auto* msg = new voNetVoiceListMsg(voNetVoiceListMsg::kDistanceMode);
    msg->SetRemovedKey(pyKey::ConvertFrom(keyObj)->getKey());
    msg->Send();
    Py_RETURN_NONE;
}

// Reason and title may be left out and then go as 0 and as empty text. The format reads reason
// with a range check, so 256 is refused instead of wrapping to 0.
PyObject* ISendPetitionToQSA(PyObject*, PyObject* args) {
    ST::string message;
    unsigned char reason = 0;
    ST::string title;
    if (!PyArg_ParseTuple(args, "O&|bO&", PyUnicode_STStringConverter, &message, &reason,
                          PyUnicode_STStringConverter, &title))
        return pyGlue::TypeError("VtSendPetitionToQSA expects a string, and an optional unsigned "
                                 "8-bit int and optional string");
    auto* msg = new voQSAPetitionMsg;
    msg->SetNote(message);
    msg->SetType(reason);
    msg->SetTitle(title);
    // Asks for delivery by type inside this client and passes no network flag, in contrast to
    // ISendChatToQSA.
    msg->SetAllBCastFlags(voMessage::kBCastByType | voMessage::kLocalPropagate);
    vogDispatch::MsgSend(msg);
    Py_RETURN_NONE;
}

// Goes over the network to one staff member, across ages if need be. The player is addressed by
// the receiver entry, not by a field of the message.
PyObject* ISendChatToQSA(PyObject*, PyObject* args) {
    ST::string message;
    long staffID = 0;
    if (!PyArg_ParseTuple(args, "O&l", PyUnicode_STStringConverter, &message, &staffID))
        return pyGlue::TypeError("VtSendChatToQSA expects a string and a long");
    auto* msg = new voQSACommunicationMsg;
    msg->SetType(voQSACommunicationMsg::kReturnChatMsg);
    msg->SetMessageText(message);
    // This field stays 0 in an answer; staffID is used only for AddNetReceiver below.
    msg->SetQSAPlayerID(0);
    msg->SetAllBCastFlags(voMessage::kBCastByType | voMessage::kNetPropagate |
                          voMessage::kNetForce | voMessage::kNetAllowInterAge);
    msg->AddNetReceiver(static_cast<uint32_t>(staffID));
    msg->Send();
    Py_RETURN_NONE;
}

// Answers False for every player, without consulting any client state.
PyObject* IAmQSA(PyObject*, PyObject*) {
    Py_RETURN_FALSE;
}

// Without a system node the staff counts as away, and so does a status of 0. Any other status, 1
// for instance, gives False.
PyObject* IIsQSAAway(PyObject*, PyObject*) {
    crRef<RelVaultNode> node = VaultGetSystemNode();
    if (!node)
        Py_RETURN_TRUE;
    // The accessor is built on the bare node pointer, so the reference in node has to stay alive
    // as long as access is in use.
    VaultSystemNode access(node.Get());
    return PyBool_FromLong(access.GetQSAStatus() == 0 ? 1 : 0);
}

// Python reads the rows up to the one with the null name, so new functions go above it. The
// calling flag must agree with the function: METH_NOARGS passes no argument tuple, and a function
// that parses args needs METH_VARARGS.
PyMethodDef sChatMethods[] = {
    {"VtSendRTChat", ISendRTChat, METH_VARARGS,
     "Params: fromPlayer,toPlayerList,message,flags\nSends a realtime chat message to the list of "
     "vtPlayers\nIf toPlayerList is an empty list, it is a broadcast message"},
    {"VtSendTakMessage", ISendTakMessage, METH_VARARGS,
     "Params: command,value\nSends a command message to the Tak frontend.\nSee VosmarTakTypes.py "
     "for list of commands"},
    {"VtSendTakMessageInt", ISendTakMessageInt, METH_VARARGS,
     "Params: command,value\nSame as VtSendTakMessage except the value is guaranteed to be a "
     "uint32_t\n(for things like player IDs)"},
    {"VtRateIt", IRateIt, METH_VARARGS,
     "Params: chronicleName,dialogPrompt,onceFlag\nShows a dialog with dialogPrompt and stores "
     "user input rating into chronicleName"},
    {"VtSendPrivateChatList", ISendPrivateChatList, METH_VARARGS,
     "Params: chatList\nLock the local avatar into private vox messaging, and / or add new "
     "members to his chat list"},
    {"VtClearPrivateChatList", IClearPrivateChatList, METH_VARARGS,
     "Params: memberKey\nRemove the local avatar from private vox messaging, and / or clear "
     "members from his chat list"},
    {"VtSendPetitionToQSA", ISendPetitionToQSA, METH_VARARGS,
     "Params: message,reason=0,title=\"\"\nSends a petition with a message to the QSA group"},
    {"VtSendChatToQSA", ISendChatToQSA, METH_VARARGS,
     "Params: message,QSAPlayerID\nSends a chat message to a QSA that has contacted this player"},
    {"VtAmQSA", IAmQSA, METH_NOARGS, "Returns true if local player is a QSA"},
    {"VtIsQSAAway", IIsQSAAway, METH_NOARGS, "Returns current status of QSA dept"},
    {nullptr, nullptr, 0, nullptr},
};

} // namespace

// The table has static storage, so the pointer stays good for the whole run and the caller must
// not free it.
const PyMethodDef* koMisc::ChatFunctions() {
    return sChatMethods;
}
