# Shared helpers for the folders' CMakeLists.

# The layers in dependency order (scripts/check-layers.sh holds the same list).
# The programs' folders sit on top of all of them.
set(KV_LAYERS platform catalogue engine formats imported report scan session actions resident update setup controls ui)
set(KV_PROGRAM_FOLDERS app cli tools)

# kv_layer_view(out): an include folder for the code of the calling folder that
# shows only its own layer and the layers below it (plus resources/, which is
# data), as symbolic links to the source folders. Headers are still included
# as "folder/file.h"; an include of a layer above simply does not compile.
function(kv_layer_view out)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "/.*" "" top "${rel}")
  list(FIND KV_LAYERS ${top} rank)
  if(rank GREATER_EQUAL 0)
    list(SUBLIST KV_LAYERS 0 ${rank} visible)
    list(APPEND visible ${top})
  elseif(top IN_LIST KV_PROGRAM_FOLDERS)
    set(visible ${KV_LAYERS} ${top})
  elseif(top STREQUAL "resources")
    set(visible)
  elseif(top MATCHES "^(tests|fuzz|bench)$")
    # Beside the layers: they may use any of them.
    set(${out} ${PROJECT_SOURCE_DIR} PARENT_SCOPE)
    return()
  else()
    message(FATAL_ERROR "kv_layer_view: ${rel} is in no layer")
  endif()
  list(APPEND visible resources)
  set(view ${CMAKE_BINARY_DIR}/layer-views/${top})
  foreach(folder IN LISTS visible)
    if(NOT EXISTS ${view}/${folder})
      file(MAKE_DIRECTORY ${view})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${view}/${folder} SYMBOLIC)
    endif()
  endforeach()
  set(${out} ${view} PARENT_SCOPE)
endfunction()

# kv_library(name SOURCES...): a static library whose headers are included as
# "folder/file.h" through its layer's view.
function(kv_library name)
  add_library(${name} STATIC ${ARGN})
  kv_layer_view(view)
  target_include_directories(${name} PUBLIC ${view})
endfunction()

# kv_interface_library(name): a header-only library of the calling folder.
function(kv_interface_library name)
  add_library(${name} INTERFACE)
  kv_layer_view(view)
  target_include_directories(${name} INTERFACE ${view})
endfunction()

# kv_test(name SOURCES... [LIBS libs...]): one GoogleTest program per subsystem.
# Tests find the source tree and the built program folder through these
# definitions, so they never depend on the working directory.
function(kv_test name)
  cmake_parse_arguments(KT "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${KT_SOURCES})
  target_link_libraries(${name} PRIVATE ${KT_LIBS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE
    KV_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    KV_PROGRAM_DIR="${KV_PROGRAM_DIR}"
    KV_TOOLS_DIR="${KV_TOOLS_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp")
endfunction()

# kv_program(name SOURCES...): a program that lives in the program folder.
function(kv_program name)
  add_executable(${name} ${ARGN})
  kv_layer_view(view)
  target_include_directories(${name} PRIVATE ${view})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KV_PROGRAM_DIR})
endfunction()

# kv_tool(name SOURCES...): a build-time tool (signature and catalogue compilers).
function(kv_tool name)
  add_executable(${name} ${ARGN})
  kv_layer_view(view)
  target_include_directories(${name} PRIVATE ${view})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KV_TOOLS_DIR})
endfunction()

# kv_add_subdirectories(): every sub-folder with a CMakeLists.txt, in name order,
# so that a new piece is one new folder and nobody edits a shared list.
macro(kv_add_subdirectories)
  file(GLOB _kv_children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _kv_children)
  foreach(_kv_child IN LISTS _kv_children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_kv_child}
       AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_kv_child}/CMakeLists.txt)
      add_subdirectory(${_kv_child})
    endif()
  endforeach()
endmacro()

# kv_fuzzer(name SOURCES... LIBS... SEEDS dir MAX_LEN n): a libFuzzer target.
# SEEDS names a folder of the build tree that a seed generator fills; `make fuzz`
# replays it with the corpus kept in fuzz/corpora/<name>. MAX_LEN is the largest
# input a long run makes (default 64 KiB), written to fuzzers/<name>.options for
# scripts/fuzz-long.sh.
function(kv_fuzzer name)
  cmake_parse_arguments(KF "" "SEEDS;MAX_LEN" "SOURCES;LIBS" ${ARGN})
  if(NOT KF_MAX_LEN)
    set(KF_MAX_LEN 65536)
  endif()
  file(WRITE ${CMAKE_BINARY_DIR}/fuzzers/${name}.options "-max_len=${KF_MAX_LEN}\n")
  add_executable(${name} ${KF_SOURCES})
  target_link_libraries(${name} PRIVATE ${KF_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzzers)
endfunction()

# kv_fuzz_seeds(fuzzer SOURCES... LIBS... ARGS...): the program <fuzzer>_seeds,
# which writes the seed corpus of `fuzzer` into corpora/<fuzzer> at build time
# (called as: <fuzzer>_seeds ARGS... FOLDER).
function(kv_fuzz_seeds fuzzer)
  cmake_parse_arguments(KS "" "" "SOURCES;LIBS;ARGS" ${ARGN})
  add_executable(${fuzzer}_seeds ${KS_SOURCES})
  target_link_libraries(${fuzzer}_seeds PRIVATE ${KS_LIBS})
  target_include_directories(${fuzzer}_seeds PRIVATE ${PROJECT_SOURCE_DIR})
  add_custom_target(${fuzzer}_corpus ALL
    COMMAND ${fuzzer}_seeds ${KS_ARGS} ${CMAKE_BINARY_DIR}/corpora/${fuzzer}
    DEPENDS ${fuzzer}_seeds
    COMMENT "Writing the seed corpus of ${fuzzer}")
endfunction()
