# SPDX-License-Identifier: MIT
# The Windows release: the exe's resources (icon, version, manifest), the
# folder a player unzips, and its .zip.
set(windows_release_dir ${CMAKE_CURRENT_LIST_DIR})
set(windows_gen_dir ${CMAKE_CURRENT_BINARY_DIR}/windows)

# Resources, compiled by windres (the RC language of the MinGW toolchain).
set(QUARMEL_ICON_FILE ${PROJECT_SOURCE_DIR}/release/icons/io.github.quarmeldodge.QuarmelDodge.ico)
set(QUARMEL_MANIFEST_FILE ${windows_gen_dir}/quarmel-dodge.manifest)
configure_file(${windows_release_dir}/quarmel-dodge.manifest.in ${QUARMEL_MANIFEST_FILE} @ONLY)
# The version's LegalCopyright: the copyright line of LICENSE.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE QUARMEL_COPYRIGHT_LINE REGEX "^Copyright " LIMIT_COUNT 1)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
configure_file(${windows_release_dir}/quarmel-dodge.rc.in ${windows_gen_dir}/quarmel-dodge.rc @ONLY)
target_sources(quarmel-dodge PRIVATE ${windows_gen_dir}/quarmel-dodge.rc)
# windres reads these two itself; the build does not see that without help.
set_source_files_properties(${windows_gen_dir}/quarmel-dodge.rc TARGET_DIRECTORY quarmel-dodge
  PROPERTIES OBJECT_DEPENDS "${QUARMEL_ICON_FILE};${QUARMEL_MANIFEST_FILE}")

# Players open the text files with Notepad: Windows line ends, and .txt names.
function(quarmel_windows_text source destination)
  file(READ ${source} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${windows_gen_dir}/${destination} "${text}")
  install(FILES ${windows_gen_dir}/${destination} DESTINATION .)
endfunction()
configure_file(${windows_release_dir}/README.txt ${windows_gen_dir}/README.in.txt @ONLY)
quarmel_windows_text(${windows_gen_dir}/README.in.txt README.txt)
quarmel_windows_text(${PROJECT_SOURCE_DIR}/LICENSE LICENSE.txt)
# SDL's own licence, then the copyright and licences of the parts built into
# SDL3.dll, as in the Debian package's copyright file, with the full texts of
# the licences that file names only by reference.
set(sdl3_notices ${PROJECT_SOURCE_DIR}/release/sdl3-copyright)
file(READ ${QUARMEL_SDL3_LICENSE} sdl3_text)
file(READ ${sdl3_notices} sdl3_parts)
string(APPEND sdl3_text "\n\nThe parts of SDL3.dll and their licences, as Debian's libsdl3 source\n"
  "package gives them (X11 and Wayland parts are not in this build):\n\n${sdl3_parts}")
foreach(name Apache-2.0 CC0-1.0)
  file(READ /usr/share/common-licenses/${name} full_text)
  string(APPEND sdl3_text "\n\nThe ${name} licence, in full:\n\n${full_text}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS /usr/share/common-licenses/${name})
endforeach()
file(WRITE ${windows_gen_dir}/SDL3-LICENSE.in.txt "${sdl3_text}")
quarmel_windows_text(${windows_gen_dir}/SDL3-LICENSE.in.txt SDL3-LICENSE.txt)
# The runtime pieces the toolchain links into the exe and SDL3.dll (-static):
# mingw-w64's C runtime and winpthreads, and GCC's runtime libraries (libgcc,
# libstdc++, libssp) under the GPL with its runtime library exception, as
# the Debian packages of the toolchain give them.
find_file(QUARMEL_MINGW_COPYRIGHT copyright PATHS /usr/share/doc/mingw-w64-x86-64-dev NO_DEFAULT_PATH
  NO_CMAKE_FIND_ROOT_PATH)
find_file(QUARMEL_GCC_MINGW_COPYRIGHT copyright PATHS /usr/share/doc/gcc-mingw-w64-base NO_DEFAULT_PATH
  NO_CMAKE_FIND_ROOT_PATH)
if(NOT QUARMEL_MINGW_COPYRIGHT OR NOT QUARMEL_GCC_MINGW_COPYRIGHT)
  message(FATAL_ERROR "No copyright files of mingw-w64-x86-64-dev and gcc-mingw-w64-base in /usr/share/doc; "
    "set QUARMEL_MINGW_COPYRIGHT and QUARMEL_GCC_MINGW_COPYRIGHT to the toolchain's notices")
endif()
quarmel_windows_text(${QUARMEL_MINGW_COPYRIGHT} MINGW-W64-LICENSE.txt)
file(READ ${QUARMEL_GCC_MINGW_COPYRIGHT} gcc_text)
file(READ /usr/share/common-licenses/GPL-3 gpl_text)
file(WRITE ${windows_gen_dir}/GCC-RUNTIME-LICENSE.in.txt
  "${gcc_text}\n\nThe GNU General Public License, version 3, in full:\n\n${gpl_text}")
quarmel_windows_text(${windows_gen_dir}/GCC-RUNTIME-LICENSE.in.txt GCC-RUNTIME-LICENSE.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/LICENSE ${QUARMEL_SDL3_LICENSE} ${sdl3_notices}
  ${QUARMEL_MINGW_COPYRIGHT} ${QUARMEL_GCC_MINGW_COPYRIGHT} /usr/share/common-licenses/GPL-3)

# One folder, as a player unpacks it: the exe with SDL3.dll and sounds/ beside
# it (where the game looks for them).
install(TARGETS quarmel-dodge RUNTIME DESTINATION .)
get_target_property(sdl3_target SDL3::SDL3 ALIASED_TARGET)
if(NOT sdl3_target)
  set(sdl3_target SDL3::SDL3)
endif()
install(IMPORTED_RUNTIME_ARTIFACTS ${sdl3_target} RUNTIME DESTINATION .)
# CMake strips only what it built; SDL's DLL carries debugging sections too
# (a third of it), which a player has no use for.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\"
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/$<TARGET_FILE_NAME:${sdl3_target}>\")
  endif()")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/sounds DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_PACKAGE_FILE_NAME ${QUARMEL_WINDOWS_ZIP_NAME})
# One folder inside the .zip (named as the file), so that unpacking it
# anywhere makes one folder and does not scatter files.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
