# Helpers shared by every folder's CMakeLists.txt.

# Standard-library precompiled header shared by the engine libraries.
set(KV_PCH_HEADERS <string> <string_view> <vector> <map> <unordered_map> <memory> <sstream>
    <functional> <algorithm> <cstdint> <cstring> <cstdio> <cmath>)

# Unity builds: each library and test program compiles its sources in batches, so the
# shared headers are parsed once a batch. Turn off to find a file that does not stand alone.
option(KV_UNITY_BUILD "Compile sources in unity batches" ON)
set(KV_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per unity batch")

function(kv_use_unity target)
  if(KV_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KV_UNITY_BATCH_SIZE})
    # In a batch every source but the first counts as an included file, so g++ takes a
    # file-local type used in another file's class as a header fault.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()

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
  kv_use_unity(${target})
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

# kv_add_test(<name> SOURCES ... LIBS ... [EXTRA ...] [TIMEOUT s] [ENVIRONMENT var=value...])
# One GoogleTest executable per folder; CTest sees each test case on its own (listed when
# CTest runs, so the build never runs the programs), so a failure names its case, every
# case runs in a process of its own and the cases spread over the cores.
function(kv_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;EXTRA;ENVIRONMENT" ${ARGN})
  find_package(GTest REQUIRED)
  include(GoogleTest)
  add_executable(${name} ${ARG_SOURCES})
  kv_link_engine(${name} ${ARG_LIBS})
  target_link_libraries(${name} PRIVATE ${ARG_EXTRA} GTest::gmock GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${KV_ROOT} ${KV_ROOT}/tests)
  target_compile_definitions(${name} PRIVATE KV_TEST_DATA_DIR="${KV_ROOT}/tests/data"
                                             KV_DATA_DIR="${KV_ROOT}/data")
  target_precompile_headers(${name} PRIVATE ${KV_PCH_HEADERS} <gtest/gtest.h>)
  kv_use_unity(${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set(props TIMEOUT ${ARG_TIMEOUT})
  if(ARG_ENVIRONMENT)
    list(APPEND props ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
  gtest_discover_tests(${name}
    TEST_PREFIX "${name}."
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES ${props})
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
