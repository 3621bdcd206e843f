# pack_zip(WORK ZIP [EXTRA...]): packs every file under WORK, and the EXTRA entries (empty
# folders), into ZIP, named one by one in a fixed order with a fixed date. (The zip still records
# each file's access and change times, so two packs of the same folder differ in those bytes.)
function(pack_zip work zip)
  file(GLOB_RECURSE entries RELATIVE ${work} ${work}/*)
  list(APPEND entries ${ARGN})
  list(SORT entries)
  file(REMOVE ${zip})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip "--mtime=2000-01-01 00:00:00 UTC"
      ${entries}
    WORKING_DIRECTORY ${work}
    RESULT_VARIABLE packed)
  if(NOT packed EQUAL 0)
    message(FATAL_ERROR "Could not write ${zip}")
  endif()
endfunction()
