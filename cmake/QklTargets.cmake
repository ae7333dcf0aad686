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
# One static library from every .cpp in the calling folder (and its subfolders other than
# screens/); headers are included as "<folder>/<File>.h" from src/.
function(qkl_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;SOURCES" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  list(FILTER sources EXCLUDE REGEX "/screens/")
  list(APPEND sources ${ARG_SOURCES})
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  qkl_warnings(${name})
endfunction()

# qkl_tests(LIBS <targets>...)
# One GoogleTest program per *_test.cpp in the calling folder, each linked with LIBS and gmock_main.
# Every test carries the folder's name as its label (ctest -L <folder>).
function(qkl_tests)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp")
  get_filename_component(folder "${CMAKE_CURRENT_SOURCE_DIR}" NAME)
  foreach(test_source IN LISTS tests)
    get_filename_component(stem "${test_source}" NAME_WE)
    set(target "${folder}_${stem}")
    add_executable(${target} "${test_source}")
    target_include_directories(${target} PRIVATE "${CMAKE_SOURCE_DIR}/tests" "${CMAKE_SOURCE_DIR}/src")
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest GTest::gmock_main Threads::Threads)
    qkl_warnings(${target})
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
