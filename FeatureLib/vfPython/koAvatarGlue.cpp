/*
 * Builds the Python type Vosmar.vtAvatar and ties it to the C++ class koAvatar. A method table
 * pairs script names with the functions of koAvatarGlue, and one file-local type object joins that
 * table to the wrapper's allocation, initialisation and release functions. AddVosmarClasses puts
 * the type into a module, and New makes instances for C++ callers. When a script calls a method,
 * Python looks it up in the table and passes the instance as self, from which IThis gets back to
 * the koAvatar. Objects that arrive from elsewhere go through Check or ConvertFrom, which test the
 * type before the wrapper is read.
 */
#include "vfPython/koAvatar.h"

#include "vfPython/koAvatarGlue.h"
#include "vfPython/pyGlue.h"

namespace {

using ptAvatar = pyGlue::Wrapper<koAvatar>;

// Runs when a script calls the type itself, as in vtAvatar(). The arguments are not looked at, so
// every form of the call ends in the same RuntimeError.
int IAvatarInit(PyObject*, PyObject*, PyObject*) {
    PyErr_SetString(PyExc_RuntimeError, "Cannot create vtAvatar objects from Python");
    // Python's convention for an init function is -1 with an exception set; returning 0 would tell
    // the interpreter that the object is ready for use.
    return -1;
}

// The one name gives both the script's string and the C++ function: oneShot becomes {"oneShot",
// koAvatarGlue::oneShot, METH_VARARGS, doc}. Renaming a function in koAvatarGlue and its entry
// here therefore renames the method for scripts too. METH_VARARGS hands the function a tuple of
// positional arguments, and Python refuses keywords before the function is entered.
#define VF_AVATAR_METHOD(name, doc)                                                                \
    { #name, koAvatarGlue::name, METH_VARARGS, doc }
// With METH_NOARGS Python itself rejects a call that passes arguments, and the function's args
// parameter is null. A function listed this way must not parse args; one that gains a parameter
// has to move to VF_AVATAR_METHOD.
#define VF_AVATAR_NOARGS(name, doc)                                                                \
    { #name, koAvatarGlue::name, METH_NOARGS, doc }

// The two stage methods' docstrings share their first line.
#define VF_STAGE_PARAMS                                                                            \
    "Params: behaviorKey,transitionTime,setTimeFlag,newTime,SetDirectionFlag,isForward,netForce\n"

// In the order scripts list them.
PyMethodDef sAvatarMethods[] = {
    VF_AVATAR_METHOD(netForce,
                     "Params: forceFlag\nSpecify whether this object needs to use messages that "
                     "are forced to the network\n- This is to be used if your Python program is "
                     "running on only one client\nSuch as a game master, only running on the "
                     "client that owns a particular object"),
    VF_AVATAR_METHOD(oneShot, "Params: seekKey,duration,usePhysicsFlag,animationName,drivableFlag,"
                              "reversibleFlag\nPlays a one-shot animation on the avatar"),
    VF_AVATAR_METHOD(runBehavior, "Params: behaviorKey,netForceFlag\nRuns a behavior on the "
                                  "avatar. Can be a single or multi-stage behavior."),
    VF_AVATAR_METHOD(runBehaviorSetNotify,
                     "Params: behaviorKey,replyKey,netForceFlag\nSame as runBehavior, except send "
                     "notifications to specified keyed object"),
    VF_AVATAR_METHOD(runCoopAnim,
                     "Params: targetKey,activeAvatarAnim,targetAvatarAnim,range=6,dist=3,move=1\n"
                     "Seek near another avatar and run animations on both."),
    VF_AVATAR_METHOD(nextStage,
                     VF_STAGE_PARAMS "Tells a multistage behavior to go to the next stage"),
    VF_AVATAR_METHOD(previousStage,
                     VF_STAGE_PARAMS "Tells a multistage behavior to go to the previous stage"),
    VF_AVATAR_METHOD(gotoStage, "Params: behaviorKey,stage,transitionTime,setTimeFlag,newTime,"
                                "SetDirectionFlag,isForward,netForce\nTells a multistage behavior "
                                "to go to a particular stage"),
    VF_AVATAR_NOARGS(getAvatarClothingGroup,
                     "Returns what clothing group the avatar belongs to.\nIt is also a means to "
                     "determine if avatar is male or female"),
    VF_AVATAR_METHOD(getEntireClothingList,
                     "Params: clothing_type\nGets the entire list of clothing available. "
                     "'clothing_type' not used\nNOTE: should use getClosetClothingList"),
    VF_AVATAR_METHOD(getClosetClothingList,
                     "Params: clothing_type\nReturns a list of clothes for the avatar that are in "
                     "specified clothing group."),
    VF_AVATAR_NOARGS(getAvatarClothingList,
                     "Returns a list of clothes that the avatar is currently wearing."),
    VF_AVATAR_METHOD(getMatchingClothingItem,
                     "Params: clothingName\nFinds the matching clothing item that goes with "
                     "'clothingName'\nUsed to find matching left and right gloves and shoes."),
    VF_AVATAR_METHOD(wearClothingItem,
                     "Params: clothing_name,update=1\nTells the avatar to wear a particular item "
                     "of clothing.\nAnd optionally hold update until later (for applying tinting "
                     "before wearing)."),
    VF_AVATAR_METHOD(removeClothingItem, "Params: clothing_name,update=1\nTells the avatar to "
                                         "remove a particular item of clothing."),
    VF_AVATAR_METHOD(tintClothingItem,
                     "Params: clothing_name,tint,update=1\nTells the avatar to tint(color) a "
                     "particular item of clothing that they are already wearing.\n'tint' is a "
                     "vtColor object"),
    VF_AVATAR_METHOD(tintClothingItemLayer,
                     "Params: clothing_name,tint,layer,update=1\nTells the avatar to tint(color) a "
                     "particular layer of a particular item of clothing."),
    VF_AVATAR_METHOD(getTintClothingItem,
                     "Params: clothing_name,layer=1\nReturns a vtColor of a particular item of "
                     "clothing that the avatar is wearing.\nThe color will be a vtColor object."),
    VF_AVATAR_METHOD(tintSkin, "Params: tint,update=1\nTints all of the skin on the avatar, with "
                               "the vtColor tint"),
    VF_AVATAR_NOARGS(getTintSkin, "Returns a vtColor of the current skin tint for the avatar"),
    VF_AVATAR_METHOD(enterSubWorld, "Params: sceneobject\nPlaces the avatar into the subworld of "
                                    "the vtSceneObject specified"),
    VF_AVATAR_NOARGS(exitSubWorld, "Exits the avatar from the subWorld where it was"),
    VF_AVATAR_METHOD(setMorph, "Params: clothing_name,layer,value\nSet the morph value (clipped "
                               "between -1 and 1)"),
    VF_AVATAR_METHOD(getMorph, "Params: clothing_name,layer\nGet the current morph value"),
    VF_AVATAR_METHOD(setSkinBlend, "Params: layer,value\nSet the skin blend (value between 0 and "
                                   "1)"),
    VF_AVATAR_METHOD(getSkinBlend, "Params: layer\nGet the current skin blend value"),
    VF_AVATAR_NOARGS(saveClothing,
                     "Saves the current clothing options (including morphs) to the vault"),
    VF_AVATAR_METHOD(getUniqueMeshList,
                     "Params: clothing_type\nReturns a list of unique clothing items of the "
                     "desired type (different meshes)"),
    VF_AVATAR_METHOD(getAllWithSameMesh,
                     "Params: clothing_name\nReturns a lilst of all clothing items that use the "
                     "same mesh as the specified one"),
    VF_AVATAR_NOARGS(getWardrobeClothingList, "Return a list of items that are in the avatars "
                                              "closet"),
    VF_AVATAR_METHOD(addWardrobeClothingItem,
                     "Params: clothing_name,tint1,tint2\nTo add a clothing item to the avatar's "
                     "wardrobe (closet)"),
    VF_AVATAR_METHOD(setReplyKey, "Params: key\nSets the sender's key"),
    VF_AVATAR_NOARGS(getCurrentMode, "Returns current brain mode for avatar"),
    VF_AVATAR_METHOD(registerForBehaviorNotify,
                     "Params: selfKey\nThis will register for behavior notifies from the avatar"),
    VF_AVATAR_METHOD(unRegisterForBehaviorNotify,
                     "Params: selfKey\nThis will unregister behavior notifications"),
    VF_AVATAR_METHOD(playSimpleAnimation, "Params: animName\nPlay simple animation on avatar"),
    VF_AVATAR_METHOD(saveClothingToFile, "Params: filename\nSave avatar clothing to a file"),
    VF_AVATAR_METHOD(loadClothingFromFile, "Params: filename\nLoad avatar clothing from a file"),
    VF_AVATAR_METHOD(setDontPanicLink,
                     "Type: (value: bool) -> None\nDisables panic linking to Personal Age (warps "
                     "the avatar back to the start instead)"),
    VF_AVATAR_METHOD(findBone, "Type: (bone_name: str) -> vtSceneObject\nFind the vtSceneObject "
                               "for the requested bone"),
    {nullptr, nullptr, 0, nullptr},
};

#undef VF_AVATAR_METHOD
#undef VF_AVATAR_NOARGS
#undef VF_STAGE_PARAMS

// The size given here has to be that of the wrapper which WrapperNew sets up and which the casts
// below read, so all of them use the same instantiation for koAvatar. Python keeps pointers into
// the method table instead of copying it, which is why the table is a static array that lasts as
// long as the type.
pyGlue::ScriptType sAvatarType({"Vosmar.vtAvatar", "Vosmar avatar class", sizeof(ptAvatar),
                                pyGlue::WrapperNew<koAvatar>, IAvatarInit,
                                pyGlue::WrapperDealloc<koAvatar>, sAvatarMethods});

} // namespace

// The way for C++ code to get a vtAvatar object, since IAvatarInit turns away construction by
// scripts.
PyObject* koAvatar::New() {
    return sAvatarType.NewObject();
}

// A plain yes or no, for callers that accept several kinds of object and want to choose between
// them; ConvertFrom is for callers that need an avatar.
bool koAvatar::Check(PyObject* obj) {
    return sAvatarType.Check(obj);
}

// The type test must come before the cast, because reading fThis from an object with another
// layout would read unrelated memory. An object that fails the test gives null, so the caller has
// to check the result before using it.
koAvatar* koAvatar::ConvertFrom(PyObject* obj) {
    return sAvatarType.CheckOrRaise(obj) ? reinterpret_cast<ptAvatar*>(obj)->fThis : nullptr;
}

// Skips the type test that ConvertFrom makes: Python checks that self is an instance of the type
// before it calls a function from the type's method table. Use it only on such a self, not on an
// object taken from an argument list.
koAvatar* koAvatarGlue::IThis(PyObject* self) {
    return reinterpret_cast<ptAvatar*>(self)->fThis;
}

// Makes the type reachable from scripts under the given module. The dotted name in the type's
// description is fixed, so the type reports Vosmar as its module whichever module is passed in.
void koAvatar::AddVosmarClasses(PyObject* module) {
    sAvatarType.AddTo(module);
}
