# The Debian package of the venue's server, lyrabox-server_<version>_<arch>.deb,
# made by the same cpack run as the console's (component "server"). Layout:
#
#   /usr/sbin/lyrabox-server             setup, migrate, backup, restore
#   /usr/share/lyrabox-server/db/        schema files, migrations, grants and their scripts
#   /usr/share/lyrabox-server/accounts.env   the build's accounts of the consoles and
#                                        room players (root only)
#   /usr/bin/lyrabox-desk, /usr/share/lyrabox-desk/web/   the staff's pages
#   /usr/bin/lyrabox-library             imports folders of song files into the catalogue
#   /etc/lyrabox/desk.ini                the desk's settings (a conffile)
#   /lib/systemd/system/lyrabox-desk.service
#
# Made at install: the databases, /etc/lyrabox/desk-account (0640
# root:lyrabox-desk), /root/lyrabox-desk-admin.txt (0600), /var/lib/lyrabox-desk.

set(LYRABOX_SERVER_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})
set(LYRABOX_SERVER_STAGE ${LYRABOX_PACKAGE_STAGE}/server)
set(LYRABOX_SERVER_SHARE usr/share/lyrabox-server)

install(PROGRAMS ${LYRABOX_SERVER_PACKAGING_DIR}/lyrabox-server DESTINATION usr/sbin
        COMPONENT server)
# What a server loads: the base schema (not the demo data or the catalogue
# generator), the migrations and the accounts' grants.
install(FILES
            ${PROJECT_SOURCE_DIR}/db/songs.sql
            ${PROJECT_SOURCE_DIR}/db/search.sql
            ${PROJECT_SOURCE_DIR}/db/authentification.sql
            ${PROJECT_SOURCE_DIR}/db/transaksi.sql
            ${PROJECT_SOURCE_DIR}/db/grants.sql
        DESTINATION ${LYRABOX_SERVER_SHARE}/db COMPONENT server)
install(PROGRAMS ${PROJECT_SOURCE_DIR}/db/migrate.sh ${PROJECT_SOURCE_DIR}/db/grant.sh
        ${PROJECT_SOURCE_DIR}/db/load-schema.sh
        DESTINATION ${LYRABOX_SERVER_SHARE}/db COMPONENT server)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/db/migrations/ DESTINATION ${LYRABOX_SERVER_SHARE}/db/migrations
        COMPONENT server FILES_MATCHING PATTERN "[0-9][0-9][0-9][0-9]_*.sql")

# The consoles' and room players' accounts this build was made with, for the
# server to create; readable by root alone.
file(WRITE ${LYRABOX_SERVER_STAGE}/accounts.env
     "LYRABOX_DB_USER='${LYRABOX_DB_USER}'\n"
     "LYRABOX_DB_PASSWORD='${LYRABOX_DB_PASSWORD}'\n"
     "LYRABOX_PLAYER_DB_USER='${LYRABOX_PLAYER_DB_USER}'\n"
     "LYRABOX_PLAYER_DB_PASSWORD='${LYRABOX_PLAYER_DB_PASSWORD}'\n")
install(FILES ${LYRABOX_SERVER_STAGE}/accounts.env DESTINATION ${LYRABOX_SERVER_SHARE}
        PERMISSIONS OWNER_READ OWNER_WRITE COMPONENT server)

if(TARGET lyrabox-desk)
    install(TARGETS lyrabox-desk RUNTIME DESTINATION usr/bin COMPONENT server)
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/desk/web/ DESTINATION usr/share/lyrabox-desk/web
            COMPONENT server)
endif()

if(TARGET lyrabox-library)
    install(TARGETS lyrabox-library RUNTIME DESTINATION usr/bin COMPONENT server)
endif()

install(FILES ${LYRABOX_SERVER_PACKAGING_DIR}/desk.ini DESTINATION etc/lyrabox COMPONENT server)
install(FILES ${LYRABOX_SERVER_PACKAGING_DIR}/lyrabox-desk.service DESTINATION lib/systemd/system
        COMPONENT server)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION usr/share/doc/lyrabox-server
        COMPONENT server)
install(FILES ${PROJECT_SOURCE_DIR}/db/README.md DESTINATION usr/share/doc/lyrabox-server
        RENAME databases.md COMPONENT server)

file(WRITE ${LYRABOX_SERVER_STAGE}/conffiles "/etc/lyrabox/desk.ini\n")

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME lyrabox-server)
set(CPACK_COMPONENT_SERVER_DESCRIPTION
    "venue server of lyrabox karaoke rooms: databases, accounts and staff pages\n"
    "lyrabox-server sets up the venue's MariaDB server for the lyrabox consoles\n"
    "and room players: the songs, authentication and transaction databases with\n"
    "their schema, kept up to date across upgrades, and an account of least\n"
    "privilege for each program. It holds lyrabox-desk, the staff's pages for\n"
    "bookings, orders, calls and bills, run as a hardened systemd service, and\n"
    "the lyrabox-server command for set-up, upgrades, backups and restores.")
string(JOIN "" CPACK_COMPONENT_SERVER_DESCRIPTION ${CPACK_COMPONENT_SERVER_DESCRIPTION})
# The desk's libraries (libavformat, which reads the songs imported, among
# them) come from dpkg-shlibdeps; the rest is named here: the database server
# and its client tools, the MySQL driver of Qt SQL and adduser.
set(CPACK_DEBIAN_SERVER_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "mariadb-server, mariadb-client, libqt6sql6-mysql, adduser")
set(CPACK_DEBIAN_SERVER_PACKAGE_RECOMMENDS "")
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION database)
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
    ${LYRABOX_SERVER_STAGE}/conffiles
    ${LYRABOX_SERVER_PACKAGING_DIR}/postinst
    ${LYRABOX_SERVER_PACKAGING_DIR}/prerm
    ${LYRABOX_SERVER_PACKAGING_DIR}/postrm)
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_STRICT_PERMISSION ON)
