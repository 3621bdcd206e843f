# Packs the OpenDingux package velmorine.opk: a SquashFS image (gzip, every file root's, no
# extended attributes, no NFS export table, made anew) holding the program, image/, sound/, the
# icon velmorine.png, manual.txt, COPYING and default.gcw0.desktop and default.lepus.desktop,
# and licenses/ when the program has libraries linked into it.
# Run by the opk target (dist/CMakeLists.txt) with PROGRAM, ASSETS, OD (dist/opendingux), ICON,
# LICENSE, LICENSES (the linked libraries' licences; may be empty), STRIP (may be empty),
# MKSQUASHFS (may be empty: then looked up now), VERSION (written into the launcher entries),
# WORK and OPK. Every file is dated SOURCE_DATE_EPOCH (else a fixed date) and readable by all
# whatever the umask it was made under, so that every clone packs the same bytes.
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
file(COPY ${ASSETS}/image ${ASSETS}/sound ${OD}/manual.txt ${ICON} DESTINATION ${WORK})
set(VELMORINE_VERSION ${VERSION})
foreach(family gcw0 lepus)
  configure_file(${OD}/default.${family}.desktop ${WORK}/default.${family}.desktop @ONLY)
endforeach()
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

# The image keeps each file's permissions: the same for every clone, the program's its own.
execute_process(COMMAND chmod -R u=rwX,go=rX ${WORK} RESULT_VARIABLE modes)
if(NOT modes EQUAL 0)
  message(FATAL_ERROR "Could not set the permissions under ${WORK}")
endif()
set(date 946684800)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(date $ENV{SOURCE_DATE_EPOCH})
endif()
file(REMOVE ${OPK})
# mksquashfs refuses SOURCE_DATE_EPOCH beside its own dates: the date is given once, as options.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=SOURCE_DATE_EPOCH
    ${MKSQUASHFS} ${WORK} ${OPK} -all-root -no-xattrs -noappend -no-exports -comp gzip
    -all-time ${date} -mkfs-time ${date} -no-progress
  OUTPUT_QUIET
  RESULT_VARIABLE packed)
if(NOT packed EQUAL 0)
  message(FATAL_ERROR "mksquashfs could not write ${OPK}")
endif()
