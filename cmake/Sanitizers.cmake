# Applies the chosen sanitizer to everything the build compiles and links.
if(TAMBER_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(TAMBER_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
elseif(NOT TAMBER_SANITIZE STREQUAL "")
  message(FATAL_ERROR "TAMBER_SANITIZE must be thread, address or empty")
endif()

# The fuzz build (clang only, fuzz/) compiles everything with the fuzzer's coverage and with
# AddressSanitizer and UndefinedBehaviorSanitizer, so that the fuzz targets can link the
# layers' libraries and the core library as they are.
if(TAMBER_BUILD_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  if(NOT TAMBER_SANITIZE STREQUAL "")
    message(FATAL_ERROR "TAMBER_BUILD_FUZZ brings its own sanitizers: leave TAMBER_SANITIZE empty")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
