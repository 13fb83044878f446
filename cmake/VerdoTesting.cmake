# verdo_add_test(<name> SOURCES <files...> LIBS <targets...> [TIMEOUT <seconds>])
# One QtTest executable per unit; it links only the libraries it tests.
function(verdo_add_test name)
    cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
    add_test(NAME ${name} COMMAND ${name})
    # Tests read the program's debug lines; no test reaches the desktop's session bus (and its keyring) unless
    # it starts a private one.
    set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT}
        ENVIRONMENT "QT_LOGGING_RULES=verdo.*.debug=true;DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus")
endfunction()
