# Fails when the program at PROGRAM loads, at exec, a library it loads on
# first use instead. LDD: the ldd program (it lists the libraries the dynamic
# loader maps at exec, the program's and theirs, without running the program).
execute_process(COMMAND ${LDD} ${PROGRAM} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "libc\\.so\\.6")
  message(FATAL_ERROR "ldd could not list the libraries of ${PROGRAM}: ${err}")
endif()

# Library name pattern, and what loads it when it is needed.
set(later
  "libcurl\\.so"               "the first HTTP request (platform/http.cpp)"
  "libSDL2-2\\.0\\.so"         "opening the sound output (platform/services_audio.cpp)"
  "libSDL2_mixer-2\\.0\\.so"   "opening the sound output (platform/services_audio.cpp)"
  "libopencv_imgcodecs\\.so"   "the first text recognition (the image-steps module)")
set(found "")
list(LENGTH later n)
math(EXPR last "${n} - 1")
foreach(i RANGE 0 ${last} 2)
  math(EXPR j "${i} + 1")
  list(GET later ${i} pattern)
  list(GET later ${j} when)
  string(REGEX MATCH "[^\n\t ]*${pattern}[^\n\t ]*" lib "${out}")
  if(lib)
    string(APPEND found "\n  ${lib}, which should load at ${when}")
  endif()
endforeach()
if(found)
  message(FATAL_ERROR "${PROGRAM} loads at exec:${found}")
endif()
