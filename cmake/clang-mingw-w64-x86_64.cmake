# The same 64-bit Windows target with Debian's clang as the compiler, to keep
# the code free of what only GCC accepts. clang takes the C++ library, the
# runtime libraries and the linker from the MinGW-w64 GCC that the project's
# own toolchain file names, so both builds use the same thread runtime.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64.cmake)
set(VITRELLE_MINGW_GXX ${CMAKE_CXX_COMPILER})

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${TOOLCHAIN_PREFIX})
set(CMAKE_CXX_COMPILER_TARGET ${TOOLCHAIN_PREFIX})

# GCC's C++ include folders (not its own compiler headers: clang has its own).
execute_process(COMMAND ${VITRELLE_MINGW_GXX} -xc++ -E -v -
  INPUT_FILE /dev/null OUTPUT_QUIET ERROR_VARIABLE gxx_search)
string(REGEX MATCH "#include <\\.\\.\\.> search starts here:\n(.*)End of search list" gxx_search "${gxx_search}")
string(REGEX MATCHALL "[^ \n]+/include/c\\+\\+[^ \n]*" gxx_include_dirs "${CMAKE_MATCH_1}")
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${gxx_include_dirs})

# GCC's runtime libraries; the posix thread model's C++ library needs
# winpthread, which -pthread puts into the linker's library group.
execute_process(COMMAND ${VITRELLE_MINGW_GXX} -print-libgcc-file-name OUTPUT_VARIABLE libgcc
  OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(gcc_lib_dir ${libgcc} DIRECTORY)
set(link_flags "-L${gcc_lib_dir}")
execute_process(COMMAND ${VITRELLE_MINGW_GXX} -v ERROR_VARIABLE gxx_version OUTPUT_QUIET)
if(gxx_version MATCHES "Thread model: posix")
  string(APPEND link_flags " -pthread")
endif()
set(CMAKE_EXE_LINKER_FLAGS_INIT "${link_flags}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${link_flags}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${link_flags}")
