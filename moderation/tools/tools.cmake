# The moderation tools: the moderator's dialogs and their openers.
#   quelmo_modtools_logic  wx-free rules: required fields, what a removal,
#                          ban, note, flair template, collection and rule
#                          send, note categories and lines, ban durations,
#                          the rule editor's record and buttons, and the
#                          pairing of a user flair template with its subreddit
#   the dialogs and openers go into quelmo_core, whose users see QUELMO_MODTOOLS
if(TARGET quelmo_reddit)
  add_library(quelmo_modtools_logic STATIC ${CMAKE_CURRENT_LIST_DIR}/modtools_logic.cpp)
  target_include_directories(quelmo_modtools_logic PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(quelmo_modtools_logic PUBLIC quelmo_reddit PRIVATE deps::json)

  if(QUELMO_GUI AND TARGET quelmo_core AND TARGET quelmo_browse_logic)
    target_sources(quelmo_core PRIVATE
      ${CMAKE_CURRENT_LIST_DIR}/modtools_dialogs.cpp
      ${CMAKE_CURRENT_LIST_DIR}/modtools.cpp
      ${CMAKE_CURRENT_LIST_DIR}/mywin_modtools.cpp)
    target_link_libraries(quelmo_core PUBLIC quelmo_modtools_logic quelmo_browse_logic)
    # The members of moderation/tools/mywin_modtools.inc exist only in builds
    # that define them.
    target_compile_definitions(quelmo_core PUBLIC QUELMO_MODTOOLS=1)
  endif()
endif()
