# Spell checking of typed texts, the suggestion dialog and the update check:
#   quelmo_core_spell      the wx-free spelling logic and the update check
#                          and download without windows
#   quelmo_core_spell_gui  the key hook and formatting menu of text fields,
#                          and the suggestion dialog (wx)
#   quelmo_core_update     the hidden checker frame, the offer dialog and the
#                          download window (wx)
if(TARGET quelmo_core_logic AND TARGET quelmo_platform AND TARGET quelmo_http)
  add_library(quelmo_core_spell STATIC
    ${CMAKE_CURRENT_LIST_DIR}/spelling.cpp
    ${CMAKE_CURRENT_LIST_DIR}/updator.cpp)
  target_include_directories(quelmo_core_spell PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(quelmo_core_spell PUBLIC quelmo_core_logic quelmo_platform quelmo_http Threads::Threads)

  if(QUELMO_GUI AND TARGET quelmo_core)
    # The prompts spell-check through these and they ask through the prompts,
    # so they are part of the core library itself; the two names stay for
    # the tests that use them.
    target_sources(quelmo_core PRIVATE
      ${CMAKE_CURRENT_LIST_DIR}/spell_menu.cpp
      ${CMAKE_CURRENT_LIST_DIR}/correction_dlg.cpp
      ${CMAKE_CURRENT_LIST_DIR}/updator_gui.cpp)
    target_link_libraries(quelmo_core PUBLIC quelmo_core_spell)
    if(TARGET quelmo_platform_gui)
      target_link_libraries(quelmo_core PUBLIC quelmo_platform_gui)
    endif()
    add_library(quelmo_core_spell_gui INTERFACE)
    target_link_libraries(quelmo_core_spell_gui INTERFACE quelmo_core)
    add_library(quelmo_core_update INTERFACE)
    target_link_libraries(quelmo_core_update INTERFACE quelmo_core)
  endif()
endif()
