# The HTML text model, its renderings and the post body text: pure logic,
# no windows. Reading a post object of the Reddit client joins the library
# when the client's objects are there.
add_library(quelmo_text_model STATIC
  ${CMAKE_CURRENT_LIST_DIR}/webhandler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/post_text.cpp)
target_include_directories(quelmo_text_model PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(quelmo_text_model PRIVATE deps::gumbo)
if(EXISTS ${CMAKE_SOURCE_DIR}/reddit/objects.h)
  target_sources(quelmo_text_model PRIVATE ${CMAKE_CURRENT_LIST_DIR}/post_text_reddit.cpp)
  target_link_libraries(quelmo_text_model PRIVATE deps::json)
  if(TARGET quelmo_reddit)
    target_link_libraries(quelmo_text_model PUBLIC quelmo_reddit)
  endif()
endif()

# A libFuzzer target for the HTML text model (clang only).
if(CMAKE_CXX_COMPILER_ID MATCHES Clang AND QUELMO_FUZZ)
  add_executable(fuzz_webhandler
    ${CMAKE_CURRENT_LIST_DIR}/fuzz_webhandler.cpp
    ${CMAKE_CURRENT_LIST_DIR}/webhandler.cpp)
  target_compile_options(fuzz_webhandler PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(fuzz_webhandler PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(fuzz_webhandler PRIVATE deps::gumbo)
endif()
