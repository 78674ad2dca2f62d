# varnex_library(<name> [SHARED] DIRS <folders under src/> LIBS <libraries>)
# A static library of every .cpp file in the given folders (SHARED: a shared one beside the
# program, which the program and its plug-ins load once per process); an interface library while
# they are empty.
function(varnex_library name)
  cmake_parse_arguments(A "SHARED" "" "DIRS;LIBS" ${ARGN})
  set(srcs)
  foreach(d IN LISTS A_DIRS)
    file(GLOB s CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/src/${d}/*.cpp")
    list(APPEND srcs ${s})
  endforeach()
  if(srcs AND A_SHARED)
    add_library(${name} SHARED ${srcs})
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${VARNEX_PROGRAM_DIR}")
    target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}/src")
    target_link_libraries(${name} PUBLIC ${A_LIBS})
  elseif(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}/src")
    target_link_libraries(${name} PUBLIC ${A_LIBS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${CMAKE_SOURCE_DIR}/src")
    target_link_libraries(${name} INTERFACE ${A_LIBS})
  endif()
endfunction()

# The time CTest gives a test before it kills it: only a guard against a test that hangs. The
# tests wait for progress, not for a time, and a machine busy with other builds and tests runs the
# slowest (many whole-program starts, or every trial of a program in one process) many times slower
# than an idle one, so the guard lies far beyond what any of them takes there.
set(VARNEX_TEST_TIMEOUT 1800)

# varnex_tests(<name> <folder under tests/> LIBS <libraries> [FILES <files of the folder>])
# One GoogleTest program of every .cpp file in the folder (or of the files named), its tests
# registered with CTest.
function(varnex_tests name dir)
  cmake_parse_arguments(A "" "" "LIBS;FILES" ${ARGN})
  if(A_FILES)
    list(TRANSFORM A_FILES PREPEND "${CMAKE_SOURCE_DIR}/tests/${dir}/" OUTPUT_VARIABLE srcs)
  else()
    file(GLOB srcs CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/${dir}/*.cpp")
  endif()
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs} "${CMAKE_SOURCE_DIR}/tests/test_program_start.cpp"
    "${CMAKE_SOURCE_DIR}/tests/child_program.cpp")
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/src" "${CMAKE_SOURCE_DIR}/tests"
    "${CMAKE_BINARY_DIR}/generated")
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock)
  # GoogleTest's headers dominate the compile time of small test files.
  if(VARNEX_PCH)
    target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <gmock/gmock.h> <string> <vector> <filesystem>
      <fstream> <sstream> <cmath> <cstring> <cstdio> <thread> <mutex> <atomic> <functional>)
  endif()
  # Listing a program's tests starts it, which a busy machine may take far longer than the
  # default five seconds to do.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT ${VARNEX_TEST_TIMEOUT}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT ${VARNEX_TEST_TIMEOUT})
endfunction()

# varnex_tests_whole(<name>): also runs every test of the program <name> in one process, as the
# test <name>.whole, so that a test leaving state behind that breaks a later one fails too.
function(varnex_tests_whole name)
  if(TARGET ${name})
    add_test(NAME ${name}.whole COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name}.whole PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT ${VARNEX_TEST_TIMEOUT})
  endif()
endfunction()

# varnex_qt_pch(<target> [WIDGETS]): precompiles the Qt headers that the platform layers use most;
# WIDGETS adds the widget headers for targets that link Qt's widgets.
function(varnex_qt_pch target)
  set(headers <QString> <QTimer> <QPainter> <QImage> <QFont> <QFontMetrics> <QEvent>)
  if("WIDGETS" IN_LIST ARGN)
    list(APPEND headers <QApplication> <QWidget> <QDialog>)
  endif()
  if(VARNEX_PCH)
    target_precompile_headers(${target} PRIVATE ${headers})
  endif()
endfunction()

# varnex_fuzz_target(<name> LIBS <libraries>)
# The libFuzzer program <name>_fuzz of tests/fuzz/<name>.cpp, which defines LLVMFuzzerTestOneInput
# and drives one reader of untrusted bytes as the program does. Its seed corpus is
# tests/fuzz/corpus/<name>/; scripts/test replays it with a short fixed-seed run, scripts/fuzz runs
# long campaigns. Adding a reader: write tests/fuzz/<name>.cpp, seed corpus/<name>/ with a few small
# files that reach its deeper paths, give it tokens of its format in tests/fuzz/<name>.dict, and add
# one call to tests/fuzz/CMakeLists.txt naming only the libraries the reader needs.
function(varnex_fuzz_target name)
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  add_executable(${name}_fuzz "${CMAKE_SOURCE_DIR}/tests/fuzz/${name}.cpp")
  target_include_directories(${name}_fuzz PRIVATE "${CMAKE_SOURCE_DIR}/src" "${CMAKE_SOURCE_DIR}/tests")
  target_link_libraries(${name}_fuzz PRIVATE ${A_LIBS})
  target_link_options(${name}_fuzz PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzz_targets ${name}_fuzz)
endfunction()

# varnex_tree_paths(): writes generated/tree_paths.h in the build tree, the folders and programs
# of this build as macros for the tests and benchmarks. Only the files that use a path include it,
# so every other file compiles alike whatever folder the project was cloned into, and the
# compiler cache serves one clone's objects to the next.
function(varnex_tree_paths)
  set(lines "// Written by CMake: where this build's sources, fixtures and programs are.\n#pragma once\n")
  set(paths
    VARNEX_SOURCE_DIR "${CMAKE_SOURCE_DIR}"
    VARNEX_FIXTURES_DIR "${CMAKE_SOURCE_DIR}/tests/fixtures"
    VARNEX_BINARY_DIR "${CMAKE_BINARY_DIR}"
    VXL_TEST_PLUGIN_DIR "${CMAKE_BINARY_DIR}/tests/test_plugins"
    SIM_DRIVER_DIR "${VARNEX_PROGRAM_DIR}/sim"
    USB_DEVICE_TABLE "${CMAKE_SOURCE_DIR}/data/usb_devices.txt")
  foreach(program IN ITEMS VARNEX_USBSIM_PATH:varnex_usbsim CALVARO_VXL_PATH:Calvaro_64 NORDANE_VXL_PATH:Nordane
      VARNEX64_PATH:varnex64 QUILLET_PATH:quillet)
    string(REPLACE ":" ";" program "${program}")
    list(GET program 1 target)
    if(TARGET ${target})
      list(GET program 0 macro)
      list(APPEND paths ${macro} "$<TARGET_FILE:${target}>")
    endif()
  endforeach()
  list(LENGTH paths count)
  math(EXPR last "${count} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET paths ${i} macro)
    list(GET paths ${j} value)
    string(APPEND lines "#define ${macro} \"${value}\"\n")
  endforeach()
  file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/generated/tree_paths.h" CONTENT "${lines}")
endfunction()
