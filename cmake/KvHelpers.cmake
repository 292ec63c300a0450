# Helpers shared by every folder's CMakeLists.txt.

# Standard-library precompiled header shared by the engine libraries.
set(KV_PCH_HEADERS <string> <string_view> <vector> <map> <unordered_map> <memory> <sstream>
    <functional> <algorithm> <cstdint> <cstring> <cstdio> <cmath>)

# One precompiled header per kind of target, made once by a small target of that kind and
# reused by all the others: the engine libraries take kv_pch_library's, the test programs
# kv_pch_tests' (each target making its own came to some 70 headers of 100 MB in a sanitizer
# build). A header serves only compiles with the same flags that reach it (position-
# independent code, optimisation, defined macros), so each owner is a target of its kind.
function(kv_reuse_pch target kind)
  set(owner kv_pch_${kind})
  if(NOT TARGET ${owner})
    set(source ${CMAKE_BINARY_DIR}/kv_pch/${owner}.cpp)
    if(kind STREQUAL "library")
      file(CONFIGURE OUTPUT ${source} CONTENT "// The engine libraries' precompiled header is made with this file.\n")
      add_library(${owner} STATIC ${source})
      target_precompile_headers(${owner} PRIVATE ${KV_PCH_HEADERS})
    else()
      file(CONFIGURE OUTPUT ${source} CONTENT "// The test programs' precompiled header is made with this program.\nint main() { return 0; }\n")
      find_package(GTest REQUIRED)
      add_executable(${owner} ${source})
      target_link_libraries(${owner} PRIVATE GTest::gmock GTest::gtest Threads::Threads)
      target_include_directories(${owner} PRIVATE ${KV_ROOT} ${KV_ROOT}/tests)
      target_compile_options(${owner} PRIVATE $<$<CONFIG:Debug>:-O0>)
      target_precompile_headers(${owner} PRIVATE ${KV_PCH_HEADERS} <gtest/gtest.h> <support/TestPaths.h>)
    endif()
    set_target_properties(${owner} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
  target_precompile_headers(${target} REUSE_FROM ${owner})
endfunction()

# Unity builds: each library and test program compiles its sources in batches, so the
# shared headers are parsed once a batch. Turn off to find a file that does not stand alone.
# The batch files are our own (CMake's include the sources by absolute path, which makes
# every clone's compiles differ for ccache): they include each source by its path under
# the source root, e.g. #include "world/Object.cpp", the same text in every clone.
# A source outside the source root (generated) or marked SKIP_UNITY_BUILD_INCLUSION
# compiles on its own.
option(KV_UNITY_BUILD "Compile sources in unity batches" ON)
set(KV_UNITY_BATCH_SIZE 16 CACHE STRING "Sources per unity batch")

function(kv_use_unity target)
  if(NOT KV_UNITY_BUILD)
    return()
  endif()
  # In a batch every source counts as an included file, so g++ takes a file-local type
  # used in another file's class as a header fault.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  # At the end of the folder's CMakeLists.txt, so that sources and properties set after
  # kv_add_library/kv_add_test count too.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL kv_write_unity_batches [[${target}]])")
endfunction()

# kv_write_unity_batches(<target>): writes the target's batch files into its build folder
# and compiles them in place of the sources they include.
function(kv_write_unity_batches target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(batches)
  set(batch)
  set(pending)
  foreach(source ${sources})
    if(source MATCHES "\\$<" OR NOT source MATCHES "\\.(cpp|cc|cxx)$")
      continue()
    endif()
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${source_dir})
    get_source_file_property(skip ${path} SKIP_UNITY_BUILD_INCLUSION)
    file(RELATIVE_PATH relative ${KV_ROOT} ${path})
    if(skip OR relative MATCHES "^\\.\\./")
      continue()
    endif()
    list(APPEND batch ${relative})
    list(APPEND pending ${path})
    list(LENGTH batch count)
    if(count EQUAL KV_UNITY_BATCH_SIZE)
      list(JOIN batch "|" joined)
      list(APPEND batches ${joined})
      set(batch)
    endif()
  endforeach()
  if(batch)
    list(JOIN batch "|" joined)
    list(APPEND batches ${joined})
  endif()
  set(index 0)
  set(files)
  foreach(joined ${batches})
    string(REPLACE "|" ";" batch "${joined}")
    set(content "// Unity batch of ${target}, written by CMake.\n")
    foreach(relative ${batch})
      string(APPEND content "#include \"${relative}\"\n")
    endforeach()
    set(file ${CMAKE_CURRENT_BINARY_DIR}/unity/${target}_${index}.cpp)
    # Rewritten only when it changes, so a configure does not rebuild the batch.
    file(CONFIGURE OUTPUT ${file} CONTENT "${content}" @ONLY)
    list(APPEND files ${file})
    math(EXPR index "${index} + 1")
  endforeach()
  if(files)
    set_source_files_properties(${pending} PROPERTIES HEADER_FILE_ONLY ON)
    target_sources(${target} PRIVATE ${files})
  endif()
endfunction()

# kv_fuzz_coverage(<target>...): in a sanitizer tree the libraries compile with a call on every
# function entry, which the game server's fuzz target (tests/fuzz/server/) counts as its
# coverage; in every other program of the tree the call lands in the C library's empty hook.
# Other trees build the libraries as usual.
function(kv_fuzz_coverage)
  if(NOT KV_SANITIZE)
    return()
  endif()
  foreach(target ${ARGN})
    # The standard library's functions would only add noise (g++ alone can leave them out).
    target_compile_options(${target} PRIVATE -finstrument-functions
                           $<$<CXX_COMPILER_ID:GNU>:-finstrument-functions-exclude-file-list=/usr/include>)
  endforeach()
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
  kv_reuse_pch(${target} library)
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

# kv_test_paths_library(): the library behind tests/support/TestPaths.h, made once. The
# absolute folders are in its one generated source only, so that no test's command line
# names the clone's folder.
function(kv_test_paths_library)
  if(TARGET kv_test_paths)
    return()
  endif()
  set(program "")
  if(TARGET KV2031)
    set(program "$<TARGET_FILE:KV2031>")
  endif()
  set(file ${CMAKE_BINARY_DIR}/kv_test_paths/TestPaths.cpp)
  file(GENERATE OUTPUT ${file} CONTENT "// Written by CMake: where this clone's tests find their folders.
#include \"support/TestPaths.h\"

namespace testsupport
{
const char* testDataDir() { return \"${KV_ROOT}/tests/data\"; }
const char* shippedDataDir() { return \"${KV_ROOT}/data\"; }
const char* programPath() { return \"${program}\"; }
const char* newPicturesDir() { return \"${CMAKE_BINARY_DIR}/new-pictures\"; }
} // namespace testsupport
")
  add_library(kv_test_paths STATIC ${file})
  target_include_directories(kv_test_paths PRIVATE ${KV_ROOT}/tests)
endfunction()

# kv_test_jobs(<cores> <variable>): the CTest jobs (tenths of a core, tests/CMakeLists.txt) of a
# test that keeps <cores> busy ("0.83", "2"): ten times the cores, rounded up, at least one.
function(kv_test_jobs cores variable)
  if(NOT cores MATCHES "^([0-9]+)(\\.([0-9]*))?$")
    message(FATAL_ERROR "tests/test-cores.txt: \"${cores}\" is no count of cores")
  endif()
  # Hundredths, without the leading zeros math() would not take as decimal.
  set(fraction "${CMAKE_MATCH_3}00")
  string(SUBSTRING "${fraction}" 0 2 fraction)
  math(EXPR hundredths "${CMAKE_MATCH_1} * 100 + 1${fraction} - 100")
  math(EXPR jobs "(${hundredths} + 9) / 10")
  if(jobs LESS 1)
    set(jobs 1)
  endif()
  set(${variable} ${jobs} PARENT_SCOPE)
endfunction()

# kv_order_test(<test>...): the jobs (PROCESSORS: the cores the test keeps busy as
# tests/test-cores.txt has them measured, else KV_TEST_PROCESSORS) and the place in the run's
# order (COST: its recorded seconds times its jobs, tests/test-seconds.txt) of tests of the
# current folder.
function(kv_order_test)
  foreach(test ${ARGN})
    set(processors ${KV_TEST_PROCESSORS})
    foreach(entry ${KV_TEST_CORES})
      if(entry MATCHES "^([0-9.]+) (.*)$" AND CMAKE_MATCH_2 STREQUAL test)
        kv_test_jobs(${CMAKE_MATCH_1} processors)
      endif()
    endforeach()
    set(seconds ${KV_TEST_UNKNOWN_SECONDS})
    foreach(entry ${KV_TEST_SECONDS})
      if(entry MATCHES "^([0-9]+) (.*)$" AND CMAKE_MATCH_2 STREQUAL test)
        set(seconds ${CMAKE_MATCH_1})
      endif()
    endforeach()
    math(EXPR cost "${seconds} * ${processors}")
    set_tests_properties(${test} PROPERTIES PROCESSORS ${processors} COST ${cost})
  endforeach()
endfunction()

# kv_add_test(<name> SOURCES ... LIBS ... [EXTRA ...] [TIMEOUT s] [ENVIRONMENT var=value...]
#             [SHARDS n] [EACH_CASE] [FILTER gtest-filter] [PROCESSORS jobs])
# One GoogleTest executable per folder. A test process costs far more to start (sanitizer
# start-up, static registration, loading the libraries) than most cases take, so CTest runs
# the cases in SHARDS processes (1 when not given; more for a program whose cases take long),
# each a share of the cases in a shuffled order (GoogleTest's sharding): the test `<name>`, or
# `<name>.shard<i>of<n>`. Cases that share a process show when one leaves state behind that
# another depends on. Each process prints its seed; GTEST_RANDOM_SEED=<seed> in the
# environment repeats that order. A death test's statement runs in a fresh process of its own.
# EACH_CASE has CTest see each case on its own instead (listed when CTest runs, so the build
# never runs the programs), for cases that each run whole programs.
# TIMEOUT bounds each test CTest sees (a shard, or a case with EACH_CASE). With EACH_CASE,
# FILTER (GoogleTest's filter syntax) chooses the cases CTest sees, and PROCESSORS is the jobs
# of a case tests/test-cores.txt has not measured yet (KV_TEST_PROCESSORS when not given).
function(kv_add_test name)
  cmake_parse_arguments(ARG "EACH_CASE" "TIMEOUT;SHARDS;SERIAL;SLOW;FILTER;PROCESSORS" "SOURCES;LIBS;EXTRA;ENVIRONMENT"
                        ${ARGN})
  find_package(GTest REQUIRED)
  include(GoogleTest)
  add_executable(${name} ${ARG_SOURCES})
  kv_link_engine(${name} ${ARG_LIBS})
  target_link_libraries(${name} PRIVATE ${ARG_EXTRA} GTest::gmock GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${KV_ROOT} ${KV_ROOT}/tests)
  kv_test_paths_library()
  target_link_libraries(${name} PRIVATE kv_test_paths)
  # TestPaths.h is in the header so that KV_TEST_DATA_DIR, KV_DATA_DIR and KV2031_PROGRAM
  # are there in every test file.
  kv_reuse_pch(${name} tests)
  # Test code is glue around the engine libraries, which keep the build's optimisation:
  # unoptimised, a sanitizer build compiles the test programs in less than half the time.
  target_compile_options(${name} PRIVATE $<$<CONFIG:Debug>:-O0>)
  kv_use_unity(${name})
  # Mesa's software rasteriser draws on the calling thread: no oversubscribed cores when CTest
  # runs many GL tests at once. Its compiled shaders are kept in the build folder for the
  # cases and programs after the first: compiling them took a quarter of a GL test's processor
  # time under the sanitizers, a third of a game's start elsewhere. The cache adds one writer
  # thread, which LeakSanitizer's exit check takes as any other.
  set(env LP_NUM_THREADS=0 MESA_SHADER_CACHE_DIR=${CMAKE_BINARY_DIR}/mesa-shader-cache ${ARG_ENVIRONMENT})
  if(ARG_EACH_CASE)
    if(NOT ARG_TIMEOUT)
      set(ARG_TIMEOUT 300)
    endif()
    gtest_discover_tests(${name}
      TEST_PREFIX "${name}."
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 120
      TEST_FILTER "${ARG_FILTER}"
      PROPERTIES TIMEOUT ${ARG_TIMEOUT})
    # The discovered tests get their environment from a file CTest reads after the
    # discovery: a list passed through gtest_discover_tests reaches the tests as its first
    # value only.
    set(env_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
    # Cases whose name matches SERIAL run with no other test beside them.
    # A case that runs alone starts first, while nothing else runs yet: later it would wait
    # for every running test to end.
    if(NOT ARG_PROCESSORS)
      set(ARG_PROCESSORS ${KV_TEST_PROCESSORS})
    endif()
    set(serial "  set(kv_processors ${ARG_PROCESSORS})\n  set(kv_seconds ${KV_TEST_UNKNOWN_SECONDS})\n"
               "  set(kv_first 0)\n")
    if(ARG_SERIAL)
      string(APPEND serial "  if(\"\${kv_test}\" MATCHES [==[${ARG_SERIAL}]==])\n"
                           "    set_tests_properties(\"\${kv_test}\" PROPERTIES RUN_SERIAL TRUE)\n"
                           "    set(kv_first 1000000)\n"
                           "  endif()\n")
    endif()
    # Cases whose name matches SLOW (a whole game played by several programs) get three
    # times the time-out, and start first when no earlier run timed them (a new case).
    if(ARG_SLOW)
      math(EXPR slow_timeout "${ARG_TIMEOUT} * 3")
      string(APPEND serial "  if(\"\${kv_test}\" MATCHES [==[${ARG_SLOW}]==])\n"
                           "    set_tests_properties(\"\${kv_test}\" PROPERTIES TIMEOUT ${slow_timeout})\n"
                           "    set(kv_seconds ${KV_TEST_SLOW_SECONDS})\n"
                           "  endif()\n")
    endif()
    # The measured cores of the cases (tests/test-cores.txt) are their jobs, and their
    # recorded times (tests/test-seconds.txt) order the run (COST). Both files name a case
    # without the parameter CTest's name of it ends with ("  # GetParam() = ...").
    set(seconds "")
    foreach(entry ${KV_TEST_CORES})
      if(entry MATCHES "^([0-9.]+) (${name}[.].*)$")
        set(measured ${CMAKE_MATCH_2})
        kv_test_jobs(${CMAKE_MATCH_1} jobs)
        string(APPEND seconds "set([==[kv_jobs_${measured}]==] ${jobs})\n")
      endif()
    endforeach()
    foreach(entry ${KV_TEST_SECONDS})
      if(entry MATCHES "^([0-9]+) (${name}[.].*)$")
        string(APPEND seconds "set([==[kv_seconds_${CMAKE_MATCH_2}]==] ${CMAKE_MATCH_1})\n")
      endif()
    endforeach()
    string(APPEND serial "  string(REGEX REPLACE \"  # .*\" \"\" kv_case \"\${kv_test}\")\n"
                         "  if(DEFINED \"kv_jobs_\${kv_case}\")\n"
                         "    set(kv_processors \"\${kv_jobs_\${kv_case}}\")\n"
                         "  endif()\n"
                         "  if(DEFINED \"kv_seconds_\${kv_case}\")\n"
                         "    set(kv_seconds \"\${kv_seconds_\${kv_case}}\")\n"
                         "  endif()\n"
                         "  math(EXPR kv_cost \"\${kv_seconds} * \${kv_processors} + \${kv_first}\")\n"
                         "  set_tests_properties(\"\${kv_test}\" PROPERTIES PROCESSORS \${kv_processors} COST \${kv_cost})\n")
    file(WRITE ${env_file}
      ${seconds}
      "foreach(kv_test IN LISTS ${name}_TESTS)\n"
      "  set_tests_properties(\"\${kv_test}\" PROPERTIES ENVIRONMENT [==[${env}]==])\n"
      ${serial}
      "endforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_file})
    return()
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 900)
  endif()
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS 1)
  endif()
  foreach(shard RANGE 1 ${ARG_SHARDS})
    set(test ${name})
    if(ARG_SHARDS GREATER 1)
      set(test ${name}.shard${shard}of${ARG_SHARDS})
    endif()
    math(EXPR index "${shard} - 1")
    add_test(NAME ${test} COMMAND ${name} --gtest_shuffle --gtest_death_test_style=threadsafe
             WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${test} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
      ENVIRONMENT "${env};GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${index}")
    kv_order_test(${test})
  endforeach()
endfunction()

# kv_add_bench(<name> SOURCES ... LIBS ...)
# TEST_DIRS: the bench builds test helpers; it gets the tests' paths library, GoogleTest, the
# tests' folder and these folders of it for includes, and the tests' precompiled headers (the
# helpers expect the paths header in every file, as the test programs have it).
function(kv_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;TEST_DIRS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  kv_link_engine(${name} ${ARG_LIBS})
  target_link_libraries(${name} PRIVATE benchmark::benchmark Threads::Threads)
  if(ARG_TEST_DIRS)
    find_package(GTest REQUIRED)
    kv_test_paths_library()
    target_link_libraries(${name} PRIVATE kv_test_paths GTest::gtest)
    list(TRANSFORM ARG_TEST_DIRS PREPEND ${KV_ROOT}/tests/)
    target_include_directories(${name} PRIVATE ${KV_ROOT}/tests ${ARG_TEST_DIRS})
    target_precompile_headers(${name} PRIVATE ${KV_PCH_HEADERS} <gtest/gtest.h> <support/TestPaths.h>)
  endif()
endfunction()

# kv_add_program(<name> SOURCES ... LIBS ...): a program of the project.
function(kv_add_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  kv_link_engine(${name} ${ARG_LIBS})
  target_link_libraries(${name} PRIVATE Threads::Threads)
endfunction()
