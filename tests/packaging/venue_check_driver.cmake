# cmake -DLYRABOX_DB_PASSWORD=... -DLYRABOX_PLAYER_DB_PASSWORD=... -DLYRABOX_DEFAULT_HOST=...
#       [-DCPACK_LYRABOX_DEMO_PACKAGES=ON] -DSOURCE_DIR=... -P venue_check_driver.cmake
# What cpack decides for a build configured with these values.
include(${SOURCE_DIR}/cmake/DemoValues.cmake)
include(${SOURCE_DIR}/packaging/venue-check.cmake)
message(STATUS "packaged")
