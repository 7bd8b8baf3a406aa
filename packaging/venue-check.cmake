# Read by cpack before it makes any package (CPACK_PROJECT_CONFIG_FILE): a
# venue's packages never carry the demo's database accounts or its default
# host, which every copy of this source tree shares. The tests' and the demo's
# packages are made with `cpack -D CPACK_LYRABOX_DEMO_PACKAGES=ON`.
set(_lyrabox_demo_parts "")
if(CPACK_LYRABOX_DEMO_CONSOLE_ACCOUNT)
    list(APPEND _lyrabox_demo_parts "the consoles' demo database account (-DLYRABOX_DB_USER=, -DLYRABOX_DB_PASSWORD=)")
endif()
if(CPACK_LYRABOX_DEMO_PLAYER_ACCOUNT)
    list(APPEND _lyrabox_demo_parts "the room players' demo database account (-DLYRABOX_PLAYER_DB_USER=, -DLYRABOX_PLAYER_DB_PASSWORD=)")
endif()
if(CPACK_LYRABOX_DEMO_DEFAULT_HOST)
    list(APPEND _lyrabox_demo_parts "the demo's default host (-DLYRABOX_DEFAULT_HOST=)")
endif()
if(_lyrabox_demo_parts AND NOT CPACK_LYRABOX_DEMO_PACKAGES)
    list(JOIN _lyrabox_demo_parts "; " _lyrabox_demo_text)
    message(FATAL_ERROR
        "lyrabox: refusing to package a build with ${_lyrabox_demo_text}. Configure the venue's "
        "own values, or make demo packages with: cpack -D CPACK_LYRABOX_DEMO_PACKAGES=ON")
endif()
