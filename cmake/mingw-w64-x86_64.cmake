# Cross-build for 64-bit Windows with the POSIX-thread MinGW-w64 compilers;
# ctest runs the test programs under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TOOLCHAIN_PREFIX x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${TOOLCHAIN_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TOOLCHAIN_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TOOLCHAIN_PREFIX}-windres)
set(CMAKE_DLLTOOL ${TOOLCHAIN_PREFIX}-dlltool)

set(CMAKE_FIND_ROOT_PATH /usr/${TOOLCHAIN_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR wine)

# The shipped programs (vitrelle, vitrelle-preview) must load on 64-bit
# Windows XP and Server 2003 (version 5.2). The POSIX-thread C++ runtime
# brings in winpthreads, which imports GetTickCount64 (version 6.0 on). The
# programs therefore link the win32-thread variant of the same compiler's
# runtime (libstdc++, libgcc, libgcc_eh), found first on this library path;
# their own code uses no thread support of the C++ library, so nothing of
# winpthreads is linked. The test programs keep the POSIX-thread runtime,
# which GoogleTest needs.
#   target_link_options(<program> PRIVATE ${VITRELLE_PROGRAM_LINK_OPTIONS})
execute_process(COMMAND ${TOOLCHAIN_PREFIX}-g++-win32 -print-file-name=libstdc++.a
                OUTPUT_VARIABLE _vitrelle_win32_stdcxx OUTPUT_STRIP_TRAILING_WHITESPACE
                ERROR_QUIET RESULT_VARIABLE _vitrelle_win32_result)
if(_vitrelle_win32_result EQUAL 0 AND IS_ABSOLUTE "${_vitrelle_win32_stdcxx}"
   AND EXISTS "${_vitrelle_win32_stdcxx}")
  get_filename_component(_vitrelle_win32_dir "${_vitrelle_win32_stdcxx}" DIRECTORY)
  set(VITRELLE_PROGRAM_LINK_OPTIONS "-L${_vitrelle_win32_dir}")
else()
  message(WARNING "${TOOLCHAIN_PREFIX}-g++-win32 not found: the shipped programs link the "
                  "POSIX-thread runtime and will not load on Windows 5.2")
  set(VITRELLE_PROGRAM_LINK_OPTIONS "")
endif()
