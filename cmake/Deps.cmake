# Every outside library, found once, as imported targets named deps::<name>.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

find_package(CURL REQUIRED)
find_package(simdjson REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(ZLIB REQUIRED)

pkg_check_modules(GUMBO REQUIRED IMPORTED_TARGET gumbo)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
pkg_check_modules(HUNSPELL REQUIRED IMPORTED_TARGET hunspell)
pkg_check_modules(SDL2MIXER REQUIRED IMPORTED_TARGET SDL2_mixer)
pkg_check_modules(SPEECHD REQUIRED IMPORTED_TARGET speech-dispatcher)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)

add_library(deps::simdjson ALIAS simdjson::simdjson)
add_library(deps::json ALIAS nlohmann_json::nlohmann_json)
add_library(deps::zlib ALIAS ZLIB::ZLIB)
add_library(deps::gumbo ALIAS PkgConfig::GUMBO)
add_library(deps::pcre2 ALIAS PkgConfig::PCRE2)
add_library(deps::hunspell ALIAS PkgConfig::HUNSPELL)
add_library(deps::sdlmixer ALIAS PkgConfig::SDL2MIXER)
add_library(deps::speechd ALIAS PkgConfig::SPEECHD)
add_library(deps::sodium ALIAS PkgConfig::SODIUM)
# libcurl is loaded when the first request is made (platform/http.cpp), so no
# target links it: only its header is built against.
add_library(deps_curl_headers INTERFACE)
target_include_directories(deps_curl_headers SYSTEM INTERFACE
  $<TARGET_PROPERTY:CURL::libcurl,INTERFACE_INCLUDE_DIRECTORIES>)
add_library(deps::curl_headers ALIAS deps_curl_headers)

# Boost.Beast and Boost.Asio (header-only), with Asio's C++20 coroutines.
find_path(QUELMO_BEAST_INCLUDE_DIR boost/beast.hpp)
if(QUELMO_BEAST_INCLUDE_DIR)
  add_library(deps_beast INTERFACE)
  target_include_directories(deps_beast SYSTEM INTERFACE ${QUELMO_BEAST_INCLUDE_DIR})
  target_compile_definitions(deps_beast INTERFACE BOOST_ASIO_NO_DEPRECATED BOOST_BEAST_USE_STD_STRING_VIEW)
  target_link_libraries(deps_beast INTERFACE Threads::Threads)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # This Asio looks for clang's coroutines only in libc++'s
    # <experimental/coroutine>; with libstdc++ they are in <coroutine>.
    target_compile_definitions(deps_beast INTERFACE BOOST_ASIO_HAS_CO_AWAIT BOOST_ASIO_HAS_STD_COROUTINE)
  endif()
  add_library(deps::beast ALIAS deps_beast)
endif()

# The GUI: wxWidgets on GTK 3, and GTK itself for the accessibility (ATK) names.
set(QUELMO_GUI ON CACHE BOOL "Build the parts with windows")
if(QUELMO_GUI)
  find_package(wxWidgets REQUIRED COMPONENTS core base)
  add_library(deps_wx INTERFACE)
  target_include_directories(deps_wx SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
  target_compile_definitions(deps_wx INTERFACE ${wxWidgets_DEFINITIONS})
  target_compile_options(deps_wx INTERFACE ${wxWidgets_CXX_FLAGS})
  target_link_libraries(deps_wx INTERFACE ${wxWidgets_LIBRARIES})
  add_library(deps::wx ALIAS deps_wx)
  pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
  add_library(deps::gtk ALIAS PkgConfig::GTK3)
endif()

# OpenCV ships no CMake config for the small packages; find its pieces by hand.
find_path(OPENCV_INCLUDE_DIR opencv2/imgcodecs.hpp PATH_SUFFIXES opencv4)
find_library(OPENCV_CORE_LIB opencv_core)
find_library(OPENCV_IMGPROC_LIB opencv_imgproc)
find_library(OPENCV_IMGCODECS_LIB opencv_imgcodecs)
if(OPENCV_INCLUDE_DIR AND OPENCV_CORE_LIB AND OPENCV_IMGPROC_LIB AND OPENCV_IMGCODECS_LIB)
  add_library(deps_opencv INTERFACE)
  target_include_directories(deps_opencv SYSTEM INTERFACE ${OPENCV_INCLUDE_DIR})
  target_link_libraries(deps_opencv INTERFACE ${OPENCV_IMGCODECS_LIB} ${OPENCV_IMGPROC_LIB} ${OPENCV_CORE_LIB})
  add_library(deps::opencv ALIAS deps_opencv)
endif()

if(QUELMO_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  # cpp-httplib (test servers only) is set up by tools/fake-reddit as quelmo_fake_httplib.
endif()
if(QUELMO_BENCH)
  find_package(benchmark REQUIRED)
endif()
