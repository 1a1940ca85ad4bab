# The checks of the thread rules (src/foundation/ThreadCheck.h). Empty: on in Debug and in the
# sanitizer builds, whose runs of the suite then fail on a broken rule, off otherwise, so that
# the plain and release builds carry none. ON or OFF overrides that.
set(TAMBER_THREAD_CHECKS "" CACHE STRING "Thread-rule checks: ON, OFF, or empty for the build's default")
if(TAMBER_THREAD_CHECKS STREQUAL "")
  if(CMAKE_BUILD_TYPE STREQUAL "Debug" OR NOT TAMBER_SANITIZE STREQUAL "")
    set(TAMBER_THREAD_CHECKS_ON ON)
  else()
    set(TAMBER_THREAD_CHECKS_ON OFF)
  endif()
elseif(TAMBER_THREAD_CHECKS)
  set(TAMBER_THREAD_CHECKS_ON ON)
else()
  set(TAMBER_THREAD_CHECKS_ON OFF)
endif()
message(STATUS "Thread-rule checks: ${TAMBER_THREAD_CHECKS_ON}")
