# Qt Test programs of the client services with widgets or models, and the main() that Qt Test
# programs share: it runs the notification loop and gives the process a data folder.
add_library(tamber_qtest_main STATIC QtTestMain.cpp)
target_include_directories(tamber_qtest_main PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(tamber_qtest_main PUBLIC corvel tamber_test_support Qt5::Test Qt5::Widgets)
tamber_warnings(tamber_qtest_main)

# Registers a Qt Test program of that main() with CTest, on the offscreen platform.
function(tamber_add_qtest target)
  add_test(NAME ${target} COMMAND ${target})
  # Qt's own locks are invisible to the thread checker: reports wholly inside Qt are left out.
  set_tests_properties(${target} PROPERTIES
    TIMEOUT 300
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    ENVIRONMENT_MODIFICATION "TSAN_OPTIONS=string_append: ignore_noninstrumented_modules=1")
endfunction()

add_executable(quenvale_widget_tests
  HostResourcesTest.cpp
  InformationMgrTest.cpp
  IUpgradeServerManagerModelTest.cpp)
set_target_properties(quenvale_widget_tests PROPERTIES AUTOMOC ON)
target_link_libraries(quenvale_widget_tests PRIVATE quenvale tamber_qtest_main tamber_test_support)
tamber_warnings(quenvale_widget_tests)
tamber_add_qtest(quenvale_widget_tests)
