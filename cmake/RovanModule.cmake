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

# The programs a test starts find the built-in maps through ROVAN_MAPS wherever the build folder is,
# not only by walking up from a build folder inside the checkout.
set(rovan_test_maps ENVIRONMENT_MODIFICATION "ROVAN_MAPS=set:${PROJECT_SOURCE_DIR}/Content/Maps")

# rovan_tests(NAME DIR [LIBS...]): one GoogleTest program from every source under DIR, each test
# registered with CTest. Tests named Netns*/Avahi*/Ui* get the labels netns/avahi/ui.
function(rovan_tests name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  # Helper programs that tests start live beside them, with a main of their own.
  list(FILTER sources EXCLUDE REGEX "${dir}/Programs/")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE ROVAN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    TEST_FILTER "-Netns*:Avahi*:Ui*" TEST_LIST ${name}_plain
    PROPERTIES ENVIRONMENT "ROVAN_SOURCE_DIR=${PROJECT_SOURCE_DIR}" ${rovan_test_maps})
  foreach(label netns avahi ui)
    string(SUBSTRING ${label} 0 1 first)
    string(TOUPPER ${first} first)
    string(SUBSTRING ${label} 1 -1 rest)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      TEST_FILTER "${first}${rest}*" TEST_LIST ${name}_${label}
      PROPERTIES LABELS ${label} RUN_SERIAL TRUE ENVIRONMENT "ROVAN_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
      ${rovan_test_maps})
  endforeach()
endfunction()

# rovan_fuzzer(NAME SOURCE LIBS...): a libFuzzer target fuzz_NAME.
function(rovan_fuzzer name source)
  add_executable(fuzz_${name} ${source})
  target_link_libraries(fuzz_${name} PRIVATE ${ARGN})
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
endfunction()
