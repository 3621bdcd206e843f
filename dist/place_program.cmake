# place_program(PROGRAM FOLDER): a package's program put into FOLDER as "velmorine", executable by
# all, and stripped with STRIP where the build names one (it may be empty).
function(place_program program folder)
  file(COPY ${program} DESTINATION ${folder}
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
      WORLD_EXECUTE)
  get_filename_component(name ${program} NAME)
  if(NOT name STREQUAL "velmorine")
    file(RENAME ${folder}/${name} ${folder}/velmorine)
  endif()
  if(STRIP)
    execute_process(COMMAND ${STRIP} ${folder}/velmorine RESULT_VARIABLE stripped)
    if(NOT stripped EQUAL 0)
      message(FATAL_ERROR "${STRIP} failed on the program")
    endif()
  endif()
endfunction()
