# A program of ours, added in one place: the executable, its installation under bin/, and its name in
# the list of installed programs (programs.txt in the build folder, written at the end of the root
# CMakeLists.txt). Its manual page (docs/man/NAME.1.in, which it must have), the install test, the
# .deb (what `cmake --install` puts under bin/), the Windows zip and the installer
# (scripts/windows-common.sh) all take the programs from that list.
#   morvak_add_program(NAME [WIN32] SOURCES file... LIBRARIES library...)
function(morvak_add_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "WIN32" "" "SOURCES;LIBRARIES")
  if(arg_WIN32)
    add_executable(${name} WIN32 ${arg_SOURCES})
  else()
    add_executable(${name} ${arg_SOURCES})
  endif()
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES})
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(NOT EXISTS ${CMAKE_SOURCE_DIR}/docs/man/${name}.1.in)
    message(FATAL_ERROR "The program ${name} has no manual page: docs/man/${name}.1.in")
  endif()
  set_property(GLOBAL APPEND PROPERTY MORVAK_PROGRAMS ${name})
endfunction()
