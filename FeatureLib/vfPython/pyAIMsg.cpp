#include "vfPython/pyAIMsg.h"

#include "vfPython/pyGlue.h"

void pyAIMsg::AddVosmarConstantsClasses(PyObject* module) {
    // The numbers the script modifier gives OnAIMsg for each message class.
    pyEnum::MakeEnum(module, "VtAIMsgType",
                     {{"kUnknown", 0},
                      {"kBrainCreated", 1},
                      {"kArrivedAtGoal", 2},
                      {"kBrainDestroyed", 3},
                      {"kGoToGoal", 4}});
}
