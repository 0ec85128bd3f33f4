# The resources of our Windows programs: the icon, a version block and, where
# the program has one, its manifest, compiled in with windres.
#
#   zorvane_windows_resources(<target> <rc file>)
#
# The rc file includes packaging/windows/version_info.rc for the version block,
# which takes the version from project(); "zorvane.ico" names the program's
# icon. The build compiles the rc file again when any of them changes.

function(zorvane_windows_resources target rc_file)
  enable_language(RC)
  set(generated "${PROJECT_BINARY_DIR}/windows_resources")
  configure_file("${PROJECT_SOURCE_DIR}/packaging/windows/version_numbers.h.in"
                 "${generated}/version_numbers.h" @ONLY)
  target_sources(${target} PRIVATE "${rc_file}")
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}/assets"
    "${PROJECT_SOURCE_DIR}/packaging/windows" "${generated}" "${CMAKE_CURRENT_BINARY_DIR}")
  set_property(SOURCE "${rc_file}" APPEND PROPERTY OBJECT_DEPENDS
    "${PROJECT_SOURCE_DIR}/assets/zorvane.ico"
    "${PROJECT_SOURCE_DIR}/packaging/windows/version_info.rc"
    "${generated}/version_numbers.h" ${ARGN})
endfunction()
