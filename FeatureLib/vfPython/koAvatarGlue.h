// The methods of the script class vtAvatar, shared between the files that
// implement them (behaviours and stages in koAvatarBehaviorGlue.cpp,
// clothing in koAvatarClothingGlue.cpp) and the one method table in
// koAvatarGlue.cpp, whose order help() and the stub generator show.
//
// Every method takes positional arguments only; a parse failure raises
// TypeError with the method's own text and changes nothing. A method that
// finds no avatar sends nothing and gives its empty result. Main thread
// only, with the interpreter lock held.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

class koAvatar;

namespace koAvatarGlue {

// The engine object behind a vtAvatar the method table was called on.
koAvatar* IThis(PyObject* self);

// Behaviours, stages, co-op animations and the avatar's own controls.
PyObject* netForce(PyObject* self, PyObject* args);
PyObject* oneShot(PyObject* self, PyObject* args);
PyObject* runBehavior(PyObject* self, PyObject* args);
PyObject* runBehaviorSetNotify(PyObject* self, PyObject* args);
PyObject* runCoopAnim(PyObject* self, PyObject* args);
PyObject* nextStage(PyObject* self, PyObject* args);
PyObject* previousStage(PyObject* self, PyObject* args);
PyObject* gotoStage(PyObject* self, PyObject* args);
PyObject* enterSubWorld(PyObject* self, PyObject* args);
PyObject* exitSubWorld(PyObject* self, PyObject* args);
PyObject* setReplyKey(PyObject* self, PyObject* args);
PyObject* getCurrentMode(PyObject* self, PyObject* args);
PyObject* registerForBehaviorNotify(PyObject* self, PyObject* args);
PyObject* unRegisterForBehaviorNotify(PyObject* self, PyObject* args);
PyObject* playSimpleAnimation(PyObject* self, PyObject* args);
PyObject* setDontPanicLink(PyObject* self, PyObject* args);
PyObject* findBone(PyObject* self, PyObject* args);

// Clothing, tints, skin, morphs, the wardrobe and outfit files.
PyObject* getAvatarClothingGroup(PyObject* self, PyObject* args);
PyObject* getEntireClothingList(PyObject* self, PyObject* args);
PyObject* getClosetClothingList(PyObject* self, PyObject* args);
PyObject* getAvatarClothingList(PyObject* self, PyObject* args);
PyObject* getMatchingClothingItem(PyObject* self, PyObject* args);
PyObject* wearClothingItem(PyObject* self, PyObject* args);
PyObject* removeClothingItem(PyObject* self, PyObject* args);
PyObject* tintClothingItem(PyObject* self, PyObject* args);
PyObject* tintClothingItemLayer(PyObject* self, PyObject* args);
PyObject* getTintClothingItem(PyObject* self, PyObject* args);
PyObject* tintSkin(PyObject* self, PyObject* args);
PyObject* getTintSkin(PyObject* self, PyObject* args);
PyObject* setMorph(PyObject* self, PyObject* args);
PyObject* getMorph(PyObject* self, PyObject* args);
PyObject* setSkinBlend(PyObject* self, PyObject* args);
PyObject* getSkinBlend(PyObject* self, PyObject* args);
PyObject* saveClothing(PyObject* self, PyObject* args);
PyObject* getUniqueMeshList(PyObject* self, PyObject* args);
PyObject* getAllWithSameMesh(PyObject* self, PyObject* args);
PyObject* getWardrobeClothingList(PyObject* self, PyObject* args);
PyObject* addWardrobeClothingItem(PyObject* self, PyObject* args);
PyObject* saveClothingToFile(PyObject* self, PyObject* args);
PyObject* loadClothingFromFile(PyObject* self, PyObject* args);

} // namespace koAvatarGlue
