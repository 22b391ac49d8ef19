# The HTTP client, no wx. libcurl is loaded with dlopen on the first request.
if(NOT TARGET quelmo_http)
  add_library(quelmo_http STATIC ${CMAKE_CURRENT_LIST_DIR}/http.cpp)
  target_link_libraries(quelmo_http PUBLIC Threads::Threads PRIVATE deps::curl_headers ${CMAKE_DL_LIBS})
endif()
