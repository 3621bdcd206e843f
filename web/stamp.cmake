# Writes the page into the site (cmake -DSOURCE=web -DSITE=site -DICONS=icons -DSOUNDS=web-sound
# -DLATE="sound/bgm/02.ogg;..." -DPAGE=https://example.org/velmorine/ -DVERSION=1.0.0 -P stamp.cmake),
# stamped with the build it belongs to: the game's version and a name made from the bytes of the
# program, its data and the page, so that any change makes a new one ("1.0.0-0123456789ab"). The
# page asks for velmorine.js, .wasm and .data under that name, and the service worker keeps each
# build in a cache of its own.
# The same data named the same in every link, before the program's bytes are counted.
set(JS "${SITE}/velmorine.js")
set(DATA "${SITE}/velmorine.data")
include(${CMAKE_CURRENT_LIST_DIR}/package_uuid.cmake)
set(stamped "")
foreach(file velmorine.js velmorine.wasm velmorine.data)
  file(SHA256 "${SITE}/${file}" hash)
  string(APPEND stamped "${hash}")
endforeach()
foreach(file index.html page.js sw.js manifest.webmanifest)
  file(SHA256 "${SOURCE}/${file}" hash)
  string(APPEND stamped "${hash}")
endforeach()
# The sounds fetched after the start, as they lie, each under its own name.
set(late_names "")
foreach(file ${LATE})
  file(SHA256 "${SOUNDS}/${file}" hash)
  string(APPEND stamped "${file}${hash}")
  get_filename_component(folder "${SITE}/${file}" DIRECTORY)
  file(COPY "${SOUNDS}/${file}" DESTINATION "${folder}")
  if(late_names)
    string(APPEND late_names ", ")
  endif()
  string(APPEND late_names "'${file}'")
endforeach()
set(VELMORINE_LATE_FILES "${late_names}")
foreach(file icon-192.png icon-512.png icon-maskable-512.png favicon.ico)
  file(SHA256 "${ICONS}/${file}" hash)
  string(APPEND stamped "${hash}")
  file(COPY "${ICONS}/${file}" DESTINATION "${SITE}")
endforeach()
# The pictures and sounds as the page fetches them (page.js unpacks them).
execute_process(COMMAND gzip -9 -n -c "${SITE}/velmorine.data" OUTPUT_FILE "${SITE}/velmorine.data.gz"
  RESULT_VARIABLE packed)
if(NOT packed EQUAL 0)
  message(FATAL_ERROR "gzip could not pack ${SITE}/velmorine.data")
endif()
# The game's public page, which Share links open (empty: none set). A page of another address is
# another build.
string(APPEND stamped "page ${PAGE}")
set(VELMORINE_PAGE_ADDRESS "${PAGE}")
string(SHA256 build "${stamped}")
string(SUBSTRING "${build}" 0 12 build)
set(VELMORINE_VERSION "${VERSION}")
set(VELMORINE_WEB_VERSION "${VERSION}-${build}")
foreach(file index.html page.js sw.js manifest.webmanifest)
  configure_file("${SOURCE}/${file}" "${SITE}/${file}" @ONLY)
endforeach()
