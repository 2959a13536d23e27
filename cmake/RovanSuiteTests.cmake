# Read by CTest before it runs anything (a test include file written by rovan_tests): registers one
# CTest test per GoogleTest suite of a test program, running that suite's tests in one process.
#
# A sanitizer build's test program takes one to two seconds just to start (relocations, registering
# its globals, the leak check's scan at exit), so a process per test spent most of the test run
# starting programs. A suite is a small group written together; the program still runs one test
# alone when asked (`--gtest_filter=Suite.Test`), as the fault tests' child halves do.
#
# Expects: rovan_suite_program, rovan_suite_list (the cached list of suites), rovan_suite_source
# (the checkout), rovan_suite_maps, rovan_suite_workouts and rovan_suite_plans (the built-in maps,
# workouts and plans folders).

if(NOT EXISTS "${rovan_suite_program}")
  get_filename_component(missing "${rovan_suite_program}" NAME)
  add_test("${missing}_NOT_BUILT" "${missing}_NOT_BUILT")
  return()
endif()

if(NOT EXISTS "${rovan_suite_list}" OR "${rovan_suite_program}" IS_NEWER_THAN "${rovan_suite_list}" OR
   "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${rovan_suite_list}")
  execute_process(COMMAND "${rovan_suite_program}" --gtest_list_tests
                  OUTPUT_VARIABLE listed ERROR_VARIABLE listed_errors RESULT_VARIABLE listed_result
                  TIMEOUT 120)
  if(NOT listed_result EQUAL 0)
    message(FATAL_ERROR "${rovan_suite_program} --gtest_list_tests failed (${listed_result}):\n${listed}${listed_errors}")
  endif()
  # Suites are the lines that don't start with a blank and end in "." (a typed suite's line goes
  # on with "  # TypeParam = ..."); gtest_main's greeting is neither.
  string(REPLACE ";" "," listed "${listed}")
  string(REPLACE "\n" ";" lines "${listed}")
  set(script "")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.( .*)?$")
      continue()
    endif()
    set(suite "${CMAKE_MATCH_1}")
    # A suite takes one of the "cpu" slots ./test gives CTest (one a core), unless it runs alone or
    # spends its time waiting: then it runs beside the others, and first (its cost), so that its wait
    # is over before they are.
    set(labels "")
    if(suite MATCHES "^(Netns|Avahi|Ui)")
      string(TOLOWER "${CMAKE_MATCH_1}" label)
      set(labels " LABELS ${label}")
    endif()
    if(suite MATCHES "^(RovanPeerProgram|ServerProgram|UiTrayIcon)$")
      string(APPEND labels " COST 1000")
    elseif(labels)
      string(APPEND labels " RUN_SERIAL TRUE")
    else()
      set(labels " RESOURCE_GROUPS cpu:1")
    endif()
    string(APPEND script
      "add_test([==[${suite}]==] [==[${rovan_suite_program}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${suite}]==] PROPERTIES${labels}"
      " ENVIRONMENT [==[ROVAN_SOURCE_DIR=${rovan_suite_source}]==]"
      " ENVIRONMENT_MODIFICATION [==[ROVAN_MAPS=set:${rovan_suite_maps};"
      "ROVAN_WORKOUTS=set:${rovan_suite_workouts};ROVAN_PLANS=set:${rovan_suite_plans}]==])\n")
  endforeach()
  file(WRITE "${rovan_suite_list}" "${script}")
endif()
include("${rovan_suite_list}")
