# Runs `cmake --install` into PREFIX and checks the result: exactly the program, its desktop entry, icons and
# man page; icons of the right kind and size; a desktop entry that validates and names the installed program.
function(fail text)
    message(FATAL_ERROR "packaging_install: ${text}")
endfunction()

file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    fail("cmake --install failed:\n${output}")
endif()

set(expected
    bin/VerdoClientAcc
    lib/VerdoClientAcc/VerdoSession.so
    share/applications/VerdoClientAcc.desktop
    share/icons/hicolor/64x64/apps/VerdoClientAcc.png
    share/icons/hicolor/scalable/apps/VerdoClientAcc.svg
    share/man/man1/VerdoClientAcc.1)
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${PREFIX} ${PREFIX}/*)
list(SORT installed)
if(NOT installed STREQUAL expected)
    list(JOIN installed "\n  " got)
    fail("installed files differ from the expected ones; got:\n  ${got}")
endif()

find_program(program VerdoClientAcc PATHS ${PREFIX}/bin NO_DEFAULT_PATH NO_CACHE)
if(NOT program)
    fail("bin/VerdoClientAcc is not executable")
endif()

file(READ ${PREFIX}/share/icons/hicolor/64x64/apps/VerdoClientAcc.png header LIMIT 24 HEX)
string(SUBSTRING "${header}" 0 16 signature)
string(SUBSTRING "${header}" 32 16 size)
if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT size STREQUAL "0000004000000040")
    fail("the bitmap icon is not a 64x64 PNG (header ${header})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SOURCE_SVG}
    ${PREFIX}/share/icons/hicolor/scalable/apps/VerdoClientAcc.svg RESULT_VARIABLE differs)
if(differs)
    fail("the scalable icon is not the product mark ${SOURCE_SVG}")
endif()

set(entry ${PREFIX}/share/applications/VerdoClientAcc.desktop)
if(DESKTOP_FILE_VALIDATE)
    execute_process(COMMAND ${DESKTOP_FILE_VALIDATE} ${entry} RESULT_VARIABLE result OUTPUT_VARIABLE output
        ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        fail("desktop-file-validate: ${output}")
    endif()
endif()
file(READ ${entry} content)
function(require_line line)
    string(FIND "\n${content}" "\n${line}\n" at)
    if(at EQUAL -1)
        fail("the desktop entry lacks the line ${line}")
    endif()
endfunction()
require_line("Type=Application")
require_line("Name=Verdo云财务软件")
require_line("Icon=VerdoClientAcc")
require_line("Categories=Office;Finance;")
if(NOT content MATCHES "\nExec=([^ \n]+)")
    fail("the desktop entry has no Exec line")
endif()
if(NOT EXISTS ${PREFIX}/bin/${CMAKE_MATCH_1})
    fail("Exec names ${CMAKE_MATCH_1}, which is not an installed program")
endif()

file(STRINGS ${PREFIX}/share/man/man1/VerdoClientAcc.1 title REGEX "^\\.TH ")
if(NOT title MATCHES "\"VerdoClientAcc ${VERSION}\"")
    fail("the man page title does not carry the version ${VERSION}: ${title}")
endif()
