# Fails when a library source outside platform/ and the win32/ subfolders
# includes the Windows headers: window-system code lives only there, so the
# portable parts of every subsystem build and are tested natively.
# Run as: cmake -DZU_LIBRARY_DIR=<ZuSdk folder> -P check_system_headers.cmake
file(GLOB_RECURSE sources RELATIVE ${ZU_LIBRARY_DIR}
  ${ZU_LIBRARY_DIR}/*.c ${ZU_LIBRARY_DIR}/*.cpp ${ZU_LIBRARY_DIR}/*.h)
set(offenders)
foreach(source ${sources})
  if(source MATCHES "^platform/" OR source MATCHES "(^|/)win32/")
    continue()
  endif()
  file(STRINGS ${ZU_LIBRARY_DIR}/${source} includes
    REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]([Ww]indows|[Ww]in[a-z]+|[Cc]ommctrl|[Hh]tmlhelp)\\.h[>\"]")
  if(includes)
    list(APPEND offenders "${source}: ${includes}")
  endif()
endforeach()
if(offenders)
  list(JOIN offenders "\n  " text)
  message(FATAL_ERROR "Windows headers outside platform/ and win32/:\n  ${text}")
endif()
list(LENGTH sources count)
message(STATUS "${count} library sources checked")
