# The resources of our Windows programs: the icon, a version block and, where
# the program has one, its manifest, compiled in with windres.
#
#   zorvane_windows_resources(<target> <rc file> [files the rc file reads...])
#
# The rc file includes packaging/windows/version_info.rc for the version block,
# which takes the version from project(); "zorvane.ico" names the program's
# icon, "zorvane.manifest" Zorvane.exe's manifest (app/zorvane.manifest.in).
# The build compiles the rc file again when any of them changes.
#
#   zorvane_windows_manifest(<target>)
#
# Zorvane.exe's manifest alone, for programs that must start as Zorvane.exe
# does: the same common controls, display scaling and systems.

function(zorvane_windows_resource_folder variable)
  set(generated "${PROJECT_BINARY_DIR}/windows_resources")
  configure_file("${PROJECT_SOURCE_DIR}/packaging/windows/version_numbers.h.in"
                 "${generated}/version_numbers.h" @ONLY)
  configure_file("${PROJECT_SOURCE_DIR}/app/zorvane.manifest.in" "${generated}/zorvane.manifest"
                 @ONLY)
  set(${variable} "${generated}" PARENT_SCOPE)
endfunction()

function(zorvane_windows_resources target rc_file)
  enable_language(RC)
  zorvane_windows_resource_folder(generated)
  target_sources(${target} PRIVATE "${rc_file}")
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}/assets"
    "${PROJECT_SOURCE_DIR}/packaging/windows" "${generated}" "${CMAKE_CURRENT_BINARY_DIR}")
  set_property(SOURCE "${rc_file}" APPEND PROPERTY OBJECT_DEPENDS
    "${PROJECT_SOURCE_DIR}/assets/zorvane.ico"
    "${PROJECT_SOURCE_DIR}/packaging/windows/version_info.rc"
    "${PROJECT_SOURCE_DIR}/app/zorvane_manifest.rc"
    "${generated}/version_numbers.h" "${generated}/zorvane.manifest" ${ARGN})
endfunction()

function(zorvane_windows_manifest target)
  enable_language(RC)
  zorvane_windows_resource_folder(generated)
  set(rc_file "${PROJECT_SOURCE_DIR}/app/zorvane_manifest.rc")
  target_sources(${target} PRIVATE "${rc_file}")
  target_include_directories(${target} PRIVATE "${generated}")
  set_property(SOURCE "${rc_file}" APPEND PROPERTY OBJECT_DEPENDS "${generated}/zorvane.manifest")
endfunction()
