# reader_library(NAME DIR [DEPS ...]): a static library made of every .cpp under
# DIR (not recursing into folders that are libraries of their own). Files are
# globbed so adding a class never means editing a build file.
function(reader_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE_DIRS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(ex IN LISTS ARG_EXCLUDE_DIRS)
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${ex}/")
  endforeach()
  if(NOT sources)
    # A folder whose first class has not been written yet still makes a library.
    set(placeholder ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${placeholder} "")
    set(sources ${placeholder})
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  reader_unity_library(${name})
endfunction()

# reader_unity_library(NAME): with READER_UNITY_LIBRARIES on (the sanitize preset,
# which CI builds from scratch) the library compiles eight files to a unit, so
# the shared headers are parsed once per unit. The other presets still compile
# file by file, where a missing include shows.
function(reader_unity_library name)
  if(READER_UNITY_LIBRARIES)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
endfunction()

# reader_test(NAME [TIMEOUT SECONDS] [COST SECONDS] [DEPS ...]): one GoogleTest
# executable made of every .cpp in the calling folder, registered with CTest;
# each test's limit is 300 s unless TIMEOUT says otherwise, and COST tells a
# fresh clone's CTest to start them early.
function(reader_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT;COST" "DEPS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  if(NOT ARG_COST)
    set(ARG_COST 0)
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE test_support ${ARG_DEPS})
  # Every test runs in a process of its own: a position-dependent program starts
  # without applying the millions of relocations the sanitizers' tables need.
  target_link_options(${name} PRIVATE -no-pie)
  # Test files share their headers: compiled eight to a unit, they are parsed once.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${ARG_TIMEOUT} COST ${ARG_COST})
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${PROJECT_SOURCE_DIR}/tests/TestCosts.cmake)
endfunction()
