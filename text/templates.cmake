# Item templates, dates and profile text, markdown conversion: pure logic,
# no windows. The templates read the Reddit client's objects and the user's
# templates in the settings record g, so they join the library when the
# client and the core are built.
add_library(quelmo_text_templates STATIC
  ${CMAKE_CURRENT_LIST_DIR}/regex.cpp
  ${CMAKE_CURRENT_LIST_DIR}/markdown.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dates.cpp)
target_link_libraries(quelmo_text_templates PRIVATE deps::pcre2)
if(TARGET quelmo_reddit AND TARGET quelmo_core_logic)
  target_sources(quelmo_text_templates PRIVATE ${CMAKE_CURRENT_LIST_DIR}/templates.cpp)
  target_link_libraries(quelmo_text_templates PUBLIC quelmo_reddit quelmo_core_logic PRIVATE deps::json)
endif()

# A libFuzzer target for the markdown conversion (clang only).
if(CMAKE_CXX_COMPILER_ID MATCHES Clang AND QUELMO_FUZZ)
  add_executable(fuzz_markdown
    ${CMAKE_CURRENT_LIST_DIR}/fuzz_markdown.cpp
    ${CMAKE_CURRENT_LIST_DIR}/markdown.cpp
    ${CMAKE_CURRENT_LIST_DIR}/regex.cpp)
  target_compile_options(fuzz_markdown PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(fuzz_markdown PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(fuzz_markdown PRIVATE deps::pcre2)
endif()
