#include "vfPython/pySDL.h"

#include "vfPython/pyGlue.h"

#include "voSDL/voSDL.h"
#include "voSDL/voVarDescriptor.h"

void pySDL::AddVosmarConstantsClasses(PyObject* module) {
    pyEnum::MakeEnum(module, "VtSDLReadWriteOptions",
                     {{"kDirtyOnly", voSDL::kDirtyOnly},
                      {"kSkipNotificationInfo", voSDL::kSkipNotificationInfo},
                      {"kBroadcast", voSDL::kBroadcast},
                      {"kTimeStampOnRead", voSDL::kTimeStampOnRead}});
    // The time of day and the byte colours are left out: getType may still
    // give their numbers.
    using Var = voVarDescriptor;
    pyEnum::MakeEnum(module, "VtSDLVarType",
                     {{"kNone", Var::kNone},
                      {"kInt", Var::kInt},
                      {"kFloat", Var::kFloat},
                      {"kBool", Var::kBool},
                      {"kString32", Var::kString32},
                      {"kKey", Var::kKey},
                      {"kStateDescriptor", Var::kStateDescriptor},
                      {"kCreatable", Var::kCreatable},
                      {"kDouble", Var::kDouble},
                      {"kTime", Var::kTime},
                      {"kVector3", Var::kVector3},
                      {"kPoint3", Var::kPoint3},
                      {"kRGB", Var::kRGB},
                      {"kRGBA", Var::kRGBA},
                      {"kQuaternion", Var::kQuaternion},
                      {"kByte", Var::kByte},
                      {"kShort", Var::kShort}});
}
