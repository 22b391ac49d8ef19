# The moderation panel of a subreddit: its categories and item list, item
# activation, settings editing, flair and removal-reason menus, item keys and
# the conversation, report and ban screens.
#   quelmo_modpanel_logic  wx-free rules: categories and their action rows,
#                          row texts, the settings list and update, move
#                          orders, the lines of the detail screens
#   the Mywin members of these screens go into quelmo_core
if(TARGET quelmo_reddit AND TARGET quelmo_core_logic AND TARGET quelmo_text_templates)
  add_library(quelmo_modpanel_logic STATIC ${CMAKE_CURRENT_LIST_DIR}/modpanel_logic.cpp
    ${CMAKE_CURRENT_LIST_DIR}/modpanel_requests.cpp)
  target_include_directories(quelmo_modpanel_logic PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(quelmo_modpanel_logic PUBLIC quelmo_core_logic quelmo_reddit quelmo_text_templates
                        PRIVATE deps::json)

  if(QUELMO_GUI AND TARGET quelmo_core AND TARGET quelmo_text_views_gui AND TARGET quelmo_browse_logic)
    target_sources(quelmo_core PRIVATE
      ${CMAKE_CURRENT_LIST_DIR}/modpanel_screen.cpp
      ${CMAKE_CURRENT_LIST_DIR}/modpanel_items.cpp
      ${CMAKE_CURRENT_LIST_DIR}/modpanel_details.cpp)
    target_link_libraries(quelmo_core PUBLIC quelmo_modpanel_logic quelmo_text_views_gui quelmo_browse_logic)
    # The members of moderation/panel/mywin_modpanel.inc exist only in
    # builds that define them.
    target_compile_definitions(quelmo_core PUBLIC QUELMO_MODPANEL=1)
  endif()
endif()
