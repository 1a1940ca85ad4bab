# The client services with widgets or models: the information notices and the last-error box,
# the host's list model of upgrade servers, and the host's Qt resources (the page's style sheet,
# icons and busy animation), which load with this library. The headers are listed so that
# AUTOMOC finds their Q_OBJECT classes.
find_package(Qt5 5.15 REQUIRED COMPONENTS Network)
qt5_add_resources(QUENVALE_RESOURCES ${CMAKE_CURRENT_SOURCE_DIR}/resources/OrvaneDesk.qrc)
target_sources(quenvale PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/quenvale/InformationMgr.h
  ${CMAKE_CURRENT_SOURCE_DIR}/quenvale/InformationNotice.h
  ${CMAKE_CURRENT_SOURCE_DIR}/quenvale/IUpgradeServerManagerModel.h
  ${CMAKE_CURRENT_SOURCE_DIR}/quenvale/LastErrorBox.h
  ${CMAKE_CURRENT_SOURCE_DIR}/quenvale/UpgradeServerNodeParam.h
  ${CMAKE_CURRENT_SOURCE_DIR}/src/InformationMgr.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/InformationNotice.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/IUpgradeServerManagerModel.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/LastErrorBox.cpp
  ${QUENVALE_RESOURCES})
target_link_libraries(quenvale PUBLIC Qt5::Widgets PRIVATE Qt5::Network)
