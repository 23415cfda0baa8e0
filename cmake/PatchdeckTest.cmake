# Registers the test programs with CTest. Every test runs inside its own network namespace
# with a private home (tests/run-in-netns.sh), on Qt's offscreen platform.
#
# LABELS say what a test needs, so that `ctest -L` / `-LE` pick tests by it (README, Tests):
#   gui      builds widgets, windows or pictures
#   netns    uses the network (loopback HTTP, multicast DNS): needs its private namespace
#   interop  runs an independent program beside it (python3-zeroconf, python3-jsonschema)
#   mdns     tests the multicast DNS library
#   slow     takes more than about ten seconds
#   package  installs or packages the application (dpkg-dev, desktop-file-utils, appstream)
#   windows  a Windows program under Wine (given to every test of the cross build)
# TIMEOUT is in seconds: three to four times what the test takes on a 2-core machine; the
# default of 10 fits tests that take up to about 3 s. A sanitizer build allows three times
# as long.
#
# In the Windows cross build every test runs under Wine (tests/windows/run-under-wine.sh). A
# test that needs Linux is not built there: LINUX_ONLY <reason> registers a test that says
# the reason and is reported as skipped; interop tests and script tests are Linux-only as well.
set(PATCHDECK_TEST_LABELS gui netns interop mdns slow package windows)
set(PATCHDECK_WINDOWS_TESTS OFF)
if(WIN32 AND CMAKE_CROSSCOMPILING)
    set(PATCHDECK_WINDOWS_TESTS ON)
endif()
set(PATCHDECK_TEST_ENVIRONMENT QT_QPA_PLATFORM=offscreen)
if(PATCHDECK_WINDOWS_TESTS)
    # The Wine prefix the test programs run on (tests/windows makes it), and where the DLLs
    # are: Qt's and the compiler's runtime.
    set(PATCHDECK_WINE_PATH "${PATCHDECK_WINDOWS_DEPS}/qt/bin")
    foreach(dll libstdc++-6.dll libwinpthread-1.dll)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                        OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
        get_filename_component(found "${found}" REALPATH)
        get_filename_component(found "${found}" DIRECTORY)
        string(APPEND PATCHDECK_WINE_PATH "\\;${found}")
    endforeach()
    list(APPEND PATCHDECK_TEST_ENVIRONMENT
         "PATCHDECK_WINE_TEMPLATE=${PROJECT_BINARY_DIR}/tests/windows/wine-tests"
         "PATCHDECK_WINE_PATH=${PATCHDECK_WINE_PATH}")
endif()
if(PATCHDECK_SANITIZE)
    # Qt's offscreen platform plugin leaks at exit; nothing else is suppressed.
    list(APPEND PATCHDECK_TEST_ENVIRONMENT
         "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
         UBSAN_OPTIONS=print_stacktrace=1)
endif()

# patchdeck_register_test(<name> COMMAND <command...> [LABELS <labels...>] [TIMEOUT <seconds>])
function(patchdeck_register_test name)
    cmake_parse_arguments(T "" "TIMEOUT" "COMMAND;LABELS" ${ARGN})
    foreach(label ${T_LABELS})
        if(NOT label IN_LIST PATCHDECK_TEST_LABELS)
            message(FATAL_ERROR "${name}: unknown test label ${label}, "
                                "known are: ${PATCHDECK_TEST_LABELS}")
        endif()
    endforeach()
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 10)
    endif()
    if(PATCHDECK_SANITIZE)
        math(EXPR T_TIMEOUT "${T_TIMEOUT} * 3")
    endif()
    if(PATCHDECK_WINDOWS_TESTS)
        # Wine starts its own services for each test: a few seconds more.
        math(EXPR T_TIMEOUT "${T_TIMEOUT} * 2 + 20")
        list(APPEND T_LABELS windows)
        set(T_COMMAND ${PROJECT_SOURCE_DIR}/tests/windows/run-under-wine.sh ${T_COMMAND})
    endif()
    add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/tests/run-in-netns.sh ${T_COMMAND})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${PATCHDECK_TEST_ENVIRONMENT}"
                                            TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}")
    if(PATCHDECK_WINDOWS_TESTS)
        set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine_tests)
    endif()
endfunction()

# patchdeck_register_linux_only(<name> <reason> [LABELS ...]): in the Windows build, a test
# that only prints why it does not run there, reported by CTest as skipped.
function(patchdeck_register_linux_only name reason)
    cmake_parse_arguments(T "" "" "LABELS" ${ARGN})
    add_test(NAME ${name} COMMAND /bin/sh -c "echo \"Linux only: $1\"; exit 77" sh "${reason}")
    set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77 LABELS "${T_LABELS};windows")
endfunction()

# patchdeck_add_test(<name> SOURCES <files...> LIBS <targets...> [LABELS ...] [TIMEOUT <s>]
#                    [LINUX_ONLY <reason>])
# Builds one QtTest program and registers it.
function(patchdeck_add_test name)
    cmake_parse_arguments(T "" "TIMEOUT;LINUX_ONLY" "SOURCES;LIBS;LABELS" ${ARGN})
    if(PATCHDECK_WINDOWS_TESTS AND "interop" IN_LIST T_LABELS AND NOT T_LINUX_ONLY)
        set(T_LINUX_ONLY "runs a Linux program beside it (python3-zeroconf or python3-jsonschema)")
    endif()
    if(PATCHDECK_WINDOWS_TESTS AND T_LINUX_ONLY)
        patchdeck_register_linux_only(${name} "${T_LINUX_ONLY}" LABELS ${T_LABELS})
        return()
    endif()
    add_executable(${name} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/testmode.cpp)
    target_link_libraries(${name} PRIVATE ${T_LIBS} Qt5::Test patchdeck_warnings)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
    target_compile_definitions(${name} PRIVATE PATCHDECK_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                               PATCHDECK_AMWA_DIR="${PATCHDECK_AMWA_DIR}")
    patchdeck_register_test(${name} COMMAND $<TARGET_FILE:${name}> LABELS ${T_LABELS}
                            TIMEOUT ${T_TIMEOUT})
endfunction()

# patchdeck_add_script_test(<name> SCRIPT <file> [ARGS <arguments...>] [LABELS ...] [TIMEOUT <s>])
# Registers a shell script as a test.
function(patchdeck_add_script_test name)
    cmake_parse_arguments(T "" "SCRIPT;TIMEOUT" "ARGS;LABELS" ${ARGN})
    if(PATCHDECK_WINDOWS_TESTS)
        patchdeck_register_linux_only(${name} "a shell script on the Linux build" LABELS ${T_LABELS})
        return()
    endif()
    patchdeck_register_test(${name} COMMAND /bin/sh ${T_SCRIPT} ${T_ARGS} LABELS ${T_LABELS}
                            TIMEOUT ${T_TIMEOUT})
endfunction()
