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

  if(QUELMO_GUI AND TARGET quelmo_widgets)
    add_library(quelmo_core_spell_gui STATIC
      ${CMAKE_CURRENT_LIST_DIR}/spell_menu.cpp
      ${CMAKE_CURRENT_LIST_DIR}/correction_dlg.cpp)
    target_include_directories(quelmo_core_spell_gui PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(quelmo_core_spell_gui PUBLIC quelmo_core_spell quelmo_widgets deps::wx)
    if(TARGET quelmo_core)
      # `ask` for the two texts of a link.
      target_link_libraries(quelmo_core_spell_gui PUBLIC quelmo_core)
    endif()
    target_precompile_headers(quelmo_core_spell_gui PRIVATE <wx/wx.h>)

    if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/updator_gui.cpp)
      add_library(quelmo_core_update STATIC ${CMAKE_CURRENT_LIST_DIR}/updator_gui.cpp)
      target_include_directories(quelmo_core_update PUBLIC ${CMAKE_SOURCE_DIR})
      target_link_libraries(quelmo_core_update PUBLIC quelmo_core_spell quelmo_widgets deps::wx)
      if(TARGET quelmo_platform_gui)
        target_link_libraries(quelmo_core_update PUBLIC quelmo_platform_gui)
      endif()
      target_precompile_headers(quelmo_core_update REUSE_FROM quelmo_core_spell_gui)
    endif()
  endif()
endif()
