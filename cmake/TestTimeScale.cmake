# Read by CTest while it lists the tests, not at configure time: the run's
# TEST_TIME_SCALE stretches each test's limit as it stretches the guards inside
# the tests (tests/support/Guards.cpp, which reads it alike), so a busy machine
# makes the run slower, not a test killed at a limit fixed for an idle one. The
# rule is in tests/README.md ("Guards"): a value it refuses leaves the limits
# as they are, and each test program stops naming it.
if("$ENV{TEST_TIME_SCALE}" MATCHES "^[1-9][0-9]?[0-9]?[0-9]?[0-9]?$")
  set(reader_time_scale "$ENV{TEST_TIME_SCALE}")
else()
  set(reader_time_scale 1)
endif()

# reader_limit(SECONDS TEST...): the limit at scale 1 of each named test.
function(reader_limit seconds)
  math(EXPR limit "${seconds} * ${reader_time_scale}")
  foreach(test IN LISTS ARGN)
    set_tests_properties("${test}" PROPERTIES TIMEOUT ${limit})
  endforeach()
endfunction()
