# Throughput of the HTML text model on the recorded bodies, beside the bare
# HTML parse. Included from bench/CMakeLists.txt.
if(TARGET quelmo_text_model AND TARGET benchmark::benchmark)
  add_executable(bench_text_model
    ${CMAKE_CURRENT_LIST_DIR}/bench_text_model.cpp
    ${CMAKE_SOURCE_DIR}/tests/text/model/cassettes.cpp)
  target_compile_definitions(bench_text_model PRIVATE
    QUELMO_CASSETTES_DIR="${CMAKE_SOURCE_DIR}/../shared/fixtures/reddit-cassettes")
  target_link_libraries(bench_text_model PRIVATE quelmo_text_model deps::gumbo deps::json benchmark::benchmark)
  # Timings mean little without optimisation.
  if(NOT CMAKE_BUILD_TYPE OR CMAKE_BUILD_TYPE STREQUAL "Debug")
    target_compile_options(bench_text_model PRIVATE -O2)
  endif()
endif()
