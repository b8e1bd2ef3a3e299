// Small stand-ins for a few engine classes, registered under those classes'
// real indices and names, so that the factory can be exercised before (and
// independently of) the libraries that hold the real classes. They live in
// their own namespace; this test program links none of the real ones, so no
// index is registered twice.
//
// Hierarchy, as in the engine:
//   voReceiver (abstract) <- crKeyedObject <- voSynchedObject <- voSceneObject
//                                          <- voAudible (abstract) <- voAudibleNull
//                                          <- voBitmap (abstract) <- voMipmap
//                                                                 <- voCubicEnvironmap*
//   voMessage (abstract in C++ too) <- voTimeMsg
// * declared but deliberately not registered: the factory does not know it.
#pragma once

#include "voCreatable.h"

#include <array>

namespace standin {

// Counts live stand-in objects, so tests see exactly when one is destroyed.
inline int gLiveObjects = 0;

class voReceiver : public voCreatable {
    VO_CREATABLE(voReceiver, voCreatable)
public:
    voReceiver() { ++gLiveObjects; }
    ~voReceiver() override { --gLiveObjects; }
};

class crKeyedObject : public voReceiver {
    VO_CREATABLE(crKeyedObject, voReceiver)
};

class voSynchedObject : public crKeyedObject {
    VO_CREATABLE(voSynchedObject, crKeyedObject)
};

class voSceneObject : public voSynchedObject {
    VO_CREATABLE(voSceneObject, voSynchedObject)
};

class voAudible : public crKeyedObject {
    VO_CREATABLE(voAudible, crKeyedObject)
};

class voAudibleNull : public voAudible {
    VO_CREATABLE(voAudibleNull, voAudible)
};

class voBitmap : public crKeyedObject {
    VO_CREATABLE(voBitmap, crKeyedObject)
};

class voMipmap : public voBitmap {
    VO_CREATABLE(voMipmap, voBitmap)
};

class voCubicEnvironmap : public voMipmap {
    VO_CREATABLE(voCubicEnvironmap, voMipmap)
};

class voMessage : public voCreatable {
    VO_CREATABLE(voMessage, voCreatable)
public:
    voMessage() { ++gLiveObjects; }
    ~voMessage() override { --gLiveObjects; }
    virtual bool IsTimeMsg() const = 0; // makes the class abstract in C++
};

class voTimeMsg : public voMessage {
    VO_CREATABLE(voTimeMsg, voMessage)
public:
    bool IsTimeMsg() const override { return true; }
};

VO_REGISTER_ABSTRACT(voReceiver);
VO_REGISTER_CREATABLE(crKeyedObject);
VO_REGISTER_CREATABLE(voSynchedObject);
VO_REGISTER_CREATABLE(voSceneObject);
VO_REGISTER_ABSTRACT(voAudible);
VO_REGISTER_CREATABLE(voAudibleNull);
VO_REGISTER_ABSTRACT(voBitmap);
VO_REGISTER_CREATABLE(voMipmap);
VO_REGISTER_ABSTRACT(voMessage);
VO_REGISTER_CREATABLE(voTimeMsg);

// Every stand-in creator, for tests that take them all out and put them back.
inline const std::array<voCreator*, 10> kAllCreators = {
    &staticvoReceiver__Creator,    &staticcrKeyedObject__Creator, &staticvoSynchedObject__Creator,
    &staticvoSceneObject__Creator, &staticvoAudible__Creator,     &staticvoAudibleNull__Creator,
    &staticvoBitmap__Creator,      &staticvoMipmap__Creator,      &staticvoMessage__Creator,
    &staticvoTimeMsg__Creator,
};

} // namespace standin
