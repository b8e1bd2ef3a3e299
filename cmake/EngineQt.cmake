# Helpers for the windowed tools, which are Qt 6 Widgets programs.
#
# Each tool keeps its designer forms (.ui), its Qt resources (.qrc) and its
# sources side by side; moc, uic and rcc run on them through CMake's
# automoc, autouic and autorcc, so a tool lists its files and nothing else.
# Qt libraries made here stay out of the engine's library list: the fuzz
# targets and the engine's own programs never link Qt. Each Qt folder
# includes this file: Qt's imported targets are seen only in the folder that
# found them and below.

find_package(Qt6 REQUIRED COMPONENTS Widgets Gui Core)

function(engine_qt_setup target)
    set_target_properties(${target} PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON)
    target_include_directories(${target} PRIVATE ${ENGINE_INCLUDE_DIRS})
    target_link_libraries(${target} PUBLIC Qt6::Widgets Qt6::Gui Qt6::Core)
    engine_warnings(${target})
endfunction()

# The files of a Qt tool folder: every .cpp, .ui and .qrc beside its
# CMakeLists.txt, except the files named in EXCLUDE (a program's main).
function(engine_qt_sources out_var)
    cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
         ${CMAKE_CURRENT_SOURCE_DIR}/*.ui ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
    foreach(name ${ARG_EXCLUDE})
        list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${name})
    endforeach()
    list(SORT sources)
    set(${out_var} ${sources} PARENT_SCOPE)
endfunction()

# engine_qt_library(NAME SOURCES ... [DEPS ...])
# A static library of Qt code (a tool's window, shared dialogs) that the
# tool's program and its tests link.
function(engine_qt_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    engine_qt_setup(${name})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# engine_qt_program(NAME SOURCES ... [DEPS ...])
function(engine_qt_program name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    engine_qt_setup(${name})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS})
endfunction()
