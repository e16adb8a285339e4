# The dialogs and the part of the dialog layer that is the same on every
# backend. A backend's build adds its own window-system sources to these.
set(TAVLO_DIALOG_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/abrindo.h
  ${CMAKE_CURRENT_LIST_DIR}/csalvando.h
  ${CMAKE_CURRENT_LIST_DIR}/about_dlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/align_app.cpp
  ${CMAKE_CURRENT_LIST_DIR}/align_dlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/status_wording.cpp
)
set(TAVLO_DIALOG_PLATFORM_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/platform/cdialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/platform/centring.cpp
  ${CMAKE_CURRENT_LIST_DIR}/platform/cfiledialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/platform/cwinapp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/platform/data_exchange.cpp
)
# Where the dialogs find their headers ("platform/cdialog.h", "resource.h").
set(TAVLO_DIALOG_INCLUDE_DIR ${CMAKE_CURRENT_LIST_DIR})
