# Helpers that keep every folder's CMakeLists.txt short.

set(QKL_WARNINGS -Wall -Wextra -Wpedantic -Werror -Wno-unused-parameter)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  # GCC 12 at -O2/-O3 reports false overlaps and overflows inside libstdc++'s own string code
  # (GCC bug 105651 and relatives); they stay visible as warnings.
  list(APPEND QKL_WARNINGS -Wno-error=restrict -Wno-error=stringop-overflow -Wno-error=array-bounds)
endif()

if(QKL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_compile_options("-fsanitize-ignorelist=${CMAKE_CURRENT_LIST_DIR}/sanitizer-ignore.txt")
  endif()
endif()

# qkl_add_library(<name> <sources>...): one of the project's own libraries, static or shared as
# QKL_SHARED_LIBRARIES says. A shared one gets no "<name>_EXPORTS" define: nothing reads it, and
# a define of its own per library would keep it from sharing a precompiled header.
function(qkl_add_library name)
  add_library(${name} ${QKL_LIBRARY_TYPE} ${ARGN})
  set_target_properties(${name} PROPERTIES DEFINE_SYMBOL "")
endfunction()

# Precompiled headers. Each set of headers is compiled once, by a small holder target, and reused
# by every target of its kind; a holder has the kind (executable or library) of the targets that
# reuse it, because GCC only takes a precompiled header built with the same code-generation flags.
# Only headers whose meaning no project define changes belong in a set.
set(QKL_STD_PCH_HEADERS <algorithm> <array> <atomic> <chrono> <condition_variable> <cstdint> <deque> <filesystem>
  <fstream> <functional> <future> <map> <memory> <mutex> <optional> <set> <sstream> <string> <string_view>
  <thread> <unordered_map> <utility> <vector>)
set(QKL_TEST_PCH_HEADERS <gtest/gtest.h> <gmock/gmock.h> <nlohmann/json.hpp> ${QKL_STD_PCH_HEADERS})
set(QKL_LIBRARY_PCH_HEADERS <nlohmann/json.hpp> ${QKL_STD_PCH_HEADERS})
set(QKL_QT_PCH_HEADERS <QtCore> <QtGui> <QtWidgets> ${QKL_STD_PCH_HEADERS})

# _qkl_pch_holder(<holder> <kind> <libs> <headers>): the holder target, made on first use.
function(_qkl_pch_holder holder kind libs headers)
  if(TARGET ${holder})
    return()
  endif()
  set(source "${CMAKE_BINARY_DIR}/pch/${holder}.cpp")
  if(kind STREQUAL "EXECUTABLE")
    file(WRITE "${source}.in" "int main() { return 0; }\n")
    configure_file("${source}.in" "${source}" COPYONLY)
    add_executable(${holder} EXCLUDE_FROM_ALL "${source}")
  else()
    file(WRITE "${source}.in" "// Holds a precompiled header; no code of its own.\n")
    configure_file("${source}.in" "${source}" COPYONLY)
    qkl_add_library(${holder} EXCLUDE_FROM_ALL "${source}")
  endif()
  target_link_libraries(${holder} PRIVATE ${libs})
  set_target_properties(${holder} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  target_precompile_headers(${holder} PRIVATE ${headers})
  qkl_warnings(${holder})
endfunction()

# qkl_use_qt_pch(<target> [TEST]): gives a Qt target (library, executable, or with TEST a screen
# test program) the precompiled Qt headers (QtCore, QtGui, QtWidgets and common standard headers;
# with TEST also GoogleTest and GoogleMock). Our Qt code builds with QT_NO_KEYWORDS (the screen
# layer's rule), and so does the header; Qt Test stays out of it, since it defines a macro per
# target (QT_TESTCASE_BUILDDIR). qkl_library() and qkl_tests() call it for targets that
# use Qt. REQUIRES: Qt6 is found; the target has no precompiled header of its own.
function(qkl_use_qt_pch target)
  cmake_parse_arguments(ARG "TEST" "" "" ${ARGN})
  get_target_property(type ${target} TYPE)
  set(kind LIBRARY)
  if(type STREQUAL "EXECUTABLE")
    set(kind EXECUTABLE)
  endif()
  set(libs Qt6::Widgets)
  set(headers ${QKL_QT_PCH_HEADERS})
  set(holder qkl_pch_qt_${kind})
  if(ARG_TEST)
    list(APPEND libs GTest::gmock GTest::gtest Threads::Threads nlohmann_json::nlohmann_json qkl_spdlog)
    list(APPEND headers <gtest/gtest.h> <gmock/gmock.h>)
    set(holder qkl_pch_qt_test)
  endif()
  if(NOT TARGET ${holder})
    _qkl_pch_holder(${holder} ${kind} "${libs}" "${headers}")
    target_compile_definitions(${holder} PRIVATE QT_NO_KEYWORDS)
  endif()
  target_precompile_headers(${target} REUSE_FROM ${holder})
endfunction()

# True in <out> when any of the given targets is Qt or our screen layer.
function(_qkl_uses_qt out)
  set(result FALSE)
  foreach(dep IN LISTS ARGN)
    if(dep MATCHES "^Qt6::" OR dep STREQUAL "qkl_ui")
      set(result TRUE)
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# qkl_use_library_pch(<target>): gives one of our libraries the precompiled standard and
# JSON headers.
function(qkl_use_library_pch target)
  _qkl_pch_holder(qkl_pch_library LIBRARY "nlohmann_json::nlohmann_json;qkl_spdlog" "${QKL_LIBRARY_PCH_HEADERS}")
  target_precompile_headers(${target} REUSE_FROM qkl_pch_library)
endfunction()

# qkl_use_test_pch(<target>): gives a GoogleTest program the precompiled test headers.
function(qkl_use_test_pch target)
  _qkl_pch_holder(qkl_pch_test EXECUTABLE
    "GTest::gmock;GTest::gtest;Threads::Threads;nlohmann_json::nlohmann_json;qkl_spdlog" "${QKL_TEST_PCH_HEADERS}")
  target_precompile_headers(${target} REUSE_FROM qkl_pch_test)
endfunction()

# qkl_add_subdirectories(<dir>): adds every direct child of <dir> that has a CMakeLists.txt.
function(qkl_add_subdirectories parent)
  file(GLOB children LIST_DIRECTORIES true "${CMAKE_SOURCE_DIR}/${parent}/*")
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY "${child}" AND EXISTS "${child}/CMakeLists.txt")
      add_subdirectory("${child}")
    endif()
  endforeach()
endfunction()

# Applies the project's warnings (as errors) to one of our own targets.
function(qkl_warnings target)
  target_compile_options(${target} PRIVATE ${QKL_WARNINGS})
endfunction()

# qkl_library(<name> [DEPS <targets>...] [PUBLIC_DEPS ...])
# One library (static, or shared with QKL_SHARED_LIBRARIES) from every .cpp in the calling folder
# (and its subfolders other than screens/ and those with a CMakeLists.txt of their own, which make
# libraries of their own); headers are included as "<folder>/<File>.h" from src/.
function(qkl_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;SOURCES" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  list(FILTER sources EXCLUDE REGEX "/screens/")
  file(GLOB_RECURSE own_lists "${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt")
  foreach(own_list IN LISTS own_lists)
    get_filename_component(own_dir "${own_list}" DIRECTORY)
    set(kept "")
    foreach(source IN LISTS sources)
      string(FIND "${source}" "${own_dir}/" at)
      if(NOT at EQUAL 0)
        list(APPEND kept "${source}")
      endif()
    endforeach()
    set(sources ${kept})
  endforeach()
  list(APPEND sources ${ARG_SOURCES})
  qkl_add_library(${name} ${sources})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  qkl_warnings(${name})
  _qkl_uses_qt(uses_qt ${ARG_DEPS} ${ARG_PRIVATE_DEPS})
  if(uses_qt)
    qkl_use_qt_pch(${name})
  else()
    qkl_use_library_pch(${name})
  endif()
endfunction()

# qkl_unsanitized(<targets>...): what the tests that cannot run under the sanitizers need (their
# label is "unsanitized"). The target "unsanitized_tests" builds them; scripts/test.sh builds
# only that in the default preset when the asan preset runs every other test.
add_custom_target(unsanitized_tests)
function(qkl_unsanitized)
  add_dependencies(unsanitized_tests ${ARGN})
endfunction()

# _qkl_test_program(<folder> <dir> [UNSANITIZED] <libs>...): the GoogleTest program
# "<folder>_tests" from every *_test.cpp in <dir>, linked with <libs> and gmock_main, built into
# tests/<folder>/ of the build tree and run there. UNSANITIZED: the tests cannot run under the
# sanitizers; a sanitizer build leaves them out, others label them "unsanitized" too. Sets
# QKL_TEST_TARGET in the caller's scope (empty when there is no program).
function(_qkl_test_program folder dir)
  cmake_parse_arguments(ARG "UNSANITIZED" "" "" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS "${dir}/*_test.cpp")
  set(QKL_TEST_TARGET "" PARENT_SCOPE)
  if(NOT tests OR (ARG_UNSANITIZED AND QKL_SANITIZE))
    return()
  endif()
  set(labels ${folder})
  if(ARG_UNSANITIZED)
    list(APPEND labels unsanitized)
  endif()
  set(target "${folder}_tests")
  set(QKL_TEST_TARGET ${target} PARENT_SCOPE)
  set(run_dir "${CMAKE_BINARY_DIR}/tests/${folder}")
  file(MAKE_DIRECTORY "${run_dir}")
  add_executable(${target} ${tests})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${run_dir}")
  target_include_directories(${target} PRIVATE "${CMAKE_SOURCE_DIR}/tests" "${CMAKE_SOURCE_DIR}/src")
  target_link_libraries(${target} PRIVATE ${ARG_UNPARSED_ARGUMENTS} GTest::gmock GTest::gtest GTest::gmock_main Threads::Threads)
  qkl_warnings(${target})
  _qkl_uses_qt(uses_qt ${ARG_UNPARSED_ARGUMENTS})
  if(uses_qt)
    qkl_use_qt_pch(${target} TEST)
  else()
    qkl_use_test_pch(${target})
  endif()
  # One CTest test per suite, found when CTest runs (cmake/QklSuiteTests.cmake): a process of a
  # sanitized program costs about half a second before its first test, paid once per suite
  # rather than once per test.
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
    "include(\"${CMAKE_SOURCE_DIR}/cmake/QklSuiteTests.cmake\")\nqkl_suite_tests(\"$<TARGET_FILE:${target}>\" \"${run_dir}\" \"${labels}\" \"QKL_SOURCE_DIR=${CMAKE_SOURCE_DIR}\")\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
  if(ARG_UNSANITIZED)
    qkl_unsanitized(${target})
  endif()
endfunction()

# qkl_tests(LIBS <targets>... [UNSANITIZED])
# One GoogleTest program per test folder, "<folder>_tests", from every *_test.cpp in the calling
# folder: one link and one use of the precompiled header per folder rather than per file. CTest
# runs each GoogleTest suite in a process of its own (the suites are found when CTest runs; ctest
# -R <suite>), and every suite carries the folder's name as its label (ctest -L <folder>). The files of a folder
# share a program, so their helpers live in anonymous namespaces and a TEST name is used once.
# Sets QKL_TEST_TARGET in the caller's scope to the program's name, for what one file needs
# (set_property(SOURCE <file> APPEND PROPERTY COMPILE_DEFINITIONS ...)). UNSANITIZED: the folder's
# tests cannot run under the sanitizers (see _qkl_test_program).
function(qkl_tests)
  cmake_parse_arguments(ARG "UNSANITIZED" "" "LIBS" ${ARGN})
  get_filename_component(folder "${CMAKE_CURRENT_SOURCE_DIR}" NAME)
  set(unsanitized "")
  if(ARG_UNSANITIZED)
    set(unsanitized UNSANITIZED)
  endif()
  _qkl_test_program(${folder} "${CMAKE_CURRENT_SOURCE_DIR}" ${unsanitized} ${ARG_LIBS})
  set(QKL_TEST_TARGET ${QKL_TEST_TARGET} PARENT_SCOPE)
endfunction()

# qkl_feature(<name>
#   [DEPS <targets>...] [PRIVATE_DEPS <targets>...]   the model library's
#   [SCREENS_DEPS <targets>...] [QT <components>...]  the screens library's, beyond the model,
#                                                     qkl_ui and Qt Widgets
#   [MODULE]                                          the screens come in a module the program
#                                                     loads, not linked into the program
#   [TEST_FOLDERS <folders>...] [TEST_LIBS <targets>...]
#   [SCREEN_TEST_FOLDERS <folders>...] [SCREEN_TEST_LIBS <targets>...])
# One subsystem in one call, from src/<name>/:
# - its model library qkl_<name>, without Qt, from every .cpp outside screens/ (qkl_library);
# - its screens library qkl_<name>_screens from screens/*.cpp, when there are any;
# - its registration: the screens library joins the global property QKL_FEATURE_SCREENS (which
#   the screen tour links) and, unless MODULE, QKL_PROGRAM_SCREENS (which the program links);
# - its tests: a program per folder of tests/ (default tests/<name>/ with the model library and
#   TEST_LIBS, and tests/<name>screens/ with the screens library, Qt Test and SCREEN_TEST_LIBS).
#   Those folders need no CMakeLists.txt of their own.
function(qkl_feature name)
  cmake_parse_arguments(ARG "MODULE" ""
    "DEPS;PRIVATE_DEPS;SCREENS_DEPS;QT;TEST_FOLDERS;TEST_LIBS;SCREEN_TEST_FOLDERS;SCREEN_TEST_LIBS" ${ARGN})
  set(model qkl_${name})
  qkl_library(${model} DEPS ${ARG_DEPS} PRIVATE_DEPS ${ARG_PRIVATE_DEPS})

  file(GLOB screen_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/screens/*.cpp")
  set(screens "")
  if(screen_sources)
    set(screens qkl_${name}_screens)
    find_package(Qt6 REQUIRED COMPONENTS Widgets ${ARG_QT})
    set(qt_libs Qt6::Widgets)
    foreach(component IN LISTS ARG_QT)
      list(APPEND qt_libs Qt6::${component})
    endforeach()
    qkl_add_library(${screens} ${screen_sources})
    target_include_directories(${screens} PUBLIC "${CMAKE_SOURCE_DIR}/src")
    target_link_libraries(${screens} PUBLIC ${model} ${ARG_SCREENS_DEPS} qkl_ui ${qt_libs})
    set_target_properties(${screens} PROPERTIES AUTOMOC ON)
    qkl_warnings(${screens})
    qkl_use_qt_pch(${screens})
    set_property(GLOBAL APPEND PROPERTY QKL_FEATURE_SCREENS ${screens})
    if(NOT ARG_MODULE)
      set_property(GLOBAL APPEND PROPERTY QKL_PROGRAM_SCREENS ${screens})
    endif()
  endif()
  set_property(GLOBAL APPEND PROPERTY QKL_FEATURES ${model})

  if(NOT DEFINED ARG_TEST_FOLDERS)
    set(ARG_TEST_FOLDERS ${name})
  endif()
  if(NOT DEFINED ARG_SCREEN_TEST_FOLDERS)
    set(ARG_SCREEN_TEST_FOLDERS ${name}screens)
  endif()
  foreach(folder IN LISTS ARG_TEST_FOLDERS ARG_SCREEN_TEST_FOLDERS)
    if(EXISTS "${CMAKE_SOURCE_DIR}/tests/${folder}/CMakeLists.txt")
      message(FATAL_ERROR "tests/${folder}/ belongs to the feature ${name}: qkl_feature() makes its "
        "tests, so the folder has no CMakeLists.txt of its own")
    endif()
  endforeach()
  foreach(folder IN LISTS ARG_TEST_FOLDERS)
    _qkl_test_program(${folder} "${CMAKE_SOURCE_DIR}/tests/${folder}" ${model} ${ARG_TEST_LIBS})
  endforeach()
  if(screens)
    foreach(folder IN LISTS ARG_SCREEN_TEST_FOLDERS)
      find_package(Qt6 REQUIRED COMPONENTS Test)
      _qkl_test_program(${folder} "${CMAKE_SOURCE_DIR}/tests/${folder}" ${screens} Qt6::Test ${ARG_SCREEN_TEST_LIBS})
    endforeach()
  endif()
endfunction()

# qkl_benchmark(<name> SOURCES ... LIBS ... [SMOKE <qkl_benchmark_smoke options>...]): a Google
# Benchmark program, and its smoke test (qkl_benchmark_smoke).
function(qkl_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;SMOKE" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/src" "${CMAKE_SOURCE_DIR}/bench")
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
  qkl_warnings(${name})
  qkl_benchmark_smoke(${name} ${ARG_SMOKE})
endfunction()

# qkl_benchmark_smoke(<program> [ARGS <arguments>...] [COUNTERS <names>...] [TIMEOUT <s>]): the
# CTest test "bench.<program>" (label "bench") that runs every benchmark of the program once,
# with one short repetition (bench/smoke_check.py), in every preset that builds the benchmarks:
# under the sanitizers in the test command. It fails when the program fails, a benchmark reports
# an error or no time, a listed benchmark is missing, or a counter is not reported: those named
# here and those the program's own sources write as state.counters["<name>"]. ARGS narrow a
# slow program (a --benchmark_filter; then name the counters the chosen benchmarks report).
function(qkl_benchmark_smoke program)
  cmake_parse_arguments(ARG "" "TIMEOUT" "ARGS;COUNTERS" ${ARGN})
  find_package(Python3 COMPONENTS Interpreter REQUIRED)
  set(checks "")
  if(NOT ARG_ARGS)
    get_target_property(sources ${program} SOURCES)
    get_target_property(source_dir ${program} SOURCE_DIR)
    foreach(source IN LISTS sources)
      if(source MATCHES "\\.cpp$")
        if(NOT IS_ABSOLUTE "${source}")
          set(source "${source_dir}/${source}")
        endif()
        list(APPEND checks --source "${source}")
      endif()
    endforeach()
  endif()
  foreach(counter IN LISTS ARG_COUNTERS)
    list(APPEND checks --counter ${counter})
  endforeach()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  add_test(NAME bench.${program}
    COMMAND Python3::Interpreter "${CMAKE_SOURCE_DIR}/bench/smoke_check.py" ${checks} --timeout ${ARG_TIMEOUT}
      -- $<TARGET_FILE:${program}> ${ARG_ARGS})
  # QKL_BENCH_SMOKE: benchmarks that time a fixed number of steps take a few (bench/BenchSteps.h).
  set_tests_properties(bench.${program} PROPERTIES LABELS bench TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QKL_BENCH_SMOKE=1")
endfunction()
