# The read-only views: quick-navigation keys, the link and refresh menu, the
# information keys, the comment tree's row names, scrolling-mode speech and
# the quick comment view.
#   quelmo_text_views      the decisions, without windows
#   quelmo_text_views_gui  the wx side: field binder, menu, tree namer, text
#                          viewer dialog, timers (GUI builds only)
# They read the settings record g and the Reddit client's objects, so they are
# built when the core and the client are.
if(TARGET quelmo_text_model AND TARGET quelmo_reddit AND "core" IN_LIST QUELMO_MODULES
   AND EXISTS ${CMAKE_SOURCE_DIR}/core/logic.cmake)
  add_library(quelmo_text_views STATIC
    ${CMAKE_CURRENT_LIST_DIR}/navigation.cpp
    ${CMAKE_CURRENT_LIST_DIR}/link_menu.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tree_names.cpp
    ${CMAKE_CURRENT_LIST_DIR}/info_keys.cpp
    ${CMAKE_CURRENT_LIST_DIR}/scrolling.cpp
    ${CMAKE_CURRENT_LIST_DIR}/quick_comments.cpp)
  target_include_directories(quelmo_text_views PUBLIC ${CMAKE_SOURCE_DIR})
  # quelmo_core_logic is defined later (the core folder comes after this
  # one); the name is resolved when the build is generated.
  target_link_libraries(quelmo_text_views PUBLIC
    quelmo_text_model quelmo_text_templates quelmo_reddit quelmo_core_logic quelmo_platform)

  if(QUELMO_GUI)
    add_library(quelmo_text_views_gui STATIC
      ${CMAKE_CURRENT_LIST_DIR}/navigation_gui.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tree_names_gui.cpp
      ${CMAKE_CURRENT_LIST_DIR}/viewer_dlg.cpp
      ${CMAKE_CURRENT_LIST_DIR}/scrolling_gui.cpp)
    target_include_directories(quelmo_text_views_gui PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(quelmo_text_views_gui PUBLIC quelmo_text_views quelmo_widgets deps::wx)
    target_precompile_headers(quelmo_text_views_gui PRIVATE <wx/wx.h>)
  endif()
endif()
