# Delay-loading. Windows' own libraries that are not among the system's known libraries can be
# planted beside a downloaded program: the loader takes what it finds there for the program's
# static imports before any of its code runs. An executable given to kv_delay_load() imports
# them on first call instead, after the program has limited the library search to the system
# folder (OsRestrictDllSearch, which the executive calls before every other static initialiser).

# The libraries imported on first call: the system's own, none of them a known library.
set(KV_DELAY_LOADED version wintrust crypt32 winmm comctl32)
set(KV_DELAY_DIR ${PROJECT_BINARY_DIR}/delayload)

# The delay-load import libraries, under the names of the toolchain's own in KV_DELAY_DIR, so
# that a target searching that folder first links them for the system libraries it names.
set(_kv_delay_libraries)
foreach(dll ${KV_DELAY_LOADED})
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=lib${dll}.a
                  OUTPUT_VARIABLE implib OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(out ${KV_DELAY_DIR}/lib${dll}.a)
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
    set(stdcall OFF)
  else()
    set(stdcall ON)
  endif()
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DDLLTOOL=${CMAKE_DLLTOOL} -DIMPLIB=${implib} -DDLL=${dll}.dll
            -DOUT=${out} -DSTDCALL=${stdcall} -P ${CMAKE_CURRENT_LIST_DIR}/KvDelayLib.cmake
    DEPENDS ${implib} ${CMAKE_CURRENT_LIST_DIR}/KvDelayLib.cmake
    COMMENT "Making the delay-load import library of ${dll}.dll")
  list(APPEND _kv_delay_libraries ${out})
endforeach()
add_custom_target(kv_delay_libraries DEPENDS ${_kv_delay_libraries})

# kv_delay_load(<target>): the executable <target> imports the libraries of KV_DELAY_LOADED on
# first call.
function(kv_delay_load target)
  add_dependencies(${target} kv_delay_libraries)
  target_link_directories(${target} BEFORE PRIVATE ${KV_DELAY_DIR})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${_kv_delay_libraries})
endfunction()
