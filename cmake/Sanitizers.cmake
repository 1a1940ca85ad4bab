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
