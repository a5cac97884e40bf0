# Run by ctest before the tests (through the TEST_INCLUDE_FILES of tests/): lists the suites of
# one GoogleTest executable and adds a ctest test "executable.Suite" for each, running that suite
# alone. A suite is the unit, not a case: every process pays the sanitized program's start-up
# (a second or two), so a process per case would cost more than the cases themselves.
# Input: KRD_TEST_EXECUTABLE, KRD_TEST_NAME, KRD_SUITES_FILE (the list, rewritten when the
# executable is newer).

if(NOT EXISTS "${KRD_TEST_EXECUTABLE}")
  add_test("${KRD_TEST_NAME}_NOT_BUILT" "${KRD_TEST_NAME}_NOT_BUILT")
  return()
endif()

if(NOT EXISTS "${KRD_SUITES_FILE}" OR "${KRD_TEST_EXECUTABLE}" IS_NEWER_THAN "${KRD_SUITES_FILE}")
  execute_process(
    COMMAND "${KRD_TEST_EXECUTABLE}" --gtest_list_tests
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE listing_errors
    RESULT_VARIABLE listing_result
    TIMEOUT 300)
  if(NOT listing_result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${KRD_TEST_EXECUTABLE} failed (${listing_result}):\n"
                        "${listing}\n${listing_errors}")
  endif()
  # Suite lines start in the first column and end with a dot (typed and parameterised suites
  # add "/N" or "Prefix/" and may carry a "# TypeParam = ..." comment); case lines are indented.
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(script "")
  set(suites "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
      set(suite "${CMAKE_MATCH_1}")
      if(suite MATCHES "^DISABLED_")
        continue()
      endif()
      # The instances of a typed suite ("Name/0", "Name/1", ...) run as one.
      if(suite MATCHES "^(.+)/[0-9]+$")
        set(suite "${CMAKE_MATCH_1}")
        set(filter "${suite}/*.*")
      else()
        set(filter "${suite}.*")
      endif()
      list(FIND suites "${suite}" seen)
      if(NOT seen EQUAL -1)
        continue()
      endif()
      list(APPEND suites "${suite}")
      string(APPEND script "add_test([==[${KRD_TEST_NAME}.${suite}]==] [==[${KRD_TEST_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n")
    endif()
  endforeach()
  if(script STREQUAL "")
    message(FATAL_ERROR "${KRD_TEST_EXECUTABLE} lists no test suite:\n${listing}")
  endif()
  file(WRITE "${KRD_SUITES_FILE}" "${script}")
endif()

include("${KRD_SUITES_FILE}")
