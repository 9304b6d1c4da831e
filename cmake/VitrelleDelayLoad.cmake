# vitrelle_add_delay_library(<name> <dll> <def-file>)
# Makes the interface target <name>: whatever links it calls the functions of
# <dll> as usual, but <dll> is loaded only at the first such call and never
# appears in an import table. The target can be installed and exported.
# MinGW: an import library made by dlltool --output-delaylib from <def-file>
# (which lists the functions used), installed into the library folder.
# Microsoft's linker: /DELAYLOAD.
function(vitrelle_add_delay_library name dll deffile)
  get_filename_component(base ${dll} NAME_WE)
  add_library(${name} INTERFACE)
  if(MSVC)
    target_link_libraries(${name} INTERFACE ${base} delayimp)
    target_link_options(${name} INTERFACE /DELAYLOAD:${dll})
  else()
    set(libname libvitrelle_${base}_delay.a)
    set(lib ${CMAKE_CURRENT_BINARY_DIR}/delayload/${libname})
    add_custom_command(OUTPUT ${lib}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/delayload
      COMMAND ${CMAKE_DLLTOOL} --input-def ${deffile} --output-delaylib ${lib} --dllname ${dll}
      DEPENDS ${deffile}
      COMMENT "Delay-load library for ${dll}")
    add_custom_target(${name}_lib DEPENDS ${lib})
    add_dependencies(${name} ${name}_lib)
    target_link_libraries(${name} INTERFACE
      $<BUILD_INTERFACE:${lib}>
      $<INSTALL_INTERFACE:$<INSTALL_PREFIX>/${CMAKE_INSTALL_LIBDIR}/${libname}>)
    set_property(TARGET ${name} PROPERTY VITRELLE_DELAY_LIBRARY ${lib})
  endif()
endfunction()
