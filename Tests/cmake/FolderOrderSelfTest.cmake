# Runs the check of the layers' and folders' order (cmake/EngineFolderOrder.py)
# over data/FolderOrder, a tree whose faults are known, and fails unless the
# check fails with exactly those faults, each naming the file and line, the
# include or library and both folders: a check that passes everything would
# otherwise look like a tree that keeps its order.
#
#   cmake -DROOT=<tree> -DPYTHON=<python3> -P FolderOrderSelfTest.cmake

cmake_minimum_required(VERSION 3.25)

set(checker "${ROOT}/cmake/EngineFolderOrder.py")
set(cases "${CMAKE_CURRENT_LIST_DIR}/data/FolderOrder")

# Every fault, in the order the check reports them: the includes up a layer
# first, then each layer's folders, includes and links.
set(expected
    "CoreLib/crCore.h:4: includes \"vnLow/voLow.h\", but NucleusLib/vnLow stands in a layer above CoreLib: a layer includes only its own and the layers below"
    "PubUtilLib/voLow/voLow.cpp:6: includes \"vfTop/vfTop.h\", but FeatureLib/vfTop stands in a layer above PubUtilLib/voLow: a layer includes only its own and the layers below"
    "NucleusLib/vnLow/voLow.cpp:2: includes \"voIface.h\" (NucleusLib/inc/voIface.h, which brings in vnHigh/), but vnHigh stands above vnLow in the folder order of NucleusLib/CMakeLists.txt: a folder includes only folders below it"
    "NucleusLib/vnLow/CMakeLists.txt:3: vnLow links vnHigh, but vnHigh stands above vnLow in the folder order of NucleusLib/CMakeLists.txt: a folder links only folders below it"
    "PubUtilLib/voStray/ is not in the folder order of PubUtilLib/CMakeLists.txt: list it above every folder it includes"
    "PubUtilLib/voLow/voLow.cpp:4: includes \"voHigh/voHigh.h\", but voHigh stands above voLow in the folder order of PubUtilLib/CMakeLists.txt: a folder includes only folders below it"
    "PubUtilLib/voLow/voLow.cpp:5: includes <voHigh/voHigh.h>, but voHigh stands above voLow in the folder order of PubUtilLib/CMakeLists.txt: a folder includes only folders below it"
    "PubUtilLib/voLow/CMakeLists.txt:4: voLow links voHigh, but voHigh stands above voLow in the folder order of PubUtilLib/CMakeLists.txt: a folder links only folders below it")

execute_process(COMMAND "${PYTHON}" "${checker}" "${cases}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
set(failures "")
if(rc EQUAL 0)
    string(APPEND failures "the check passed a tree with includes up its order\n")
endif()
string(REPLACE ";" "," out_text "${out}")
string(REPLACE "\n" ";" lines "${out_text}")
set(found "")
foreach(line ${lines})
    if(line MATCHES "^(CoreLib|NucleusLib|PubUtilLib|FeatureLib)/")
        list(APPEND found "${line}")
    endif()
endforeach()
if(NOT found STREQUAL expected)
    string(REPLACE ";" "\n  " found_text "${found}")
    string(REPLACE ";" "\n  " expected_text "${expected}")
    string(APPEND failures "reported:\n  ${found_text}\nexpected:\n  ${expected_text}\n${out}\n")
endif()
if(failures)
    message(FATAL_ERROR "${failures}")
endif()
message(STATUS "the check refuses exactly the faults of ${cases}")
