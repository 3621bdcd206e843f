# Names the data package in the program after its bytes: emscripten's file packager names it with
# a random UUID on every link (which only a preload cache, not used here, compares), so two links
# of the same data would differ. Included by stamp.cmake after the link, with JS (velmorine.js)
# and DATA (velmorine.data) set.
file(READ "${JS}" program)
file(SHA256 "${DATA}" hash)
string(REGEX REPLACE "^(........)(....)(....)(....)(............).*$" "\\1-\\2-\\3-\\4-\\5" uuid
  "${hash}")
string(REGEX MATCH "\"package_uuid\":\"[0-9a-f-]+\"" found "${program}")
if(NOT found)
  message(FATAL_ERROR "No package_uuid in ${JS}")
endif()
string(REPLACE "${found}" "\"package_uuid\":\"${uuid}\"" program "${program}")
file(WRITE "${JS}" "${program}")
