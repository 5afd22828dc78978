# Read by ctest, not by the build: each test program's folder includes it after
# the program's discovered tests (corvane_tests), with
#   CORVANE_TESTS     the program's tests
#   CORVANE_LABELS    their labels
#   CORVANE_ENV       their environment (NAME=value entries)
#   CORVANE_TIMEOUT   their time-out on a quiet machine, in seconds
#   CORVANE_SLOWDOWN  how much slower the build runs (4 under AddressSanitizer)
#   CORVANE_COST      about how long one test takes (empty: as any other)
#                     where tests/test_costs.txt doesn't say
#   CORVANE_MEMORY    the memory one test holds at most, in MB
#   CORVANE_HEAVY     pairs of the same and a regex, for the tests whose
#                     names match it (a later pair wins)
# Set here, at ctest's start, the lists keep every entry (a discovery script's
# properties are one flattened list), and the time-out stretches by the load
# per core as the tests' own deadlines do (tests/support/TestMain.cpp): a
# machine that other work keeps busy must not turn a slow pass into a failure.

# The stretch in thousandths: the build's slowdown times the load per core
# (from 1 to 4); CORVANE_TEST_DEADLINE_FACTOR, when 1 or more, replaces both.
function(_corvane_load_stretch out slowdown)
  set(_per_core 1000)
  if(EXISTS /proc/loadavg)
    file(READ /proc/loadavg _loadavg)
    cmake_host_system_information(RESULT _cores QUERY NUMBER_OF_LOGICAL_CORES)
    if(_loadavg MATCHES "^([0-9]+)\\.([0-9][0-9])" AND _cores GREATER 0)
      math(EXPR _per_core "(${CMAKE_MATCH_1} * 1000 + 1${CMAKE_MATCH_2} * 10 - 1000) / ${_cores}")
    endif()
  endif()
  if(_per_core LESS 1000)
    set(_per_core 1000)
  elseif(_per_core GREATER 4000)
    set(_per_core 4000)
  endif()
  math(EXPR _stretch "${slowdown} * ${_per_core}")
  if("$ENV{CORVANE_TEST_DEADLINE_FACTOR}" MATCHES "^([0-9]+)(\\.([0-9]))?")
    set(_tenth "${CMAKE_MATCH_3}")
    if(_tenth STREQUAL "")
      set(_tenth 0)
    endif()
    math(EXPR _given "${CMAKE_MATCH_1} * 1000 + ${_tenth} * 100")
    if(_given GREATER_EQUAL 1000)
      set(_stretch ${_given})
    endif()
  endif()
  set(${out} ${_stretch} PARENT_SCOPE)
endfunction()

if(CORVANE_TESTS)
  _corvane_load_stretch(_stretch ${CORVANE_SLOWDOWN})
  math(EXPR _timeout "${CORVANE_TIMEOUT} * ${_stretch} / 1000")
  set_tests_properties(${CORVANE_TESTS} PROPERTIES LABELS "${CORVANE_LABELS}" TIMEOUT ${_timeout})
  if(CORVANE_ENV)
    set_tests_properties(${CORVANE_TESTS} PROPERTIES ENVIRONMENT "${CORVANE_ENV}")
  endif()
  if(CORVANE_COST)
    set_tests_properties(${CORVANE_TESTS} PROPERTIES COST ${CORVANE_COST})
  endif()
  # A new build folder has no times of its own yet (ctest keeps them after a
  # run, and then prefers them): the seconds a test took on a quiet machine
  # rank it, so that the long ones start first rather than last. The names are
  # matched whole: some hold spaces, which ctest's own record can't keep.
  # Read once: every program's file is read in one scope.
  if(NOT DEFINED _corvane_costed)
    file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/../tests/test_costs.txt" _costs)
    set(_corvane_costed)
    set(_corvane_cost_values)
    foreach(_line IN LISTS _costs)
      if(_line MATCHES "^([0-9.]+) (.+)$")
        list(APPEND _corvane_costed "${CMAKE_MATCH_2}")
        list(APPEND _corvane_cost_values ${CMAKE_MATCH_1})
      endif()
    endforeach()
  endif()
  foreach(_test IN LISTS CORVANE_TESTS)
    list(FIND _corvane_costed "${_test}" _at)
    if(_at GREATER_EQUAL 0)
      list(GET _corvane_cost_values ${_at} _seconds)
      set_tests_properties("${_test}" PROPERTIES COST ${_seconds})
    endif()
  endforeach()
  # Read only with a resource spec file (corvane.sh writes one). Set once per
  # test: ctest adds every setting of it as one more group.
  set(_sizes)
  foreach(_test IN LISTS CORVANE_TESTS)
    set(_mb ${CORVANE_MEMORY})
    set(_pairs "${CORVANE_HEAVY}")
    while(_pairs)
      list(POP_FRONT _pairs _heavy_mb _regex)
      if(_test MATCHES "${_regex}")
        set(_mb ${_heavy_mb})
      endif()
    endwhile()
    list(APPEND _sizes ${_mb})
    list(APPEND _tests_${_mb} "${_test}")
  endforeach()
  list(REMOVE_DUPLICATES _sizes)
  foreach(_mb IN LISTS _sizes)
    set_tests_properties(${_tests_${_mb}} PROPERTIES RESOURCE_GROUPS "memory:${_mb}")
    unset(_tests_${_mb})  # every program's file is read in one scope
  endforeach()
endif()
