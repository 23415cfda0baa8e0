# patchdeck_add_test(<name> SOURCES <files...> LIBS <targets...>)
# Builds one QtTest program and registers it with CTest. Every test runs inside its own
# network namespace (tests/run-in-netns.sh) on the offscreen platform.
function(patchdeck_add_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/testmode.cpp)
    target_link_libraries(${name} PRIVATE ${T_LIBS} Qt5::Test patchdeck_warnings)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
    target_compile_definitions(${name} PRIVATE PATCHDECK_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                               PATCHDECK_AMWA_DIR="${PATCHDECK_AMWA_DIR}")
    add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/tests/run-in-netns.sh $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 600)
    if(T_LABELS)
        set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
    endif()
endfunction()
