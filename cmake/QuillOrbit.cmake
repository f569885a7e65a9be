# Helpers shared by every library, test and benchmark folder.

# Warning flags for our own targets.
function(qo_warnings target)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        return()
    endif()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wsuggest-override)
    # In a unity build no source is the main file, so GCC takes every class with a member of a
    # type from a source's unnamed namespace for one defined in a header.
    if(CMAKE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
    if(QUILLORBIT_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# qo_library(<name> [SUBFOLDERS <folders...>] [DEPS <targets...>] [PRIVATE_DEPS <targets...>])
# One static library made of every .cpp in the current folder and in the named subfolders.
# Headers are included as "<folder>/[<subfolder>/]<File>.h" relative to src/.
function(qo_library name)
    cmake_parse_arguments(ARG "" "" "SUBFOLDERS;DEPS;PRIVATE_DEPS;RESOURCES" ${ARGN})
    set(source_globs ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    set(header_globs ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    foreach(sub IN LISTS ARG_SUBFOLDERS)
        list(APPEND source_globs ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp)
        list(APPEND header_globs ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.h)
    endforeach()
    file(GLOB sources CONFIGURE_DEPENDS ${source_globs})
    file(GLOB headers CONFIGURE_DEPENDS ${header_globs})
    if(sources)
        add_library(${name} STATIC ${sources} ${headers} ${ARG_RESOURCES})
        target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
        target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
        qo_warnings(${name})
        qo_precompiled_headers(${name})
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
        target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    endif()
endfunction()

# qo_precompiled_headers(<target> [TESTS]): the standard library, Qt and (for TESTS) GoogleTest
# headers most sources include, parsed once for the target instead of once per source: about a
# quarter of the processor time of compiling a source went to them. A target of one or two
# sources compiles without: making the header would cost it more than it saves. Clang builds only:
# GCC's precompiled header is 150-190 MB for each target, and loading it into every source made
# the Release build of the libraries take 438 s instead of 249 s on 8 cores, most of it in the
# kernel. The Release preset compiles unity batches instead (README, "Commands").
function(qo_precompiled_headers target)
    cmake_parse_arguments(ARG "TESTS" "" "" ${ARGN})
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        return()
    endif()
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(LENGTH sources count)
    if(count LESS 3)
        return()
    endif()
    set(header Common.h)
    if(ARG_TESTS)
        set(header Tests.h)
    endif()
    target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/precompiled/${header})
endfunction()

# qo_process_allocator(<target>): links a program with tcmalloc (its minimal form), outside the
# sanitised build, whose allocator is the sanitizers' own. Its per-thread caches keep the main
# thread off the lock that loader and decoder threads take, and it keeps freed pages for the next
# use: a project's cursor track and transforms, made again on a worker thread at each open, then
# reuse the pages of the last open instead of faulting in fresh ones. The C library's allocator
# gives one of the two only at the cost of the other.
function(qo_process_allocator target)
    if(NOT QUILLORBIT_SANITIZE)
        target_link_libraries(${target} PRIVATE PkgConfig::TCMALLOC)
    endif()
endfunction()

# qo_pixel_kernels(<sources...>): sources of the current folder whose loops touch every pixel of
# every frame. The sanitised build compiles them optimised as well, its checks still in:
# unoptimised, they take most of the time of every test that exports or previews a movie. Their
# own code-generation flags keep them off their target's precompiled header, which is built
# without them.
function(qo_pixel_kernels)
    set_property(SOURCE ${ARGN} PROPERTY SKIP_PRECOMPILE_HEADERS ON)
    if(QUILLORBIT_SANITIZE)
        set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_OPTIONS -O2)
    endif()
endfunction()

# qo_test_environment(<variable>): the environment every test runs in, so `ctest` alone behaves
# as `make test`: the offscreen Qt platform, the folder where the tries of each test are
# recorded (tests/support/suite/TestTries.h) and, in a sanitizer build, the sanitizers' options
# and our suppression files.
function(qo_test_environment variable)
    set(platform offscreen)
    if(ARGC GREATER 1)
        set(platform ${ARGV1})
    endif()
    set(environment "QT_QPA_PLATFORM=${platform}" "QO_TEST_TRIES=${QUILLORBIT_TEST_TRIES}")
    if(QUILLORBIT_SANITIZE)
        list(APPEND environment
            "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0"
            "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/lsan.supp:print_suppressions=0"
            "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=${PROJECT_SOURCE_DIR}/tests/support/ubsan.supp")
    endif()
    set(${variable} "${environment}" PARENT_SCOPE)
endfunction()

# Where the test run records the tries of each test (tests/support/suite/TestTries.h).
set(QUILLORBIT_TEST_TRIES "${PROJECT_BINARY_DIR}/Testing/Tries")

# qo_command_test(<name> <command> [<arguments>...]): a test that is not a GoogleTest case (a
# script, say), run through qo_test_case, which records its tries as it does a case's.
function(qo_command_test name)
    add_test(NAME ${name} COMMAND $<TARGET_FILE:qo_test_case> --test ${name} ${ARGN})
    set_property(TEST ${name} PROPERTY ENVIRONMENT_MODIFICATION
        "QO_TEST_TRIES=set:${QUILLORBIT_TEST_TRIES}")
endfunction()

# qo_test_executable(<target>): an executable the tests start, linked as a fixed-address
# executable. Every test case runs in a process of its own, and a position-independent
# executable this size makes the dynamic loader apply millions of relocations at each start;
# fixed addresses settle them when linking. The code stays position-independent (-fPIC), as
# Qt's headers require.
function(qo_test_executable target)
    target_link_options(${target} PRIVATE -no-pie)
endfunction()

# qo_test_helper(<name> <source> LIBS <targets...> FOR <test target> DEFINE <macro>)
# A helper process the tests of <test target> start: built before them, its path handed to
# them as the string macro <macro>. Headers of tests/ are in reach.
function(qo_test_helper name source)
    cmake_parse_arguments(ARG "" "FOR;DEFINE" "LIBS" ${ARGN})
    add_executable(${name} ${source})
    qo_test_executable(${name})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    qo_warnings(${name})
    qo_use_test_helper(${ARG_FOR} ${name} ${ARG_DEFINE})
endfunction()

# qo_use_test_helper(<test target> <helper> <macro>): hands a helper made elsewhere to the tests
# of <test target> as qo_test_helper does.
function(qo_use_test_helper tests helper macro)
    if(TARGET ${tests})
        add_dependencies(${tests} ${helper})
        target_compile_definitions(${tests} PRIVATE ${macro}="$<TARGET_FILE:${helper}>")
    endif()
endfunction()

# How long the process running a suite's cases may take, in seconds: it is then stopped, and
# the cases it did not finish run alone, each within the test run's own timeout.
set(QUILLORBIT_SUITE_DEADLINE 180 CACHE STRING "Seconds a suite's process may run")

# qo_test_folder(<name> LABELS <labels...> LIBS <targets...> [SESSION] [RUN_SERIAL]
#                [SERIAL_TESTS <regex>] [WIDGETS] [PLATFORM <qpa>] [OWN_PROCESSES])
# One GoogleTest executable made of every .cpp in the current folder; each test case becomes
# a CTest test carrying the labels. The cases of a suite run together in one process, each
# case's test reporting from there (QuillOrbitSuites.cmake); with RUN_SERIAL each case runs in
# a process of its own, still through qo_test_case, which records its tries, and with
# OWN_PROCESSES (the tests of that program itself) each case runs directly. SESSION tests
# run inside the private X server and PulseAudio server started by the "session" fixture
# (tests/support/test-session.sh), one at a time, since they share its screen, pointer,
# keyboard, clipboard and sound devices; tests that do not use the session run beside them. RUN_SERIAL tests run alone, for those that need the
# machine's time to keep a frame rate or real-time sound; SERIAL_TESTS names such tests in a
# folder whose other tests may share the machine. WIDGETS tests run inside a QApplication
# (views). PLATFORM names the Qt platform the tests run on (offscreen unless given; xcb for
# tests that show real windows on the session's X server).
function(qo_test_folder name)
    cmake_parse_arguments(ARG "SESSION;RUN_SERIAL;WIDGETS;OWN_PROCESSES" "PLATFORM;SERIAL_TESTS"
        "LABELS;LIBS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(NOT sources)
        return()
    endif()
    add_executable(${name} ${sources})
    qo_test_executable(${name})
    set(main qo_test_main)
    if(ARG_SESSION)
        set(main qo_test_session_main)
    endif()
    if(ARG_WIDGETS)
        set(main ${main}_widgets)
    endif()
    target_link_libraries(${name} PRIVATE ${main})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} qo_test_support GTest::gtest GTest::gmock)
    target_compile_definitions(${name} PRIVATE
        QO_SOURCE_DIR="${PROJECT_SOURCE_DIR}" QO_BINARY_DIR="${PROJECT_BINARY_DIR}")
    qo_warnings(${name})
    qo_precompiled_headers(${name} TESTS)
    # Labels go on the folder: a list-valued property does not survive the trip to the
    # discovered tests, while the folder's labels apply to every test in it.
    set_property(DIRECTORY PROPERTY LABELS ${ARG_LABELS})
    set(props "")
    if(ARG_SESSION)
        list(APPEND props FIXTURES_REQUIRED session RESOURCE_LOCK session)
    endif()
    if(ARG_RUN_SERIAL)
        list(APPEND props RUN_SERIAL TRUE)
    endif()
    # A case's test reports what the process of its suite found, or runs the case alone.
    set(suites TRUE)
    if(ARG_RUN_SERIAL OR ARG_OWN_PROCESSES)
        set(suites FALSE)
    endif()
    if(suites)
        set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR $<TARGET_FILE:qo_test_case>)
        add_dependencies(${name} qo_test_case)
    elseif(NOT ARG_OWN_PROCESSES)
        set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR
            $<TARGET_FILE:qo_test_case> --alone)
        add_dependencies(${name} qo_test_case)
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES ${props})
    # The environment every test runs in (qo_test_environment). A list-valued property does
    # not survive the trip through gtest_discover_tests, so it is set by a script CTest runs
    # after the discovery, on the list of tests the discovery leaves in ${name}_TESTS.
    if(NOT ARG_PLATFORM)
        set(ARG_PLATFORM offscreen)
    endif()
    qo_test_environment(environment ${ARG_PLATFORM})
    set(environment_script "${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake")
    string(CONCAT script
        "if(${name}_TESTS)\n"
        "    set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT [==[${environment}]==])\n"
        "endif()\n")
    if(ARG_SERIAL_TESTS)
        string(APPEND script
            "foreach(test IN LISTS ${name}_TESTS)\n"
            "    if(test MATCHES [==[${ARG_SERIAL_TESTS}]==])\n"
            "        set_tests_properties(\${test} PROPERTIES RUN_SERIAL TRUE)\n"
            "    endif()\n"
            "endforeach()\n")
    endif()
    if(suites)
        set(session FALSE)
        if(ARG_SESSION)
            set(session TRUE)
        endif()
        string(APPEND script
            "set(qo_suite_list_var ${name}_TESTS)\n"
            "set(qo_suite_executable [==[$<TARGET_FILE:${name}>]==])\n"
            "set(qo_suite_runner [==[$<TARGET_FILE:qo_test_case>]==])\n"
            "set(qo_suite_prefix ${name})\n"
            "set(qo_suite_environment [==[${environment}]==])\n"
            "set(qo_suite_workdir [==[${CMAKE_CURRENT_BINARY_DIR}]==])\n"
            "set(qo_suite_session ${session})\n"
            "set(qo_suite_deadline ${QUILLORBIT_SUITE_DEADLINE})\n"
            "set(qo_suite_serial_regex [==[${ARG_SERIAL_TESTS}]==])\n"
            "include([==[${PROJECT_SOURCE_DIR}/cmake/QuillOrbitSuites.cmake]==])\n")
    endif()
    file(GENERATE OUTPUT "${environment_script}" CONTENT "${script}")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${environment_script}")
endfunction()
