# The bundle for the SD card, packed from the built program and game directory into a scratch
# directory: exactly the launcher, the program, the pictures and sounds, README.txt and the two
# empty folders, all under velmorine/, with the launcher and the program executable. Run by
# ctest with the bundle target's variables and SOURCE set.
set(work ${WORK})
file(REMOVE_RECURSE ${work})

set(zip ${work}/velmorine-gp2x.zip)
execute_process(
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=${PROGRAM} -DASSETS=${ASSETS} -DHANDHELD=${HANDHELD}
    -DSTRIP= -DWORK=${work}/pack -DZIP=${zip} -P ${SOURCE}/dist/bundle.cmake
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "packing failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${zip} OUTPUT_VARIABLE listing)
string(REPLACE "\n" ";" listing "${listing}")
list(REMOVE_ITEM listing "")

file(GLOB_RECURSE pictures RELATIVE ${ASSETS} ${ASSETS}/image/*)
file(GLOB_RECURSE sounds RELATIVE ${ASSETS} ${ASSETS}/sound/*)
set(expected velmorine/README.txt velmorine/velmorine velmorine/velmorine.gpe
  velmorine/replay/0/ velmorine/save/)
foreach(f ${pictures} ${sounds})
  list(APPEND expected velmorine/${f})
endforeach()
list(SORT expected)
# Directory entries of image/ and sound/ may or may not be listed; only files and the two empty
# folders count.
set(got)
foreach(entry ${listing})
  if(NOT entry MATCHES "/$" OR entry MATCHES "^velmorine/(save|replay/0)/$")
    list(APPEND got ${entry})
  endif()
endforeach()
list(SORT got)
if(NOT got STREQUAL expected)
  message(FATAL_ERROR "bundle holds:\n  ${got}\nexpected:\n  ${expected}")
endif()
list(LENGTH pictures picture_count)
list(LENGTH sounds sound_count)
if(picture_count LESS 9 OR sound_count LESS 16)
  message(FATAL_ERROR "too few assets in ${ASSETS}: ${picture_count} pictures, ${sound_count} sounds")
endif()

# Unpacked, the launcher and the program can be started.
file(MAKE_DIRECTORY ${work}/unpacked)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${zip} WORKING_DIRECTORY ${work}/unpacked)
foreach(f velmorine velmorine.gpe)
  if(NOT EXISTS ${work}/unpacked/velmorine/${f})
    message(FATAL_ERROR "${f} did not unpack")
  endif()
  execute_process(COMMAND test -x ${work}/unpacked/velmorine/${f} RESULT_VARIABLE not_executable)
  if(not_executable)
    message(FATAL_ERROR "${f} is not executable once unpacked")
  endif()
endforeach()

file(REMOVE_RECURSE ${work})
