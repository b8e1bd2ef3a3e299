# Runs the folder-order check (cmake/EngineFolderOrder.cmake) over
# data/FolderOrder, a tree whose faults are known, and fails unless the check
# fails with exactly those faults, each naming the file and line, the include
# and the two folders: a check that passes everything would otherwise look
# like a tree that keeps its order.
#
#   cmake -DROOT=<tree> -P FolderOrderSelfTest.cmake

cmake_minimum_required(VERSION 3.25)

set(checker "${ROOT}/cmake/EngineFolderOrder.cmake")
set(cases "${CMAKE_CURRENT_LIST_DIR}/data/FolderOrder")

# Every fault, in the order the check reports them.
set(expected
    "NucleusLib/vnLow/voLow.cpp:2: includes \"voIface.h\" (NucleusLib/inc/voIface.h, which brings in vnHigh/), but vnHigh stands above vnLow in the folder order of NucleusLib/CMakeLists.txt: a folder includes only folders below it"
    "PubUtilLib/voStray/ is not in the folder order of PubUtilLib/CMakeLists.txt: list it above every folder it includes"
    "PubUtilLib/voLow/voLow.cpp:4: includes \"voHigh/voHigh.h\", but voHigh stands above voLow in the folder order of PubUtilLib/CMakeLists.txt: a folder includes only folders below it")

execute_process(COMMAND "${CMAKE_COMMAND}" -DROOT=${cases} -P "${checker}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
set(failures "")
if(rc EQUAL 0)
    string(APPEND failures "the check passed a tree with includes up its order\n")
endif()
string(REPLACE ";" "," out_text "${out}")
string(REPLACE "\n" ";" lines "${out_text}")
set(found "")
foreach(line ${lines})
    if(line MATCHES "^(NucleusLib|PubUtilLib)/")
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
