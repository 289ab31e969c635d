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
# each test's limit is 300 s unless TIMEOUT says otherwise (times
# TEST_TIME_SCALE, cmake/TestTimeScale.cmake), and COST tells a fresh clone's
# CTest to start them early.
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
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES COST ${ARG_COST})
  # The program's tests are listed when CTest runs, so their limit is set then.
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${name}_limits.cmake
    "include([==[${PROJECT_SOURCE_DIR}/cmake/TestTimeScale.cmake]==])\n"
    "reader_limit(${ARG_TIMEOUT} \${${name}_TESTS})\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_BINARY_DIR}/${name}_limits.cmake)
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${PROJECT_SOURCE_DIR}/tests/TestCosts.cmake)
endfunction()

# reader_add_test(NAME SECONDS COMMAND...): a test that is not a GoogleTest,
# added when CTest runs (as reader_test's are) so that its limit of SECONDS is
# stretched by TEST_TIME_SCALE too; COMMAND may name targets by
# generator expressions.
function(reader_add_test name seconds)
  set(command "")
  foreach(arg IN LISTS ARGN)
    string(APPEND command " [==[${arg}]==]")
  endforeach()
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${name}_test.cmake)
  string(CONCAT content
    "include([==[${PROJECT_SOURCE_DIR}/cmake/TestTimeScale.cmake]==])\n"
    "add_test([==[${name}]==]${command})\n"
    "reader_limit(${seconds} [==[${name}]==])\n")
  file(GENERATE OUTPUT ${file} CONTENT "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()
