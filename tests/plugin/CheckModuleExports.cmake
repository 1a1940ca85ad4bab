# cmake -DMODULE=<libTamber.so> -P CheckModuleExports.cmake
# The plug-in module exports the runtime's five inline guard and mutex members and, besides
# them, at most Qt's two plug-in entry points: nothing else.
cmake_minimum_required(VERSION 3.20)
execute_process(COMMAND nm -D --defined-only -C ${MODULE}
                OUTPUT_VARIABLE listing RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "nm failed on ${MODULE}: ${errors}")
endif()

set(required
  "TKV_Guard::TKV_Guard(TKV_Mutex*)"
  "TKV_Guard::~TKV_Guard()"
  "TKV_Guard::Release()"
  "TKV_Guard::operator=(TKV_Guard const&)"
  "TKV_Mutex::operator=(TKV_Mutex const&)")
set(allowed ${required} qt_plugin_instance qt_plugin_query_metadata)

string(REPLACE "\n" ";" lines "${listing}")
set(exported)
foreach(line IN LISTS lines)
  # "<address> <type> <name>", the name possibly holding blanks
  if(line MATCHES "^[0-9a-fA-F]+ [A-Za-z] (.+)$")
    list(APPEND exported "${CMAKE_MATCH_1}")
  endif()
endforeach()

set(failures)
foreach(name IN LISTS required)
  if(NOT name IN_LIST exported)
    list(APPEND failures "missing export: ${name}")
  endif()
endforeach()
foreach(name IN LISTS exported)
  if(NOT name IN_LIST allowed)
    list(APPEND failures "unexpected export: ${name}")
  endif()
endforeach()
if(failures)
  string(REPLACE ";" "\n" report "${failures}")
  message(FATAL_ERROR "${MODULE}:\n${report}")
endif()
message(STATUS "${MODULE} exports exactly the expected symbols")
