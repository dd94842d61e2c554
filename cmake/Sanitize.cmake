# Sanitizer builds. Every target, the libraries included, is instrumented so that a fault
# is caught where it happens; any report ends the program.
set(QUINDLE_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all
    -fno-omit-frame-pointer)
if(QUINDLE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "QUINDLE_FUZZ needs clang (libFuzzer), e.g. -DCMAKE_CXX_COMPILER=clang++-14")
  endif()
  # Coverage for the fuzzer in every library; only the fuzz targets link libFuzzer's main.
  add_compile_options(${QUINDLE_SANITIZER_FLAGS} -fsanitize=fuzzer-no-link -g)
  add_link_options(-fsanitize=address,undefined)
elseif(QUINDLE_SANITIZE)
  add_compile_options(${QUINDLE_SANITIZER_FLAGS} -g)
  add_link_options(-fsanitize=address,undefined)
endif()
