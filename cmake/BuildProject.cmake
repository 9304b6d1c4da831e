# cmake -DSOURCE=<dir> -DBINARY=<dir> [-DJOBS=n] [-DFETCH_FROM=<checkout>]
#       -P BuildProject.cmake -- <configure options>...
# Configures and builds a project as a separate build, for the tests that
# build the example consumers and the clang build. With FETCH_FROM, the
# consumer's FetchContent clones that checkout at its current commit (its
# last commit: changes not committed are not in the clone), or takes the
# folder itself when it is no git checkout.
set(options)
set(seen_separator OFF)
foreach(i RANGE 1 ${CMAKE_ARGC})
  if(seen_separator AND DEFINED CMAKE_ARGV${i})
    list(APPEND options "${CMAKE_ARGV${i}}")
  elseif("${CMAKE_ARGV${i}}" STREQUAL "--")
    set(seen_separator ON)
  endif()
endforeach()
if(NOT JOBS)
  set(JOBS 4)
endif()

if(FETCH_FROM)
  execute_process(COMMAND git -C ${FETCH_FROM} rev-parse HEAD
    OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
  if(failed)
    # Not a git checkout: FetchContent's own override takes the folder as it is.
    list(APPEND options -DFETCHCONTENT_SOURCE_DIR_VITRELLE=${FETCH_FROM})
    message(STATUS "FetchContent takes the folder ${FETCH_FROM}")
  else()
    list(APPEND options -DVITRELLE_CHECKOUT=${FETCH_FROM} -DVITRELLE_GIT_TAG=${commit})
    message(STATUS "FetchContent clones commit ${commit} of ${FETCH_FROM}")
  endif()
endif()

file(MAKE_DIRECTORY ${BINARY})
# Configured afresh each time, so that no value cached by an earlier run
# (an option's old default) stands in for what the project says now; what
# was compiled stays and is only rebuilt where it changed.
file(REMOVE ${BINARY}/CMakeCache.txt)
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} ${options}
  OUTPUT_FILE ${BINARY}/configure.log ERROR_FILE ${BINARY}/configure.log RESULT_VARIABLE failed)
if(failed)
  file(READ ${BINARY}/configure.log log)
  message(FATAL_ERROR "configuring ${SOURCE} failed:\n${log}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} -j ${JOBS}
  OUTPUT_FILE ${BINARY}/build.log ERROR_FILE ${BINARY}/build.log RESULT_VARIABLE failed)
if(failed)
  file(READ ${BINARY}/build.log log)
  message(FATAL_ERROR "building ${SOURCE} in ${BINARY} failed:\n${log}")
endif()
message(STATUS "built ${SOURCE} in ${BINARY}")
