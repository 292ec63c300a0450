# Helpers shared by every folder's CMakeLists.txt.

# Standard-library precompiled header shared by the engine libraries.
set(KV_PCH_HEADERS <string> <string_view> <vector> <map> <unordered_map> <memory> <sstream>
    <functional> <algorithm> <cstdint> <cstring> <cstdio> <cmath>)

# kv_add_library(<target> SOURCES ... [DEPS ...] [PUBLIC_DEPS ...])
# One static library per folder; the source root is on the include path so that headers
# are included as "<folder>/Name.h". Engine libraries (kv_*) among the dependencies are
# remembered, so that programs can link the whole closure whole-archive.
function(kv_add_library target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PUBLIC_DEPS" ${ARGN})
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${KV_ROOT})
  target_link_libraries(${target} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_DEPS})
  target_precompile_headers(${target} PRIVATE ${KV_PCH_HEADERS})
  set(engine)
  foreach(lib ${ARG_PUBLIC_DEPS} ${ARG_DEPS})
    if(lib MATCHES "^kv_")
      list(APPEND engine ${lib})
    endif()
  endforeach()
  set_property(TARGET ${target} PROPERTY KV_ENGINE_DEPS "${engine}")
endfunction()

# kv_engine_closure(<out-var> <lib>...): the libraries with every engine library they
# depend on, directly or not.
function(kv_engine_closure out)
  set(result)
  set(queue ${ARGN})
  while(queue)
    list(POP_FRONT queue lib)
    if(NOT lib IN_LIST result)
      list(APPEND result ${lib})
      get_property(deps TARGET ${lib} PROPERTY KV_ENGINE_DEPS)
      list(APPEND queue ${deps})
    endif()
  endwhile()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# kv_link_engine(<target> <lib>...): links the engine libraries and everything they need;
# every engine library goes in whole, so that no static registration is dropped.
function(kv_link_engine target)
  kv_engine_closure(closure ${ARGN})
  set(files)
  foreach(lib ${closure})
    list(APPEND files $<TARGET_FILE:${lib}>)
  endforeach()
  target_link_libraries(${target} PRIVATE -Wl,--whole-archive ${files} -Wl,--no-whole-archive ${closure})
endfunction()

# kv_add_test(<name> SOURCES ... LIBS ... [EXTRA ...] [TIMEOUT s])
# One GoogleTest executable per folder.
function(kv_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;EXTRA" ${ARGN})
  find_package(GTest REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  kv_link_engine(${name} ${ARG_LIBS})
  target_link_libraries(${name} PRIVATE ${ARG_EXTRA} GTest::gmock GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${KV_ROOT} ${KV_ROOT}/tests)
  target_compile_definitions(${name} PRIVATE KV_TEST_DATA_DIR="${KV_ROOT}/tests/data"
                                             KV_DATA_DIR="${KV_ROOT}/data")
  target_precompile_headers(${name} PRIVATE ${KV_PCH_HEADERS} <gtest/gtest.h>)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1 WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
endfunction()

# kv_add_bench(<name> SOURCES ... LIBS ...)
function(kv_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  kv_link_engine(${name} ${ARG_LIBS})
  target_link_libraries(${name} PRIVATE benchmark::benchmark Threads::Threads)
endfunction()

# kv_add_program(<name> SOURCES ... LIBS ...): a program of the project.
function(kv_add_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  kv_link_engine(${name} ${ARG_LIBS})
  target_link_libraries(${name} PRIVATE Threads::Threads)
endfunction()
