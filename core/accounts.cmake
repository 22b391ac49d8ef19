# The account file: a plain-data pickle codec and the account record.
add_library(quelmo_accounts STATIC
  ${CMAKE_CURRENT_LIST_DIR}/pickle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/account_record.cpp)
target_include_directories(quelmo_accounts PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(quelmo_accounts PUBLIC quelmo_core_logic quelmo_platform PRIVATE deps::zlib)

# A libFuzzer target for the account-file decoder (clang only).
if(CMAKE_CXX_COMPILER_ID MATCHES Clang AND QUELMO_FUZZ)
  add_executable(fuzz_pickle
    ${CMAKE_CURRENT_LIST_DIR}/fuzz_pickle.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pickle.cpp)
  target_include_directories(fuzz_pickle PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(fuzz_pickle PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(fuzz_pickle PRIVATE -fsanitize=fuzzer,address,undefined)
endif()
