# Usage: cmake -DLISTING=<file> -DWORK=<folder> -P register-listing.cmake
# Registers a test binary's listing, the file LISTING, as cmake/QvAddTests.cmake does when ctest runs,
# and prints each entry it adds instead of adding it: its name, its filter, and its timeout, slots and
# cost. The listing stands in for the binary (whose listing it is, kept beside it while the binary is
# unchanged), so nothing is built or run. Each test is bounded at 10 s; one named "Slow" costs 30 s and
# keeps a processor busy, and so does each test of the parameterized suite "Prefix/Heavy" (20 s).
function(add_test name program filter)
    message("${name}: ${filter}")
endfunction()

function(set_tests_properties name)
    cmake_parse_arguments(ARG "" "TIMEOUT;PROCESSORS;COST" "" ${ARGN})
    if(DEFINED ARG_TIMEOUT)
        message("  ${ARG_TIMEOUT} s, ${ARG_PROCESSORS} slots")
    endif()
    if(DEFINED ARG_COST)
        message("  costs ${ARG_COST}")
    endif()
endfunction()

# The bounds printed are the listing's own, whatever a crowded machine's run stretches them to.
unset(ENV{QV_TEST_TIME_SCALE})
set(QV_BINARY "${LISTING}")
set(QV_WORKDIR "${WORK}")
set(QV_TIMEOUT 10)
set(QV_ENVIRONMENT "")
set(QV_COSTS "\\.Slow$;30;^Prefix/Heavy\\.;20")
set(QV_BUSY "\\.Slow$;^Prefix/Heavy\\.")
set(QV_CACHE "${WORK}/listing.txt")
set(QV_FIXTURES "")
file(TIMESTAMP "${LISTING}" built "%Y-%m-%dT%H:%M:%S" UTC)
file(READ "${LISTING}" listing)
file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${QV_CACHE}" "${built}\n${listing}")
include("${CMAKE_CURRENT_LIST_DIR}/../../../cmake/QvAddTests.cmake")
