#pragma once

// Where a test or benchmark binary finds the source tree, its output folder and the programs it runs.
// The paths depend on where the clone sits, so they are compiled into one source generated for each
// binary (qv_test_paths in cmake/Quarvel.cmake) instead of into every object's command line: a clone at
// another path then recompiles only that source and takes everything else from the compiler cache.
// A binary defines the paths it was given; using one it was not given fails at link time.

namespace testsupport::paths {

extern const char SOURCE_DIR[];
extern const char TEST_OUTPUT_DIR[];
extern const char GAME_PROGRAM[];
extern const char SCRIPTED_GAME_PROGRAM[];
extern const char MASTERSERVER_PROGRAM[];

} // namespace testsupport::paths

#define QV_SOURCE_DIR ::testsupport::paths::SOURCE_DIR
#define QV_TEST_OUTPUT_DIR ::testsupport::paths::TEST_OUTPUT_DIR
#define QV_GAME_PROGRAM ::testsupport::paths::GAME_PROGRAM
#define QV_SCRIPTED_GAME_PROGRAM ::testsupport::paths::SCRIPTED_GAME_PROGRAM
#define QV_MASTERSERVER_EXE ::testsupport::paths::MASTERSERVER_PROGRAM
