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
# TIMEOUT is in seconds: three to four times what the test takes on a 2-core machine; the
# default of 10 fits tests that take up to about 3 s. A sanitizer build allows three times
# as long.
set(PATCHDECK_TEST_LABELS gui netns interop mdns slow package)
set(PATCHDECK_TEST_ENVIRONMENT QT_QPA_PLATFORM=offscreen)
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
    add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/tests/run-in-netns.sh ${T_COMMAND})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${PATCHDECK_TEST_ENVIRONMENT}"
                                            TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}")
endfunction()

# patchdeck_add_test(<name> SOURCES <files...> LIBS <targets...> [LABELS ...] [TIMEOUT <s>])
# Builds one QtTest program and registers it.
function(patchdeck_add_test name)
    cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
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
    patchdeck_register_test(${name} COMMAND /bin/sh ${T_SCRIPT} ${T_ARGS} LABELS ${T_LABELS}
                            TIMEOUT ${T_TIMEOUT})
endfunction()
