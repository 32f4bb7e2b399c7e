# SPDX-License-Identifier: MIT
# Packs files of a folder into a .zip, in the order given:
#   cmake -DZIP=<zip> -DDIR=<folder> -DFILES=<a,b,...> -P pack_zip.cmake
# Every entry carries the release's date from the changelog, not the time its
# file was built, so that two builds of one commit give the same bytes. A
# .zip entry's time is in local time (DOS's), so the packing is done in UTC:
# the builder's time zone stays out of the bytes too.
string(REPLACE "," ";" files "${FILES}")
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../release/debian/changelog trailer
  REGEX "^ -- .*>  " LIMIT_COUNT 1)
string(REGEX REPLACE "^ -- .*>  " "" release_date "${trailer}")
if(release_date STREQUAL "")
  message(FATAL_ERROR "no release date in the changelog")
endif()
file(REMOVE ${ZIP})
set(ENV{TZ} UTC0)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${ZIP} --format=zip "--mtime=${release_date}"
  -- ${files}
  WORKING_DIRECTORY ${DIR} COMMAND_ERROR_IS_FATAL ANY)
