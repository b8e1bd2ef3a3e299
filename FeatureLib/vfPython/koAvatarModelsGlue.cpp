// The engine module's functions over avatar models and what avatars meet:
// loading and unloading extra models and their level of detail, the
// pseudo-link, default clothing and the maintainer suit, fading the local
// avatar and its cursor fade, its clickability, exclude regions, particles
// moved to the local avatar and a flock's dissent point, the creatures of a
// model, the net flags of a multistage behaviour and the personal device's
// marker and imager messages.
//
// Each either calls one engine manager or sends one message. The dressing
// functions act only on the local player's own avatar: any other key does
// nothing.
#include "vfPython/koAvatarFunctions.h"

#include "vfPython/koMisc.h"
#include "vfPython/pyCritterBrain.h"
#include "vfPython/pyGlue.h"
#include "vfPython/pyKey.h"
#include "vnNetCommon/voSynchedObject.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvBrainCritter.h"
#include "voAvatar/voAvatarMgr.h"
#include "voAvatar/voClothingOutfit.h"
#include "voAvatar/voMultistageBehMod.h"
#include "voMessage/vfTakMsg.h"
#include "voMessage/voCameraMsg.h"
#include "voMessage/voExcludeRegionMsg.h"
#include "voMessage/voLinkEffectsMsg.h"
#include "voMessage/voParticleUpdateMsg.h"
#include "voNetApp.h"
#include "voParticleSystem/voParticleEffect.h"
#include "vogDispatch.h"

#include <vector>

namespace {

// Null when there is no avatar manager, and possibly null when there is one, so callers test the
// result before using it.
voArmatureMod* ILocalAvatar() {
    voAvatarMgr* mgr = voAvatarMgr::GetInstance();
    return mgr ? mgr->GetLocalAvatar() : nullptr;
}

// The key of a vtKey object; false for anything else.
bool IKeyOf(PyObject* obj, voKey* key) {
    // A wrong type sets no Python exception here; callers turn false into a TypeError with their
    // own text. In that case *key keeps its old value. The test also comes first because the
    // result of ConvertFrom is used below without a null check.
    if (!pyKey::Check(obj))
        return false;
    *key = pyKey::ConvertFrom(obj)->getKey();
    // True means only that the argument was a vtKey. The key inside may still be empty, so
    // functions that go on to use the object behind it test for that themselves.
    return true;
}

// The local avatar's outfit when key is the local player's key; else null.
voClothingOutfit* ILocalOutfitFor(const voKey& key) {
    // An empty key is turned away before the comparison. Otherwise, with no local player, two
    // empty keys could compare equal and the call would go on to look for an avatar.
    const voKey local = voNetClientApp::LocalPlayerKey();
    voArmatureMod* avatar = key && key == local ? ILocalAvatar() : nullptr;
    return avatar ? avatar->GetClothingOutfit() : nullptr;
}

// ---- Avatar models and level of detail ----

PyObject* ILoadAvatarModel(PyObject*, PyObject* args) {
    ST::string modelName, userStr;
    PyObject* spawnObj = nullptr;
    voKey spawnPoint;
    // The order of the condition matters: spawnObj is null until the parse has succeeded, and ||
    // keeps IKeyOf from seeing it before then. When the script leaves out the last argument,
    // userStr stays the empty string it was constructed as.
    if (!PyArg_ParseTuple(args, "O&O|O&", PyUnicode_STStringConverter, &modelName, &spawnObj,
                          PyUnicode_STStringConverter, &userStr) ||
        !IKeyOf(spawnObj, &spawnPoint))
        return pyGlue::TypeError(
            "VtLoadAvatarModel expects a string, a vtKey, and an optional string");
    voAvatarMgr* mgr = voAvatarMgr::GetInstance();
    // Without an avatar manager nothing is loaded and an empty key goes into the wrapper, so a
    // missing manager is not reported as an exception.
    const voKey clone = mgr ? mgr->LoadAvatar(modelName, false, spawnPoint, userStr) : voKey();
    return pyKey::NewCopy(clone);
}

PyObject* IUnLoadAvatarModel(PyObject*, PyObject* args) {
    PyObject* keyObj = nullptr;
    voKey key;
    if (!PyArg_ParseTuple(args, "O", &keyObj) || !IKeyOf(keyObj, &key))
        return pyGlue::TypeError("VtUnLoadAvatarModel expects a vtKey");
    voAvatarMgr* mgr = voAvatarMgr::GetInstance();
    // An empty key is a valid argument that asks for nothing: the call still returns None, and
    // UnLoadAvatar is not reached.
    if (mgr && key)
        mgr->UnLoadAvatar(key, false, true);
    Py_RETURN_NONE;
}

// Sets one static value on the armature base class, so the limit is shared and not tied to a
// single avatar.
PyObject* ILimitAvatarLOD(PyObject*, PyObject* args) {
    int limit = 0;
    if (!PyArg_ParseTuple(args, "i", &limit))
        return pyGlue::TypeError("VtLimitAvatarLOD expects an integer");
    // Accepts 0, 1 and 2. Another integer, such as -1 or 3, leaves the previous limit in place and
    // raises nothing, so a script cannot tell from the result that its value was ignored.
    if (limit >= 0 && limit <= 2)
        voArmatureModBase::fMinLOD = limit;
    Py_RETURN_NONE;
}

// ---- Link effect, clothing, fades and clickability ----

PyObject* IFakeLinkAvatarToObject(PyObject*, PyObject* args) {
    PyObject* avatarObj = nullptr;
    PyObject* objectObj = nullptr;
    voKey avatar, object;
    if (!PyArg_ParseTuple(args, "OO", &avatarObj, &objectObj) || !IKeyOf(avatarObj, &avatar) ||
        !IKeyOf(objectObj, &object))
        return pyGlue::TypeError("VtFakeLinkAvatarToObject expects two vtKeys");
    // Network-propagated: every client of the age shows it (the other
    // clients only for the sending player's own avatar).
    auto* msg = new voPseudoLinkEffectMsg;
    msg->fAvatarKey = avatar;
    msg->fLinkObjKey = object;
    // No receiver is added to the message, so its delivery rests on these broadcast flags. They
    // and both keys are set before MsgSend, and the message is not touched afterwards.
    msg->SetBCastFlag(voMessage::kLocalPropagate | voMessage::kBCastByExactType |
                      voMessage::kNetPropagate);
    vogDispatch::MsgSend(msg);
    Py_RETURN_NONE;
}

PyObject* IWearDefaultClothingType(PyObject*, PyObject* args, PyObject* kwargs) {
    // The parser takes the keyword names as char*, to which a C++ string literal does not convert,
    // hence the writable arrays. The list must keep the order of the format string and end in
    // null: key and type are the two required units of "Ol|b", broadcast the optional one.
    static char kKey[] = "key", kType[] = "type", kBroadcast[] = "broadcast";
    static char* kwlist[] = {kKey, kType, kBroadcast, nullptr};
    PyObject* keyObj = nullptr;
    long type = 0;
    unsigned char broadcast = 0;
    voKey key;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "Ol|b", kwlist, &keyObj, &type, &broadcast) ||
        !IKeyOf(keyObj, &key))
        return pyGlue::TypeError(
            "VtWearDefaultClothingType expects a vtKey, an unsigned long, and an optional bool");
    // The arguments are checked before the outfit is looked up, so a wrong type raises TypeError
    // even when the key would not have named the local player.
    voClothingOutfit* outfit = ILocalOutfitFor(key);
    if (!outfit)
        Py_RETURN_NONE;
    // Compared as 32 bits with the 8-bit item type: a larger number names
    // no item, but a broadcast still publishes the outfit.
    const auto type32 = static_cast<uint32_t>(type);
    // The range test stands before the narrowing cast because the cast alone would turn 263
    // (0x107) into item type 7. A negative number is caught as well: -1 becomes 4294967295 as 32
    // bits, which is above 255.
    if (type32 <= 0xFF) {
        outfit->WearDefaultClothingType(static_cast<uint8_t>(type32), broadcast != 0);
    } else if (broadcast) {
        // The flag is set first so that it is already in place when ForceUpdate runs.
        outfit->SetSynchClients(true);
        outfit->ForceUpdate(true);
    }
    Py_RETURN_NONE;
}

PyObject* IFadeLocalAvatar(PyObject*, PyObject* args) {
    unsigned char fade = 0;
    // The b format takes an integer from 0 to 255, and True and False pass as 1 and 0. Values
    // outside that range fail the parse and end in the TypeError below.
    if (!PyArg_ParseTuple(args, "b", &fade))
        return pyGlue::TypeError("VtFadeLocalAvatar expects a boolean");
    // Without a network client there is no local player to fade, so the call ends quietly before a
    // message is created.
    if (!voNetClientApp::GetInstance())
        Py_RETURN_NONE;
    const voKey local = voNetClientApp::LocalPlayerKey();
    auto* msg = new voCameraTargetFadeMsg;
    // The local player's key is used twice: as the subject, which says who fades, and as a
    // receiver.
    msg->SetSubjectKey(local);
    msg->SetFadeOut(fade != 0);
    msg->AddReceiver(local);
    // Unlike the pseudo-link message, this one does not carry kNetPropagate, so the fade is not
    // asked for on other clients.
    msg->SetBCastFlag(voMessage::kLocalPropagate | voMessage::kBCastByExactType);
    vogDispatch::MsgSend(msg);
    Py_RETURN_NONE;
}

// Shared by the enable and disable functions, which differ only in the flag they pass. Their table
// entries are METH_NOARGS, so there is nothing to parse, and without a network client the result
// is None with nothing sent.
PyObject* ISendCursorFade(bool enable) {
    if (!voNetClientApp::GetInstance())
        Py_RETURN_NONE;
    auto* msg = new voIfaceFadeAvatarMsg;
    msg->SetSubjectKey(voNetClientApp::LocalPlayerKey());
    if (enable)
        msg->Enable();
    else
        msg->Disable();
    msg->SetBCastFlag(voMessage::kLocalPropagate | voMessage::kBCastByExactType);
    msg->Send();
    Py_RETURN_NONE;
}

PyObject* IEnableAvatarCursorFade(PyObject*, PyObject*) {
    return ISendCursorFade(true);
}

PyObject* IDisableAvatarCursorFade(PyObject*, PyObject*) {
    return ISendCursorFade(false);
}

// Only converts the argument; the work is done in koMisc. Any nonzero value up to 255 counts as
// on.
PyObject* IToggleAvatarClickability(PyObject*, PyObject* args) {
    unsigned char on = 0;
    if (!PyArg_ParseTuple(args, "b", &on))
        return pyGlue::TypeError("VtToggleAvatarClickability expects a boolean");
    koMisc::ToggleAvatarClickability(on != 0);
    Py_RETURN_NONE;
}

// ---- Exclude regions ----

PyObject* ISetExcludeRegion(PyObject* args, uint32_t synchFlags, const char* error) {
    // Common body of the two exclude region functions. They differ in the synch flags put on the
    // message and in the error text, which names the function the script called.
    PyObject* senderObj = nullptr;
    PyObject* regionObj = nullptr;
    short state = 0;
    voKey sender, region;
    if (!PyArg_ParseTuple(args, "OOh", &senderObj, &regionObj, &state) ||
        !IKeyOf(senderObj, &sender) || !IKeyOf(regionObj, &region))
        return pyGlue::TypeError(error);
    auto* msg = new voExcludeRegionMsg;
    msg->SetSender(sender);
    msg->AddReceiver(region);
    // Only 0 releases the region. Every other value that fits a short, negative ones included,
    // clears it.
    msg->SetCmd(state == 0 ? voExcludeRegionMsg::kRelease : voExcludeRegionMsg::kClear);
    // VtExcludeRegionSet passes 0 here and VtExcludeRegionSetNow passes kSendImmediately; the rest
    // of the message is built the same way for both.
    msg->fSynchFlags = synchFlags;
    vogDispatch::MsgSend(msg);
    Py_RETURN_NONE;
}

PyObject* IExcludeRegionSet(PyObject*, PyObject* args) {
    return ISetExcludeRegion(args, 0, "VtExcludeRegionSet expects two vtKeys and a short");
}

PyObject* IExcludeRegionSetNow(PyObject*, PyObject* args) {
    return ISetExcludeRegion(args, voSynchedObject::kSendImmediately,
                             "VtExcludeRegionSetNow expects two vtKeys and a short");
}

// ---- Particles ----

PyObject* ITransferParticlesToObject(PyObject*, PyObject* args) {
    PyObject* fromObj = nullptr;
    PyObject* toObj = nullptr;
    int num = 0;
    voKey from, to;
    if (!PyArg_ParseTuple(args, "OOi", &fromObj, &toObj, &num) || !IKeyOf(fromObj, &from) ||
        !IKeyOf(toObj, &to))
        return pyGlue::TypeError("VtTransferParticlesToObject expects two vtKeys and an int");
    // The target only has to be a loaded scene object: the particles go to
    // the local avatar.
    voArmatureMod* avatar = ILocalAvatar();
    // The key in to is used for this test alone and does not go into the message. The avatar needs
    // a key of its own because that key is what the message is addressed with.
    if (!voSceneObject::FromLoadedKey(to) || !avatar || !avatar->GetKey())
        Py_RETURN_NONE;
    // The message holds the count in 16 bits, so num is kept as given only from 0 to 65535.
    auto* msg = new voParticleTransferMsg(voKey(), avatar->GetKey(), nullptr, from,
                                          static_cast<uint16_t>(num));
    // Particle transfers are sent over the network as well as locally, with kNetForce added to the
    // propagation flags.
    msg->SetBCastFlag(voMessage::kLocalPropagate | voMessage::kNetPropagate | voMessage::kNetForce);
    msg->Send();
    Py_RETURN_NONE;
}

PyObject* ISetParticleDissentPoint(PyObject*, PyObject* args) {
    float x = 0.f, y = 0.f, z = 0.f;
    PyObject* keyObj = nullptr;
    voKey key;
    if (!PyArg_ParseTuple(args, "fffO", &x, &y, &z, &keyObj) || !IKeyOf(keyObj, &key))
        return pyGlue::TypeError("VtSetParticleDissentPoint expects three floats and a vtKey");
    // The script names a key and koMisc looks up the flock effect for it. If none is found, or the
    // effect has no key to address, the call returns None and sends nothing.
    voParticleFlockEffect* flock = koMisc::FindFlockEffect(key);
    if (!flock || !flock->GetKey())
        Py_RETURN_NONE;
    // The message goes to the flock's own key, not to the key the script passed. No broadcast
    // flags are set here, in contrast to the particle transfer above.
    auto* msg = new voParticleFlockMsg(voKey(), flock->GetKey(), nullptr,
                                       voParticleFlockMsg::kFlockCmdSetDissentPoint, x, y, z);
    msg->Send();
    Py_RETURN_NONE;
}

// ---- Clothing, creatures and behaviours ----

PyObject* IWearMaintainerSuit(PyObject*, PyObject* args) {
    PyObject* keyObj = nullptr;
    unsigned char wear = 0;
    voKey key;
    if (!PyArg_ParseTuple(args, "Ob", &keyObj, &wear) || !IKeyOf(keyObj, &key))
        return pyGlue::TypeError("VtWearMaintainerSuit expects a vtKey and a boolean");
    // For a key other than the local player's, the outfit is null and the call does nothing, but
    // it still returns None.
    if (voClothingOutfit* outfit = ILocalOutfitFor(key)) {
        if (wear)
            outfit->WearMaintainerOutfit();
        else
            outfit->RemoveMaintainerOutfit();
    }
    Py_RETURN_NONE;
}

PyObject* IWearDefaultClothing(PyObject*, PyObject* args, PyObject* kwargs) {
    // Writable arrays for the same reason as in IWearDefaultClothingType. Two names match the two
    // units of "O|b", so a script may write broadcast=True without counting positions.
    static char kKey[] = "key", kBroadcast[] = "broadcast";
    static char* kwlist[] = {kKey, kBroadcast, nullptr};
    PyObject* keyObj = nullptr;
    unsigned char broadcast = 0;
    voKey key;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O|b", kwlist, &keyObj, &broadcast) ||
        !IKeyOf(keyObj, &key))
        return pyGlue::TypeError("VtWearDefaultClothing expects a vtKey and an optional bool");
    if (voClothingOutfit* outfit = ILocalOutfitFor(key))
        outfit->WearDefaultClothing(broadcast != 0);
    Py_RETURN_NONE;
}

// Builds a list of (creature brain, user string) tuples. With no avatar manager, or no avatar of
// that model, the script gets an empty list and not None, so it can loop over the result without a
// test.
PyObject* IGetAIAvatarsByModelName(PyObject*, PyObject* args) {
    ST::string modelName;
    if (!PyArg_ParseTuple(args, "O&", PyUnicode_STStringConverter, &modelName))
        return pyGlue::TypeError("VtGetAIAvatarsByModelName expects a string");
    std::vector<voArmatureMod*> avatars;
    if (voAvatarMgr* mgr = voAvatarMgr::GetInstance())
        mgr->FindAllAvatarsByModelName(modelName, avatars);
    pyObjectRef list(PyList_New(0));
    if (!list)
        return nullptr;
    for (voArmatureMod* avatar : avatars) {
        // The downcast relies on the lookup being made with voAvBrainCritter's own class index. An
        // avatar without such a brain gives null, which stays null through the cast, and is left
        // out: of three matches with one lacking the brain, the list holds two.
        auto* brain =
            static_cast<voAvBrainCritter*>(avatar->FindBrainByClass(voAvBrainCritter::Index()));
        if (!brain)
            continue;
        pyObjectRef wrapper(pyCritterBrain::New(brain));
        pyObjectRef userStr(voPython::ConvertFrom(avatar->GetUserStr()));
        // Both parts are needed for the tuple, so a failure of either abandons the whole list and
        // returns null, the sign of an exception in Python's C interface. The pyObjectRef holders
        // look after what was built so far.
        if (!wrapper || !userStr)
            return nullptr;
        // PyTuple_Pack and PyList_Append take references of their own, so the holders here keep
        // theirs and no Release is needed inside the loop.
        pyObjectRef pair(PyTuple_Pack(2, wrapper.Get(), userStr.Get()));
        if (!pair || PyList_Append(list.Get(), pair.Get()) != 0)
            return nullptr;
    }
    // Release gives the list up to the caller; returning Get would leave the holder with the same
    // reference when it goes out of scope.
    return list.Release();
}

PyObject* ISetBehaviorNetFlags(PyObject*, PyObject* args) {
    PyObject* keyObj = nullptr;
    unsigned char netForce = 0, netProp = 0;
    voKey key;
    if (!PyArg_ParseTuple(args, "Obb", &keyObj, &netForce, &netProp) || !IKeyOf(keyObj, &key))
        return pyGlue::TypeError("VtSetBehaviorNetFlags expects a vtKey, a boolean and a boolean");
    // The key is tested before it is dereferenced, and the behaviour must be loaded at this
    // moment. If it is not, nothing is remembered for later: a script that calls too early has to
    // call again.
    if (auto* behavior = key ? voMultistageBehMod::ConvertNoRef(key->ObjectIsLoaded()) : nullptr) {
        // The flags are written straight to the behaviour in this process; no message is sent from
        // here to pass the change on.
        behavior->SetNetForce(netForce != 0);
        behavior->SetNetProp(netProp != 0);
    }
    Py_RETURN_NONE;
}

PyObject* ISendTakQVMarkerMsg(PyObject*, PyObject* args) {
    long markerNumber = 0;
    PyObject* senderObj = nullptr;
    voKey sender;
    if (!PyArg_ParseTuple(args, "lO", &markerNumber, &senderObj) || !IKeyOf(senderObj, &sender))
        return pyGlue::TypeError("VtSendTakQVMarkerMsg expects a long and a vtKey");
    auto* msg = new vfTakMsg(vfTakMsg::kQVInRange);
    // Keeps the low 32 bits of the number. Where long has 64 bits, 4294967295 passes the parse and
    // is stored as -1.
    msg->fValue = static_cast<int32_t>(static_cast<uint32_t>(markerNumber));
    // The sender is the key the script gave, which lets whoever handles the message know whom to
    // answer.
    msg->SetSender(sender);
    vogDispatch::MsgSend(msg);
    Py_RETURN_NONE;
}

PyObject* ISendTakRegisterImagerMsg(PyObject*, PyObject* args) {
    ST::string imagerName;
    PyObject* senderObj = nullptr;
    voKey sender;
    if (!PyArg_ParseTuple(args, "O&O", PyUnicode_STStringConverter, &imagerName, &senderObj) ||
        !IKeyOf(senderObj, &sender))
        return pyGlue::TypeError("VtSendTakRegisterImagerMsg expects a string and a vtKey");
    // The same kind of message as for markers, with another command: here the payload is the name
    // in fString, and fValue is not set.
    auto* msg = new vfTakMsg(vfTakMsg::kRegisterImager);
    msg->fString = imagerName;
    msg->SetSender(sender);
    vogDispatch::MsgSend(msg);
    Py_RETURN_NONE;
}

// A function that takes keywords has three parameters, while the table's field is typed for two.
// Going through void (*)() makes the conversion explicit. Python calls the function with three
// arguments only because its entry also has METH_KEYWORDS, so the macro and that flag must be used
// together.
#define VF_KW_METHOD(fn) reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(fn))

// Each entry's flags have to agree with how its function reads its arguments, since the compiler
// does not check this. The entry of nulls at the end marks where the table stops; new functions go
// above it.
PyMethodDef sModelMethods[] = {
    {"VtLoadAvatarModel", ILoadAvatarModel, METH_VARARGS,
     "Params: modelName, spawnPoint, userStr = \"\"\nLoads an avatar model at the given spawn "
     "point. Assigns the user specified string to it."},
    {"VtUnLoadAvatarModel", IUnLoadAvatarModel, METH_VARARGS,
     "Params: avatarKey\nForcibly unloads the specified avatar model.\nDo not use this method "
     "unless you require fine-grained control of avatar unloading."},
    {"VtLimitAvatarLOD", ILimitAvatarLOD, METH_VARARGS,
     "Params: LODlimit\nSets avatar's LOD limit"},
    {"VtFakeLinkAvatarToObject", IFakeLinkAvatarToObject, METH_VARARGS,
     "Params: avatar,object\nPseudo-links avatar to object within the same age\n"},
    {"VtWearDefaultClothingType", VF_KW_METHOD(IWearDefaultClothingType),
     METH_VARARGS | METH_KEYWORDS,
     "Params: key, type, broadcast=False\nForces the avatar to wear the default clothing of the "
     "specified type"},
    {"VtFadeLocalAvatar", IFadeLocalAvatar, METH_VARARGS,
     "Params: fade\nFade (or unfade) the local avatar"},
    {"VtEnableAvatarCursorFade", IEnableAvatarCursorFade, METH_NOARGS,
     "Enable the avatar cursor fade"},
    {"VtDisableAvatarCursorFade", IDisableAvatarCursorFade, METH_NOARGS,
     "Disable the avatar cursor fade"},
    {"VtToggleAvatarClickability", IToggleAvatarClickability, METH_VARARGS,
     "Params: on\nTurns on and off our avatar's clickability"},
    {"VtExcludeRegionSet", IExcludeRegionSet, METH_VARARGS,
     "Params: senderKey,regionKey,state\nThis will set the state of an exclude region\n- "
     "'senderKey' is a vtKey of the PythonFile component\n- 'regionKey' is a vtKey of the "
     "exclude region\n- 'state' is either kExRegRelease or kExRegClear"},
    {"VtExcludeRegionSetNow", IExcludeRegionSetNow, METH_VARARGS,
     "Params: senderKey,regionKey,state\nThis will set the state of an exclude region "
     "immediately on the server\n- 'senderKey' is a vtKey of the PythonFile component\n- "
     "'regionKey' is a vtKey of the exclude region\n- 'state' is either kExRegRelease or "
     "kExRegClear"},
    {"VtTransferParticlesToObject", ITransferParticlesToObject, METH_VARARGS,
     "Params: objFrom, objTo, num\nTransfers num particles from objFrom to objTo"},
    {"VtSetParticleDissentPoint", ISetParticleDissentPoint, METH_VARARGS,
     "Params: x, y, z, particlesys\nSets the dissent point of the particlesys to x,y,z"},
    {"VtWearMaintainerSuit", IWearMaintainerSuit, METH_VARARGS,
     "Params: key,wearOrNot\nWears or removes the maintainer suit of clothes"},
    {"VtWearDefaultClothing", VF_KW_METHOD(IWearDefaultClothing), METH_VARARGS | METH_KEYWORDS,
     "Params: key, broadcast=False\nForces the avatar to wear the default clothing set"},
    {"VtGetAIAvatarsByModelName", IGetAIAvatarsByModelName, METH_VARARGS,
     "Params: modelName\nReturns a list of tuples representing the matching ai avatars"},
    {"VtSetBehaviorNetFlags", ISetBehaviorNetFlags, METH_VARARGS,
     "Params: behKey, netForce, netProp\nSets net flags on the associated behavior"},
    {"VtSendTakQVMarkerMsg", ISendTakQVMarkerMsg, METH_VARARGS,
     "Params: markerNumber,sender\nSame as VtSendTakMessageInt except 'sender' could get a "
     "notify message back\n"},
    {"VtSendTakRegisterImagerMsg", ISendTakRegisterImagerMsg, METH_VARARGS,
     "Params: imagerName, sender\nSends a message to the Tak to register the specified imager"},
    {nullptr, nullptr, 0, nullptr},
};

#undef VF_KW_METHOD

} // namespace

// Gives out the table itself, not a copy. It is a static array, so the pointer stays valid for the
// life of the program, and readers find the end by the null entry because no count is returned.
const PyMethodDef* koAvatarFunctions::ModelFunctions() {
    return sModelMethods;
}
