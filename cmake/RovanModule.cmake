# rovan_module(NAME DIR [DEPS...]): a static library from every source under DIR (the JSON layer's
# MapJSON* files excepted: they form rovanjson; a Programs/ folder: its sources are programs built on
# the module; and Monitor/UI/: the window's Qt library of its own). A module with no sources yet is
# an interface target.
function(rovan_module name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/MapJSON[^/]*\\.cpp$")
  list(FILTER sources EXCLUDE REGEX "/Programs/")
  list(FILTER sources EXCLUDE REGEX "/Monitor/UI/")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# The programs a test starts find the built-in maps and workouts through ROVAN_MAPS and
# ROVAN_WORKOUTS wherever the build folder is, not only by walking up from a build folder inside the
# checkout.
# The semicolon is escaped so that the two stay one property value where the list is expanded.
set(rovan_test_maps ENVIRONMENT_MODIFICATION
    "ROVAN_MAPS=set:${PROJECT_SOURCE_DIR}/Content/Maps\\;ROVAN_WORKOUTS=set:${PROJECT_SOURCE_DIR}/Content/Workouts")

# rovan_tests(NAME DIR [LIBS...]): one GoogleTest program from every source under DIR, each of its
# suites registered with CTest as one test (cmake/RovanSuiteTests.cmake). Suites named
# Netns*/Avahi*/Ui* get the labels netns/avahi/ui and run alone.
function(rovan_tests name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  # Helper programs that tests start live beside them, with a main of their own.
  list(FILTER sources EXCLUDE REGEX "${dir}/Programs/")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARGN} rovantest_source GTest::gmock GTest::gtest_main)
  rovan_quick_start(${name})
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites_include.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
"set(rovan_suite_program [==[$<TARGET_FILE:${name}>]==])
set(rovan_suite_list [==[${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake]==])
set(rovan_suite_source [==[${PROJECT_SOURCE_DIR}]==])
set(rovan_suite_maps [==[${PROJECT_SOURCE_DIR}/Content/Maps]==])
set(rovan_suite_workouts [==[${PROJECT_SOURCE_DIR}/Content/Workouts]==])
set(rovan_suite_plans [==[${PROJECT_SOURCE_DIR}/Content/Plans]==])
include([==[${PROJECT_SOURCE_DIR}/cmake/RovanSuiteTests.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# rovan_quick_start(TARGET): in a sanitizer build, a program that doesn't link Qt is linked as a
# fixed-address executable. Its sanitizer metadata (hundreds of megabytes) then needs no relocating
# at start, which takes about 40 % off the start of a test program or of a program a test starts.
# Qt's libraries want position-independent programs, so those stay as they are.
function(rovan_quick_start name)
  if(NOT ROVAN_SANITIZE)
    return()
  endif()
  get_target_property(libraries ${name} LINK_LIBRARIES)
  if(NOT "${libraries}" MATCHES "Qt6|monitor_ui")
    target_link_options(${name} PRIVATE -no-pie)
  endif()
endfunction()

# rovan_fuzzer(NAME SOURCE LIBS...): a libFuzzer target fuzz_NAME.
function(rovan_fuzzer name source)
  add_executable(fuzz_${name} ${source})
  target_link_libraries(fuzz_${name} PRIVATE ${ARGN})
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
endfunction()
