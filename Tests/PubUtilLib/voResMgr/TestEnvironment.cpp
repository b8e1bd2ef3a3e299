// Set-up shared by the whole test program: registers the classes the tests
// use with the factory (the real message, key and resource-manager classes,
// the test objects, and stand-ins for the classes whose record versions are
// not 0), and gives the program a user data directory of its own (where
// status logs go) before any test runs.
#include "ResMgrTestSupport.h"

#include "vnDispatch/vnDispatchCreatable.h"
#include "vnKeyedObject/voKeyedObjectCreatable.h"
#include "vnMessage/vnMessageCreatable.h"
#include "vnMessage/voRefMsgCreatable.h"
#include "voResMgr/voResMgrCreatable.h"

#include "support/UserData.h"

namespace restest {

VO_REGISTER_CREATABLE(ResTestObject);
VO_REGISTER_CREATABLE(ResTestOther);

// Stand-ins under the real indices of the classes with record versions: the
// version table is built from whatever the factory knows.
class voArmatureMod : public crKeyedObject {
    VO_CREATABLE(voArmatureMod, crKeyedObject)
};
class voArmatureLODMod : public voArmatureMod {
    VO_CREATABLE(voArmatureLODMod, voArmatureMod)
};
class voAvBrainHuman : public crKeyedObject {
    VO_CREATABLE(voAvBrainHuman, crKeyedObject)
};
VO_REGISTER_CREATABLE(voArmatureMod);
VO_REGISTER_CREATABLE(voArmatureLODMod);
VO_REGISTER_CREATABLE(voAvBrainHuman);

} // namespace restest

namespace {

[[maybe_unused]] const auto* const gUserData = test::UseTemporaryUserData();

} // namespace
