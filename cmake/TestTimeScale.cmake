# Read by CTest while it lists the tests, not at configure time: the run's
# TEST_TIME_SCALE stretches each test's limit as it stretches the guards inside
# the tests (tools/guard, which reads it alike), so a busy machine makes the run
# slower, not a test killed at a limit fixed for an idle one. The rule is in
# tests/README.md ("Guards"): a value it refuses leaves the limits as they are,
# and each test program stops naming it. Unset, the scale is measured here: one
# more than the tasks ready to run per usable core as the run starts (the
# minute's load average), as the guards measure the machine while they wait.
if("$ENV{TEST_TIME_SCALE}" MATCHES "^[1-9][0-9]?[0-9]?[0-9]?[0-9]?$")
  set(reader_time_scale "$ENV{TEST_TIME_SCALE}")
elseif("$ENV{TEST_TIME_SCALE}" STREQUAL "")
  set(reader_time_scale 1)
  execute_process(COMMAND nproc OUTPUT_VARIABLE reader_cores OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE reader_nproc_status ERROR_QUIET)
  if(EXISTS /proc/loadavg AND reader_nproc_status EQUAL 0 AND reader_cores MATCHES "^[1-9][0-9]*$")
    file(READ /proc/loadavg reader_load)
    if(reader_load MATCHES "^([0-9]+)\\.([0-9][0-9])")
      # ceil(load / cores) in hundredths, as CMake's arithmetic is whole numbers
      math(EXPR reader_time_scale
        "1 + (${CMAKE_MATCH_1} * 100 + 1${CMAKE_MATCH_2} - 100 + ${reader_cores} * 100 - 1) / (${reader_cores} * 100)")
    endif()
  endif()
else()
  set(reader_time_scale 1)
endif()

# reader_limit(SECONDS TEST...): the limit at scale 1 of each named test. The
# test program reads the limit CTest will hold it to from READER_TEST_LIMIT and
# ends every guard within it (tools/guard), however the load changes after this.
function(reader_limit seconds)
  math(EXPR limit "${seconds} * ${reader_time_scale}")
  foreach(test IN LISTS ARGN)
    set_tests_properties("${test}" PROPERTIES TIMEOUT ${limit} ENVIRONMENT "READER_TEST_LIMIT=${limit}")
  endforeach()
endfunction()
