/*
 * Binds scene object handles to Python, turning script calls into direct calls on engine objects
 * or into messages. A method reaches its handle through IThis and, where it needs the object
 * itself, looks it up again from the key, so an unloaded object gives a neutral answer or no
 * action. Shared helpers gather modifiers, coordinates, avatars and sensors, while thin wrappers
 * parse arguments and pick commands. The method and attribute tables feed the type object, from
 * which INewObject makes instances. A new handle needs its sender key before ISetAllSenderKeys
 * copies it to the parts.
 */
#include "vfPython/pySceneObject.h"

#include "vfConditional/voVolumeSensorConditionalObject.h"
#include "vfPython/koAvatar.h"
#include "vfPython/koDraw.h"
#include "vfPython/koParticleSys.h"
#include "vfPython/koPhysics.h"
#include "vfPython/pyGeometry3.h"
#include "vfPython/pyImage.h"
#include "vfPython/pyKey.h"
#include "vfPython/pyMatrix44.h"
#include "vnFactory/voFactory.h"
#include "vnMessage/voNotifyMsg.h"
#include "vnSceneObject/voAudioInterface.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAudible.h"
#include "voAvatar/voArmatureMod.h"
#include "voAvatar/voAvBrainHuman.h"
#include "voMessage/voAnimCmdMsg.h"
#include "voMessage/voCameraMsg.h"
#include "voModifier/voLogicModifier.h"
#include "voModifier/voResponderModifier.h"
#include "vogDispatch.h"

namespace {

using ptSceneobject = pyGlue::Wrapper<pySceneObject>;

// The cast is unchecked: self must already be known to be a vtSceneobject. Python ensures that for
// the methods and attributes in the tables, and IRichCompare tests it before calling.
pySceneObject* IThis(PyObject* self) {
    return reinterpret_cast<ptSceneobject*>(self)->fThis;
}

// Declared ahead of its definition because INewObject needs the type object, while the type object
// needs tables naming functions that call INewObject.
pyGlue::ScriptType& ISceneobjectType();

// Gives the caller one owned reference in *obj and returns the handle inside it for filling in.
// When no object could be made both are null, so callers test the returned pointer alone.
pySceneObject* INewObject(PyObject** obj) {
    *obj = ISceneobjectType().NewObject();
    return *obj ? IThis(*obj) : nullptr;
}

// The modifiers of the first object that derive from a class, in order.
std::vector<voModifier*> IModifiersOf(const pySceneObject* self, uint16_t classIdx) {
    // The pointers are borrowed from the scene object, so callers use them at once or copy the
    // keys out. An empty handle or an unloaded first object leaves the vector empty.
    std::vector<voModifier*> found;
    voSceneObject* so = self->IFirstObject();
    for (size_t i = 0; so && i < so->GetNumModifiers(); ++i) {
        // In the test below the wanted base class goes first and the modifier's own class second;
        // swapping them would ask the reverse question. Null slots are skipped.
        voModifier* mod = so->GetModifier(i);
        if (mod && voFactory::DerivesFrom(classIdx, mod->ClassIndex()))
            found.push_back(mod);
    }
    return found;
}

// ---- Construction and keys ----

int ISceneobjectInit(PyObject* self, PyObject* args, PyObject*) {
    // The "O" format yields borrowed references, so nothing has to be released on either path.
    PyObject* objKey = nullptr;
    PyObject* selfKey = nullptr;
    // The type checks run only after parsing succeeds, since the pointers may still be null
    // otherwise. A parser error is replaced by this one TypeError, and -1 tells Python that
    // construction failed.
    if (!PyArg_ParseTuple(args, "OO", &objKey, &selfKey) || !pyKey::Check(objKey) ||
        !pyKey::Check(selfKey)) {
        PyErr_SetString(PyExc_TypeError, "init expects two vtKey objects");
        return -1;
    }
    pySceneObject* so = IThis(self);
    // A vtKey that holds an empty key is accepted but adds nothing, which leaves a handle without
    // objects.
    so->IAddObjKeyToAll(pyKey::ConvertFrom(objKey)->getKey());
    so->fSenderKey = pyKey::ConvertFrom(selfKey)->getKey();
    // The script's key serves as sender and as script-modifier key; findObject hands the latter on
    // to the handles it makes.
    so->fPyMod = so->fSenderKey;
    // Has to follow the assignment of fSenderKey: the parts keep their own copies, and an earlier
    // call would give them the old key.
    so->ISetAllSenderKeys();
    return 0;
}

// The key becomes one more receiver for the parts, while methods that look at the first object
// keep using the key already in front, if there is one. Duplicates are not filtered, so adding a
// key twice lists it twice.
PyObject* IAddKey(PyObject* self, PyObject* args) {
    PyObject* keyObj = nullptr;
    if (!PyArg_ParseTuple(args, "O", &keyObj) || !pyKey::Check(keyObj))
        return pyGlue::TypeError("addKey expects a vtKey");
    IThis(self)->IAddObjKeyToAll(pyKey::ConvertFrom(keyObj)->getKey());
    Py_RETURN_NONE;
}

PyObject* IGetKey(PyObject* self, PyObject*) {
    const voKey key = IThis(self)->getObjKey();
    // A handle without keys answers None rather than a vtKey that names nothing.
    if (!key)
        Py_RETURN_NONE;
    return pyKey::NewCopy(key);
}

PyObject* INetForce(PyObject* self, PyObject* args) {
    bool force = false;
    if (!pyGlue::ParseNetForce(args, &force))
        return nullptr;
    // Reached only after a successful parse, so a bad argument leaves the flags of the handle and
    // its parts as they were.
    IThis(self)->SetNetForce(force);
    Py_RETURN_NONE;
}

PyObject* IFindObject(PyObject* self, PyObject* args) {
    ST::string name;
    if (!PyArg_ParseTuple(args, "O&", PyUnicode_STStringConverter, &name))
        return pyGlue::TypeError("findObject expects a string");
    const pySceneObject* so = IThis(self);
    // Matches the exact name among the attached keys, loaded or not, and stops at the first hit.
    // With keys named Door, Lamp and Lamp, a search for Lamp gives a handle on the second key
    // alone.
    for (const voKey& key : so->fSceneObjects) {
        if (key->GetName() != name)
            continue;
        PyObject* obj = nullptr;
        pySceneObject* found = INewObject(&obj);
        if (!found)
            return nullptr;
        found->IAddObjKeyToAll(key);
        // The sender comes from fPyMod, not fSenderKey. For a handle made with a script key the
        // two start out equal; for one made from an object key alone fPyMod is empty, and the
        // found handle then has an empty sender.
        found->fSenderKey = so->fPyMod;
        found->fPyMod = so->fPyMod;
        found->ISetAllSenderKeys();
        // The new handle starts unforced even when this one has net force on, so a script has to
        // call netForce on it separately.
        found->SetNetForce(false);
        return obj;
    }
    // A miss raises KeyError with the name as its text, so scripts must catch it rather than test
    // for None.
    PyErr_SetString(PyExc_KeyError, name.c_str());
    return nullptr;
}

PyObject* IGetName(PyObject* self, PyObject*) {
    const voKey key = IThis(self)->getObjKey();
    // Works from the key alone, so the name is available even when the object is not loaded. A
    // handle without keys gives an empty string, not None.
    return voPython::ConvertFrom(key ? key->GetName() : ST::string());
}

// Builds the result of getResponders and getPythonMods. No matching modifier gives an empty list;
// a failure halfway drops the partial list and returns null, so a shortened list is never handed
// out.
PyObject* IKeyList(const pySceneObject* self, uint16_t classIdx) {
    const std::vector<voModifier*> mods = IModifiersOf(self, classIdx);
    PyObject* list = PyList_New(0);
    for (size_t i = 0; list && i < mods.size(); ++i) {
        // PyList_Append adds its own reference, so the holder still has to release the one from
        // NewCopy at the end of each pass.
        pyObjectRef key(pyKey::NewCopy(mods[i]->GetKey()));
        if (!key || PyList_Append(list, key.Get()) < 0) {
            Py_DECREF(list);
            return nullptr;
        }
    }
    return list;
}

PyObject* IGetResponders(PyObject* self, PyObject*) {
    return IKeyList(IThis(self), voResponderModifierIDX);
}

PyObject* IGetPythonMods(PyObject* self, PyObject*) {
    return IKeyList(IThis(self), voPythonFileModIDX);
}

// Only the first image library is reported, even when several are attached.
PyObject* IGetImageLibMods(PyObject* self, PyObject*) {
    // The answer is a tuple of no items or one, unlike the lists from the two methods above, and
    // its item is made by pyImageLibMod rather than pyKey.
    const voKey lib = IThis(self)->IFirstImageLibMod();
    if (!lib)
        return PyTuple_New(0);
    pyObjectRef item(pyImageLibMod::New(lib));
    return item ? PyTuple_Pack(1, item.Get()) : nullptr;
}

PyObject* IIsLocallyOwned(PyObject* self, PyObject*) {
    voSceneObject* so = IThis(self)->IFirstObject();
    // Only a definite kYes counts as owned; another ownership answer, or an object that is not
    // loaded, comes out as False.
    return PyBool_FromLong(so && so->IsLocallyOwned() == voSynchedObject::kYes ? 1 : 0);
}

// ---- Transforms ----

// The first object's coordinate interface into *ci. False with no first
// object (*ci null, no error) and false with the RuntimeError set when it
// has no coordinate interface.
bool ICoordinates(PyObject* self, const voCoordinateInterface** ci) {
    *ci = nullptr;
    voSceneObject* so = IThis(self)->IFirstObject();
    if (!so)
        return false;
    *ci = so->GetCoordinateInterface();
    if (*ci)
        return true;
    // The pending error is what lets callers tell this false from the one for a missing object, so
    // it must be set before returning.
    PyErr_Format(PyExc_RuntimeError, "Sceneobject %s does not have a coordinate interface.",
                 so->GetKey()->GetName().c_str());
    return false;
}

// The getter is fixed at compile time, which gives the method table a separate plain function for
// each transform.
template <const crMatrix44& (voCoordinateInterface::*kGetter)() const>
PyObject* IMatrix(PyObject* self, PyObject*) {
    const voCoordinateInterface* ci = nullptr;
    if (ICoordinates(self, &ci))
        return pyMatrix44::New((ci->*kGetter)());
    // With an error pending, null passes it on to Python. Without one there was simply no loaded
    // object, and a default vtMatrix44 is returned instead.
    return PyErr_Occurred() ? nullptr : pyMatrix44::New();
}

PyObject* ISetTransform(PyObject* self, PyObject* args) {
    PyObject* l2w = nullptr;
    PyObject* w2l = nullptr;
    if (!PyArg_ParseTuple(args, "OO", &l2w, &w2l) || !pyMatrix44::Check(l2w) ||
        !pyMatrix44::Check(w2l))
        return pyGlue::TypeError("setTransform expects two vtMatrix44 objects");
    // Both matrices are handed over as the script gave them, local-to-world first; neither is
    // derived from the other here. Without a loaded object the call does nothing and still returns
    // None.
    if (voSceneObject* so = IThis(self)->IFirstObject())
        so->SetTransform(pyMatrix44::ConvertFrom(l2w)->fMatrix,
                         pyMatrix44::ConvertFrom(w2l)->fMatrix);
    Py_RETURN_NONE;
}

PyObject* IPosition(PyObject* self, PyObject*) {
    const voCoordinateInterface* ci = nullptr;
    if (!ICoordinates(self, &ci))
        return PyErr_Occurred() ? nullptr : pyPoint3::New();
    // The translation sits in the fourth column, so a matrix whose first three rows end in 10, 20
    // and 30 gives the point (10, 20, 30).
    const crMatrix44& l = ci->GetLocalToWorld();
    return pyPoint3::New(crPoint3(l.fMap[0][3], l.fMap[1][3], l.fMap[2][3]));
}

// A column of the local-to-world matrix, negated or not.
template <int kColumn, bool kNegate>
PyObject* IAxis(PyObject* self, PyObject*) {
    const voCoordinateInterface* ci = nullptr;
    if (!ICoordinates(self, &ci))
        return PyErr_Occurred() ? nullptr : pyVector3::New();
    const crMatrix44& l = ci->GetLocalToWorld();
    // The method table picks the column and sign: view is column 1 negated, up is column 2 and
    // right is column 0 negated. An identity matrix gives view (0, -1, 0), up (0, 0, 1) and right
    // (-1, 0, 0). Nothing is normalized here, so a scaled matrix yields scaled vectors.
    const float sign = kNegate ? -1.f : 1.f;
    return pyVector3::New(
        crVector3(sign * l.fMap[0][kColumn], sign * l.fMap[1][kColumn], sign * l.fMap[2][kColumn]));
}

// ---- Avatars ----

// Calls visit with each avatar modifier of every listed loaded object, in
// order, until it answers true.
template <class Visit>
void IForEachAvatar(const pySceneObject* self, Visit visit) {
    // Unlike the first-object methods this walks the whole key list, so an avatar attached as the
    // second key still counts. A key whose object is not loaded is passed over by the so test in
    // the inner loop.
    for (const voKey& key : self->fSceneObjects) {
        voSceneObject* so = voSceneObject::FromLoadedKey(key);
        for (size_t i = 0; so && i < so->GetNumModifiers(); ++i) {
            voArmatureMod* avatar = voArmatureMod::ConvertNoRef(so->GetModifier(i));
            if (avatar && visit(avatar))
                return;
        }
    }
}

PyObject* IIsAvatar(PyObject* self, PyObject*) {
    bool found = false;
    // The assignment is also the lambda's return value, so the walk ends at the first avatar.
    IForEachAvatar(IThis(self), [&found](voArmatureMod*) { return found = true; });
    return PyBool_FromLong(found ? 1 : 0);
}

PyObject* IIsHuman(PyObject* self, PyObject*) {
    bool found = false;
    IForEachAvatar(IThis(self), [&found](voArmatureMod* avatar) {
        // One human brain is enough: the !found test ends the brain loop, and the returned flag
        // then ends the walk. An avatar without one lets the search go on to the next.
        for (size_t i = 0; i < avatar->GetBrainCount() && !found; ++i)
            found = voAvBrainHuman::ConvertNoRef(avatar->GetBrain(i)) != nullptr;
        return found;
    });
    return PyBool_FromLong(found ? 1 : 0);
}

PyObject* IAvatarVelocity(PyObject* self, PyObject*) {
    // Starts at zero, which is the answer when no avatar is attached. An avatar whose velocity
    // call returns false does not stop the walk, so a later one may still supply the result.
    crVector3 velocity(0.f, 0.f, 0.f);
    IForEachAvatar(IThis(self), [&velocity](voArmatureMod* avatar) {
        return avatar->GetControllerLinearVelocity(velocity);
    });
    return pyVector3::New(velocity);
}

// ---- Cameras ----

// One camera message per camera (all of them, or the first only), from the
// camera to whoever listens for camera messages, with those commands.
void ISendCameraMsgs(PyObject* self, const voKey& triggerer, bool firstOnly,
                     std::initializer_list<int> cmds) {
    // Cameras are taken from the first object only. When it has none, nothing is sent and the
    // caller gets no sign of it.
    for (voModifier* cam : IModifiersOf(IThis(self), voCameraModifier1IDX)) {
        // Each camera gets its own message, because the sender and the new camera differ from one
        // to the next.
        auto* msg = new voCameraMsg;
        msg->SetSender(cam->GetKey());
        msg->SetNewCam(cam->GetKey());
        msg->SetTriggerer(triggerer);
        msg->SetBCastFlag(voMessage::kBCastByType);
        // The commands are added one by one to the same message, so a receiver sees the
        // combination together rather than as separate requests.
        for (int cmd : cmds)
            msg->SetCmd(cmd);
        vogDispatch::MsgSend(msg);
        if (firstOnly)
            break;
    }
}

// Serves the camera methods that take just a key. *out is written only on success; on failure the
// caller's own text is raised as a TypeError, and the caller must return null.
bool IParseAvKey(PyObject* args, const char* error, voKey* out) {
    PyObject* avKey = nullptr;
    if (!PyArg_ParseTuple(args, "O", &avKey) || !pyKey::Check(avKey)) {
        PyErr_SetString(PyExc_TypeError, error);
        return false;
    }
    *out = pyKey::ConvertFrom(avKey)->getKey();
    return true;
}

PyObject* IPushCutsceneCamera(PyObject* self, PyObject* args) {
    unsigned char cutFlag = 0;
    PyObject* avKey = nullptr;
    // The "b" format reads an integer from 0 to 255 into one byte, so True and False work, while
    // 256 fails and is reported through the same error as a wrong type.
    if (!PyArg_ParseTuple(args, "bO", &cutFlag, &avKey) || !pyKey::Check(avKey))
        return pyGlue::TypeError("pushCutseneCamera expects a boolean and a vtKey");
    // Just one override command is sent, and to the first camera only: a cutFlag of 0 gives
    // kPythonOverridePush, another value kPythonOverridePushCut.
    ISendCameraMsgs(
        self, pyKey::ConvertFrom(avKey)->getKey(), true,
        {cutFlag ? voCameraMsg::kPythonOverridePushCut : voCameraMsg::kPythonOverridePush});
    Py_RETURN_NONE;
}

PyObject* IPopCutsceneCamera(PyObject* self, PyObject* args) {
    voKey avKey;
    if (!IParseAvKey(args, "popCutsceneCamera expects a vtKey", &avKey))
        return nullptr;
    // Uses the first camera only, as the push does, so both address the same camera while the
    // object's modifiers stay the same.
    ISendCameraMsgs(self, avKey, true, {voCameraMsg::kPythonOverridePop});
    Py_RETURN_NONE;
}

PyObject* IPushCamera(PyObject* self, PyObject* args) {
    voKey avKey;
    if (!IParseAvKey(args, "pushCamera expects a vtKey", &avKey))
        return nullptr;
    // kResponderTrigger is what sets this message apart from the one popCamera sends, which
    // carries kRegionPushCamera alone. Both commands must therefore travel in one message.
    ISendCameraMsgs(self, avKey, false,
                    {voCameraMsg::kResponderTrigger, voCameraMsg::kRegionPushCamera});
    Py_RETURN_NONE;
}

PyObject* IPushCameraCut(PyObject* self, PyObject* args) {
    voKey avKey;
    if (!IParseAvKey(args, "pushCameraCut expects a vtKey", &avKey))
        return nullptr;
    // The pair of commands from pushCamera with kCut added, again for each camera of the object.
    ISendCameraMsgs(
        self, avKey, false,
        {voCameraMsg::kResponderTrigger, voCameraMsg::kRegionPushCamera, voCameraMsg::kCut});
    Py_RETURN_NONE;
}

PyObject* IPopCamera(PyObject* self, PyObject* args) {
    voKey avKey;
    if (!IParseAvKey(args, "popCamera expects a vtKey", &avKey))
        return nullptr;
    // Pops by sending kRegionPushCamera without kResponderTrigger; adding the trigger would give
    // this message the same commands as a push.
    ISendCameraMsgs(self, avKey, false, {voCameraMsg::kRegionPushCamera});
    Py_RETURN_NONE;
}

// ---- Responders ----

voModifier* IFirstResponder(PyObject* self) {
    // Null covers both an unloaded object and one without a responder, and callers treat the two
    // alike.
    voSceneObject* so = IThis(self)->IFirstObject();
    return so ? so->GetModifierByType(voResponderModifierIDX) : nullptr;
}

PyObject* IGetResponderState(PyObject* self, PyObject*) {
    auto* responder = voResponderModifier::ConvertNoRef(IFirstResponder(self));
    // A missing responder is reported as -1, without an exception.
    return PyLong_FromLong(responder ? responder->GetState() : -1);
}

// A notify message to the responder alone: no sender, id 0, time stamp 0,
// kLocalPropagate | kNetPropagate (its defaults).
void ISendToResponder(const voModifier* responder, int32_t type, float state,
                      const int32_t* responderState) {
    auto* msg = new voNotifyMsg;
    msg->AddReceiver(responder->GetKey());
    msg->SetType(type);
    msg->SetState(state);
    // Null means no state event, as for the plain activation. Passing a pointer rather than
    // testing the value lets state 0 be sent like other states.
    if (responderState)
        msg->AddResponderStateEvent(*responderState);
    msg->Send();
}

PyObject* IRunAttachedResponder(PyObject* self, PyObject* args) {
    int state = 0;
    if (!PyArg_ParseTuple(args, "i", &state))
        return pyGlue::TypeError("runAttachedResponder expects an integer");
    if (voModifier* responder = IFirstResponder(self)) {
        // The order matters: the first message names the wanted state and the second activates the
        // responder. For state 2 they are kResponderChangeState with state 0 and an event holding
        // 2, then kActivator with state 1 and no event. Reversed, the activation would go out
        // before the new state was given.
        ISendToResponder(responder, voNotifyMsg::kResponderChangeState, 0.f, &state);
        ISendToResponder(responder, voNotifyMsg::kActivator, 1.f, nullptr);
    }
    Py_RETURN_NONE;
}

PyObject* IFastForwardAttachedResponder(PyObject* self, PyObject* args) {
    int state = 0;
    if (!PyArg_ParseTuple(args, "i", &state))
        return pyGlue::TypeError("fastForwardAttachedResponder expects an integer");
    // One message is enough here: kResponderFF carries the state event itself, and no activation
    // follows.
    if (voModifier* responder = IFirstResponder(self))
        ISendToResponder(responder, voNotifyMsg::kResponderFF, 0.f, &state);
    Py_RETURN_NONE;
}

// ---- Animations ----

// One command message to the first object itself, for its animation
// modifiers; it never goes to the network.
void ISendAnimCmd(PyObject* self, const ST::string& animName, std::initializer_list<int> cmds) {
    const pySceneObject* so = IThis(self);
    // The lookup is only a test that the object is loaded; the message itself is addressed by key.
    // Returning here avoids creating a message that would not be sent.
    if (!so->IFirstObject())
        return;
    auto* msg = new voAnimCmdMsg(voKey(), so->getObjKey(), nullptr);
    // The receiver is the object, so kPropagateToModifiers is needed to carry the command on to
    // its modifiers.
    msg->SetAllBCastFlags(voMessage::kLocalPropagate | voMessage::kPropagateToModifiers);
    if (!animName.empty())
        msg->SetAnimName(animName);
    for (int cmd : cmds)
        msg->SetCmd(cmd);
    vogDispatch::MsgSend(msg);
}

PyObject* IAnimate(PyObject* self, PyObject*) {
    // With an empty name ISendAnimCmd leaves the message unnamed, so it is not tied to one
    // animation. The rewind and the start travel together in one message.
    ISendAnimCmd(self, ST::string(), {voAnimCmdMsg::kGoToBegin, voAnimCmdMsg::kContinue});
    Py_RETURN_NONE;
}

// The wrappers below fix the command at compile time and pass their own error text, since an entry
// in Python's method table has room for neither.
template <int kCmd>
PyObject* INamedAnimCmd(PyObject* self, PyObject* args, const char* error) {
    ST::string name;
    if (!PyArg_ParseTuple(args, "O&", PyUnicode_STStringConverter, &name))
        return pyGlue::TypeError(error);
    ISendAnimCmd(self, name, {kCmd});
    Py_RETURN_NONE;
}

PyObject* IRewindAnimNamed(PyObject* self, PyObject* args) {
    return INamedAnimCmd<voAnimCmdMsg::kGoToBegin>(self, args, "rewindAnimNamed expects a string");
}
// Sends kContinue alone, so unlike animate it does not ask for a return to the beginning; a script
// that wants that calls rewindAnimNamed first.
PyObject* IPlayAnimNamed(PyObject* self, PyObject* args) {
    return INamedAnimCmd<voAnimCmdMsg::kContinue>(self, args, "playAnimNamed expects a string");
}
PyObject* IStopAnimNamed(PyObject* self, PyObject* args) {
    return INamedAnimCmd<voAnimCmdMsg::kStop>(self, args, "stopAnimNamed expects a string");
}

// ---- Sounds ----

voAudible* IAudible(PyObject* self) {
    // There may be no loaded object, no audio interface or no audible. Each case ends as null,
    // which callers turn into doing nothing or an index of -1.
    voSceneObject* so = IThis(self)->IFirstObject();
    const voAudioInterface* ai = so ? so->GetAudioInterface() : nullptr;
    return ai ? ai->GetAudible() : nullptr;
}

PyObject* ISetSoundFilename(PyObject* self, PyObject* args) {
    int index = 0;
    ST::string filename;
    unsigned char isCompressed = 0;
    if (!PyArg_ParseTuple(args, "iO&b", &index, PyUnicode_STStringConverter, &filename,
                          &isCompressed))
        return pyGlue::TypeError("setSoundFilename expects an integer, string and boolean");
    // The index is passed on as given. Without an audible the request is dropped and the script
    // still gets None.
    if (voAudible* audible = IAudible(self))
        audible->SetFilename(index, filename.c_str(), isCompressed != 0);
    Py_RETURN_NONE;
}

PyObject* IGetSoundIndex(PyObject* self, PyObject* args) {
    ST::string name;
    if (!PyArg_ParseTuple(args, "O&", PyUnicode_STStringConverter, &name))
        return pyGlue::TypeError("getSoundIndex expects a string");
    voAudible* audible = IAudible(self);
    // An object without an audible gives -1; otherwise the number is the audible's own answer for
    // that name.
    return PyLong_FromLong(audible ? audible->GetSoundIndex(name.c_str()) : -1);
}

// ---- Region sensors ----

template <class Visit>
void IForEachRegionSensor(PyObject* self, Visit visit) {
    // Goes through the first object's logic modifiers and then through the conditions of each.
    // Unlike in IForEachAvatar the visitor cannot stop the walk, so a setting reaches each sensor
    // found.
    for (voModifier* mod : IModifiersOf(IThis(self), voLogicModifierIDX)) {
        auto* logic = voLogicModifier::ConvertNoRef(mod);
        for (size_t i = 0; logic && i < logic->GetNumConditions(); ++i) {
            // Conditions of another kind convert to null and are passed over.
            if (auto* sensor =
                    voVolumeSensorConditionalObject::ConvertNoRef(logic->GetCondition(i)))
                visit(sensor);
        }
    }
}

PyObject* IVolumeSensorIgnoreExtraEnters(PyObject* self, PyObject* args) {
    unsigned char ignore = 0;
    if (!PyArg_ParseTuple(args, "b", &ignore))
        return pyGlue::TypeError("volumeSensorIgnoreExtraEnters expects a boolean");
    // The setting goes straight into the sensors and is not kept in the handle, so a sensor
    // attached later does not receive it.
    IForEachRegionSensor(self, [ignore](voVolumeSensorConditionalObject* sensor) {
        sensor->IgnoreExtraEnters(ignore != 0);
    });
    Py_RETURN_NONE;
}

PyObject* IVolumeSensorNoArbitration(PyObject* self, PyObject* args) {
    // The preset is what counts when the argument is left out, because an optional format leaves
    // its variable untouched. Calling without arguments thus means the same as passing 1.
    unsigned char noArbitration = 1;
    if (!PyArg_ParseTuple(args, "|b", &noArbitration))
        return pyGlue::TypeError("volumeSensorNoArbitration expects an optional boolean");
    IForEachRegionSensor(self, [noArbitration](voVolumeSensorConditionalObject* sensor) {
        sensor->NoServerArbitration(noArbitration != 0);
    });
    Py_RETURN_NONE;
}

// ---- Comparison and attributes ----

PyObject* IRichCompare(PyObject* a, PyObject* b, int op) {
    // Ordering operators raise an exception instead of returning Python's NotImplemented object,
    // so the other operand is not asked.
    if (op != Py_EQ && op != Py_NE) {
        PyErr_SetString(PyExc_NotImplementedError, "invalid comparison for a vtSceneobject object");
        return nullptr;
    }
    // An operand of another type counts as unequal rather than as an error: == then gives 0 and !=
    // gives 1.
    bool equal = false;
    if (pySceneObject::Check(a) && pySceneObject::Check(b))
        equal = *IThis(a) == *IThis(b);
    // One expression covers both operators. For equal handles == compares true with true and gives
    // 1, while != compares false with true and gives 0.
    return PyLong_FromLong((op == Py_EQ) == equal ? 1 : 0);
}

// The part objects themselves, never copies.
template <pyObjectRef pySceneObject::*kPart>
PyObject* IGetPart(PyObject* self, void*) {
    PyObject* part = (IThis(self)->*kPart).Get();
    if (!part)
        Py_RETURN_NONE;
    // A getter has to return an owned reference. Without the extra count, the script's release
    // would use up the one the handle holds.
    return Py_NewRef(part);
}

// Python calls the setter for deletion too, so assigning and deleting are both refused. The
// attribute's name arrives through the closure, which the getter ignores.
int IReadOnly(PyObject*, PyObject*, void* name) {
    PyErr_Format(PyExc_RuntimeError, "%s is read-only", static_cast<const char*>(name));
    return -1;
}

// The last string in a row is the closure that IReadOnly prints; the const_cast is needed because
// that field is a plain void pointer. The row of nulls ends the table.
PyGetSetDef sSceneobjectGetSet[] = {
    {"draw", IGetPart<&pySceneObject::fDraw>, IReadOnly, nullptr, const_cast<char*>("draw")},
    {"physics", IGetPart<&pySceneObject::fPhysics>, IReadOnly, nullptr,
     const_cast<char*>("physics")},
    {"avatar", IGetPart<&pySceneObject::fAvatar>, IReadOnly, nullptr, const_cast<char*>("avatar")},
    {"particle", IGetPart<&pySceneObject::fParticle>, IReadOnly, nullptr,
     const_cast<char*>("particle")},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// Relies on the compiler joining adjacent literals, so the argument must be a string literal and
// not a variable.
#define VF_TRANSFORM_DOC(what)                                                                     \
    "Returns vtMatrix44 of the " what " transform for this sceneobject\n- If there is more than "  \
    "one sceneobject attached, returns just the first one"

// METH_NOARGS functions get a null second argument, which is why they leave it unnamed, while
// METH_VARARGS functions get a tuple to parse. Python stops at the row of nulls, so new methods
// belong above it.
PyMethodDef sSceneobjectMethods[] = {
    {"addKey", IAddKey, METH_VARARGS,
     "Params: key\nMostly used internally.\nAdd another sceneobject vtKey"},
    {"getKey", IGetKey, METH_NOARGS,
     "Get the vtKey of this sceneobject\nIf there are more then one attached, get the first one"},
    {"netForce", INetForce, METH_VARARGS,
     "Params: forceFlag\nSpecify whether this object needs to use messages that are forced to "
     "the network\n- This is to be used if your Python program is running on only one client\n"
     "Such as a game master, only running on the client that owns a particular object\n- "
     "Setting the netForce flag on a sceneobject will also set the netForce flag on\nits draw, "
     "physics, avatar, particle objects"},
    {"findObject", IFindObject, METH_VARARGS,
     "Params: name\nFind a particular object in just the sceneobjects that are attached"},
    {"getName", IGetName, METH_NOARGS,
     "Returns the name of the sceneobject (Max name)\n- If there are more than one sceneobject "
     "attached, return just the first one"},
    {"getResponders", IGetResponders, METH_NOARGS,
     "Returns list of vtKeys of the responders attached to this sceneobject"},
    {"getPythonMods", IGetPythonMods, METH_NOARGS,
     "Returns list of vtKeys of the python modifiers attached to this sceneobject"},
    {"getImageLibMods", IGetImageLibMods, METH_NOARGS,
     "Returns list of vtKeys of the image library modifiers attached to this sceneobject"},
    {"isLocallyOwned", IIsLocallyOwned, METH_NOARGS,
     "Returns true(1) if this object is locally owned by this client\nor returns false(0) if it "
     "is not or don't know"},
    {"getLocalToWorld", IMatrix<&voCoordinateInterface::GetLocalToWorld>, METH_NOARGS,
     VF_TRANSFORM_DOC("local to world")},
    {"getWorldToLocal", IMatrix<&voCoordinateInterface::GetWorldToLocal>, METH_NOARGS,
     VF_TRANSFORM_DOC("world to local")},
    {"getLocalToParent", IMatrix<&voCoordinateInterface::GetLocalToParent>, METH_NOARGS,
     VF_TRANSFORM_DOC("local to parent")},
    {"getParentToLocal", IMatrix<&voCoordinateInterface::GetParentToLocal>, METH_NOARGS,
     VF_TRANSFORM_DOC("parent to local")},
    {"setTransform", ISetTransform, METH_VARARGS,
     "Params: local2world,world2local\nSet our current transforms"},
    {"position", IPosition, METH_NOARGS, "Returns the scene object's current position"},
    {"view", IAxis<1, true>, METH_NOARGS, "Returns the scene object's current view vector"},
    {"up", IAxis<2, false>, METH_NOARGS, "Returns the scene object's current up vector"},
    {"right", IAxis<0, true>, METH_NOARGS, "Returns the scene object's current right vector"},
    {"isAvatar", IIsAvatar, METH_NOARGS, "Returns true if the scene object is an avatar"},
    {"avatarVelocity", IAvatarVelocity, METH_NOARGS,
     "Returns the velocity of the first attached avatar scene object"},
    {"isHuman", IIsHuman, METH_NOARGS, "Returns true if the scene object is a human avatar"},
    {"pushCutsceneCamera", IPushCutsceneCamera, METH_VARARGS,
     "Params: cutFlag,avKey\nSwitch to this object (assuming that it is actually a camera)"},
    {"popCutsceneCamera", IPopCutsceneCamera, METH_VARARGS,
     "Params: avKey\nPop the camera stack and go back to previous camera."},
    {"pushCamera", IPushCamera, METH_VARARGS,
     "Params: avKey\nSwitch to this object (if it is a camera)"},
    {"pushCameraCut", IPushCameraCut, METH_VARARGS,
     "Params: avKey\nSwitch to this object, cutting the view (if it is a camera)"},
    {"popCamera", IPopCamera, METH_VARARGS,
     "Params: avKey\nPop the camera stack and go back to the previous camera"},
    {"getResponderState", IGetResponderState, METH_NOARGS,
     "Return the responder state (if we are a responder)"},
    {"animate", IAnimate, METH_NOARGS, "If we can animate, start animating"},
    {"rewindAnimNamed", IRewindAnimNamed, METH_VARARGS,
     "Params: animName\nRewind the attached named animation"},
    {"playAnimNamed", IPlayAnimNamed, METH_VARARGS,
     "Params: animName\nPlay the attached named animation"},
    {"stopAnimNamed", IStopAnimNamed, METH_VARARGS,
     "Params: animName\nStop the attached named animation"},
    {"runAttachedResponder", IRunAttachedResponder, METH_VARARGS,
     "Params: state\nRun the attached responder to the specified state"},
    {"fastForwardAttachedResponder", IFastForwardAttachedResponder, METH_VARARGS,
     "Params: state\nFast forward the attached responder to the specified state"},
    {"setSoundFilename", ISetSoundFilename, METH_VARARGS,
     "Params: index, filename, isCompressed\nSets the sound attached to this sceneobject to use "
     "the specified sound file."},
    {"getSoundIndex", IGetSoundIndex, METH_VARARGS,
     "Params: sndComponentName\nGet the index of the requested sound component"},
    {"volumeSensorIgnoreExtraEnters", IVolumeSensorIgnoreExtraEnters, METH_VARARGS,
     "Params: ignore\nTells the volume sensor attached to this object to ignore extra enters "
     "(default), or not (hack for oskaran)."},
    {"volumeSensorNoArbitration", IVolumeSensorNoArbitration, METH_VARARGS,
     "Params: noArbitration\nTells the volume sensor attached to this object whether or not to "
     "negotiate exclusive locks with the server."},
    {nullptr, nullptr, 0, nullptr},
};
#undef VF_TRANSFORM_DOC

// No hash of its own: with a comparison, the type is unhashable.
pyGlue::ScriptType sSceneobjectType({"Vosmar.vtSceneobject",
                                     "Params: objKey, selfKey\nVosmar Sceneobject class",
                                     sizeof(ptSceneobject), pyGlue::WrapperNew<pySceneObject>,
                                     ISceneobjectInit, pyGlue::WrapperDealloc<pySceneObject>,
                                     sSceneobjectMethods, IRichCompare, sSceneobjectGetSet});

pyGlue::ScriptType& ISceneobjectType() {
    return sSceneobjectType;
}

} // namespace

PyObject* pySceneObject::New(const voKey& objKey, PyObject* selfKey) {
    // Tested before anything is made, so a refusal has no object to release.
    if (!pyKey::Check(selfKey))
        return nullptr;
    PyObject* obj = nullptr;
    pySceneObject* self = INewObject(&obj);
    if (!self)
        return nullptr;
    self->IAddObjKeyToAll(objKey);
    self->fSenderKey = pyKey::ConvertFrom(selfKey)->getKey();
    self->fPyMod = self->fSenderKey;
    self->ISetAllSenderKeys();
    // Writes the flag into the parts as well, so handle and parts agree from the start.
    self->SetNetForce(false);
    return obj;
}

PyObject* pySceneObject::New(const voKey& objKey) {
    PyObject* obj = nullptr;
    pySceneObject* self = INewObject(&obj);
    if (!self)
        return nullptr;
    self->IAddObjKeyToAll(objKey);
    // The object becomes its own sender and fPyMod stays empty. The assignment again has to come
    // before ISetAllSenderKeys.
    self->fSenderKey = objKey;
    self->ISetAllSenderKeys();
    self->SetNetForce(false);
    return obj;
}

// A plain question for callers such as IRichCompare that accept other types; ConvertFrom is the
// variant that raises.
bool pySceneObject::Check(PyObject* obj) {
    return sSceneobjectType.Check(obj);
}

pySceneObject* pySceneObject::ConvertFrom(PyObject* obj) {
    // IThis runs only once the type is confirmed, because its cast would misread the memory of
    // another type.
    return sSceneobjectType.CheckOrRaise(obj) ? IThis(obj) : nullptr;
}

void pySceneObject::AddVosmarClasses(PyObject* module) {
    sSceneobjectType.AddTo(module);
}
