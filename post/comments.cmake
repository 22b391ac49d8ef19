# What the post screen does with its comments: refresh, the comment viewer and
# "Load more" rows, replies, reports, deletes, votes and the post information
# menu.
#   quelmo_post_comments_logic  wx-free: refreshed texts, the merge of fetched
#                               comments, the viewer's texts, vote rules, the
#                               information menu's items
#   the Mywin members (post/mywin_comments.inc) go into quelmo_core
if(TARGET quelmo_post_logic)
  add_library(quelmo_post_comments_logic STATIC ${CMAKE_CURRENT_LIST_DIR}/comment_actions.cpp)
  target_include_directories(quelmo_post_comments_logic PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(quelmo_post_comments_logic PUBLIC quelmo_post_logic PRIVATE deps::json)

  if(QUELMO_GUI AND TARGET quelmo_core AND TARGET quelmo_text_views_gui)
    set(_quelmo_comment_sources
      ${CMAKE_CURRENT_LIST_DIR}/comment_screen.cpp
      ${CMAKE_CURRENT_LIST_DIR}/comment_replies.cpp
      ${CMAKE_CURRENT_LIST_DIR}/post_info_menu.cpp)
    target_sources(quelmo_core PRIVATE ${_quelmo_comment_sources})
    target_link_libraries(quelmo_core PUBLIC quelmo_post_comments_logic)
    target_compile_definitions(quelmo_core PUBLIC QUELMO_POST_COMMENTS=1)
    # "View subreddit." and "View author submissions." open the post list
    # when the program has it.
    if(TARGET quelmo_browse_logic)
      set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/post_info_menu.cpp
        TARGET_DIRECTORY quelmo_core PROPERTIES COMPILE_DEFINITIONS QUELMO_POST_LIST_BUILT=1)
    endif()
  endif()
endif()
