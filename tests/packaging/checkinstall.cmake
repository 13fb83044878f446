# Runs `cmake --install` into PREFIX and checks the result: exactly the program, its desktop entry, AppStream
# data, icons, man page, package documents and the spell checker's dictionaries (DICTIONARIES, the built ones)
# with their notice; icons of the right kind and size; a desktop entry that validates and names the installed
# program; an installed program that answers --version without a window.
function(fail text)
    message(FATAL_ERROR "packaging_install: ${text}")
endfunction()

file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    fail("cmake --install failed:\n${output}")
endif()

set(sizes 16 24 32 48 64 128 256)
set(expected
    bin/VerdoClientAcc
    lib/VerdoClientAcc/modules/VerdoSession.so
    share/applications/VerdoClientAcc.desktop
    share/doc/verdo-client-acc/changelog.gz
    share/doc/verdo-client-acc/copyright)
foreach(size ${sizes})
    list(APPEND expected share/icons/hicolor/${size}x${size}/apps/VerdoClientAcc.png)
endforeach()
list(APPEND expected
    share/icons/hicolor/scalable/apps/VerdoClientAcc.svg
    share/man/man1/VerdoClientAcc.1.gz
    share/metainfo/example.brisqueland.VerdoClientAcc.metainfo.xml)
foreach(dictionary ${DICTIONARIES})
    get_filename_component(name ${dictionary} NAME)
    list(APPEND expected share/VerdoClientAcc/qtwebengine_dictionaries/${name})
endforeach()
list(SORT expected)
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${PREFIX} ${PREFIX}/*)
list(SORT installed)
if(NOT installed STREQUAL expected)
    list(JOIN installed "\n  " got)
    fail("installed files differ from the expected ones; got:\n  ${got}")
endif()

# Word lists go out with their notice.
file(READ ${PREFIX}/share/doc/verdo-client-acc/copyright copyright)
if(DICTIONARIES AND NOT copyright MATCHES "\nFiles: usr/share/VerdoClientAcc/qtwebengine_dictionaries/\\*\n[^\n]*\nLicense: SCOWL\n")
    fail("the copyright file lacks the dictionaries' notice")
endif()

find_program(program VerdoClientAcc PATHS ${PREFIX}/bin NO_DEFAULT_PATH NO_CACHE)
if(NOT program)
    fail("bin/VerdoClientAcc is not executable")
endif()

execute_process(COMMAND ${program} --version RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT result EQUAL 0 OR NOT output STREQUAL "VerdoClientAcc ${VERSION}\n")
    fail("the installed program answered --version with ${result}: ${output}${errors}")
endif()

foreach(size ${sizes})
    file(READ ${PREFIX}/share/icons/hicolor/${size}x${size}/apps/VerdoClientAcc.png header LIMIT 24 HEX)
    string(SUBSTRING "${header}" 0 16 signature)
    string(SUBSTRING "${header}" 32 16 dimensions)
    math(EXPR side "${size}" OUTPUT_FORMAT HEXADECIMAL)
    string(REGEX REPLACE "^0x" "" side "${side}")
    string(LENGTH "${side}" digits)
    math(EXPR padding "8 - ${digits}")
    string(REPEAT "0" ${padding} zeros)
    if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT dimensions STREQUAL "${zeros}${side}${zeros}${side}")
        fail("the bitmap icon of ${size} pixels is not a ${size}x${size} PNG (header ${header})")
    endif()
endforeach()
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
require_line("Name=Verdo Cloud Accounting")
require_line("Name[zh_CN]=Verdo云财务软件")
require_line("Icon=VerdoClientAcc")
require_line("Categories=Office;Finance;")
if(NOT content MATCHES "\nExec=([^ \n]+)")
    fail("the desktop entry has no Exec line")
endif()
if(NOT EXISTS ${PREFIX}/bin/${CMAKE_MATCH_1})
    fail("Exec names ${CMAKE_MATCH_1}, which is not an installed program")
endif()

execute_process(COMMAND gzip -dc ${PREFIX}/share/man/man1/VerdoClientAcc.1.gz OUTPUT_VARIABLE page)
string(REGEX MATCH "\\.TH [^\n]*" title "${page}")
if(NOT title MATCHES "\"VerdoClientAcc ${VERSION}\"")
    fail("the man page title does not carry the version ${VERSION}: ${title}")
endif()

# Each screenshot of the AppStream data is one of the pictures scripts/screenshots makes of the program (DOCS_DIR),
# at the size the data gives, so that what software centres show is the program as it is.
file(READ ${PREFIX}/share/metainfo/example.brisqueland.VerdoClientAcc.metainfo.xml metainfo)
string(REGEX MATCHALL "<image type=\"source\" width=\"[0-9]+\" height=\"[0-9]+\">https://[^<]+/[^/<]+\\.png</image>"
    images "${metainfo}")
list(LENGTH images count)
if(count EQUAL 0)
    fail("the AppStream data has no screenshot")
endif()
foreach(image ${images})
    string(REGEX MATCH "width=\"([0-9]+)\" height=\"([0-9]+)\">[^<]*/([^/<]+)</image>" _ "${image}")
    set(picture ${DOCS_DIR}/${CMAKE_MATCH_3})
    if(NOT EXISTS ${picture})
        fail("the screenshot ${CMAKE_MATCH_3} is not a picture of ${DOCS_DIR}")
    endif()
    file(READ ${picture} header LIMIT 24 HEX)
    string(SUBSTRING "${header}" 32 8 width)
    string(SUBSTRING "${header}" 40 8 height)
    math(EXPR width "0x${width}")
    math(EXPR height "0x${height}")
    if(NOT width EQUAL CMAKE_MATCH_1 OR NOT height EQUAL CMAKE_MATCH_2)
        fail("the screenshot ${CMAKE_MATCH_3} is ${width}x${height}, not ${CMAKE_MATCH_1}x${CMAKE_MATCH_2}")
    endif()
endforeach()
