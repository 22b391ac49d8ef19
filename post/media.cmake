# The post screen's media links, live-thread and unsave buttons, and the text
# recognition of a post's image.
#   quelmo_media_logic  wx-free: the media link, the player's arguments, the
#                       live-thread toggle, the image steps (OpenCV), the
#                       request to the recognition service and its answer
#   the Mywin members (post/mywin_media.inc) go into quelmo_core
set(QUELMO_OCR_URL "" CACHE STRING
    "The text-recognition service's address (empty: the maker's web host + /ocr/test.php)")

if(TARGET quelmo_post_logic AND TARGET deps::opencv)
  add_library(quelmo_media_logic STATIC
    ${CMAKE_CURRENT_LIST_DIR}/media_logic.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ocr_logic.cpp)
  target_include_directories(quelmo_media_logic PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(quelmo_media_logic PUBLIC quelmo_core_logic quelmo_reddit quelmo_text_templates
                        PRIVATE deps::json ${CMAKE_DL_LIBS})
  # The image steps and the image libraries they need (OpenCV brings GDAL and
  # some fifty more libraries) are a module loaded at the first recognition,
  # so they cost nothing at start. It is built beside the program, which
  # looks for it there; the tests find it where the build put it.
  add_library(quelmo_image_steps MODULE ${CMAKE_CURRENT_LIST_DIR}/image_steps.cpp)
  target_include_directories(quelmo_image_steps PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(quelmo_image_steps PRIVATE deps::opencv)
  set_target_properties(quelmo_image_steps PROPERTIES OUTPUT_NAME quelmo-image-steps
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/core)
  add_dependencies(quelmo_media_logic quelmo_image_steps)
  set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/ocr_logic.cpp PROPERTIES
    COMPILE_DEFINITIONS "QUELMO_OCR_URL_DEFAULT=\"${QUELMO_OCR_URL}\";QUELMO_IMAGE_STEPS_BUILT=\"${CMAKE_BINARY_DIR}/core/libquelmo-image-steps.so\"")

  if(QUELMO_GUI AND TARGET quelmo_core AND TARGET quelmo_text_views_gui)
    target_sources(quelmo_core PRIVATE
      ${CMAKE_CURRENT_LIST_DIR}/media_screen.cpp
      ${CMAKE_CURRENT_LIST_DIR}/ocr_screen.cpp)
    target_link_libraries(quelmo_core PUBLIC quelmo_media_logic)
    # The members of post/mywin_media.inc exist only in builds that define them.
    target_compile_definitions(quelmo_core PUBLIC QUELMO_POST_MEDIA=1)
  endif()
endif()
