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
    list(APPEND libs GTest::gmock GTest::gtest Threads::Threads nlohmann_json::nlohmann_json spdlog::spdlog)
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
  _qkl_pch_holder(qkl_pch_library LIBRARY "nlohmann_json::nlohmann_json;spdlog::spdlog" "${QKL_LIBRARY_PCH_HEADERS}")
  target_precompile_headers(${target} REUSE_FROM qkl_pch_library)
endfunction()

# qkl_use_test_pch(<target>): gives a GoogleTest program the precompiled test headers.
function(qkl_use_test_pch target)
  _qkl_pch_holder(qkl_pch_test EXECUTABLE
    "GTest::gmock;GTest::gtest;Threads::Threads;nlohmann_json::nlohmann_json;spdlog::spdlog" "${QKL_TEST_PCH_HEADERS}")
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
# (and its subfolders other than screens/); headers are included as "<folder>/<File>.h" from src/.
function(qkl_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;SOURCES" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  list(FILTER sources EXCLUDE REGEX "/screens/")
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

# qkl_tests(LIBS <targets>...)
# One GoogleTest program per *_test.cpp in the calling folder, each linked with LIBS and gmock_main.
# Every test carries the folder's name as its label (ctest -L <folder>).
function(qkl_tests)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp")
  get_filename_component(folder "${CMAKE_CURRENT_SOURCE_DIR}" NAME)
  _qkl_uses_qt(uses_qt ${ARG_LIBS})
  foreach(test_source IN LISTS tests)
    get_filename_component(stem "${test_source}" NAME_WE)
    set(target "${folder}_${stem}")
    add_executable(${target} "${test_source}")
    target_include_directories(${target} PRIVATE "${CMAKE_SOURCE_DIR}/tests" "${CMAKE_SOURCE_DIR}/src")
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest GTest::gmock_main Threads::Threads)
    qkl_warnings(${target})
    if(uses_qt)
      qkl_use_qt_pch(${target} TEST)
    else()
      qkl_use_test_pch(${target})
    endif()
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST
      PROPERTIES LABELS "${folder}" ENVIRONMENT "QKL_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  endforeach()
endfunction()

# qkl_benchmark(<name> SOURCES ... LIBS ...): a Google Benchmark program (not run by CTest).
function(qkl_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/src" "${CMAKE_SOURCE_DIR}/bench")
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
  qkl_warnings(${name})
endfunction()
