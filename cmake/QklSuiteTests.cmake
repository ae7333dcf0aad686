# Run by CTest (see qkl_add_suite_tests in QklTargets.cmake): adds one test per GoogleTest suite
# of a test program, which runs that suite's tests in one process ("--gtest_filter=<suite>.*").
# The suites are listed from the program itself, again only after it was built anew.
#   qkl_suite_tests(<program> <working dir> <labels> <environment>)
function(qkl_suite_tests program dir labels environment)
  get_filename_component(name "${program}" NAME)
  set(listing "${program}.suites")
  if(NOT EXISTS "${program}")
    add_test("${name}.missing" "${program}")
    set_tests_properties("${name}.missing" PROPERTIES LABELS "${labels}")
    return()
  endif()
  if(NOT EXISTS "${listing}" OR "${program}" IS_NEWER_THAN "${listing}")
    execute_process(COMMAND "${program}" --gtest_list_tests WORKING_DIRECTORY "${dir}"
      OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 120)
    if(NOT rc EQUAL 0)
      # A program that cannot list its tests fails as one test, which shows why.
      add_test("${name}.listing" "${program}" --gtest_list_tests)
      set_tests_properties("${name}.listing" PROPERTIES LABELS "${labels}" WORKING_DIRECTORY "${dir}"
        ENVIRONMENT "${environment}")
      return()
    endif()
    string(REPLACE ";" "," out "${out}")
    string(REPLACE "\n" ";" lines "${out}")
    set(suites "")
    foreach(line IN LISTS lines)
      # "Suite." or "Prefix/Suite." (value- and type-parameterised), maybe followed by a comment;
      # the tests themselves are the indented lines.
      if(line MATCHES "^([^ #][^ ]*)\\.( +#.*)?$")
        list(APPEND suites "${CMAKE_MATCH_1}")
      endif()
    endforeach()
    file(WRITE "${listing}" "${suites}")
  endif()
  file(READ "${listing}" suites)
  foreach(suite IN LISTS suites)
    add_test("${suite}" "${program}" "--gtest_filter=${suite}.*")
    set_tests_properties("${suite}" PROPERTIES WORKING_DIRECTORY "${dir}" LABELS "${labels}"
      ENVIRONMENT "${environment}")
  endforeach()
endfunction()
