# One INTERFACE target carries the language standard, warnings and the text
# encoding; every target of the project links it.
# Rebuilds of the same sources, in any checkout or build folder, come from
# ccache when it is installed. Paths are hashed relative to the source tree.
find_program(ZORVANE_CCACHE ccache)
if(ZORVANE_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_CXX_COMPILER_LAUNCHER
      "${CMAKE_COMMAND};-E;env;CCACHE_BASEDIR=${PROJECT_SOURCE_DIR};CCACHE_NOHASHDIR=1;${ZORVANE_CCACHE}")
endif()

# What differs between systems lives in one file per system beside the shared
# source. ZORVANE_SYSTEM names the system: win32, linux, or another POSIX
# system by its CMake name in lower case (darwin, freebsd); its family,
# ZORVANE_SYSTEM_FAMILY, is win32 or posix. -DZORVANE_SYSTEM=posix builds
# the plain POSIX files on any POSIX system.
if(WIN32)
  set(ZORVANE_SYSTEM_FAMILY win32)
else()
  set(ZORVANE_SYSTEM_FAMILY posix)
endif()
if(NOT DEFINED ZORVANE_SYSTEM)
  if(WIN32)
    set(ZORVANE_SYSTEM win32)
  else()
    string(TOLOWER "${CMAKE_SYSTEM_NAME}" ZORVANE_SYSTEM)
  endif()
endif()

# zorvane_system_sources(<variable> <name>...): for each name, the file of
# this system from the calling folder, name_<system>.cpp, or where there is
# none, the file of its family, name_<family>.cpp: name_linux.cpp holds what
# only Linux has, name_posix.cpp what any POSIX system does.
function(zorvane_system_sources variable)
  set(sources)
  foreach(name IN LISTS ARGN)
    set(own "${name}_${ZORVANE_SYSTEM}.cpp")
    set(family "${name}_${ZORVANE_SYSTEM_FAMILY}.cpp")
    # Looked for by a pattern that the build checks again: a system's own
    # file added later counts from the next build on.
    file(GLOB own_found CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${own}")
    if(own_found)
      list(APPEND sources "${own}")
    elseif(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${family}")
      list(APPEND sources "${family}")
    else()
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR} has neither ${own} nor ${family}.")
    endif()
  endforeach()
  set(${variable} ${sources} PARENT_SCOPE)
endfunction()

add_library(zorvane_common INTERFACE)
add_library(zorvane::common ALIAS zorvane_common)

target_compile_features(zorvane_common INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)

option(ZORVANE_WARNINGS_AS_ERRORS "Treat warnings as errors" OFF)

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(zorvane_common INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual)
  if(ZORVANE_WARNINGS_AS_ERRORS)
    target_compile_options(zorvane_common INTERFACE -Werror)
  endif()
elseif(MSVC)
  target_compile_options(zorvane_common INTERFACE /W4 /utf-8)
endif()

# The program's texts are GBK bytes, but its sources are UTF-8. Narrow string
# literals of the logic are therefore compiled to GBK ("保存成功！" becomes the
# bytes the screen layer expects); u8"" literals stay UTF-8. The setting is
# private to each target: the Qt layer keeps UTF-8 literals, since they feed Qt
# directly. So a header that both sides include holds no non-ASCII literal.
add_library(zorvane_gbk_literals INTERFACE)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(zorvane_gbk_literals INTERFACE -finput-charset=UTF-8 -fexec-charset=GBK)
elseif(MSVC)
  target_compile_options(zorvane_gbk_literals INTERFACE /source-charset:utf-8 /execution-charset:.936)
elseif(NOT ZORVANE_BUILD_FUZZERS)
  message(FATAL_ERROR "Zorvane's texts need a compiler that can write GBK string literals (GCC or MSVC); "
                      "clang is used only for the fuzz targets (ZORVANE_BUILD_FUZZERS=ON).")
endif()

# Adds a library for one source folder: zorvane_add_library(name SOURCES ...
# [PUBLIC_LIBS ...] [PRIVATE_LIBS ...] [UTF8_LITERALS]).
function(zorvane_add_library name)
  cmake_parse_arguments(ARG "UTF8_LITERALS" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  add_library(zorvane::${name} ALIAS ${name})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC zorvane_common ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  if(NOT ARG_UTF8_LITERALS)
    target_link_libraries(${name} PRIVATE zorvane_gbk_literals)
  endif()
endfunction()

# Adds a libFuzzer target: zorvane_add_fuzzer(name SOURCES ... LIBS ...). Only
# clang builds them (the `fuzz` preset); tools/fuzz.sh runs them.
function(zorvane_add_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE zorvane_common ${ARG_LIBS})
  # The header-only helpers of tests/support (fuzz checks, fake clients).
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY ZORVANE_FUZZERS ${name})
endfunction()
