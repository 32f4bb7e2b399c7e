# SPDX-License-Identifier: MIT
# Packs files of a folder into a .zip, in the order given:
#   cmake -DZIP=<zip> -DDIR=<folder> -DFILES=<a,b,...> -P pack_zip.cmake
# A .zip entry's time is in local time (DOS's), so the packing is done in
# UTC: the builder's time zone stays out of the bytes.
string(REPLACE "," ";" files "${FILES}")
file(REMOVE ${ZIP})
set(ENV{TZ} UTC0)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${ZIP} --format=zip -- ${files}
  WORKING_DIRECTORY ${DIR} COMMAND_ERROR_IS_FATAL ANY)
