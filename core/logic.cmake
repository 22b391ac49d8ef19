# The wx-free application core: the state record g, the background
# scheduler, failure texts and error reports, the message-box service,
# the marker file and the two tables.
add_library(quelmo_core_logic STATIC
  ${CMAKE_CURRENT_LIST_DIR}/wxg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scheduler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/errors_report.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ui_services.cpp
  ${CMAKE_CURRENT_LIST_DIR}/marker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/live_streams.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prefs_table.cpp)
target_include_directories(quelmo_core_logic PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(quelmo_core_logic PRIVATE deps::json PUBLIC Threads::Threads)
if(TARGET quelmo_platform)
  target_link_libraries(quelmo_core_logic PUBLIC quelmo_platform)
endif()
if(TARGET quelmo_reddit)
  target_link_libraries(quelmo_core_logic PUBLIC quelmo_reddit)
endif()
# Build settings; each is overridable at run time by the environment
# variable of the same name.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/wxg.cpp PROPERTIES COMPILE_DEFINITIONS
  "QUELMO_MAKER_HOST_DEFAULT=\"${QUELMO_MAKER_HOST}\";QUELMO_CLIENT_ID_DEFAULT=\"${QUELMO_CLIENT_ID}\";QUELMO_CLIENT_SECRET_DEFAULT=\"${QUELMO_CLIENT_SECRET}\"")
