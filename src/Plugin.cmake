# The plug-in module: the whole of tamber_code in one MODULE library, bin/libTamber.so, which
# exports nothing but what the host looks up in it: Qt's two plug-in entry points and the
# runtime's inline guard and mutex members.
set(TAMBER_MODULE_STUB ${CMAKE_CURRENT_BINARY_DIR}/TamberModule.cpp)
if(NOT EXISTS ${TAMBER_MODULE_STUB})
  file(WRITE ${TAMBER_MODULE_STUB} "// The module's code is all in tamber_code.\n")
endif()

# Written only when its text changes: the map is a link dependency of the module, so a rewrite
# at every configure would relink it each time.
set(TAMBER_MODULE_EXPORTS ${CMAKE_CURRENT_BINARY_DIR}/TamberModule.map)
file(CONFIGURE OUTPUT ${TAMBER_MODULE_EXPORTS} CONTENT [=[
{
  global:
    extern "C++" {
      "TKV_Guard::TKV_Guard(TKV_Mutex*)";
      "TKV_Guard::~TKV_Guard()";
      "TKV_Guard::Release()";
      "TKV_Guard::operator=(TKV_Guard const&)";
      "TKV_Mutex::operator=(TKV_Mutex const&)";
    };
    qt_plugin_instance;
    qt_plugin_query_metadata;
  local:
    *;
};
]=] @ONLY)

# The plug-in object and its Qt entry points (moc writes them from its metadata declaration).
target_sources(tamber_code PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/Tamber.h
  ${CMAKE_CURRENT_SOURCE_DIR}/Tamber.cpp)

add_library(Tamber MODULE ${TAMBER_MODULE_STUB})
set_target_properties(Tamber PROPERTIES
  OUTPUT_NAME Tamber
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON
  LINK_DEPENDS ${TAMBER_MODULE_EXPORTS})
target_link_libraries(Tamber PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,tamber_code>")
target_link_options(Tamber PRIVATE "LINKER:--version-script=${TAMBER_MODULE_EXPORTS}")
if(TAMBER_SANITIZE STREQUAL "")
  # Every symbol the module needs comes from a library it names (the sanitizer runtimes
  # leave theirs to the executable, so only the plain build checks).
  target_link_options(Tamber PRIVATE "LINKER:--no-undefined")
endif()
tamber_warnings(Tamber)
