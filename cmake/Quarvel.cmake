# Shared build rules: one static library per source folder, one test binary per subsystem.

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

find_program(QV_CCACHE ccache)
if(QV_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER ${QV_CCACHE})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${QV_CCACHE})
endif()

# lld links the test binaries, with their debug information and sanitizer runtime, several times faster
# than the default linker.
find_program(QV_LLD ld.lld)
if(QV_LLD)
    include(CheckLinkerFlag)
    check_linker_flag(CXX -fuse-ld=lld QV_LINKER_LLD)
    if(QV_LINKER_LLD)
        add_link_options(-fuse-ld=lld)
    endif()
endif()

add_compile_options(-Wall -Wextra -Wshadow -Wconversion -Wold-style-cast -Wsuggest-override)

# Some warnings exist in one compiler only (GCC's -Wduplicated-cond and -Wlogical-op); each is added
# where the compiler knows it, so the same tree builds with warnings as errors under GCC and clang.
include(CheckCXXCompilerFlag)
foreach(flag IN ITEMS -Wduplicated-cond -Wlogical-op)
    string(MAKE_C_IDENTIFIER "QV_CXX_ACCEPTS${flag}" accepted)
    check_cxx_compiler_flag(${flag} ${accepted})
    if(${accepted})
        add_compile_options(${flag})
    endif()
endforeach()

# QV_UNITY_BUILD compiles the sources of each library, test and benchmark binary as batches of a few
# sources each, which halves the compile time of a fresh build (the headers and the templates they
# instantiate are compiled once per batch rather than once per source). A batch is a source generated in
# the build folder that includes its members by their path below the source tree, found through the
# include path, so that no batch names the clone's own path and a clone at another path takes the
# batches from the compiler cache as it does single sources. The members of a batch share one file, so
# a type of one member's anonymous namespace used by a test fixture of another would be reported by
# GCC's -Wsubobject-linkage as if it came from a header; that report means nothing here.
option(QV_UNITY_BUILD "Compile each target's sources in batches" OFF)
set(QV_UNITY_BATCH_SIZE 16)
if(QV_UNITY_BUILD)
    check_cxx_compiler_flag(-Wsubobject-linkage QV_CXX_KNOWS_SUBOBJECT_LINKAGE)
    if(QV_CXX_KNOWS_SUBOBJECT_LINKAGE)
        add_compile_options(-Wno-subobject-linkage)
    endif()
endif()

# qv_folder_sources(<out> <target>)
# The .cpp files of the calling folder (not its subfolders), or, in a unity build, the batches that
# include them.
function(qv_folder_sources out target)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(NOT QV_UNITY_BUILD)
        set(${out} ${sources} PARENT_SCOPE)
        return()
    endif()
    list(SORT sources)
    set(batches "")
    set(content "")
    set(members 0)
    list(LENGTH sources left)
    foreach(source IN LISTS sources)
        file(RELATIVE_PATH member ${PROJECT_SOURCE_DIR} ${source})
        string(APPEND content "#include \"${member}\"\n")
        math(EXPR members "${members} + 1")
        math(EXPR left "${left} - 1")
        if(members EQUAL QV_UNITY_BATCH_SIZE OR left EQUAL 0)
            list(LENGTH batches index)
            set(batch ${CMAKE_CURRENT_BINARY_DIR}/${target}_batch${index}.cpp)
            # Written only when it changes, so a reconfigure rebuilds nothing by itself.
            file(CONFIGURE OUTPUT ${batch} CONTENT "${content}")
            list(APPEND batches ${batch})
            set(content "")
            set(members 0)
        endif()
    endforeach()
    set(${out} ${batches} PARENT_SCOPE)
endfunction()

option(QV_WERROR "Treat every warning of our own code as an error" OFF)
if(QV_WERROR)
    add_compile_options(-Werror)
endif()

if(QV_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
    # The sanitized programs are linked at a fixed address: every test runs in a process of its own,
    # and a position-independent test binary takes about twice as long to start, its loader first
    # rewriting millions of addresses in the sanitizers' data and so copying every page of it.
    add_link_options(-no-pie)
    # Asserts stay live in a sanitized build of any type: they check the lifetime and order
    # preconditions the code states.
    foreach(config RELEASE RELWITHDEBINFO MINSIZEREL)
        string(REPLACE "-DNDEBUG" "" CMAKE_CXX_FLAGS_${config} "${CMAKE_CXX_FLAGS_${config}}")
        string(REPLACE "-DNDEBUG" "" CMAKE_C_FLAGS_${config} "${CMAKE_C_FLAGS_${config}}")
    endforeach()
endif()

# QV_LIBRARY_OPTIMIZATION, when set (for example -O1), compiles the libraries at that level while test and
# benchmark sources keep the build type's: the sanitized debug build then runs the game's code several
# times faster in its tests for a little more compile time.
set(QV_LIBRARY_OPTIMIZATION "" CACHE STRING "Optimisation flag for the libraries (empty: the build type's)")

# QV_TEST_OPTIMIZATION, when set (for example -O2), compiles the test binaries' own sources at that level
# while the game's libraries and programs keep the build type's. The optimized test build compiles the
# game as the run command does, at -O3, where GCC 12 also reports overlaps and bounds that cannot happen
# in the plain string and vector code the tests are full of; the run command never compiles the tests.
set(QV_TEST_OPTIMIZATION "" CACHE STRING "Optimisation flag for the test binaries (empty: the build type's)")

# qv_library(<target> [DEPS <targets or libraries>...])
# Builds every .cpp file of the calling folder (not its subfolders) into one static library.
function(qv_library name)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    qv_folder_sources(sources ${name})
    add_library(${name} STATIC ${sources})
    if(QV_LIBRARY_OPTIMIZATION)
        target_compile_options(${name} PRIVATE ${QV_LIBRARY_OPTIMIZATION})
    endif()
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# Every test requires this ctest fixture, whose setup test notes the source tree before the first test
# starts and whose cleanup test checks it after the last one has ended (tests/CMakeLists.txt): ctest
# runs them first and last, also with -j and when it runs only some of the tests.
set(QV_SOURCE_TREE_FIXTURE QvSourceTree)

function(qv_require_source_tree_fixture)
    get_property(tests DIRECTORY PROPERTY TESTS)
    foreach(test IN LISTS tests)
        get_test_property(${test} FIXTURES_SETUP setup)
        get_test_property(${test} FIXTURES_CLEANUP cleanup)
        if(NOT setup AND NOT cleanup)
            set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED ${QV_SOURCE_TREE_FIXTURE})
        endif()
    endforeach()
endfunction()

# Gives every test the calling folder adds with add_test, before or after this call, the source-tree
# fixture, once the folder is read to its end.
function(qv_tests_require_source_tree_fixture)
    get_property(deferred DIRECTORY PROPERTY QV_SOURCE_TREE_FIXTURE_DEFERRED)
    if(NOT deferred)
        set_property(DIRECTORY PROPERTY QV_SOURCE_TREE_FIXTURE_DEFERRED TRUE)
        cmake_language(DEFER CALL qv_require_source_tree_fixture)
    endif()
endfunction()

# qv_test(<target> [TIMEOUT <seconds>] [DEPS <targets>...] [ENVIRONMENT <NAME=value>...]
#         [COSTS <regex> <seconds>...] [BUSY <regex>...])
# Builds every .cpp file of the calling tests folder into one GoogleTest binary and registers its tests
# with ctest, a suite to an entry (a suite holding a test that COSTS names: a test to an entry), each
# test bounded by the timeout (120 s unless given) and run with the environment given. COSTS gives the
# tests whose names match a regex their rough run time: ctest starts the costliest tests first, and a
# build folder that has no record of earlier runs (a fresh clone) knows no other costs, so without them
# a long test may start last and keep a machine with few cores waiting on it alone. BUSY names the tests
# that keep a processor busy from start to end (software drawing, whole games played as fast as they
# go). The test command gives ctest two slots per processor, because most tests spend most of their
# time waiting on the loopback network or on a peer's time-out; a busy test takes both slots of its
# processor.
function(qv_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "DEPS;ENVIRONMENT;COSTS;BUSY" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    find_package(GTest REQUIRED)
    qv_folder_sources(sources ${name})
    add_executable(${name} ${sources})
    if(QV_TEST_OPTIMIZATION)
        target_compile_options(${name} PRIVATE ${QV_TEST_OPTIMIZATION})
    endif()
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} qv_test_process_folder GTest::gmock GTest::gtest_main
        Threads::Threads)
    set(workdir ${CMAKE_CURRENT_BINARY_DIR}/${name}.work)
    file(MAKE_DIRECTORY ${workdir})
    # The tests are listed when ctest runs (cmake/QvAddTests.cmake), one entry per suite or per long test.
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}_tests.cmake)
    string(CONCAT content
        "set(QV_BINARY [==[$<TARGET_FILE:${name}>]==])\n"
        "set(QV_WORKDIR [==[${workdir}]==])\n"
        "set(QV_TIMEOUT ${ARG_TIMEOUT})\n"
        "set(QV_ENVIRONMENT [==[${ARG_ENVIRONMENT}]==])\n"
        "set(QV_COSTS [==[${ARG_COSTS}]==])\n"
        "set(QV_BUSY [==[${ARG_BUSY}]==])\n"
        "set(QV_CACHE [==[${CMAKE_CURRENT_BINARY_DIR}/${name}_listing.txt]==])\n"
        "set(QV_FIXTURES [==[${QV_SOURCE_TREE_FIXTURE}]==])\n"
        "include([==[${PROJECT_SOURCE_DIR}/cmake/QvAddTests.cmake]==])\n")
    file(GENERATE OUTPUT ${script} CONTENT "${content}")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
    qv_tests_require_source_tree_fixture()
endfunction()

# qv_bench(<target> [DEPS <targets>...] [SMOKE_COST <seconds>])
# Builds every .cpp file of the calling bench folder into one Google Benchmark binary, which works in a
# folder of its own as a test binary does (tests/support/ProcessWorkingFolder.cpp); the test
# build runs it once, briefly, so a broken benchmark shows up without timing anything. SMOKE_COST is
# that run's rough time, for a long one to start early (see COSTS of qv_test).
function(qv_bench name)
    cmake_parse_arguments(ARG "" "SMOKE_COST" "DEPS" ${ARGN})
    find_package(benchmark REQUIRED)
    qv_folder_sources(sources ${name})
    add_executable(${name} ${sources})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} qv_test_process_folder benchmark::benchmark_main Threads::Threads)
    if(QV_BUILD_TESTS)
        qv_tests_require_source_tree_fixture()
        add_test(NAME ${name}.smoke COMMAND ${name} --benchmark_min_time=0.001)
        # A benchmark keeps its processor busy (see BUSY of qv_test).
        set_tests_properties(${name}.smoke PROPERTIES TIMEOUT 300 LABELS bench PROCESSORS 2)
        if(ARG_SMOKE_COST)
            set_tests_properties(${name}.smoke PROPERTIES COST ${ARG_SMOKE_COST})
        endif()
    endif()
endfunction()

# qv_test_paths(<target> [OUTPUT_DIR] [PROGRAMS <NAME> <program target>...])
# Gives a test or benchmark binary the paths of testsupport::paths (tests/support/TestPaths.h): always the
# source tree, with OUTPUT_DIR the binary's build folder, and each program's file under its NAME. They go
# into one source generated for the binary, never onto the compile lines, so that the binary's other
# objects do not depend on where the clone sits and a clone at another path takes them from the cache.
function(qv_test_paths target)
    cmake_parse_arguments(ARG "OUTPUT_DIR" "" "PROGRAMS" ${ARGN})
    set(content "#include \"support/TestPaths.h\"\n\nnamespace testsupport::paths {\n\n")
    string(APPEND content "const char SOURCE_DIR[] = R\"path(${PROJECT_SOURCE_DIR})path\";\n")
    if(ARG_OUTPUT_DIR)
        string(APPEND content "const char TEST_OUTPUT_DIR[] = R\"path(${CMAKE_CURRENT_BINARY_DIR})path\";\n")
    endif()
    while(ARG_PROGRAMS)
        list(POP_FRONT ARG_PROGRAMS name program)
        if(NOT program)
            message(FATAL_ERROR "qv_test_paths(${target}): program ${name} names no target")
        endif()
        string(APPEND content "const char ${name}[] = R\"path($<TARGET_FILE:${program}>)path\";\n")
        add_dependencies(${target} ${program})
    endwhile()
    string(APPEND content "\n} // namespace testsupport::paths\n")
    set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}_paths.cpp)
    file(GENERATE OUTPUT ${source} CONTENT "${content}")
    target_sources(${target} PRIVATE ${source})
    target_link_libraries(${target} PRIVATE qv_test_support)
endfunction()

# Adds the subfolders of the calling folder that mirror the source folders and hold a CMakeLists.txt.
macro(qv_add_mirrored_dirs)
    foreach(dir IN LISTS QV_SOURCE_DIRS)
        if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
            add_subdirectory(${dir})
        endif()
    endforeach()
endmacro()
