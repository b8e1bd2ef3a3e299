// Fuzz seeds of modifiers, logic, detectors, regions and physical meshes, written by the engine's
// own writers.
#include "FuzzSeeds.h"

#include "FuzzSupport.h"
#include "vfConditional/voActivatorConditionalObject.h"
#include "vfConditional/voAnimationEventConditionalObject.h"
#include "vfConditional/voBooleanConditionalObject.h"
#include "vfConditional/voFacingConditionalObject.h"
#include "vfConditional/voInputConditionalObject.h"
#include "vfConditional/voObjectInBoxConditionalObject.h"
#include "vfConditional/voPickedConditionalObject.h"
#include "vfConditional/voVolumeSensorConditionalObject.h"
#include "vnKeyedObject/crKeyedObject.h"
#include "vnMessage/voEventCallbackMsg.h"
#include "vnMessage/voNotifyMsg.h"
#include "vnMessage/voRefMsg.h"
#include "vnMessage/voSoundMsg.h"
#include "voGImage/voMipmap.h"
#include "voMessage/voAnimCmdMsg.h"
#include "voMessage/voCameraMsg.h"
#include "voMessage/voCondRefMsg.h"
#include "voMessage/voResponderEnableMsg.h"
#include "voMessage/voSwimMsg.h"
#include "voMessage/voTriggerMsg.h"
#include "voModifier/voAxisAnimModifier.h"
#include "voModifier/voDecalEnableMod.h"
#include "voModifier/voExcludeRegionModifier.h"
#include "voModifier/voImageLibMod.h"
#include "voModifier/voInterfaceInfoModifier.h"
#include "voModifier/voLogicModifier.h"
#include "voModifier/voResponderModifier.h"
#include "voPhysX/voPXCooking.h"
#include "voPhysical/voCollisionDetector.h"
#include "voPhysical/voObjectInVolumeDetector.h"
#include "voPhysical/voPickingDetector.h"
#include "voPhysical/voSimpleRegionSensor.h"
#include "voPhysical/voSubworldRegionDetector.h"
#include "voResMgr/voResManager.h"

#include <string>
#include <vector>

// A responder with two states whose commands wait on callbacks (an
// animation and a sound command carrying callbacks, a timer, a notification
// with events, an enable message), and an axis animation modifier with its
// notification template, as creatable records (no key).
void ResponderSeeds() {
    // Keys and creatable records both go through this manager, so it is started before anything is
    // built. The objects live in inner blocks, which makes their references end before
    // StopResManager at the bottom; mgr must not be used after that call.
    voResManager* mgr = fuzz::StartResManager();
    {
        // The new object comes with one reference and crStealRef lets the crRef take it over
        // instead of adding another, so there is no UnRef for it here.
        crRef<voResponderModifier> resp(new voResponderModifier, crStealRef);
        // Attaches an end callback with the given id and returns the message in a crRef that takes
        // over the caller's reference. The caller must not UnRef the message afterwards, nor wrap
        // it a second time.
        auto withCallback = [](voMessageWithCallbacks* msg, int16_t id) {
            auto* cb = new voEventCallbackMsg(voKey(), voEventCallbackMsg::kEnd, 0, 0.f, -1, id);
            msg->AddCallback(cb);
            // The message holds the callback from here on, so the reference that came with new is
            // given back. Doing this before AddCallback would destroy the callback too early, and
            // leaving it out would leak it.
            cb->UnRef();
            return crRef<voMessage>(msg, crStealRef);
        };
        auto* anim = new voAnimCmdMsg;
        anim->SetCmd(voAnimCmdMsg::kContinue);
        // Goes with the callback that withCallback attaches when the command list is built; the
        // sound command below is set up the same way.
        anim->SetCmd(voAnimCmdMsg::kAddCallbacks);
        anim->SetAnimName("Open");
        auto* sound = new voSoundMsg;
        sound->SetCmd(voSoundMsg::kPlay);
        sound->SetCmd(voSoundMsg::kAddCallbacks);
        // Id 2 carries on from the callback ids 0 and 1 of the animation and the sound, so the
        // three things a command can wait on have distinct ids.
        auto* timer = new voTimerCallbackMsg(voKey(), 2);
        timer->fTime = 1.5f;
        auto* notify = new voNotifyMsg;
        notify->AddCollisionEvent(true, voKey(), voKey());
        notify->AddResponderStateEvent(1);

        voResponderModifier::voResponderState first;
        // The number beside each message is the callback id it waits on, with -1 for none. The
        // sound waits on 0, the end of the animation, and the notification waits on 2, the timer;
        // the animation and the timer wait on nothing.
        first.fCmds.push_back({withCallback(anim, 0), -1});
        first.fCmds.push_back({withCallback(sound, 1), 0});
        first.fCmds.push_back({crRef<voMessage>(timer, crStealRef), -1});
        first.fCmds.push_back({crRef<voMessage>(notify, crStealRef), 2});
        // Kept by hand: ids 0, 1 and 2 make three. A further callback needs this count, a new id
        // and an entry in fWaitToCmd.
        first.fNumCallbacks = 3;
        first.fSwitchToState = 1;
        // Pairs each callback id with the index of the command that raises it: 0 is the animation,
        // 1 the sound and 2 the timer. Reordering the pushes above changes the indexes, so this
        // table has to follow them.
        first.fWaitToCmd = {{0, 0}, {1, 1}, {2, 2}};
        voResponderModifier::voResponderState second;
        second.fCmds.push_back({crRef<voMessage>(new voResponderEnableMsg(false), crStealRef), -1});
        // The order matters, because fSwitchToState is 1 in the first state and that is the index
        // the second one gets. Both locals are moved from here and hold nothing to rely on
        // afterwards.
        resp->AddState(std::move(first));
        resp->AddState(std::move(second));
        resp->SetFlags(voResponderModifier::kDetectTrigger | voResponderModifier::kSkipFFSound);
        crRAMStream out;
        mgr->WriteCreatable(&out, resp.Get());
        Save("creatable", "voResponderModifier-states", out);
    }
    {
        crRef<voAxisAnimModifier> mod(new voAxisAnimModifier, crStealRef);
        mod->SetAllOrNothing(true);
        mod->SetAnimLabel("Crank");
        auto* notify = new voNotifyMsg;
        notify->AddActivateEvent(true);
        mod->SetNotify(notify);
        // The modifier keeps the notification after SetNotify, so only the reference from new is
        // dropped here, as with the callbacks above.
        notify->UnRef();
        crRAMStream out;
        mgr->WriteCreatable(&out, mod.Get());
        Save("creatable", "voAxisAnimModifier-notify", out);
    }
    fuzz::StopResManager();
}

// A hull and a triangle mesh (a tetrahedron) in the plain lists the engine
// stores, behind the target's kind byte.
void PhysMeshSeeds() {
    // The origin and one point at distance 1 on each axis, which are four points not in one plane
    // and so enclose a volume.
    const std::vector<crPoint3> verts{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // Twelve indexes make four triangles. Each of the six edges occurs twice, once in each
    // direction, as 0-1 in the first triangle and 1-0 in the third, so the surface is closed and
    // wound consistently. Every index must stay below 4, the number of points.
    const std::vector<uint32_t> idx{0, 1, 2, 0, 2, 3, 0, 3, 1, 1, 3, 2};
    crRAMStream hull, mesh;
    // The kind byte comes before the data: 0 for the hull, which is written from the points alone,
    // and 1 for the mesh, which also takes the triangle indexes.
    hull.WriteByte(0);
    voPXCooking::WriteConvexHull(&hull, verts);
    Save("physmesh", "hull", hull);
    mesh.WriteByte(1);
    voPXCooking::WriteTriMesh(&mesh, idx, verts);
    Save("physmesh", "trimesh", mesh);
}

// An age's piece of logic on one page: a logic modifier over an activator
// condition, a key-press condition and an AND of a picked and an
// animation-event condition, every slot filled as the page's references
// fill it; and the modifier and the AND alone as creatable records.
void LogicSeeds() {
    voResManager* mgr = fuzz::StartResManager();
    const voLocation loc(0x7F20);
    // When the page cannot be created no seed of this function is saved, but the manager is still
    // stopped below.
    if (mgr->CreatePage(loc, "FuzzAge", "Logic")) {
        // Fills a slot by handing the owner a reference message directly, so the slot is handled
        // before the call returns. The message is addressed with the owner's key, which means that
        // NewKey must have run for the owner first.
        const auto attach = [](crKeyedObject* owner, crKeyedObject* cond, int8_t slot) {
            crRef<voCondRefMsg> ref(new voCondRefMsg(owner->GetKey(), slot), crStealRef);
            ref->SetRef(cond);
            owner->MsgReceive(ref.Get());
        };
        auto* picked = new voPickedConditionalObject;
        // NewKey ties the object to a name on the page. The raw pointers are not deleted in this
        // function; they are used for as long as the keys in this block are held.
        const voKey pickedKey = mgr->NewKey("Picked", picked, loc);
        auto* anim = new voAnimationEventConditionalObject;
        const voKey animKey = mgr->NewKey("AnimEvent", anim, loc);
        anim->SetAction(voEventCallbackMsg::kEnd);
        anim->SetTarget(pickedKey);
        auto* both = new voANDConditionalObject;
        const voKey andKey = mgr->NewKey("Both", both, loc);
        attach(both, picked, 0);
        attach(both, anim, 1);
        auto* act = new voActivatorConditionalObject;
        const voKey actKey = mgr->NewKey("Activator", act, loc);
        // The activator names the same two conditions that the AND holds as children, so two
        // objects of the page refer to one pair of keys.
        act->AddActivator(pickedKey);
        act->AddActivator(animKey);
        act->SetToggle(true);
        auto* key = new voKeyPressConditionalObject;
        const voKey keyKey = mgr->NewKey("KeyPress", key, loc);
        key->SetKeyEvent(0x41);
        auto* logic = new voLogicModifier;
        const voKey logicKey = mgr->NewKey("Logic", logic, loc);
        attach(logic, act, 0);
        attach(logic, key, 1);
        attach(logic, both, 3); // slot 2 stays empty
        logic->SetCursor(9);
        logic->SetFlag(voLogicModBase::kOneShot);

        // Written only after all slots, the cursor and the flag are set, since a record shows the
        // object as it is at the time of the call.
        crRAMStream logicRecord;
        mgr->WriteCreatable(&logicRecord, logic);
        Save("creatable", "voLogicModifier-conditions", logicRecord);
        crRAMStream andRecord;
        mgr->WriteCreatable(&andRecord, both);
        Save("creatable", "voANDConditionalObject-children", andRecord);

        // Lists the keys of all six objects made above, so that what the modifier and the
        // conditions refer to is among the objects handed over. A new object in this block has to
        // be added here as well.
        SavePage(mgr, loc, "Logic", {pickedKey, animKey, andKey, actKey, keyKey, logicKey},
                 "voLogicModifier-conditions");
    }
    fuzz::StopResManager();
}

// Detectors and the small library modifiers naming each other (receivers,
// remote modifier, proxy, decal managers, an image slot, clickable keys), as
// creatable records and in one page, so that the key lists and the
// references read with notification have real keys to grow from.
void DetectorSeeds() {
    voResManager* mgr = fuzz::StartResManager();
    // The logic, detector and region seeds each use a page number of their own: 0x7F20, 0x7F21 and
    // 0x7F22.
    const voLocation loc(0x7F21);
    if (mgr->CreatePage(loc, "FuzzAge", "Detectors")) {
        auto* col = new voCollisionDetector;
        const voKey colKey = mgr->NewKey("Region", col, loc);
        auto* pick = new voPickingDetector;
        // Both detectors get their keys before either is linked, because the references run both
        // ways: the region names the clickable as receiver and proxy, and the clickable names the
        // region as receiver and remote.
        const voKey pickKey = mgr->NewKey("Clickable", pick, loc);
        col->SetType(voCollisionDetector::kTypeEnter | voCollisionDetector::kTypeExit |
                     voCollisionDetector::kTypeBump);
        col->AddLogicObj(pickKey);
        // The region is also its own receiver, which puts a self-reference into the key list.
        col->AddLogicObj(colKey);
        col->SetProxyKey(pickKey);
        pick->AddLogicObj(colKey);
        // Takes the detector object itself, where the other links here take a key.
        pick->SetRemote(col);
        auto* decal = new voDecalEnableMod;
        const voKey decalKey = mgr->NewKey("Puddle", decal, loc);
        decal->AddDecalKey(colKey);
        decal->AddDecalKey(pickKey);
        decal->SetWetLength(3.f);
        // A small image keeps the page seed short: 4 by 4 pixels of 32 bits with a single level
        // come to 64 bytes of pixels.
        auto* image = new voMipmap(4, 4, voMipmap::kARGB32Config, 1);
        const voKey imageKey = mgr->NewKey("Stone", image, loc);
        auto* lib = new voImageLibMod;
        const voKey libKey = mgr->NewKey("Images", lib, loc);
        // The image reaches the library as a reference message, the way attach fills conditions in
        // LogicSeeds. The 1 is the slot and kRefImage tells the library what kind of reference it
        // is getting.
        crRef<voGenRefMsg> ref(
            new voGenRefMsg(libKey, voRefMsg::kOnCreate, 1, voImageLibMod::kRefImage), crStealRef);
        ref->SetRef(image);
        lib->MsgReceive(ref.Get()); // slot 0 stays empty
        auto* iface = new voInterfaceInfoModifier;
        const voKey ifaceKey = mgr->NewKey("ClickInfo", iface, loc);
        iface->AddRefdKey(colKey);
        iface->AddRefdKey(decalKey);
        auto* xregion = new voExcludeRegionModifier;
        const voKey xregionKey = mgr->NewKey("Closable", xregion, loc);
        xregion->AddSafePoint(colKey);
        xregion->AddSafePoint(pickKey);
        xregion->UseSmartSeek();
        xregion->SetSeekTime(3.f);

        // The image has no entry in this table, so it gets no creatable record of its own and is
        // saved through the page alone.
        const std::pair<voCreatable*, const char*> records[] = {
            {col, "voCollisionDetector-receivers"},
            {pick, "voPickingDetector-remote"},
            {decal, "voDecalEnableMod-managers"},
            {lib, "voImageLibMod-slots"},
            {iface, "voInterfaceInfoModifier-keys"},
            {xregion, "voExcludeRegionModifier-safepoints"},
        };
        for (const auto& [obj, name] : records) {
            // A new stream for each object, so that every seed starts with its own record and does
            // not carry the ones before it.
            crRAMStream out;
            mgr->WriteCreatable(&out, obj);
            Save("creatable", name, out);
        }

        SavePage(mgr, loc, "Detectors",
                 {colKey, pickKey, decalKey, imageKey, libKey, ifaceKey, xregionKey}, "detectors");
    }
    fuzz::StopResManager();
}

// Region detectors and the region, box and facing conditions, as creatable
// records and in one page: the camera region's message list and the
// sensors' optional messages give the nested creatables real bytes.
void RegionSeeds() {
    voResManager* mgr = fuzz::StartResManager();
    const voLocation loc(0x7F22);
    if (mgr->CreatePage(loc, "FuzzAge", "Regions")) {
        auto* volume = new voObjectInVolumeDetector;
        // Made first because the facing detector, the camera messages and the subworld detector
        // below all use this key.
        const voKey volumeKey = mgr->NewKey("Volume", volume, loc);
        volume->SetType(voCollisionDetector::kTypeEnter | voCollisionDetector::kTypeExit);
        auto* facing = new voObjectInVolumeAndFacingDetector;
        const voKey facingKey = mgr->NewKey("Facing", facing, loc);
        facing->AddLogicObj(volumeKey);
        facing->SetFacingTolerance(0.5f);
        facing->SetNeedWalkingForward(true);
        auto* camera = new voCameraRegionDetector;
        const voKey cameraKey = mgr->NewKey("CameraRegion", camera, loc);
        // The first pass adds a push command and the second a pop, so the list holds two messages
        // that differ in their command. Each crRef ends with its pass, and the camera's list is
        // what keeps the message for the record written later.
        for (int i = 0; i < 2; ++i) {
            crRef<voCameraMsg> cam(new voCameraMsg(cameraKey, volumeKey), crStealRef);
            cam->SetCmd(i ? voCameraMsg::kRegionPopCamera : voCameraMsg::kRegionPushCamera);
            camera->AddMessage(cam.Get());
        }
        auto* sub = new voSubworldRegionDetector;
        const voKey subKey = mgr->NewKey("Subworld", sub, loc);
        sub->SetSubworldKey(volumeKey);
        sub->SetTriggerOnExit(true);
        auto* panic = new voPanicLinkRegion;
        const voKey panicKey = mgr->NewKey("Panic", panic, loc);
        panic->SetType(voCollisionDetector::kTypeEnter);
        auto* simple = new voSimpleRegionSensor;
        const voKey simpleKey = mgr->NewKey("Sensor", simple, loc);
        // Names the simple sensor twice, as the first and the last argument, so the sensor's key
        // has to exist before the message is built.
        crRef<voMessage> enter(new voSwimMsg(simpleKey, voKey(), true, simpleKey), crStealRef);
        simple->SetEnterMsg(enter.Get());
        auto* swim = new voSwimDetector;
        const voKey swimKey = mgr->NewKey("Swim", swim, loc);
        crRef<voMessage> leave(new voSwimMsg(swimKey, voKey(), false, swimKey), crStealRef);
        // Shares the enter message with the simple sensor instead of making another. The swim
        // detector's enter message therefore names the simple sensor, while its exit message names
        // the detector itself, and a change to the shared message would show in both records.
        swim->SetEnterMsg(enter.Get());
        swim->SetExitMsg(leave.Get());
        auto* sensor = new voVolumeSensorConditionalObject;
        const voKey sensorKey = mgr->NewKey("RegionSensor", sensor, loc);
        sensor->SetType(voVolumeSensorConditionalObject::kTypeExit);
        sensor->SetTrigNum(2);
        sensor->SetFirst(true);
        auto* noArb = new voVolumeSensorConditionalObjectNoArbitration;
        // This condition gets a key and no settings, like the box condition below, so its record
        // shows the state its constructor leaves.
        const voKey noArbKey = mgr->NewKey("RegionSensorNoArb", noArb, loc);
        auto* face = new voFacingConditionalObject;
        const voKey faceKey = mgr->NewKey("FacingCond", face, loc);
        face->SetTolerance(0.5f);
        face->SetDirectional(true);
        auto* box = new voObjectInBoxConditionalObject;
        const voKey boxKey = mgr->NewKey("Box", box, loc);

        // All eleven objects have an entry here and a key in the SavePage call below; a new
        // detector or condition needs both, or it is missing from one kind of seed.
        const std::pair<voCreatable*, const char*> records[] = {
            {volume, "voObjectInVolumeDetector"},
            {facing, "voObjectInVolumeAndFacingDetector"},
            {camera, "voCameraRegionDetector-messages"},
            {sub, "voSubworldRegionDetector"},
            {panic, "voPanicLinkRegion"},
            {simple, "voSimpleRegionSensor-enter"},
            {swim, "voSwimDetector-messages"},
            {sensor, "voVolumeSensorConditionalObject"},
            {noArb, "voVolumeSensorConditionalObjectNoArbitration"},
            {face, "voFacingConditionalObject"},
            {box, "voObjectInBoxConditionalObject"},
        };
        for (const auto& [obj, name] : records) {
            crRAMStream out;
            mgr->WriteCreatable(&out, obj);
            Save("creatable", name, out);
        }

        SavePage(mgr, loc, "Regions",
                 {volumeKey, facingKey, cameraKey, subKey, panicKey, simpleKey, swimKey, sensorKey,
                  noArbKey, faceKey, boxKey},
                 "regions");
    }
    // The enter and leave messages and the keys belong to the block above, so they are released
    // before the manager stops.
    fuzz::StopResManager();
}
