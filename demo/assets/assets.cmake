# Binary resources of the demo, made at build time by gen_assets.py.
# Included from demo/CMakeLists.txt. Gives:
#   VITRELLE_ASSET_DIR  the folder that holds the files (for the .rc include path)
#   VITRELLE_ASSETS     the files' full paths
#   vitrelle_assets     the target that makes them
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(VITRELLE_ASSET_DIR ${CMAKE_BINARY_DIR}/demo/assets)
set(VITRELLE_ASSET_GENERATOR ${CMAKE_CURRENT_LIST_DIR}/gen_assets.py)
set(VITRELLE_ASSETS
  ${VITRELLE_ASSET_DIR}/app.ico
  ${VITRELLE_ASSET_DIR}/picture129.bmp
  ${VITRELLE_ASSET_DIR}/tree139.bmp
  ${VITRELLE_ASSET_DIR}/tree140.bmp
  ${VITRELLE_ASSET_DIR}/tree141.bmp
  ${VITRELLE_ASSET_DIR}/tree142.bmp
  ${VITRELLE_ASSET_DIR}/tree143.bmp
  ${VITRELLE_ASSET_DIR}/tree144.bmp
  ${VITRELLE_ASSET_DIR}/wizard145.bmp
  ${VITRELLE_ASSET_DIR}/wizard146.bmp
  ${VITRELLE_ASSET_DIR}/clip130.avi)

add_custom_command(OUTPUT ${VITRELLE_ASSETS}
  COMMAND ${Python3_EXECUTABLE} ${VITRELLE_ASSET_GENERATOR} ${VITRELLE_ASSET_DIR}
  DEPENDS ${VITRELLE_ASSET_GENERATOR}
  COMMENT "Generating the demo's icon, bitmaps and clip"
  VERBATIM)
add_custom_target(vitrelle_assets ALL DEPENDS ${VITRELLE_ASSETS})
