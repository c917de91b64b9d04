# One static library per module folder, its tests beside the code as *_test.cpp,
# one test executable per library run by CTest as a single process.

function(kv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# kv_module(<name> [DEPS libs...] [SYSLIBS libs...] [TEST_DEPS libs...])
# Builds the *.cpp files of the calling folder (tests excepted) into library <name>.
function(kv_module name)
  cmake_parse_arguments(M "" "" "DEPS;SYSLIBS;TEST_DEPS" ${ARGN})
  file(GLOB all_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(lib_sources ${all_sources})
  set(test_sources ${all_sources})
  list(FILTER lib_sources EXCLUDE REGEX "_test\\.cpp$")
  list(FILTER test_sources INCLUDE REGEX "_test\\.cpp$")

  add_library(${name} STATIC ${lib_sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${M_DEPS} ${M_SYSLIBS})
  kv_warnings(${name})

  if(test_sources)
    add_executable(${name}_test ${test_sources})
    target_link_libraries(${name}_test PRIVATE ${name} ${M_TEST_DEPS} kv_testmain)
    kv_warnings(${name}_test)
    if(KV_RUN_TESTS)
      add_test(NAME ${name} COMMAND ${name}_test --gtest_color=no)
    endif()
  endif()
endfunction()
