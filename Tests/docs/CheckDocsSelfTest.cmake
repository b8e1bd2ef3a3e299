# Runs CheckDocs.cmake over data/Cases.md, a document whose names and table
# cells are known, and fails unless the checker fails for exactly the faults
# the document holds: a checker that passes everything would otherwise look
# like a tree whose documents are right.
#
#   cmake -DROOT=<tree> -P CheckDocsSelfTest.cmake

cmake_minimum_required(VERSION 3.25)

set(checker "${CMAKE_CURRENT_LIST_DIR}/CheckDocs.cmake")
set(cases "${CMAKE_CURRENT_LIST_DIR}/data/Cases.md")

# The faults each check must report, in document order.
set(expected_paths
    "CoreLib/crNoSuchFile.h" "noSuchFile.cpp" "NucleusLib/vz*/" "README.md/" "Tests/docs/NoSuch.h")
set(expected_cells "a table cell of 301 characters")

set(failures "")
foreach(check paths cells)
    execute_process(
        COMMAND "${CMAKE_COMMAND}" -DROOT=${ROOT} -DDOCS=${cases} -DCHECK=${check} -P "${checker}"
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(rc EQUAL 0)
        string(APPEND failures "${check}: the checker passed a document with faults\n")
    endif()
    if(check STREQUAL "paths")
        string(REGEX MATCHALL "names `[^`]+`" found "${out}")
        list(TRANSFORM found REPLACE "^names `(.*)`$" "\\1")
        set(expected "${expected_paths}")
    else()
        string(REGEX MATCHALL "a table cell of [0-9]+ characters" found "${out}")
        set(expected "${expected_cells}")
    endif()
    if(NOT found STREQUAL expected)
        string(APPEND failures "${check}: reported [${found}], expected [${expected}]\n${out}\n")
    endif()
endforeach()

if(failures)
    message(FATAL_ERROR "${failures}")
endif()
message(STATUS "the checker reports exactly the faults of ${cases}")
