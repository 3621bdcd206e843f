# The one version, read back from packages made from this build as the release makes them: the
# .deb (CPack), the PortMaster zip (around this machine's program, with stand-in libraries), the
# OpenDingux package (likewise), the page stamped for its site, and the program's and the
# runner's --version; tools/versions.sh reads each. Run by ctest with VERSION, SOURCE, BUILD,
# PROGRAM, RUNNER, CPACK and WORK set.
set(release ${WORK}/release)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${release})

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed OUTPUT_VARIABLE said ERROR_VARIABLE said)
  if(failed)
    message(FATAL_ERROR "${what} failed: ${said}")
  endif()
endfunction()

run("cpack" ${CPACK} -G DEB -B ${WORK}/deb --config ${BUILD}/CPackConfig.cmake)
file(GLOB deb ${WORK}/deb/*.deb)
file(COPY ${deb} DESTINATION ${release})

# The port's libraries are only looked for; empty files stand in for them.
set(libs ${WORK}/port-libs)
file(MAKE_DIRECTORY ${libs}/licenses ${libs}/libs.aarch64)
foreach(library libSDL-1.2.so.0 libSDL_mixer-1.2.so.0 libvorbisfile.so.3 libvorbis.so.0 libogg.so.0)
  file(WRITE ${libs}/libs.aarch64/${library} "")
endforeach()
run("packing the port" ${CMAKE_COMMAND} -DPROGRAM=${PROGRAM} -DASSETS=${BUILD}/game
  -DPORT=${SOURCE}/dist/portmaster -DLIBS=${libs} -DLICENSE=${SOURCE}/LICENSE
  -DSCREENSHOT=${SOURCE}/docs/screenshots/04-game.png -DSTRIP= -DVERSION=${VERSION}
  -DWORK=${WORK}/port -DZIP=${release}/velmorine-${VERSION}-portmaster.zip
  -P ${SOURCE}/dist/portmaster.cmake)

run("packing the OPK" ${CMAKE_COMMAND} -DPROGRAM=${PROGRAM} -DASSETS=${BUILD}/game
  -DOD=${SOURCE}/dist/opendingux -DICON=${BUILD}/icons/hicolor/32x32/apps/velmorine.png
  -DLICENSE=${SOURCE}/LICENSE -DLICENSES= -DSTRIP= -DMKSQUASHFS= -DVERSION=${VERSION}
  -DWORK=${WORK}/opk -DOPK=${release}/velmorine-${VERSION}.opk -P ${SOURCE}/dist/opk.cmake)

# The page as its build stamps it, around stand-ins for the browser's program (naming its data
# package, as emscripten's does) and data.
set(site ${WORK}/web/velmorine-${VERSION}-web)
file(MAKE_DIRECTORY ${site})
file(WRITE ${site}/velmorine.js "{\"package_uuid\":\"00000000-0000-0000-0000-000000000000\"}")
foreach(file velmorine.wasm velmorine.data)
  file(WRITE ${site}/${file} "")
endforeach()
run("stamping the page" ${CMAKE_COMMAND} -DSOURCE=${SOURCE}/web -DSITE=${site}
  -DICONS=${BUILD}/web-icons -DSOUNDS=${BUILD}/web-sound -DLATE= -DVERSION=${VERSION}
  -P ${SOURCE}/web/stamp.cmake)
run("packing the site" python3 ${SOURCE}/dist/pack_zip.py ${site}
  ${release}/velmorine-${VERSION}-web.zip)

run("tools/versions.sh" ${SOURCE}/tools/versions.sh ${VERSION} ${release} -- ${PROGRAM} ${RUNNER})
