# Inside a layer the folders have an order, kept in the layer's
# CMakeLists.txt (engine_layer_folders, bottom first): a file includes only
# headers of its own folder, of folders listed before it and of lower layers,
# and a library links only libraries of those, so that the folders of a layer
# never need each other in a circle. The check itself, the declared cycles
# with their reasons and the tools for finding an order are in
# cmake/EngineFolderOrder.py; the functions here add a layer's folders and
# run the check when CMake configures and again when it builds.

find_package(Python3 3.9 REQUIRED COMPONENTS Interpreter)
set(_ENGINE_FOLDER_ORDER_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/EngineFolderOrder.py")

# engine_layer_folders(FOLDER ...): the folders of the layer whose
# CMakeLists.txt calls it, bottom first. Adds each in that order; a folder
# with a CMakeLists.txt that the list leaves out is refused, since it would
# not be built.
function(engine_layer_folders)
    file(RELATIVE_PATH _efo_layer "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
    file(GLOB _efo_children LIST_DIRECTORIES true RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}"
         "${CMAKE_CURRENT_SOURCE_DIR}/*")
    foreach(_efo_child ${_efo_children})
        if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${_efo_child}/CMakeLists.txt" AND NOT _efo_child IN_LIST ARGN)
            message(SEND_ERROR "${_efo_layer}/${_efo_child}/ is not in the folder order of "
                               "${_efo_layer}/CMakeLists.txt: list it above every folder it includes")
        endif()
    endforeach()
    foreach(_efo_folder ${ARGN})
        if(NOT EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${_efo_folder}/CMakeLists.txt")
            message(SEND_ERROR "${_efo_layer}/CMakeLists.txt lists ${_efo_folder}, which is not a folder "
                               "with a CMakeLists.txt")
            continue()
        endif()
        add_subdirectory(${_efo_folder})
    endforeach()
endfunction()

# Fails the configuration on every include or link up a layer's folder order
# and every include up a layer, one line each, and has every build run the
# same check again once a file it read has changed, so that an include added
# between two configurations is refused as well.
function(engine_check_folder_order)
    set(files "${PROJECT_BINARY_DIR}/engine-folder-order.files")
    execute_process(COMMAND "${Python3_EXECUTABLE}" "${_ENGINE_FOLDER_ORDER_SCRIPT}"
                            "${PROJECT_SOURCE_DIR}" --files "${files}"
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        string(REPLACE ";" "\\;" out "${out}")
        string(REPLACE "\n" ";" faults "${out}")
        foreach(fault ${faults})
            message(SEND_ERROR "${fault}")
        endforeach()
        message(SEND_ERROR "${err}")
    endif()
    file(STRINGS "${files}" depends)
    set(stamp "${PROJECT_BINARY_DIR}/engine-folder-order.stamp")
    add_custom_command(OUTPUT "${stamp}"
        COMMAND "${Python3_EXECUTABLE}" "${_ENGINE_FOLDER_ORDER_SCRIPT}" "${PROJECT_SOURCE_DIR}"
        COMMAND "${CMAKE_COMMAND}" -E touch "${stamp}"
        DEPENDS ${depends} "${_ENGINE_FOLDER_ORDER_SCRIPT}"
        COMMENT "Checking the order of the layers and their folders"
        VERBATIM)
    add_custom_target(engine_folder_order ALL DEPENDS "${stamp}")
endfunction()
