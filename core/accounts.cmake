# The account file: a plain-data pickle codec and the account record.
add_library(quelmo_accounts STATIC
  ${CMAKE_CURRENT_LIST_DIR}/pickle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/account_record.cpp)
target_include_directories(quelmo_accounts PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(quelmo_accounts PUBLIC quelmo_core_logic quelmo_platform PRIVATE deps::zlib)
