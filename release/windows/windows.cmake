# SPDX-License-Identifier: MIT
# The Windows release: the exe's resources (icon, version, manifest), the
# folder a player unzips, and its .zip.
set(windows_release_dir ${CMAKE_CURRENT_LIST_DIR})
set(windows_gen_dir ${CMAKE_CURRENT_BINARY_DIR}/windows)

# Resources, compiled by windres (the RC language of the MinGW toolchain).
set(QUARMEL_ICON_FILE ${PROJECT_SOURCE_DIR}/release/icons/io.github.quarmeldodge.QuarmelDodge.ico)
set(QUARMEL_MANIFEST_FILE ${windows_gen_dir}/quarmel-dodge.manifest)
configure_file(${windows_release_dir}/quarmel-dodge.manifest.in ${QUARMEL_MANIFEST_FILE} @ONLY)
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
quarmel_windows_text(${QUARMEL_SDL3_LICENSE} SDL3-LICENSE.txt)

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
