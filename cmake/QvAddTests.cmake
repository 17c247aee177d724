# Run by ctest (a TEST_INCLUDE_FILES script of each test binary's folder) with these set:
#   QV_BINARY, QV_WORKDIR, QV_TIMEOUT, QV_ENVIRONMENT, QV_COSTS (pattern;seconds;...), QV_BUSY (patterns),
#   QV_CACHE, QV_FIXTURES (the fixtures every entry requires).
# Registers the binary's tests: one ctest entry per test suite, which runs the suite's tests in one
# process, and one per test for a suite holding a test that COSTS names long. A sanitized test
# process takes about half a second of processor time to start and to check for leaks at its end, more
# than most tests themselves; a suite in one process pays it once. The listing is kept beside the
# binary and read again while the binary is unchanged.

# QV_TEST_TIME_SCALE, a whole number from 1 to 100, stretches each test's bound as it stretches the
# tests' own waits (tests/support/Pump.h), so a slow or crowded machine is slower, not failing.
if(DEFINED ENV{QV_TEST_TIME_SCALE})
    if(NOT "$ENV{QV_TEST_TIME_SCALE}" MATCHES "^([1-9][0-9]?|100)$")
        message(FATAL_ERROR "QV_TEST_TIME_SCALE takes a whole number from 1 to 100, not \"$ENV{QV_TEST_TIME_SCALE}\"")
    endif()
    math(EXPR QV_TIMEOUT "${QV_TIMEOUT} * $ENV{QV_TEST_TIME_SCALE}")
endif()

if(NOT EXISTS "${QV_BINARY}")
    # Left for ctest to report as a missing program rather than as no tests at all.
    add_test("${QV_BINARY}_NOT_BUILT" "${QV_BINARY}")
    set_tests_properties("${QV_BINARY}_NOT_BUILT" PROPERTIES FIXTURES_REQUIRED "${QV_FIXTURES}")
    return()
endif()

file(TIMESTAMP "${QV_BINARY}" built "%Y-%m-%dT%H:%M:%S" UTC)
set(listing "")
if(EXISTS "${QV_CACHE}")
    file(READ "${QV_CACHE}" cached)
    string(FIND "${cached}" "\n" end)
    string(SUBSTRING "${cached}" 0 ${end} cachedStamp)
    if(cachedStamp STREQUAL built)
        math(EXPR start "${end} + 1")
        string(SUBSTRING "${cached}" ${start} -1 listing)
    endif()
endif()
if(listing STREQUAL "")
    execute_process(COMMAND "${QV_BINARY}" --gtest_list_tests WORKING_DIRECTORY "${QV_WORKDIR}"
        OUTPUT_VARIABLE listing RESULT_VARIABLE status TIMEOUT 120)
    if(NOT status EQUAL 0)
        # A binary that cannot list its tests fails as one entry, with the reason in its output.
        add_test("${QV_BINARY}_LISTING" "${QV_BINARY}" --gtest_list_tests)
        set_tests_properties("${QV_BINARY}_LISTING" PROPERTIES FIXTURES_REQUIRED "${QV_FIXTURES}")
        return()
    endif()
    file(WRITE "${QV_CACHE}" "${built}\n${listing}")
endif()

# "Suite." on a line of its own, then "  Test" for each of its tests. A parameterized suite is listed
# as "Prefix/Suite." with tests "Test/0", a typed one as "Suite/0.", each line perhaps followed by a
# comment ("  # GetParam() = 1"), which goes first: a printed value may hold anything. gtest_main's
# greeting comes before the first suite; after it, a line that is neither a suite nor a test ends the
# registration naming it, since its tests would otherwise be filed under another suite, or under none,
# and never run without a word.
string(REGEX REPLACE "  # [^\n]*" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
set(suite "")
foreach(line IN LISTS lines)
    if(line MATCHES "^([A-Za-z0-9_/]+)\\.$")
        set(suite "${CMAKE_MATCH_1}")
        list(APPEND suites "${suite}")
        set(tests_${suite} "")
    elseif(NOT suite STREQUAL "" AND line MATCHES "^  ([A-Za-z0-9_/]+)$")
        list(APPEND tests_${suite} "${suite}.${CMAKE_MATCH_1}")
    elseif(NOT line STREQUAL "" AND (NOT suite STREQUAL "" OR line MATCHES "^ "))
        message(FATAL_ERROR "\"${line}\" is neither a test suite nor a test, in the listing of ${QV_BINARY}: its tests "
            "could not be registered")
    endif()
endforeach()

function(qv_cost_of test out)
    set(cost "")
    set(costs ${QV_COSTS})
    while(costs)
        list(POP_FRONT costs pattern seconds)
        if(test MATCHES "${pattern}")
            set(cost ${seconds})
        endif()
    endwhile()
    set(${out} "${cost}" PARENT_SCOPE)
endfunction()

# Two of ctest's slots for a test that BUSY names (a slot is half a processor, see qv_test), one otherwise.
function(qv_slots_of test out)
    set(slots 1)
    foreach(pattern IN LISTS QV_BUSY)
        if(test MATCHES "${pattern}")
            set(slots 2)
        endif()
    endforeach()
    set(${out} ${slots} PARENT_SCOPE)
endfunction()

function(qv_register name filter timeout cost slots)
    add_test("${name}" "${QV_BINARY}" "--gtest_filter=${filter}")
    set_tests_properties("${name}" PROPERTIES WORKING_DIRECTORY "${QV_WORKDIR}" TIMEOUT ${timeout}
        PROCESSORS ${slots} FIXTURES_REQUIRED "${QV_FIXTURES}")
    if(QV_ENVIRONMENT)
        set_tests_properties("${name}" PROPERTIES ENVIRONMENT "${QV_ENVIRONMENT}")
    endif()
    if(NOT cost STREQUAL "")
        set_tests_properties("${name}" PROPERTIES COST ${cost})
    endif()
endfunction()

foreach(suite IN LISTS suites)
    set(long FALSE)
    foreach(test IN LISTS tests_${suite})
        qv_cost_of("${test}" cost)
        if(NOT cost STREQUAL "")
            set(long TRUE)
        endif()
    endforeach()
    if(long)
        foreach(test IN LISTS tests_${suite})
            qv_cost_of("${test}" cost)
            qv_slots_of("${test}" slots)
            qv_register("${test}" "${test}" ${QV_TIMEOUT} "${cost}" ${slots})
        endforeach()
    else()
        # Each test of the suite keeps the bound it had on its own.
        list(LENGTH tests_${suite} count)
        math(EXPR timeout "${QV_TIMEOUT} * ${count}")
        set(slots 1)
        foreach(test IN LISTS tests_${suite})
            qv_slots_of("${test}" busy)
            if(busy GREATER slots)
                set(slots ${busy})
            endif()
        endforeach()
        qv_register("${suite}" "${suite}.*" ${timeout} "" ${slots})
    endif()
endforeach()
