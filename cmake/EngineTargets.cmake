# Helpers that every engine directory, program and test uses, so that
# include paths, warnings and sanitizers are set in one place.

function(engine_setup_toolchain)
    find_program(CCACHE_PROGRAM ccache)
    if(CCACHE_PROGRAM)
        set(CMAKE_C_COMPILER_LAUNCHER "${CCACHE_PROGRAM}" PARENT_SCOPE)
        set(CMAKE_CXX_COMPILER_LAUNCHER "${CCACHE_PROGRAM}" PARENT_SCOPE)
    endif()
    find_program(LLD_PROGRAM ld.lld)
    if(LLD_PROGRAM)
        add_link_options(-fuse-ld=lld)
    endif()
    if(ENGINE_FUZZ)
        # Coverage for libFuzzer in every engine library; only the fuzz
        # targets link the fuzzer's own main.
        add_compile_options(-fsanitize=fuzzer-no-link,address,undefined
                            -fno-sanitize-recover=all -fno-omit-frame-pointer)
        add_link_options(-fsanitize=address,undefined)
    elseif(ENGINE_SANITIZE)
        add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                            -fno-omit-frame-pointer)
        add_link_options(-fsanitize=address,undefined)
        # Each check site of the undefined-behaviour sanitizer keeps a record
        # with pointers, which a position-independent program must relocate
        # at load: a third of every test program's size. Test programs need
        # no load address of their own, and compressed debug sections still
        # symbolise reports; together they halve the test build on disk.
        add_link_options(-no-pie -Wl,--compress-debug-sections=zlib)
    elseif(ENGINE_TSAN)
        add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
        add_link_options(-fsanitize=thread -Wl,--compress-debug-sections=zlib)
        # asio orders its handler hand-overs with stand-alone fences, which
        # the thread sanitizer does not model; without them asio falls back
        # to its mutexes, which it does.
        add_compile_definitions(ASIO_DISABLE_FENCED_BLOCK)
    endif()
endfunction()

# Inside a layer the folders have an order too (engine_layer_folders,
# engine_check_folder_order).
include(${CMAKE_CURRENT_LIST_DIR}/EngineFolderOrder.cmake)

# Programs, tests, benchmarks and fuzz targets see every layer.
set(ENGINE_INCLUDE_DIRS
    ${PROJECT_SOURCE_DIR}
    ${PROJECT_SOURCE_DIR}/NucleusLib
    ${PROJECT_SOURCE_DIR}/NucleusLib/inc
    ${PROJECT_SOURCE_DIR}/PubUtilLib
    ${PROJECT_SOURCE_DIR}/FeatureLib)

# Layers point down: CoreLib (0), NucleusLib (1), PubUtilLib (2), FeatureLib
# (3), then the programs (4). A library of a layer sees only the include
# folders of its own layer and those below, and links only libraries of
# those layers (engine_check_layers), so an upward include or link fails the
# build; where a lower layer needs a higher one, the higher registers itself
# through an interface the lower declares.
#
# The one exception: the nucleus writes its refusal lines through the status
# log (PubUtilLib/voStatusLog). The nucleus sees that one folder of the layer
# above, and may link that one library of it.
#
# CoreLib is included by its folder name ("CoreLib/crStream.h"); the
# repository root would also show every other layer's folder, so the layers
# reach CoreLib (and the nucleus the status log) through a folder in the
# build tree that holds only a link to it.
set(ENGINE_LAYER_NAMES CoreLib NucleusLib PubUtilLib FeatureLib)
set(ENGINE_LAYER_NUCLEUS_EXCEPTION voStatusLog)
set(_layer_links ${PROJECT_BINARY_DIR}/engine-layers)
file(MAKE_DIRECTORY ${_layer_links}/core ${_layer_links}/nucleus-exception)
file(CREATE_LINK ${PROJECT_SOURCE_DIR}/CoreLib ${_layer_links}/core/CoreLib SYMBOLIC)
file(CREATE_LINK ${PROJECT_SOURCE_DIR}/PubUtilLib/${ENGINE_LAYER_NUCLEUS_EXCEPTION}
     ${_layer_links}/nucleus-exception/${ENGINE_LAYER_NUCLEUS_EXCEPTION} SYMBOLIC)
set(ENGINE_LAYER_INCLUDE_DIRS_0 ${_layer_links}/core)
set(ENGINE_LAYER_INCLUDE_DIRS_1 ${ENGINE_LAYER_INCLUDE_DIRS_0}
    ${PROJECT_SOURCE_DIR}/NucleusLib ${PROJECT_SOURCE_DIR}/NucleusLib/inc
    ${_layer_links}/nucleus-exception)
set(ENGINE_LAYER_INCLUDE_DIRS_2 ${ENGINE_LAYER_INCLUDE_DIRS_0}
    ${PROJECT_SOURCE_DIR}/NucleusLib ${PROJECT_SOURCE_DIR}/NucleusLib/inc
    ${PROJECT_SOURCE_DIR}/PubUtilLib)
set(ENGINE_LAYER_INCLUDE_DIRS_3 ${ENGINE_LAYER_INCLUDE_DIRS_2} ${PROJECT_SOURCE_DIR}/FeatureLib)
set(ENGINE_LAYER_INCLUDE_DIRS_4 ${ENGINE_INCLUDE_DIRS})
unset(_layer_links)

# The layer of the folder being configured: the index of its top folder in
# ENGINE_LAYER_NAMES, or 4 (programs) for any other.
function(engine_current_layer out_var)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    string(REGEX REPLACE "/.*" "" top "${rel}")
    list(FIND ENGINE_LAYER_NAMES "${top}" layer)
    if(layer EQUAL -1)
        set(layer 4)
    endif()
    set(${out_var} ${layer} PARENT_SCOPE)
endfunction()

# Fails the configuration for every engine library that links a library of
# a higher layer (the nucleus's status-log exception aside). Called once,
# after every folder is added, since libraries link each other by name.
function(engine_check_layers)
    get_property(libraries GLOBAL PROPERTY ENGINE_LIBRARIES)
    foreach(lib ${libraries})
        get_target_property(layer ${lib} ENGINE_LAYER)
        get_target_property(deps ${lib} LINK_LIBRARIES)
        if(NOT deps)
            continue()
        endif()
        foreach(dep ${deps})
            if(NOT TARGET ${dep})
                continue()
            endif()
            get_target_property(dep_layer ${dep} ENGINE_LAYER)
            if(NOT dep_layer OR dep_layer LESS_EQUAL layer)
                continue()
            endif()
            if(layer EQUAL 1 AND dep STREQUAL ENGINE_LAYER_NUCLEUS_EXCEPTION)
                continue()
            endif()
            list(GET ENGINE_LAYER_NAMES ${layer} lib_layer_name)
            message(SEND_ERROR "${lib} (${lib_layer_name}) links ${dep} of a higher layer: "
                               "layers point down")
        endforeach()
    endforeach()
endfunction()

function(engine_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# engine_library(NAME SOURCES ... [DEPS ...])
# One static library per engine directory, named after the directory; its
# layer is that of the folder it is declared in.
function(engine_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    engine_current_layer(layer)
    set_target_properties(${name} PROPERTIES ENGINE_LAYER ${layer})
    # Private, so that linking a library never widens what its user sees.
    target_include_directories(${name} PRIVATE ${ENGINE_LAYER_INCLUDE_DIRS_${layer}})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    engine_warnings(${name})
    set_property(GLOBAL APPEND PROPERTY ENGINE_LIBRARIES ${name})
endfunction()

# engine_program(NAME SOURCES ... [DEPS ...])
function(engine_program name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE ${ENGINE_INCLUDE_DIRS})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS})
    engine_warnings(${name})
endfunction()

# engine_test(NAME [LOADS_MESA] [THREADS] [OPTIMISED] SOURCES ... [DEPS ...])
# One GoogleTest program per engine directory; each test case is registered
# with ctest so that ctest -j spreads them over the cores.
#
# LOADS_MESA: the program (or a process it starts) loads Mesa's drivers.
# Mesa's software driver keeps a one-time allocation and is unloaded before
# the leak check; it has no frame pointers, so only the slow unwinder finds
# the Mesa library that the suppression names.
# THREADS: the code under test runs on worker threads (see below).
# OPTIMISED: the code under test has gone wrong only when optimised (object
# lifetimes the script glue keeps): ctest -L optimised runs its tests alone.
function(engine_test name)
    cmake_parse_arguments(ARG "LOADS_MESA;THREADS;OPTIMISED" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE ${ENGINE_INCLUDE_DIRS}
                               ${PROJECT_SOURCE_DIR}/Tests)
    set(label_properties "")
    if(ARG_THREADS)
        # Programs whose code runs on worker threads: ctest -L threads runs
        # their tests alone.
        set(label_properties LABELS threads)
    elseif(ARG_OPTIMISED)
        set(label_properties LABELS optimised)
    endif()
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} TestSupport GTest::gtest GTest::gmock
                          GTest::gtest_main)
    target_compile_definitions(${name} PRIVATE
        ENGINE_BINARY_DIR="${PROJECT_BINARY_DIR}"
        ENGINE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    engine_warnings(${name})
    include(GoogleTest)
    set(sanitizer_options "ASAN_OPTIONS=detect_leaks=1")
    if(ARG_LOADS_MESA)
        string(APPEND sanitizer_options ":fast_unwind_on_malloc=0")
    endif()
    if(ENGINE_TSAN)
        # Processes the test starts (tools, servers, the client) inherit the
        # options and fail the same way on a report.
        set(sanitizer_options
            "TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/Tests/tsan.supp:second_deadlock_stack=1")
    endif()
    # The test list passes each property value on as one element, so every
    # variable goes through a property of its own.
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
        PROPERTIES
            ENVIRONMENT "${sanitizer_options}"
            ${label_properties}
            ENVIRONMENT_MODIFICATION
                "LSAN_OPTIONS=set:suppressions=${PROJECT_SOURCE_DIR}/Tests/lsan.supp")
endfunction()

# engine_benchmark(NAME SOURCES ... [DEPS ...])
function(engine_benchmark name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    # Every program runs with the client's threads started (ClientThreads.cpp).
    add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/Benchmarks/support/ClientThreads.cpp)
    target_include_directories(${name} PRIVATE ${ENGINE_INCLUDE_DIRS})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
    engine_warnings(${name})
endfunction()

# Adds the given layer folders: a layer whose own CMakeLists.txt gives its
# folders an order (engine_layer_folders) adds them itself; of any other,
# every direct sub-folder that has a CMakeLists.txt (Apps/voClient).
function(engine_add_layer_dirs)
    foreach(layer ${ARGN})
        if(EXISTS ${PROJECT_SOURCE_DIR}/${layer}/CMakeLists.txt)
            add_subdirectory(${PROJECT_SOURCE_DIR}/${layer})
            continue()
        endif()
        file(GLOB children LIST_DIRECTORIES true ${PROJECT_SOURCE_DIR}/${layer}/*)
        list(SORT children)
        foreach(child ${children})
            if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
                add_subdirectory(${child})
            endif()
        endforeach()
    endforeach()
endfunction()

# Adds every folder under Tests/ (at any depth) that has a CMakeLists.txt,
# except the support folders and the trees tests read as data.
function(engine_add_test_dirs root)
    file(GLOB_RECURSE lists ${PROJECT_SOURCE_DIR}/${root}/*/CMakeLists.txt)
    list(SORT lists)
    foreach(list_file ${lists})
        get_filename_component(dir ${list_file} DIRECTORY)
        # The support folders are added by the top level themselves.
        string(FIND "${dir}/" "${PROJECT_SOURCE_DIR}/${root}/support/" at)
        file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}/${root}" "${dir}")
        string(FIND "/${rel}/" "/data/" data_at)
        if(NOT at EQUAL 0 AND data_at EQUAL -1)
            add_subdirectory(${dir})
        endif()
    endforeach()
endfunction()

# The sources of an engine directory: every .cpp beside its CMakeLists.txt
# (and in a platform sub-folder given by the caller).
function(engine_sources out_var)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${ARGN})
    list(SORT sources)
    set(${out_var} ${sources} PARENT_SCOPE)
endfunction()
