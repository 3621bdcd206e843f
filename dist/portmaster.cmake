# Packs the PortMaster port velmorine.zip: Velmorine.sh beside the folder velmorine/ (the program,
# image/, sound/, empty save/ and replay/0/, libs.aarch64/, licenses/, port.json, gameinfo.xml,
# README.md, screenshot.png). Run by the portmaster-zip target (dist/CMakeLists.txt) with PROGRAM,
# ASSETS, PORT (dist/portmaster), LIBS, LICENSE, SCREENSHOT, STRIP (may be empty), VERSION (written
# into port.json), WORK and ZIP.
set(libraries libSDL-1.2.so.0 libSDL_mixer-1.2.so.0 libvorbisfile.so.3 libvorbis.so.0 libogg.so.0)
foreach(file ${ASSETS}/image/color.bmp ${LIBS}/licenses)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "The port needs ${file} (tools/handhelds/setup.sh makes the libraries)")
  endif()
endforeach()
foreach(library ${libraries})
  if(NOT EXISTS ${LIBS}/libs.aarch64/${library})
    message(FATAL_ERROR "The port needs ${LIBS}/libs.aarch64/${library}: run tools/handhelds/setup.sh")
  endif()
endforeach()

set(folder ${WORK}/velmorine)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${folder}/save ${folder}/replay/0 ${folder}/licenses)
file(COPY ${PORT}/Velmorine.sh DESTINATION ${WORK})
file(COPY ${ASSETS}/image ${ASSETS}/sound ${LIBS}/libs.aarch64 ${PORT}/gameinfo.xml
  ${PORT}/README.md DESTINATION ${folder})
set(VELMORINE_VERSION ${VERSION})
configure_file(${PORT}/port.json ${folder}/port.json @ONLY)
file(COPY ${LIBS}/licenses/ DESTINATION ${folder}/licenses)
file(COPY ${LICENSE} DESTINATION ${folder}/licenses)
file(RENAME ${folder}/licenses/LICENSE ${folder}/licenses/LICENSE.velmorine.txt)
file(COPY ${SCREENSHOT} DESTINATION ${folder})
get_filename_component(shot ${SCREENSHOT} NAME)
file(RENAME ${folder}/${shot} ${folder}/screenshot.png)
include(${CMAKE_CURRENT_LIST_DIR}/place_program.cmake)
place_program(${PROGRAM} ${folder})

include(${CMAKE_CURRENT_LIST_DIR}/pack_zip.cmake)
pack_zip(${WORK} ${ZIP} velmorine/save velmorine/replay velmorine/replay/0)
