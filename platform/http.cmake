# The HTTP client (libcurl), no wx.
if(NOT TARGET quelmo_http)
  add_library(quelmo_http STATIC ${CMAKE_CURRENT_LIST_DIR}/http.cpp)
  target_link_libraries(quelmo_http PUBLIC deps::curl Threads::Threads)
endif()
