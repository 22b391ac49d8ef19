# The accessible list and tree, screen key tables, pop-up menus, accessible
# names and the message box: the building blocks of every screen. Windows only
# in GUI builds.
if(QUELMO_GUI)
  add_library(quelmo_widgets STATIC
    ${CMAKE_CURRENT_LIST_DIR}/widgets/accessible_list.cpp
    ${CMAKE_CURRENT_LIST_DIR}/widgets/accessible_name.cpp
    ${CMAKE_CURRENT_LIST_DIR}/widgets/accessible_window.cpp
    ${CMAKE_CURRENT_LIST_DIR}/widgets/accessible_tree.cpp
    ${CMAKE_CURRENT_LIST_DIR}/widgets/key_table.cpp
    ${CMAKE_CURRENT_LIST_DIR}/widgets/message_box.cpp
    ${CMAKE_CURRENT_LIST_DIR}/widgets/popup_menu.cpp
    ${CMAKE_CURRENT_LIST_DIR}/widgets/row_event.cpp
    ${CMAKE_CURRENT_LIST_DIR}/widgets/view_common.cpp
  )
  target_include_directories(quelmo_widgets PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(quelmo_widgets PUBLIC deps::wx PRIVATE deps::gtk)
  target_precompile_headers(quelmo_widgets PRIVATE <wx/wx.h> <wx/dataview.h>)
endif()
