# Adding accounts, signing in, closing and logging out.
#   quelmo_accounts_logic  the wx-free rules: texts, greeting, feed choice,
#                          home-list fix-up, logout reset, OAuth state, the
#                          Reddit client's settings and the replaceable hooks
#   the Mywin members go into quelmo_core when the home screen is built too
#   (signing in ends on it, logging out leaves it)
if(TARGET quelmo_accounts AND TARGET quelmo_reddit)
  add_library(quelmo_accounts_logic STATIC ${CMAKE_CURRENT_LIST_DIR}/signin_logic.cpp)
  target_include_directories(quelmo_accounts_logic PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(quelmo_accounts_logic
    PUBLIC quelmo_accounts quelmo_core_logic quelmo_reddit
    PRIVATE deps::json deps::sodium)

  if(QUELMO_GUI AND TARGET quelmo_core AND "home" IN_LIST QUELMO_MODULES)
    target_sources(quelmo_core PRIVATE
      ${CMAKE_CURRENT_LIST_DIR}/signin.cpp
      ${CMAKE_CURRENT_LIST_DIR}/logout.cpp)
    target_compile_definitions(quelmo_core PRIVATE QUELMO_ACCOUNT_FLOW=1)
    target_link_libraries(quelmo_core PUBLIC quelmo_accounts_logic)
  endif()
endif()
