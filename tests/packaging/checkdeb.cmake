# Builds the Debian package into WORK_DIR and checks it as a packager would: its dependencies come from
# dpkg-shlibdeps, lintian reports no error and no warning, the AppStream data validates, and the program
# unpacked from the package answers --version.
function(fail text)
    message(FATAL_ERROR "packaging_deb: ${text}")
endfunction()
function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    set(result ${result} PARENT_SCOPE)
    set(output "${output}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
run(${CPACK} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR})
file(GLOB deb ${WORK_DIR}/*.deb)
if(NOT result EQUAL 0 OR NOT deb)
    fail("cpack failed:\n${output}")
endif()

# The libraries' packages as dpkg-shlibdeps names them for this release, with their lowest versions.
run(dpkg-deb -f ${deb} Depends)
if(NOT output MATCHES "libc6 \\(>= [0-9.]+\\)" OR NOT output MATCHES "libqt6webenginecore6[a-z0-9]* \\(>= ")
    fail("Depends is not dpkg-shlibdeps': ${output}")
endif()
message(STATUS "Depends: ${output}")

run(${LINTIAN} --fail-on error,warning ${deb})
if(NOT result EQUAL 0)
    fail("lintian:\n${output}")
endif()
message(STATUS "lintian:\n${output}")

set(root ${WORK_DIR}/root)
run(dpkg-deb -x ${deb} ${root})
if(NOT result EQUAL 0)
    fail("dpkg-deb -x: ${output}")
endif()

run(${APPSTREAMCLI} validate --no-net ${root}/usr/share/metainfo/example.brisqueland.VerdoClientAcc.metainfo.xml)
if(NOT result EQUAL 0)
    fail("appstreamcli validate:\n${output}")
endif()

run(${root}/usr/bin/VerdoClientAcc --version)
if(NOT result EQUAL 0 OR NOT output STREQUAL "VerdoClientAcc ${VERSION}\n")
    fail("the packaged program answered --version with ${result}: ${output}")
endif()
