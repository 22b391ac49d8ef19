# The account file: a plain-data pickle codec and the account record.
add_library(quelmo_accounts STATIC
  ${CMAKE_CURRENT_LIST_DIR}/pickle.cpp)
target_include_directories(quelmo_accounts PUBLIC ${CMAKE_SOURCE_DIR})
