# Whether this build carries the demo's database accounts or default host, for
# packaging/venue-check.cmake. The demo's passwords all start with "Demo.Only";
# the demo's default host is the one app/CMakeLists.txt sets.
set(LYRABOX_DEMO_DEFAULT_HOST_VALUE "192.168.100.10")
function(lyrabox_is_demo_password password result)
    if(password MATCHES "^Demo\\.Only")
        set(${result} ON PARENT_SCOPE)
    else()
        set(${result} OFF PARENT_SCOPE)
    endif()
endfunction()
lyrabox_is_demo_password("${LYRABOX_DB_PASSWORD}" CPACK_LYRABOX_DEMO_CONSOLE_ACCOUNT)
lyrabox_is_demo_password("${LYRABOX_PLAYER_DB_PASSWORD}" CPACK_LYRABOX_DEMO_PLAYER_ACCOUNT)
if(LYRABOX_DEFAULT_HOST STREQUAL LYRABOX_DEMO_DEFAULT_HOST_VALUE)
    set(CPACK_LYRABOX_DEMO_DEFAULT_HOST ON)
else()
    set(CPACK_LYRABOX_DEMO_DEFAULT_HOST OFF)
endif()
