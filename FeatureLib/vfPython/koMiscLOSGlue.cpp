// The engine module's line-of-sight and bullet functions: an asynchronous
// physics request from a point of the screen (answered later as the
// requesting script's OnLOSNotify), immediate checks against the visible
// geometry, and bullets broadcast to the decal managers.
//
// The screen-point functions use the pipeline of the script modifier whose
// key they are given (the one its render message delivered); a key of no
// script modifier, or of one without a pipeline, makes them do nothing.
#include "vfPython/koMisc.h"

#include "vfPython/pyGeometry3.h"
#include "vfPython/pyGlue.h"
#include "vfPython/pyKey.h"
#include "vfPython/pySceneObject.h"
#include "vfPython/voPythonFileMod.h"
#include "vnSceneObject/voSceneObject.h"
#include "voDrawable/voVisLOSMgr.h"
#include "voMessage/voDynaDecalEnableMsg.h"
#include "voMessage/voLOSRequestMsg.h"
#include "voPipeline.h"
#include "vogDispatch.h"

namespace {

// The start point 1.5 units in front of the camera and the unit direction
// of the ray through a screen point (fractions of the pipeline's size), and
// the world point at depth along it.
struct ScreenRay {
    crPoint3 fStart;
    crPoint3 fEnd;
    crVector3 fDir;
};

// Null stands for a key without a script modifier as well as for a modifier without a pipeline.
// Callers run pyKey::Check first and must test the result, because IScreenRay uses the pipeline
// unchecked.
voPipeline* IPipelineOf(PyObject* keyObj) {
    const pyKey* key = pyKey::ConvertFrom(keyObj);
    return key && key->fPyFileMod ? key->fPyFileMod->GetPipeline() : nullptr;
}

ScreenRay IScreenRay(voPipeline* pipe, float xPos, float yPos, float depth) {
    // Fractions become whole pixels by truncation: on a pipeline 800 wide, 0.5 gives 400 and 0.999
    // gives 799.
    const int32_t x = static_cast<int32_t>(xPos * static_cast<float>(pipe->Width()));
    const int32_t y = static_cast<int32_t>(yPos * static_cast<float>(pipe->Height()));
    ScreenRay ray;
    // This has to come first: the direction, and through it the start point, are derived from
    // fEnd.
    pipe->ScreenToWorldPoint(1, 0, &x, &y, depth, 0, &ray.fEnd);
    const crPoint3 view = pipe->GetViewPositionWorld();
    ray.fDir = crVector3(ray.fEnd.fX - view.fX, ray.fEnd.fY - view.fY, ray.fEnd.fZ - view.fZ);
    ray.fDir.Normalize();
    // The offset is a plain distance because fDir already has unit length. A camera at (0, 0, 10)
    // looking along (0, 1, 0) gives a start of (0, 1.5, 10).
    ray.fStart = crPoint3(view.fX + 1.5f * ray.fDir.fX, view.fY + 1.5f * ray.fDir.fY,
                          view.fZ + 1.5f * ray.fDir.fZ);
    return ray;
}

// Bullets go to every decal manager of this client and, propagated, of the
// others; they are not forced.
void ISendBullet(const voKey& sender, const crPoint3& from, const crVector3& dir, float radius,
                 float range) {
    // The receiver stays empty because kBCastByType delivers by message type; the script's key
    // serves only as the sender.
    auto* msg = new voBulletMsg(sender, voKey(), nullptr);
    msg->SetBCastFlag(voMessage::kBCastByType | voMessage::kNetPropagate);
    msg->FireShot(from, dir, radius, range, -1.f);
    msg->Send();
}

// True means only that a request was sent, not that something was hit. A missing pipeline or an
// unknown kind gives False, and wrong argument types raise a TypeError.
PyObject* IRequestLOSScreen(PyObject*, PyObject* args) {
    PyObject* keyObj = nullptr;
    long id = 0;
    float xPos = 0.f;
    float yPos = 0.f;
    float distance = 0.f;
    int what = 0;
    int reportType = 0;
    // The parse must precede pyKey::Check, since keyObj is still null until it succeeds. The
    // format letters have to match the variables' C types: l for the long, f for the floats, i for
    // the ints.
    if (!PyArg_ParseTuple(args, "Olfffii", &keyObj, &id, &xPos, &yPos, &distance, &what,
                          &reportType) ||
        !pyKey::Check(keyObj))
        return pyGlue::TypeError("VtRequestLOSScreen expects a vtKey, a long, three floats, and "
                                 "two ints");
    voPipeline* pipe = IPipelineOf(keyObj);
    if (!pipe)
        Py_RETURN_FALSE;
    uint32_t requestType = 0;
    // Only clickables replace this value; for the other kinds SetCullDB is not called at all.
    uint32_t cullDB = voSimDefs::kLOSDBNone;
    const char* kind = nullptr;
    // The numbers are those of VtLOSObjectType in AddVosmarConstantsClasses, so a new kind needs
    // an entry there and a case here.
    switch (what) {
    case 0: // kClickables
        requestType = voSimDefs::kLOSDBUIItems;
        cullDB = voSimDefs::kLOSDBUIBlockers;
        kind = "Clickables";
        break;
    case 1: // kCameraBlockers
        requestType = voSimDefs::kLOSDBCameraBlockers;
        kind = "Camera Blockers";
        break;
    case 2: // kCustom
        requestType = voSimDefs::kLOSDBCustom;
        kind = "Custom";
        break;
    case 3: // kShootable
        requestType = voSimDefs::kLOSDBShootableItems;
        kind = "Shootables";
        break;
    default:
        Py_RETURN_FALSE;
    }
    const ScreenRay ray = IScreenRay(pipe, xPos, yPos, distance);
    const voKey& self = pyKey::ConvertFrom(keyObj)->getKey();
    auto* msg =
        new voLOSRequestMsg(self, ray.fStart, ray.fEnd, requestType, voLOSRequestMsg::kTestClosest,
                            static_cast<voLOSRequestMsg::ReportType>(reportType));
    if (cullDB != voSimDefs::kLOSDBNone)
        msg->SetCullDB(cullDB);
    msg->SetRequestName(
        ST::format("Python [{}]: {}", self ? self->GetName() : ST::string("nil"), kind));
    // The request carries 32 bits of the script's number: -1 becomes 4294967295, and where long
    // has 64 bits the upper half is dropped.
    msg->SetRequestID(static_cast<uint32_t>(static_cast<unsigned long>(id)));
    vogDispatch::MsgSend(msg);
    Py_RETURN_TRUE;
}

// Answers at once with the hit position or None, and needs no key because no pipeline is involved.
PyObject* ICheckVisLOS(PyObject*, PyObject* args) {
    PyObject* startObj = nullptr;
    PyObject* endObj = nullptr;
    if (!PyArg_ParseTuple(args, "OO", &startObj, &endObj) || !pyPoint3::Check(startObj) ||
        !pyPoint3::Check(endObj))
        return pyGlue::TypeError("VtCheckVisLOS expects two vtPoint3 objects");
    voVisHit hit;
    // hit.fPos is read only after Check has reported a hit.
    if (voVisLOSMgr::Instance()->Check(pyPoint3::ConvertFrom(startObj)->fPoint,
                                       pyPoint3::ConvertFrom(endObj)->fPoint, hit))
        return pyPoint3::New(hit.fPos);
    Py_RETURN_NONE;
}

PyObject* ICheckVisLOSFromCursor(PyObject*, PyObject*) {
    voVisHit hit;
    if (voVisLOSMgr::Instance()->CursorCheck(hit))
        return pyPoint3::New(hit.fPos);
    Py_RETURN_NONE;
}

PyObject* IShootBulletFromScreen(PyObject*, PyObject* args) {
    PyObject* keyObj = nullptr;
    float xPos = 0.f;
    float yPos = 0.f;
    float radius = 0.f;
    float range = 0.f;
    if (!PyArg_ParseTuple(args, "Offff", &keyObj, &xPos, &yPos, &radius, &range) ||
        !pyKey::Check(keyObj))
        return pyGlue::TypeError("VtShootBulletFromScreen expects a vtKey and four floats");
    voPipeline* pipe = IPipelineOf(keyObj);
    if (!pipe)
        Py_RETURN_NONE;
    // The range doubles as the depth that fixes the ray's direction; fEnd itself is not used for a
    // bullet.
    const ScreenRay ray = IScreenRay(pipe, xPos, yPos, range);
    ISendBullet(pyKey::ConvertFrom(keyObj)->getKey(), ray.fStart, ray.fDir, radius, range);
    Py_RETURN_NONE;
}

PyObject* IShootBulletFromObject(PyObject*, PyObject* args) {
    PyObject* keyObj = nullptr;
    PyObject* gunObj = nullptr;
    float radius = 0.f;
    float range = 0.f;
    if (!PyArg_ParseTuple(args, "OOff", &keyObj, &gunObj, &radius, &range) ||
        !pyKey::Check(keyObj) || !pySceneObject::Check(gunObj))
        return pyGlue::TypeError(
            "VtShootBulletFromObject expects a vtKey, a vtSceneobject, and two floats");
    const std::vector<voKey>& keys = pySceneObject::ConvertFrom(gunObj)->GetKeys();
    // Only the object's first key counts. The empty test must stand before keys[0], and an empty
    // key or unloaded object ends in None without a shot.
    crKeyedObject* obj = !keys.empty() && keys[0] ? keys[0]->ObjectIsLoaded() : nullptr;
    const voSceneObject* gun = obj ? voSceneObject::ConvertNoRef(obj) : nullptr;
    if (!gun)
        Py_RETURN_NONE;
    const crMatrix44 l2w = gun->GetLocalToWorld();
    const crVector3 origin = l2w.GetTranslate();
    // Guns fire along their local -X axis.
    crVector3 dir(-l2w.fMap[0][0], -l2w.fMap[1][0], -l2w.fMap[2][0]);
    // The matrix's first column carries the object's scale, so a gun scaled by 2 and not rotated
    // yields (-2, 0, 0), which becomes (-1, 0, 0) here.
    dir.Normalize();
    // The shot starts at the gun's own origin, without the 1.5 unit offset of the screen
    // functions.
    ISendBullet(pyKey::ConvertFrom(keyObj)->getKey(), crPoint3(origin.fX, origin.fY, origin.fZ),
                dir, radius, range);
    Py_RETURN_NONE;
}

// Python keeps pointers into a method table, so it has static storage; the row of nulls marks its
// end.
PyMethodDef sLOSMethods[] = {
    {"VtRequestLOSScreen", IRequestLOSScreen, METH_VARARGS,
     "Params: selfKey,ID,xPos,yPos,distance,what,reportType\nRequest a LOS check from a point on "
     "the screen"},
    {"VtCheckVisLOS", ICheckVisLOS, METH_VARARGS,
     "Params: startPoint,endPoint\nDoes LOS check from start to end"},
    {"VtCheckVisLOSFromCursor", ICheckVisLOSFromCursor, METH_NOARGS,
     "Does LOS check from where the mouse cursor is, into the screen"},
    {"VtShootBulletFromScreen", IShootBulletFromScreen, METH_VARARGS,
     "Params: selfkey, xPos, yPos, radius, range\nShoots a bullet from a position on the screen"},
    {"VtShootBulletFromObject", IShootBulletFromObject, METH_VARARGS,
     "Params: selfkey, gunObj, radius, range\nShoots a bullet from an object"},
    {nullptr, nullptr, 0, nullptr},
};

} // namespace

// No count is returned, so a reader has to walk the table up to the null name.
const PyMethodDef* koMisc::LOSFunctions() {
    return sLOSMethods;
}
