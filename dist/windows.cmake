# Packs the Windows zip: one folder "velmorine-<version>-windows-x86_64" with velmorine.exe,
# SDL.dll with its licence and where its source comes from, image/, sound/, LICENSE.txt and
# README.txt. Run by the windows-zip target (dist/CMakeLists.txt) with PROGRAM, PREFIX (the
# Windows libraries' prefix), ASSETS, README, LICENSE, STRIP (may be empty), NAME, WORK and ZIP.
foreach(file ${ASSETS}/image/color.bmp ${PREFIX}/bin/SDL.dll
    ${PREFIX}/share/licenses/SDL/COPYING.txt ${PREFIX}/share/licenses/SDL/SOURCE.txt)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "The Windows zip needs ${file}")
  endif()
endforeach()

set(folder ${WORK}/${NAME})
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${folder})
file(COPY ${ASSETS}/image ${ASSETS}/sound ${PROGRAM} ${PREFIX}/bin/SDL.dll DESTINATION ${folder})
# Windows readers expect CR LF line ends and a .txt name.
foreach(pair "${README}|README.txt" "${LICENSE}|LICENSE.txt"
    "${PREFIX}/share/licenses/SDL/COPYING.txt|SDL-COPYING.txt"
    "${PREFIX}/share/licenses/SDL/SOURCE.txt|SDL-SOURCE.txt")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 from)
  list(GET pair 1 to)
  file(READ ${from} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${folder}/${to} "${text}")
endforeach()
if(STRIP)
  foreach(binary velmorine.exe SDL.dll)
    execute_process(COMMAND ${STRIP} ${folder}/${binary} RESULT_VARIABLE stripped)
    if(NOT stripped EQUAL 0)
      message(FATAL_ERROR "${STRIP} failed on ${binary}")
    endif()
  endforeach()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/pack_zip.cmake)
pack_zip(${WORK} ${ZIP})
