# Each allowed origin must be written exactly as the plug-in forms a page's origin (lower-case
# scheme and host, port without leading zeros, IPv6 in canonical form), or it never matches: the
# plug-in's own parser checks the entries whenever the setting or the parser changes. Included
# from the top level, before the rest is configured.
file(SHA256 ${CMAKE_CURRENT_LIST_DIR}/OriginParser.cpp origin_parser_digest)
if(NOT "${origin_parser_digest} ${ORV_ALLOWED_ORIGINS}" STREQUAL ORV_ALLOWED_ORIGINS_CHECKED)
    try_run(origins_run origins_compiled
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/AllowedOriginsCheck.cpp
                ${CMAKE_CURRENT_LIST_DIR}/OriginParser.cpp
        CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${PROJECT_SOURCE_DIR}"
        CXX_STANDARD 20
        CXX_STANDARD_REQUIRED ON
        NO_CACHE
        COMPILE_OUTPUT_VARIABLE origins_compile_output
        RUN_OUTPUT_VARIABLE origins_unmatchable
        ARGS ${ORV_ALLOWED_ORIGINS})
    if(NOT origins_compiled)
        message(FATAL_ERROR "Cannot build the check of ORV_ALLOWED_ORIGINS:\n${origins_compile_output}")
    endif()
    if(NOT origins_run EQUAL 0)
        set(problems "")
        string(REPLACE "\n" ";" lines "${origins_unmatchable}")
        foreach(line IN LISTS lines)
            if(line MATCHES "^([^\t]*)\t(.*)$")
                if(CMAKE_MATCH_2 STREQUAL "")
                    string(APPEND problems "\n  '${CMAKE_MATCH_1}' is not an origin "
                                           "(scheme://host[:port], port up to 65535)")
                else()
                    string(APPEND problems "\n  '${CMAKE_MATCH_1}' never matches a page: write "
                                           "it as '${CMAKE_MATCH_2}'")
                endif()
            endif()
        endforeach()
        message(FATAL_ERROR "ORV_ALLOWED_ORIGINS has entries that no page can match:${problems}")
    endif()
    set(ORV_ALLOWED_ORIGINS_CHECKED "${origin_parser_digest} ${ORV_ALLOWED_ORIGINS}" CACHE INTERNAL
        "The parser's digest and ORV_ALLOWED_ORIGINS as last checked")
endif()
