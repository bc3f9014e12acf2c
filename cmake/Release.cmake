# SPDX-License-Identifier: MIT
# The changelog's newest entry is the release being built; its trailer
# line names the maintainer and the release date.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog top LIMIT_COUNT 1)
string(REGEX MATCH "^[a-z0-9.+-]+ \\(([^)]+)\\)" _ "${top}")
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/changelog begins with version '${CMAKE_MATCH_1}', "
                      "the project is ${PROJECT_VERSION}: add the new release's entry")
endif()
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog trailer REGEX "^ -- " LIMIT_COUNT 1)
if(NOT trailer MATCHES "^ -- (.+ <.+>)  (.+)$")
  message(FATAL_ERROR "packaging/changelog: the newest entry has no ' -- NAME <ADDRESS>  DATE' line")
endif()
set(maintainer "${CMAKE_MATCH_1}")
set(released "${CMAKE_MATCH_2}")

# Every time stamp in the packages is the release date, as in Debian's own
# builds (a SOURCE_DATE_EPOCH in the environment of cpack wins), and the
# manual pages' title lines carry its day.
execute_process(COMMAND date -u -d "${released}" +%s
                OUTPUT_VARIABLE FILTERS_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE failed)
if(failed OR NOT FILTERS_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  message(FATAL_ERROR "packaging/changelog: date(1) cannot read the release date '${released}'")
endif()
execute_process(COMMAND date -u -d "@${FILTERS_SOURCE_DATE_EPOCH}" +%Y-%m-%d
                OUTPUT_VARIABLE FILTERS_RELEASE_DAY OUTPUT_STRIP_TRAILING_WHITESPACE)
