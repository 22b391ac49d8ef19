# Services between the program and the desktop (see services.h):
#   quelmo_platform      speech, sounds, data protection, signature checks,
#                        spelling, folders, program start and the test recorders; no wx
#   quelmo_platform_gui  notifications, clipboard and the system shell (wx)
add_library(quelmo_platform STATIC
  ${CMAKE_CURRENT_LIST_DIR}/services_registry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/services_env.cpp
  ${CMAKE_CURRENT_LIST_DIR}/services_speech.cpp
  ${CMAKE_CURRENT_LIST_DIR}/services_audio.cpp
  ${CMAKE_CURRENT_LIST_DIR}/services_crypto.cpp
  ${CMAKE_CURRENT_LIST_DIR}/services_spawn.cpp
  ${CMAKE_CURRENT_LIST_DIR}/spell.cpp
  ${CMAKE_CURRENT_LIST_DIR}/recorders.cpp)
target_link_libraries(quelmo_platform
  PUBLIC Threads::Threads
  PRIVATE deps::speechd deps::sodium deps::hunspell ${CMAKE_DL_LIBS})
# SDL and SDL2_mixer are loaded when the sound output opens (see
# services_audio.cpp): only their headers are used here.
target_include_directories(quelmo_platform SYSTEM PRIVATE
  $<TARGET_PROPERTY:PkgConfig::SDL2MIXER,INTERFACE_INCLUDE_DIRECTORIES>)
target_compile_options(quelmo_platform PRIVATE $<TARGET_PROPERTY:PkgConfig::SDL2MIXER,INTERFACE_COMPILE_OPTIONS>)
# The publisher's signing key, a build setting; QUELMO_PUBLISHER_KEY in the
# environment wins at run time.
target_compile_definitions(quelmo_platform PRIVATE QUELMO_PUBLISHER_KEY="${QUELMO_PUBLISHER_KEY}")

if(QUELMO_GUI)
  add_library(quelmo_platform_gui STATIC ${CMAKE_CURRENT_LIST_DIR}/services_gui.cpp)
  target_link_libraries(quelmo_platform_gui PUBLIC quelmo_platform PRIVATE deps::wx)
endif()
