# Qt Test program of the management page (form, button rules, sorting, search, commands) and
# of its wrapper and creation, on the engine with the transport library's scripted stand-in
# (its definitions win over the library's).
add_executable(ui_frame_tests
  FramePage.cpp
  FrameTestEngine.cpp
  ModalDriver.cpp
  UpgradeServerMgrFrameTest.cpp
  UpgradeServerMgrFrameCommandsTest.cpp
  AbstractManagerUITest.cpp
  ${PROJECT_SOURCE_DIR}/tests/logical/NetworkComm/WebSocket/ScriptedTransport.cpp)
set_target_properties(ui_frame_tests PROPERTIES AUTOMOC ON)
target_include_directories(ui_frame_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/logical/NetworkComm/WebSocket)
target_link_libraries(ui_frame_tests PRIVATE
  tamber_code tamber_engine_test_support tamber_host_test_support tamber_qtest_main tamber_test_support)
tamber_warnings(ui_frame_tests)
tamber_add_qtest(ui_frame_tests)
