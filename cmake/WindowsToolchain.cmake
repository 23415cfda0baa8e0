# Cross-builds for 64-bit Windows with Debian's mingw-w64 (the POSIX-threads compilers, which
# std::thread needs) against the Qt and simdjson that scripts/windows.sh builds into
# build/windows (PATCHDECK_WINDOWS_DEPS elsewhere). Programs run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

if(DEFINED ENV{PATCHDECK_WINDOWS_DEPS})
    set(PATCHDECK_WINDOWS_DEPS "$ENV{PATCHDECK_WINDOWS_DEPS}")
else()
    get_filename_component(PATCHDECK_WINDOWS_DEPS "${CMAKE_CURRENT_LIST_DIR}/../build/windows" ABSOLUTE)
endif()
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 "${PATCHDECK_WINDOWS_DEPS}/qt"
                         "${PATCHDECK_WINDOWS_DEPS}/simdjson" "${PATCHDECK_WINDOWS_DEPS}/valijson")
# Host programs (moc, rcc) from anywhere; libraries, headers and packages only for Windows,
# so that the system's Linux Qt is never picked up.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
