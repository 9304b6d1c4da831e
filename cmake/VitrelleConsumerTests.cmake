# Tests that take the library in as other projects do: examples/consumer
# built on its own with add_subdirectory of this checkout, with FetchContent
# from it, and with find_package of a copy installed from this build; the
# README's snippets built word for word against that copy; and the library,
# the demo, the preview and the example built with clang. consumer_test
# then reads what the programs import and runs them under the testbed.
set(consumer_source ${vitrelle_SOURCE_DIR}/examples/consumer)
set(consumer_binary ${PROJECT_BINARY_DIR}/consumers)

set(common_options -G ${CMAKE_GENERATOR} -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE})
if(CMAKE_TOOLCHAIN_FILE)
  list(APPEND common_options -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE})
endif()

add_test(NAME consumer.install
  COMMAND ${CMAKE_COMMAND} --install ${PROJECT_BINARY_DIR} --prefix ${consumer_binary}/prefix)
set_tests_properties(consumer.install PROPERTIES FIXTURES_SETUP vitrelle_installed)

foreach(way subdirectory fetchcontent package)
  set(extra)
  if(way STREQUAL "fetchcontent")
    set(extra -DFETCH_FROM=${vitrelle_SOURCE_DIR})
  endif()
  add_test(NAME consumer.build.${way}
    COMMAND ${CMAKE_COMMAND} -DJOBS=3 -DSOURCE=${consumer_source} -DBINARY=${consumer_binary}/${way} ${extra}
      -P ${vitrelle_SOURCE_DIR}/cmake/BuildProject.cmake --
      ${common_options} -DVITRELLE_CONSUME=${way} -DCMAKE_PREFIX_PATH=${consumer_binary}/prefix)
  set_tests_properties(consumer.build.${way} PROPERTIES FIXTURES_SETUP consumers_built TIMEOUT 600)
endforeach()
set_tests_properties(consumer.build.package PROPERTIES FIXTURES_REQUIRED vitrelle_installed)

# The README's own snippets as a program of another project, C and C++,
# taking in the installed copy (tests/snippet).
add_test(NAME consumer.build.readme
  COMMAND ${CMAKE_COMMAND} -DJOBS=3 -DSOURCE=${vitrelle_SOURCE_DIR}/tests/snippet -DBINARY=${consumer_binary}/readme
    -P ${vitrelle_SOURCE_DIR}/cmake/BuildProject.cmake --
    ${common_options} -DVITRELLE_README=${vitrelle_SOURCE_DIR}/README.md -DCMAKE_PREFIX_PATH=${consumer_binary}/prefix)
set_tests_properties(consumer.build.readme PROPERTIES
  FIXTURES_REQUIRED vitrelle_installed FIXTURES_SETUP consumers_built TIMEOUT 600)

if(CMAKE_HOST_UNIX AND NOT MSVC)
  add_test(NAME build.clang
    COMMAND ${CMAKE_COMMAND} -DJOBS=4 -DSOURCE=${vitrelle_SOURCE_DIR} -DBINARY=${PROJECT_BINARY_DIR}/clang
      -P ${vitrelle_SOURCE_DIR}/cmake/BuildProject.cmake --
      -G ${CMAKE_GENERATOR} -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
      -DCMAKE_TOOLCHAIN_FILE=${vitrelle_SOURCE_DIR}/cmake/clang-mingw-w64-x86_64.cmake
      -DVITRELLE_BUILD_TESTS=OFF -DVITRELLE_BUILD_STANDINS=OFF -DVITRELLE_BUILD_BENCH=OFF
      -DVITRELLE_BUILD_DEMO=ON -DVITRELLE_BUILD_PREVIEW=ON -DVITRELLE_BUILD_EXAMPLES=ON -DVITRELLE_INSTALL=OFF)
  set_tests_properties(build.clang PROPERTIES TIMEOUT 900)
endif()
