# What every clang-built fuzz project shares: C++20, the source root, threads, the sanitizer
# flags and kv_fuzz_target. Included by each project's CMakeLists.txt after project().
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
if(NOT KV_ROOT)
  message(FATAL_ERROR "KV_ROOT must name the source root")
endif()
find_package(Threads REQUIRED)

set(KV_FUZZ_FLAGS -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
# The flags of a static library that fuzz targets link whole.
set(KV_FUZZ_LIBRARY_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer)

# A libFuzzer executable <name> of the sources after the name.
function(kv_fuzz_target name)
  add_executable(${name} ${ARGN})
  target_include_directories(${name} PRIVATE ${KV_ROOT} ${KV_ROOT}/tests ${KV_ROOT}/tests/fuzz)
  target_compile_options(${name} PRIVATE ${KV_FUZZ_FLAGS} -Wall -Wextra)
  target_link_options(${name} PRIVATE ${KV_FUZZ_FLAGS})
  target_link_libraries(${name} PRIVATE Threads::Threads)
endfunction()

# A static library of readers that several fuzz targets link whole.
function(kv_fuzz_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${KV_ROOT} ${KV_ROOT}/tests)
  target_compile_options(${name} PUBLIC ${KV_FUZZ_LIBRARY_FLAGS} -Wall -Wextra)
  target_link_libraries(${name} PUBLIC Threads::Threads)
endfunction()

# A libFuzzer executable <name> of <source> over the whole of the library <library>.
function(kv_fuzz_target_over name source library)
  add_executable(${name} ${source})
  target_compile_options(${name} PRIVATE ${KV_FUZZ_FLAGS})
  target_link_options(${name} PRIVATE ${KV_FUZZ_FLAGS})
  target_link_libraries(${name} PRIVATE -Wl,--whole-archive ${library} -Wl,--no-whole-archive)
endfunction()
