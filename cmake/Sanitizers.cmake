# Optional instrumented builds (clang from Debian):
#   TAGWISE_SANITIZE  AddressSanitizer and UndefinedBehaviorSanitizer on
#                     everything; any finding ends the program.
#   TAGWISE_FUZZ      coverage for libFuzzer on everything and the fuzz
#                     targets of fuzz/ (clang only; gcc builds ignore it).
option(TAGWISE_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(TAGWISE_FUZZ "Build the libFuzzer targets (clang only)" OFF)

if(TAGWISE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

if(TAGWISE_FUZZ)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_compile_options(-fsanitize=fuzzer-no-link)
  else()
    message(STATUS "TAGWISE_FUZZ needs clang; the fuzz targets are not built")
  endif()
endif()
