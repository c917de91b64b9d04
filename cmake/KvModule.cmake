# One static library per module folder, its tests beside the code as *_test.cpp,
# one test executable per library run by CTest as a single process.

# The test's cost from cmake/TestCosts.cmake, when it has one.
function(kv_test_cost test)
  if(DEFINED KV_TEST_COST_${test})
    set_tests_properties(${test} PROPERTIES COST ${KV_TEST_COST_${test}})
  endif()
endfunction()

# The test program <target> loads the login-client stand-in from a folder beside it, named by
# KV_STANDIN_LOGINCLIENT.
function(kv_test_login_standin target)
  add_dependencies(${target} kv_standin_kvloginclient)
  target_compile_definitions(${target} PRIVATE
                             KV_STANDIN_LOGINCLIENT=L"$<TARGET_FILE_NAME:kv_standin_kvloginclient>")
  add_custom_command(TARGET ${target} POST_BUILD
                     COMMAND ${CMAKE_COMMAND} -E make_directory $<TARGET_FILE_DIR:${target}>/standin
                     COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:kv_standin_kvloginclient>
                             $<TARGET_FILE_DIR:${target}>/standin/)
endfunction()

function(kv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# kv_module(<name> [IN <library>] [DEPS libs...] [SYSLIBS libs...] [TEST_DEPS libs...]
#           [TEST_TOOLS programs...] [SHARDS n])
# Builds the *.cpp files of the calling folder (tests excepted) into library <name>. With IN the
# folder is one part of <library>, folders that call each other and so link as one: <name> is
# then an object library that kv_library(<library>) gathers, and the part links as the whole
# library does (no DEPS of its own). In the build that runs tests, the folder's tests become the
# program <name>_test, linked with the library and importing Windows' libraries as the program
# does (kv_delay_load);
# TEST_TOOLS are programs (or libraries) those tests start, built beside it. With SHARDS, a long
# program runs as n CTest tests <name>.0 ... <name>.n-1, each one GoogleTest shard of its tests,
# so that it spreads over the cores instead of deciding the length of the run.
function(kv_module name)
  cmake_parse_arguments(M "" "IN;SHARDS" "DEPS;SYSLIBS;TEST_DEPS;TEST_TOOLS" ${ARGN})
  file(GLOB all_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(lib_sources ${all_sources})
  set(test_sources ${all_sources})
  list(FILTER lib_sources EXCLUDE REGEX "_test\\.cpp$")
  list(FILTER test_sources INCLUDE REGEX "_test\\.cpp$")

  if(M_IN)
    if(M_DEPS)
      message(FATAL_ERROR "kv_module(${name}): a part of ${M_IN} links as ${M_IN} does, with no DEPS")
    endif()
    add_library(${name} OBJECT ${lib_sources})
    set_property(GLOBAL APPEND PROPERTY KV_PARTS_${M_IN} ${name})
    set_property(GLOBAL APPEND PROPERTY KV_SYSLIBS_${M_IN} ${M_SYSLIBS})
    set(library ${M_IN})
  else()
    add_library(${name} STATIC ${lib_sources})
    target_link_libraries(${name} PUBLIC ${M_DEPS} ${M_SYSLIBS})
    set(library ${name})
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  kv_warnings(${name})
  # Most of a source file's compile is the headers it includes, parsed again for every file and
  # for both targets: a folder's files compiled eight at a time parse them once per batch. So
  # product files, like test files, keep their file-local names apart (a helper two files need is
  # declared once in the folder's internal header), and a macro a file defines ends with the file.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)

  if(test_sources AND KV_RUN_TESTS)
    add_executable(${name}_test ${test_sources})
    target_link_libraries(${name}_test PRIVATE ${library} ${M_TEST_DEPS} kv_testmain)
    target_precompile_headers(${name}_test REUSE_FROM kv_testmain)
    # A test file is mostly the headers it includes: compiled eight at a time, a program parses
    # them once per batch instead of once per file. Test files keep their file-local names apart.
    set_target_properties(${name}_test PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    kv_delay_load(${name}_test)
    kv_warnings(${name}_test)
    foreach(tool ${M_TEST_TOOLS})
      add_dependencies(${name}_test ${tool})
      set_target_properties(${tool} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    endforeach()
    if(M_SHARDS)
      math(EXPR last "${M_SHARDS} - 1")
      foreach(shard RANGE ${last})
        add_test(NAME ${name}.${shard} COMMAND ${name}_test --gtest_color=no)
        set_tests_properties(${name}.${shard} PROPERTIES
                             ENVIRONMENT "GTEST_TOTAL_SHARDS=${M_SHARDS};GTEST_SHARD_INDEX=${shard}")
        kv_test_cost(${name}.${shard})
      endforeach()
    else()
      add_test(NAME ${name} COMMAND ${name}_test --gtest_color=no)
      kv_test_cost(${name})
    endif()
  endif()
endfunction()

# kv_library(<name> [DEPS libs...]): the static library made of the parts that
# kv_module(... IN <name>) built, linked with the libraries below it and every system library its
# parts named. Call it once all its parts exist.
function(kv_library name)
  cmake_parse_arguments(L "" "" "DEPS" ${ARGN})
  get_property(parts GLOBAL PROPERTY KV_PARTS_${name})
  get_property(syslibs GLOBAL PROPERTY KV_SYSLIBS_${name})
  list(REMOVE_DUPLICATES syslibs)
  set(objects)
  foreach(part ${parts})
    list(APPEND objects $<TARGET_OBJECTS:${part}>)
  endforeach()
  add_library(${name} STATIC ${objects})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${L_DEPS} ${syslibs})
endfunction()
