# Packs the SD-card folder: velmorine.gpe, the program, image/, sound/, an empty save/ and
# replay/0/, README.txt. Run by the bundle target (dist/CMakeLists.txt) with PROGRAM, ASSETS,
# HANDHELD, STRIP (may be empty), WORK and ZIP set.
foreach(picture color.bmp a_logo.bmp title/title1.bmp)
  if(NOT EXISTS ${ASSETS}/image/${picture})
    message(FATAL_ERROR "No pictures in ${ASSETS}: set VELMORINE_BUNDLE_ASSETS to a game "
      "directory that has them (a host build's build/game)")
  endif()
endforeach()

set(folder ${WORK}/velmorine)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${folder}/save ${folder}/replay/0)
file(COPY ${ASSETS}/image ${ASSETS}/sound DESTINATION ${folder})
file(COPY ${HANDHELD}/velmorine.gpe ${HANDHELD}/README.txt DESTINATION ${folder})
include(${CMAKE_CURRENT_LIST_DIR}/place_program.cmake)
place_program(${PROGRAM} ${folder})

include(${CMAKE_CURRENT_LIST_DIR}/pack_zip.cmake)
pack_zip(${WORK} ${ZIP} velmorine/save velmorine/replay/0)
