# The console's built-in database account belongs to the deployment: a venue
# configures its own with -DLYRABOX_DB_USER=... -DLYRABOX_DB_PASSWORD=...
# The defaults below are for the demo and the tests only.
set(LYRABOX_DB_USER "lyrabox_console1" CACHE STRING
    "Built-in database account name (exactly 16 characters)")
set(LYRABOX_DB_PASSWORD "Demo.Only-Set.Your.Own-Per.Venue-2026" CACHE STRING
    "Built-in database account password (exactly 37 characters)")

string(LENGTH "${LYRABOX_DB_USER}" _lyrabox_user_length)
string(LENGTH "${LYRABOX_DB_PASSWORD}" _lyrabox_password_length)
if(NOT _lyrabox_user_length EQUAL 16)
    message(FATAL_ERROR "LYRABOX_DB_USER must be exactly 16 characters, not ${_lyrabox_user_length}")
endif()
if(NOT _lyrabox_password_length EQUAL 37)
    message(FATAL_ERROR
        "LYRABOX_DB_PASSWORD must be exactly 37 characters, not ${_lyrabox_password_length}")
endif()
foreach(_value IN ITEMS "${LYRABOX_DB_USER}" "${LYRABOX_DB_PASSWORD}")
    if(_value MATCHES "[\"'\\\\;=]")
        message(FATAL_ERROR "The database account may not contain quotes, backslashes, ';' or '='")
    endif()
endforeach()

# Read by scripts/mariadb-server.sh to create the account on a private server.
file(WRITE ${CMAKE_BINARY_DIR}/db/account.env
    "LYRABOX_DB_USER='${LYRABOX_DB_USER}'\nLYRABOX_DB_PASSWORD='${LYRABOX_DB_PASSWORD}'\n")

# Each program's own account is written to an env file that
# scripts/mariadb-server.sh reads, next to the console's account.env, after
# its name and password are checked for what that file and SQL could not hold.
function(lyrabox_program_account what prefix envfile user password)
    foreach(_value IN ITEMS "${user}" "${password}")
        if(_value STREQUAL "" OR _value MATCHES "[\"'\\\\;=\n]")
            message(FATAL_ERROR
                "The ${what}'s database account may not be empty or contain quotes, backslashes, ';', '=' or line breaks")
        endif()
    endforeach()
    file(WRITE ${CMAKE_BINARY_DIR}/db/${envfile}
        "LYRABOX_${prefix}_DB_USER='${user}'\nLYRABOX_${prefix}_DB_PASSWORD='${password}'\n")
endfunction()

# The desk's database account (lyrabox-desk): on a venue's server it lives in the
# file its settings name (AccountFile); this one is for the demo and the tests.
set(LYRABOX_DESK_DB_USER "lyrabox_desk" CACHE STRING "Database account of the desk")
set(LYRABOX_DESK_DB_PASSWORD "Demo.Only-Desk.Account-2026" CACHE STRING
    "Password of the desk's database account")
lyrabox_program_account("desk" DESK desk-account.env "${LYRABOX_DESK_DB_USER}" "${LYRABOX_DESK_DB_PASSWORD}")

# The room player's own database account: it reads the room playlist and the
# song lengths and removes what it plays, nothing more. Built into the player
# (room/playeraccount.h); the defaults are for the demo and the tests only.
set(LYRABOX_PLAYER_DB_USER "lyrabox_player" CACHE STRING
    "Database account of the room player")
set(LYRABOX_PLAYER_DB_PASSWORD "Demo.Only-Room.Player-Account-2026" CACHE STRING
    "Password of the room player's database account")
lyrabox_program_account("room player" PLAYER roomplayer-account.env "${LYRABOX_PLAYER_DB_USER}"
    "${LYRABOX_PLAYER_DB_PASSWORD}")
