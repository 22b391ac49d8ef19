# The HTTP client (libcurl), no wx.
add_library(quelmo_http STATIC ${CMAKE_CURRENT_LIST_DIR}/http.cpp)
target_link_libraries(quelmo_http PUBLIC deps::curl Threads::Threads)
