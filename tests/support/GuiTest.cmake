# GUI tests: real windows under Xvfb. Include this file from a test folder's
# CMakeLists.txt (inside `if(QUELMO_GUI)`):
#
#   include(${CMAKE_SOURCE_DIR}/tests/support/GuiTest.cmake)
#   quelmo_add_gui_test(my_screen_tests a_test.cpp b_test.cpp LIBS my_lib TIMEOUT 120)
#
# The test program gets the GUI test main (toolkit started once, event loop
# active) and tests/support/gui_test.h; each test case becomes a CTest test
# labelled "gui" that starts an X server of its own (Xvfb), so these tests run
# side by side. Other window tests hold the "display" lock and share the one
# display of the run. Run them under
#   dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24" ctest ...
include_guard(GLOBAL)

if(QUELMO_GUI AND QUELMO_TESTS AND NOT TARGET quelmo_gui_test_main)
  # The helpers alone (for test programs with a main of their own)...
  add_library(quelmo_gui_test_support STATIC ${CMAKE_CURRENT_LIST_DIR}/gui_test.cpp)
  target_include_directories(quelmo_gui_test_support PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(quelmo_gui_test_support PUBLIC deps::wx PRIVATE deps::gtk)
  # ...and with the GoogleTest main.
  add_library(quelmo_gui_test_main STATIC ${CMAKE_CURRENT_LIST_DIR}/gui_test_main.cpp)
  target_link_libraries(quelmo_gui_test_main PUBLIC quelmo_gui_test_support GTest::gtest)
  # wx and GoogleTest headers dominate a window test's compile time: they are
  # precompiled once here and every window-test program reuses them.
  add_library(quelmo_gui_test_pch OBJECT ${CMAKE_CURRENT_LIST_DIR}/gui_test_pch.cpp)
  target_link_libraries(quelmo_gui_test_pch PRIVATE quelmo_gui_test_main)
  target_precompile_headers(quelmo_gui_test_pch PRIVATE <wx/wx.h> <gtest/gtest.h>)
endif()

# quelmo_add_gui_test(<name> <sources>... [LIBS <libs>...] [TIMEOUT <seconds>])
function(quelmo_add_gui_test name)
  if(NOT TARGET quelmo_gui_test_main)
    # A build without windows (QUELMO_GUI off) has no GUI tests.
    return()
  endif()
  cmake_parse_arguments(ARG "" "TIMEOUT" "LIBS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 60)
  endif()
  # The shared fixtures (tests/<area>/gui/<name>_fixture.cpp) are compiled
  # once for all the programs that use them. They see the main window's
  # class as the program defines it, so they take quelmo_core's definitions.
  set(_sources "")
  foreach(src IN LISTS ARG_UNPARSED_ARGUMENTS)
    get_filename_component(_abs "${src}" ABSOLUTE)
    if(_abs MATCHES "^${CMAKE_SOURCE_DIR}/tests/[a-z_]+/gui/([a-z_]+_fixture)\\.cpp$")
      set(_lib quelmo_gui_${CMAKE_MATCH_1})
      if(NOT TARGET ${_lib})
        add_library(${_lib} OBJECT ${_abs})
        target_link_libraries(${_lib} PRIVATE quelmo_gui_test_main ${ARG_LIBS})
        if(TARGET quelmo_core)
          target_link_libraries(${_lib} PRIVATE quelmo_core)
        endif()
        target_compile_definitions(${_lib} PRIVATE QUELMO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
        target_precompile_headers(${_lib} REUSE_FROM quelmo_gui_test_pch)
      endif()
      list(APPEND _sources $<TARGET_OBJECTS:${_lib}>)
    else()
      list(APPEND _sources ${src})
    endif()
  endforeach()
  add_executable(${name} ${_sources})
  target_link_libraries(${name} PRIVATE quelmo_gui_test_main ${ARG_LIBS})
  target_precompile_headers(${name} REUSE_FROM quelmo_gui_test_pch)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS gui TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT QUELMO_TEST_OWN_DISPLAY=1)
endfunction()
