# Install rules and the package: find_package(Vitrelle CONFIG) of an
# installed copy gives Vitrelle::Glass with its include folder, its link
# dependencies and its delay-loaded modules, as in this build.
include(CMakePackageConfigHelpers)

set(VITRELLE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Vitrelle)
set(vitrelle_delay_targets vitrelle_delay_gdiplus vitrelle_delay_avifil32 vitrelle_delay_msvfw32)

foreach(t ${vitrelle_delay_targets})
  string(REPLACE "vitrelle_" "" name ${t})
  set_target_properties(${t} PROPERTIES EXPORT_NAME ${name})
endforeach()
install(TARGETS vitrelle_glass ${vitrelle_delay_targets} EXPORT VitrelleTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${vitrelle_SOURCE_DIR}/glass/glass.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vitrelle)
foreach(t ${vitrelle_delay_targets})
  get_target_property(lib ${t} VITRELLE_DELAY_LIBRARY)
  if(lib)
    install(FILES ${lib} DESTINATION ${CMAKE_INSTALL_LIBDIR})
  endif()
endforeach()

install(EXPORT VitrelleTargets NAMESPACE Vitrelle:: FILE VitrelleTargets.cmake DESTINATION ${VITRELLE_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/VitrelleConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/VitrelleConfig.cmake INSTALL_DESTINATION ${VITRELLE_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/VitrelleConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/VitrelleConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/VitrelleConfigVersion.cmake
  DESTINATION ${VITRELLE_CMAKE_DIR})
