# Warnings are errors in the project's own code.
function(tamber_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  if(TAMBER_SANITIZE STREQUAL "thread" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # Boost.Asio uses std::atomic_thread_fence, which GCC's -Wtsan reports as unsupported.
    target_compile_options(${target} PRIVATE -Wno-error=tsan)
  endif()
endfunction()
