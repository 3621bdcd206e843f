# pack_zip(WORK ZIP [EXTRA...]): packs every file under WORK, and the EXTRA entries (empty
# folders), into ZIP with pack_zip.py: in a fixed order, dated SOURCE_DATE_EPOCH (else a fixed
# date), with no owners and fixed permissions, so that every clone packs the same bytes.
set(VELMORINE_PACK_ZIP_PY ${CMAKE_CURRENT_LIST_DIR}/pack_zip.py)
function(pack_zip work zip)
  # Debian's own Python first: the zip's compressed bytes are its zlib's.
  find_program(python3 python3 PATHS /usr/bin NO_DEFAULT_PATH NO_CACHE)
  if(NOT python3)
    find_program(python3 python3 NO_CACHE)
  endif()
  if(NOT python3)
    message(FATAL_ERROR "Packing ${zip} needs python3")
  endif()
  file(REMOVE ${zip})
  execute_process(
    COMMAND ${python3} ${VELMORINE_PACK_ZIP_PY} ${work} ${zip} ${ARGN}
    RESULT_VARIABLE packed)
  if(NOT packed EQUAL 0)
    message(FATAL_ERROR "Could not write ${zip}")
  endif()
endfunction()
