// The engine module's camera-stack and screen-fade functions: the virtual
// camera's stack by name (scripts save it, in a chronicle for instance, and
// rebuild it later), recentring, the first-person question and the fades of
// the screen-transition manager.
//
// They work on the process-wide virtual camera; without one the stack reads
// as empty and nothing is pushed.
#include "vfPython/koMisc.h"

#include "CoreLib/stFormat.h"
#include "vfCamera/voCameraModifier1.h"
#include "vfCamera/voVirtualCam1.h"
#include "vfPython/pyGlue.h"
#include "vnSceneObject/voSceneObject.h"
#include "voMessage/voCameraMsg.h"
#include "voMessage/voTransitionMsg.h"
#include "voResMgr/voKeyFinder.h"
#include "vogDispatch.h"

namespace {

// ---- The camera stack ----

PyObject* IGetNumCameras(PyObject*, PyObject*) {
    voVirtualCam1* vcam = voVirtualCam1::Instance();
    return PyLong_FromSize_t(vcam ? vcam->GetNumCameras() : 0);
}

PyObject* IGetCameraNumber(PyObject*, PyObject* args) {
    int number = 0;
    if (!PyArg_ParseTuple(args, "i", &number))
        return pyGlue::TypeError("VtGetCameraNumber expects an int");
    // Counted from 1, the bottom of the stack.
    voVirtualCam1* vcam = voVirtualCam1::Instance();
    if (vcam && number >= 1 && static_cast<size_t>(number) <= vcam->GetNumCameras()) {
        voCameraModifier1* cam = vcam->GetCameraNumber(static_cast<size_t>(number) - 1);
        voSceneObject* target = cam ? cam->GetTarget(0) : nullptr;
        if (target && target->GetKey())
            return voPython::ConvertFrom(target->GetKey()->GetName());
    }
    return PyUnicode_FromString("empty");
}

// Raises NameError after putting the third-person camera in place, so that
// a stack that could not be rebuilt still leaves the player a camera.
PyObject* IRebuildFailed(voVirtualCam1* vcam, const ST::string& text) {
    if (vcam)
        vcam->PushThirdPerson();
    PyErr_SetString(PyExc_NameError, text.c_str());
    return nullptr;
}

PyObject* IRebuildCameraStack(PyObject*, PyObject* args) {
    ST::string name, ageName; // the age is not needed to find the object
    if (!PyArg_ParseTuple(args, "O&O&", PyUnicode_STStringConverter, &name,
                          PyUnicode_STStringConverter, &ageName))
        return pyGlue::TypeError("VtRebuildCameraStack expects two strings");
    if (name == "empty")
        Py_RETURN_NONE;
    voVirtualCam1* vcam = voVirtualCam1::Instance();

    const voKey key =
        name.empty() ? voKey()
                     : voKeyFinder::Instance().StupidSearch("", "", voSceneObject::Index(), name);
    if (key) {
        if (voSceneObject* so = voSceneObject::ConvertNoRef(key->ObjectIsLoaded())) {
            // The first modifier is not looked at.
            for (size_t i = 1; i < so->GetNumModifiers(); ++i) {
                voModifier* mod = so->GetModifier(i);
                if (mod && voCameraModifier1::ConvertNoRef(mod)) {
                    if (vcam)
                        vcam->RebuildStack(mod->GetKey());
                    Py_RETURN_NONE;
                }
            }
        }
        return IRebuildFailed(vcam, ST::format("Sceneobject {} has no camera modifier", name));
    }

    if (vcam) {
        for (voSceneObject* so : vcam->GetCamerasLoaded()) {
            if (so && so->GetKey() && so->GetKey()->GetName().compare_i(name) == 0) {
                vcam->RebuildStack(so->GetKey());
                Py_RETURN_NONE;
            }
        }
    }
    return IRebuildFailed(vcam, ST::format("Sceneobject {} not found", name));
}

PyObject* IClearCameraStack(PyObject*, PyObject*) {
    if (voVirtualCam1* vcam = voVirtualCam1::Instance())
        vcam->ClearStack();
    Py_RETURN_NONE;
}

PyObject* IRecenterCamera(PyObject*, PyObject*) {
    // The virtual camera takes it by its class.
    auto* msg = new voCameraMsg;
    msg->SetBCastFlag(voMessage::kBCastByExactType);
    msg->SetCmd(voCameraMsg::kResetPanning);
    vogDispatch::MsgSend(msg);
    Py_RETURN_NONE;
}

PyObject* IFirstPerson(PyObject*, PyObject*) {
    voVirtualCam1* vcam = voVirtualCam1::Instance();
    if (!vcam)
        Py_RETURN_FALSE;
    // An empty stack counts as the drive camera while none is set.
    if (vcam->GetTopCamera() == vcam->GetDriveCamera() || vcam->GetPythonOverride())
        Py_RETURN_FALSE;
    return PyBool_FromLong(vcam->GetFirstPersonOverride() ? 1 : 0);
}

// ---- Screen fades ----

PyObject* IFade(PyObject* args, const char* error, uint32_t effect, uint32_t noSoundEffect) {
    float lenTime = 0.f;
    unsigned char holdFlag = 0, noSound = 0;
    if (!PyArg_ParseTuple(args, "fb|b", &lenTime, &holdFlag, &noSound))
        return pyGlue::TypeError(error);
    // Broadcast by exact type to the transition manager.
    vogDispatch::MsgSend(
        new voTransitionMsg(noSound ? noSoundEffect : effect, lenTime, holdFlag != 0));
    Py_RETURN_NONE;
}

PyObject* IFadeIn(PyObject*, PyObject* args) {
    return IFade(args, "VtFadeIn expects a float, a boolean, and an optional boolean",
                 voTransitionMsg::kFadeIn, voTransitionMsg::kFadeInNoSound);
}

PyObject* IFadeOut(PyObject*, PyObject* args) {
    return IFade(args, "VtFadeOut expects a float, a boolean, and an optional boolean",
                 voTransitionMsg::kFadeOut, voTransitionMsg::kFadeOutNoSound);
}

PyMethodDef sCameraMethods[] = {
    {"VtGetNumCameras", IGetNumCameras, METH_NOARGS, "returns camera stack size"},
    {"VtGetCameraNumber", IGetCameraNumber, METH_VARARGS,
     "Params: x\nReturns camera x's name from stack"},
    {"VtRebuildCameraStack", IRebuildCameraStack, METH_VARARGS,
     "Params: name,ageName\nPush camera with this name on the stack"},
    {"VtClearCameraStack", IClearCameraStack, METH_NOARGS, "clears all cameras"},
    {"VtRecenterCamera", IRecenterCamera, METH_NOARGS, "re-centers the camera"},
    {"VtFirstPerson", IFirstPerson, METH_NOARGS, "is the local avatar in first person mode"},
    {"VtFadeIn", IFadeIn, METH_VARARGS,
     "Params: lenTime, holdFlag, noSound=0\nFades screen in for lenTime seconds"},
    {"VtFadeOut", IFadeOut, METH_VARARGS,
     "Params: lenTime, holdFlag, noSound=0\nFades screen out for lenTime seconds"},
    {nullptr, nullptr, 0, nullptr},
};

} // namespace

const PyMethodDef* koMisc::CameraFunctions() {
    return sCameraMethods;
}
