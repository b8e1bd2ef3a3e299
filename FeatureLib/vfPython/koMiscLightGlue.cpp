// The engine module's light and particle-system functions: the colour of a
// named light and whether its animation runs, and the particle system of a
// scene object (kill particles, move a flock's offset, count particles).
//
// Objects are looked up again at every call through the keys the script
// hands over; an unloaded object, a missing light or a missing particle
// system is no error and changes nothing.
#include "vfPython/koMisc.h"

#include "vfPython/pyGlue.h"
#include "vfPython/pyKey.h"
#include "vnMessage/voEnableMsg.h"
#include "vnSceneObject/voCoordinateInterface.h"
#include "vnSceneObject/voSceneObject.h"
#include "voAvatar/voArmatureMod.h"
#include "voGLight/voLightInfo.h"
#include "voMessage/voAnimCmdMsg.h"
#include "voMessage/voParticleUpdateMsg.h"
#include "voParticleSystem/voParticleEffect.h"
#include "voParticleSystem/voParticleSystem.h"
#include "vogDispatch.h"

namespace {

// ---- Lights ----

voLightInfo* ILightOf(const voSceneObject* so) {
    return voLightInfo::ConvertNoRef(so->GetVolatileGenericInterface(voLightInfo::Index()));
}

bool INamed(const voSceneObject* so, const ST::string& name) {
    return so->GetKey() && so->GetKey()->GetName() == name;
}

// The light of the object named name (letter case counts): the host's own,
// else that of its first child of the name.
voLightInfo* IFindLight(const voKey& key, const ST::string& name) {
    voSceneObject* so = voSceneObject::FromLoadedKey(key);
    if (!so)
        return nullptr;
    if (voLightInfo* light = ILightOf(so); light && INamed(so, name))
        return light;
    const voCoordinateInterface* ci = so->GetCoordinateInterface();
    for (size_t i = 0; ci && i < ci->GetNumChildren(); ++i) {
        voSceneObject* child = ci->GetChildObject(i);
        if (!child)
            continue;
        if (voLightInfo* light = ILightOf(child); light && INamed(child, name))
            return light;
    }
    return nullptr;
}

PyObject* ISetLightValue(PyObject*, PyObject* args) {
    PyObject* keyObj = nullptr;
    ST::string name;
    float r = 0.f, g = 0.f, b = 0.f, a = 0.f;
    if (!PyArg_ParseTuple(args, "OO&ffff", &keyObj, PyUnicode_STStringConverter, &name, &r, &g, &b,
                          &a) ||
        !pyKey::Check(keyObj))
        return pyGlue::TypeError("VtSetLightValue expects a vtKey, a string, and four floats");
    if (voLightInfo* light = IFindLight(pyKey::ConvertFrom(keyObj)->getKey(), name)) {
        // Both setters mark the light dirty, so its derived values follow.
        const crColorRGBA color(r, g, b, a);
        light->SetDiffuse(color);
        light->SetSpecular(color);
    }
    Py_RETURN_NONE;
}

PyObject* ISetLightAnimStart(PyObject*, PyObject* args) {
    PyObject* keyObj = nullptr;
    ST::string name;
    unsigned char start = 0;
    if (!PyArg_ParseTuple(args, "OO&b", &keyObj, PyUnicode_STStringConverter, &name, &start) ||
        !pyKey::Check(keyObj))
        return pyGlue::TypeError("VtSetLightAnimStart expects a vtKey, a string, and a boolean");
    voLightInfo* light = IFindLight(pyKey::ConvertFrom(keyObj)->getKey(), name);
    if (!light)
        Py_RETURN_NONE;

    auto* enable = new voEnableMsg;
    enable->AddReceiver(light->GetKey());
    enable->SetBCastFlag(voMessage::kNetPropagate | voMessage::kNetForce);
    enable->SetCmd(start ? voEnableMsg::kEnable : voEnableMsg::kDisable);
    vogDispatch::MsgSend(enable);

    // A stopped animation goes back to its beginning.
    auto* anim = new voAnimCmdMsg;
    anim->AddReceiver(light->GetOwnerKey());
    anim->SetBCastFlag(voMessage::kPropagateToModifiers | voMessage::kNetPropagate |
                       voMessage::kNetForce);
    if (start) {
        anim->SetCmd(voAnimCmdMsg::kContinue);
    } else {
        anim->SetCmd(voAnimCmdMsg::kStop);
        anim->SetCmd(voAnimCmdMsg::kGoToBegin);
    }
    vogDispatch::MsgSend(anim);
    Py_RETURN_NONE;
}

// ---- Particle systems ----

voParticleSystem* ISystemOf(const voSceneObject* so) {
    return so ? voParticleSystem::ConvertNoRef(so->GetModifierByType(voParticleSystem::Index()))
              : nullptr;
}

voArmatureMod* IAvatarOf(const voSceneObject* so) {
    return voArmatureMod::ConvertNoRef(so->GetModifierByType(voArmatureMod::Index()));
}

// The flock effect of the object's particle system, or of its avatar's
// follower system when the object has none of its own.
voParticleFlockEffect* IFindFlock(const voKey& key) {
    voSceneObject* so = voSceneObject::FromLoadedKey(key);
    if (!so)
        return nullptr;
    voParticleSystem* sys = ISystemOf(so);
    if (!sys) {
        if (voArmatureMod* avatar = IAvatarOf(so))
            sys = ISystemOf(avatar->GetFollowerParticleSystemSO());
    }
    return sys ? voParticleFlockEffect::ConvertNoRef(sys->GetEffect(voParticleFlockEffect::Index()))
               : nullptr;
}

PyObject* IKillParticles(PyObject*, PyObject* args) {
    float timeRemaining = 0.f, pctToKill = 0.f;
    PyObject* keyObj = nullptr;
    if (!PyArg_ParseTuple(args, "ffO", &timeRemaining, &pctToKill, &keyObj) ||
        !pyKey::Check(keyObj))
        return pyGlue::TypeError("VtKillParticles expects two floats and a vtKey");
    const voKey& key = pyKey::ConvertFrom(keyObj)->getKey();
    if (!IFindFlock(key))
        Py_RETURN_NONE;
    auto* msg = new voParticleKillMsg(voKey(), key, nullptr, pctToKill, timeRemaining,
                                      voParticleKillMsg::kParticleKillImmortalOnly |
                                          voParticleKillMsg::kParticleKillPercentage);
    msg->SetBCastFlag(voMessage::kPropagateToChildren | voMessage::kPropagateToModifiers |
                      voMessage::kNetPropagate | voMessage::kNetForce);
    vogDispatch::MsgSend(msg);
    Py_RETURN_NONE;
}

PyObject* ISetParticleOffset(PyObject*, PyObject* args) {
    float x = 0.f, y = 0.f, z = 0.f;
    PyObject* keyObj = nullptr;
    if (!PyArg_ParseTuple(args, "fffO", &x, &y, &z, &keyObj) || !pyKey::Check(keyObj))
        return pyGlue::TypeError("VtSetParticleOffset expects three floats and a vtKey");
    voParticleFlockEffect* flock = IFindFlock(pyKey::ConvertFrom(keyObj)->getKey());
    if (!flock || !flock->GetKey())
        Py_RETURN_NONE;
    vogDispatch::MsgSend(new voParticleFlockMsg(voKey(), flock->GetKey(), nullptr,
                                                voParticleFlockMsg::kFlockCmdSetOffset, x, y, z));
    Py_RETURN_NONE;
}

PyObject* IGetNumParticles(PyObject*, PyObject* args) {
    PyObject* keyObj = nullptr;
    if (!PyArg_ParseTuple(args, "O", &keyObj) || !pyKey::Check(keyObj))
        return pyGlue::TypeError("VtGetNumParticles expects a vtKey");
    voSceneObject* so = voSceneObject::FromLoadedKey(pyKey::ConvertFrom(keyObj)->getKey());
    if (!so)
        return PyLong_FromLong(0);
    // An avatar's particles are those of its follower system, never its own
    // object's.
    if (voArmatureMod* avatar = IAvatarOf(so))
        so = avatar->GetFollowerParticleSystemSO();
    voParticleSystem* sys = ISystemOf(so);
    return PyLong_FromUnsignedLong(sys ? sys->GetNumValidParticles(false) : 0);
}

PyMethodDef sLightMethods[] = {
    {"VtSetLightValue", ISetLightValue, METH_VARARGS,
     "Params: key,name,r,g,b,a\n Key is the key of scene object host to light. Name is the name "
     "of the light to manipulate"},
    {"VtSetLightAnimStart", ISetLightAnimStart, METH_VARARGS,
     "Params: key,name,start\n Key is the key of scene object host to light, start is a bool. "
     "Name is the name of the light to manipulate"},
    {"VtKillParticles", IKillParticles, METH_VARARGS,
     "Params: timeRemaining,pctToKill,particleSystem\nTells particleSystem to kill pctToKill "
     "percent of its particles"},
    {"VtSetParticleOffset", ISetParticleOffset, METH_VARARGS,
     "Params: x,y,z,particlesys\nSets the particlesys particle system's offset"},
    {"VtGetNumParticles", IGetNumParticles, METH_VARARGS,
     "Params: key\nKey is the key of scene object host to particle system"},
    {nullptr, nullptr, 0, nullptr},
};

} // namespace

voParticleFlockEffect* koMisc::FindFlockEffect(const voKey& key) {
    return IFindFlock(key);
}

const PyMethodDef* koMisc::LightFunctions() {
    return sLightMethods;
}
