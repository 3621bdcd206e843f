# Packs the OpenDingux package velmorine.opk: a SquashFS image (gzip, every file root's, no
# extended attributes, no NFS export table, made anew) holding the program, image/, sound/, the
# icon velmorine.png, manual.txt, COPYING and default.gcw0.desktop and default.lepus.desktop,
# and licenses/ when the program has libraries linked into it.
# Run by the opk target (dist/CMakeLists.txt) with PROGRAM, ASSETS, OD (dist/opendingux), ICON,
# LICENSE, LICENSES (the linked libraries' licences; may be empty), STRIP (may be empty),
# MKSQUASHFS (may be empty: then looked up now), WORK and OPK.
foreach(file ${ASSETS}/image/color.bmp ${ICON})
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "The package needs ${file}")
  endif()
endforeach()
if(NOT MKSQUASHFS)
  find_program(found_mksquashfs mksquashfs PATHS /usr/sbin /sbin NO_CACHE)
  set(MKSQUASHFS ${found_mksquashfs})
endif()
if(NOT MKSQUASHFS)
  message(FATAL_ERROR "The package needs mksquashfs (squashfs-tools)")
endif()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${ASSETS}/image ${ASSETS}/sound ${OD}/default.gcw0.desktop ${OD}/default.lepus.desktop
  ${OD}/manual.txt ${ICON} DESTINATION ${WORK})
get_filename_component(icon ${ICON} NAME)
if(NOT icon STREQUAL "velmorine.png")
  file(RENAME ${WORK}/${icon} ${WORK}/velmorine.png)
endif()
file(COPY ${LICENSE} DESTINATION ${WORK})
file(RENAME ${WORK}/LICENSE ${WORK}/COPYING)
if(LICENSES)
  file(GLOB licence_files ${LICENSES}/*.txt)
  if(NOT licence_files)
    message(FATAL_ERROR "No licences in ${LICENSES}")
  endif()
  file(COPY ${licence_files} DESTINATION ${WORK}/licenses)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/place_program.cmake)
place_program(${PROGRAM} ${WORK})

file(REMOVE ${OPK})
execute_process(
  COMMAND ${MKSQUASHFS} ${WORK} ${OPK} -all-root -no-xattrs -noappend -no-exports -comp gzip
    -no-progress
  OUTPUT_QUIET
  RESULT_VARIABLE packed)
if(NOT packed EQUAL 0)
  message(FATAL_ERROR "mksquashfs could not write ${OPK}")
endif()
