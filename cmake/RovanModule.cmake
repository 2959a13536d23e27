# rovan_unity(TARGET): with ROVAN_UNITY_BUILD (./test's tree), compiles the target's sources in
# groups of about 12 to 24 as one unit each, which takes more than half off a clean build: the
# standard, GoogleTest and project headers are read and their inline code generated once per group
# instead of once per file. A source's group is a number taken from the hash of its path, as many
# bits of it as keep the groups at most 24 long on average, so that adding or moving one source
# changes no other source's company, and a doubling of the sources only splits groups. Names
# file-local to two sources of one group (in anonymous namespaces, `using` aliases) must differ; a
# clash shows as a redefinition in the build, and tools/check-unity finds the quieter kind (a call
# that another source's helper takes). Sources with options of their own are compiled alone.
# Optimised builds stay one unit a source, so that what the benchmarks measure is what they did.
option(ROVAN_UNITY_BUILD "Compile each target's sources in groups (unity build)" OFF)
function(rovan_unity target)
  if(NOT ROVAN_UNITY_BUILD)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  list(LENGTH sources count)
  set(bits 0)
  math(EXPR average "${count} >> ${bits}")
  while(average GREATER 24)
    math(EXPR bits "${bits} + 1")
    math(EXPR average "${count} >> ${bits}")
  endwhile()
  foreach(source IN LISTS sources)
    file(RELATIVE_PATH path ${PROJECT_SOURCE_DIR} ${source})
    string(MD5 hash "${path}")
    string(SUBSTRING "${hash}" 0 4 head)
    math(EXPR group "0x${head} & ((1 << ${bits}) - 1)")
    set_property(SOURCE ${source} PROPERTY UNITY_GROUP "${target}_${group}")
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # g++ takes every source after a group's first for a header, and warns of each test fixture from
  # an anonymous namespace that a test derives from, as it would in a header.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endfunction()

# rovan_module(NAME DIR [DEPS...]): a static library from every source under DIR (a Programs/
# folder excepted: its sources are programs built on the module; and Monitor/UI/: the window's Qt
# library of its own). A module with no sources yet is an interface target.
function(rovan_module name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/Programs/")
  list(FILTER sources EXCLUDE REGEX "/Monitor/UI/")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARGN})
    rovan_unity(${name})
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
# Netns*/Avahi*/Ui* get the labels netns/avahi/ui and run alone, but for the few that mostly wait.
function(rovan_tests name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  # Helper programs that tests start live beside them, with a main of their own.
  list(FILTER sources EXCLUDE REGEX "${dir}/Programs/")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARGN} rovantest_source GTest::gmock GTest::gtest_main)
  rovan_unity(${name})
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
