# The management page: the frame with its form and commands, and the wrapper through which
# the host reaches the page (at the top of the source tree). The headers are listed so that
# AUTOMOC finds their Q_OBJECT classes.
target_sources(tamber_code PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/UiUpgradeServerMgrFrame.h
  ${CMAKE_CURRENT_SOURCE_DIR}/UiUpgradeServerMgrFrame.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/UpgradeServerMgrFrame.h
  ${CMAKE_CURRENT_SOURCE_DIR}/UpgradeServerMgrFrame.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/UpgradeServerMgrFrameCommands.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/../AbstractManagerUI.h
  ${CMAKE_CURRENT_SOURCE_DIR}/../AbstractManagerUI.cpp)
target_link_libraries(tamber_code PUBLIC guitoolkit quenvale Qt5::Widgets)
