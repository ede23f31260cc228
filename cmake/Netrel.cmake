# netrel_warnings(target [SHADOW] [STRICT]): the warnings of one target, errors with
# NETREL_WERROR. SHADOW adds -Wshadow; STRICT adds -Wshadow and -Wconversion, which the core and
# the command line keep clean (the closed forms store extended-precision terms as doubles on
# purpose and say so where they do).
function(netrel_warnings target)
  cmake_parse_arguments(ARG "STRICT;SHADOW" "" "" ${ARGN})
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(ARG_STRICT OR ARG_SHADOW)
    target_compile_options(${target} PRIVATE -Wshadow)
  endif()
  if(ARG_STRICT)
    # clang's -Wconversion also takes in -Wsign-conversion, which GCC's does not: the same
    # warnings with both compilers.
    target_compile_options(${target} PRIVATE -Wconversion
                           $<$<CXX_COMPILER_ID:Clang>:-Wno-sign-conversion>)
  endif()
  if(NETREL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# netrel_add_library(name SOURCES ... DEPS ... [WARNINGS STRICT|SHADOW|BASIC]): one library per
# folder (the core's, the command line's, the window's, the tests' builders), also known as
# netrel::<folder> (netrel_graph is netrel::graph), C++20 for itself and whoever links it,
# position independent so that a shared library or a language module can link it. Warnings are
# STRICT unless said otherwise.
function(netrel_add_library name)
  cmake_parse_arguments(ARG "" "WARNINGS" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  string(REPLACE "netrel_" "" short ${name})
  add_library(netrel::${short} ALIAS ${name})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_compile_features(${name} PUBLIC cxx_std_20)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  if(NOT ARG_WARNINGS)
    set(ARG_WARNINGS STRICT)
  endif()
  if(ARG_WARNINGS STREQUAL "BASIC")
    netrel_warnings(${name})
  else()
    netrel_warnings(${name} ${ARG_WARNINGS})
  endif()
endfunction()

# netrel_add_test(name SOURCES ... DEPS ... [ENV ...] [LOCK resource]): one GoogleTest
# program, its cases registered one by one with ctest; cases that share a LOCK never run at the
# same time.
function(netrel_add_test name)
  cmake_parse_arguments(ARG "" "LOCK" "SOURCES;DEPS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} netrel_test_support GTest::gtest GTest::gmock
                                        GTest::gtest_main)
  netrel_warnings(${name})
  # An empty ENVIRONMENT value would vanish from the list and leave its name to swallow the
  # next property (the lock): each property goes in only when it has a value.
  set(properties)
  if(ARG_ENV)
    list(APPEND properties ENVIRONMENT "${ARG_ENV}")
  endif()
  if(ARG_LOCK)
    list(APPEND properties RESOURCE_LOCK ${ARG_LOCK})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 PROPERTIES ${properties})
endfunction()
