#pragma once

#include "platform/gfx/Image.h"
#include "platform/gl/PngFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace testsupport {

// How far a shot may stray from its reference: a pixel differs when one of its channels differs by
// more than the threshold, and the shot fails with more differing pixels than the budget.
struct FrameTolerance {
    int threshold = 24;
    std::size_t budget = 400;
};

// Set (to anything but "0") to write each shot that fails its comparison over its reference instead of
// failing.
inline const char* const UPDATE_REFERENCES_VARIABLE = "QV_UPDATE_REFERENCES";

// Ends a failure's message: how to accept a shot that differs on purpose.
inline const char* const HOW_TO_ACCEPT =
    ". If the change is meant, look at the shot, then accept it with scripts/update-references.sh "
    "(reruns the shots with QV_UPDATE_REFERENCES=1 and lists the references it rewrote)";

// Compares two frames. On a failure the shot and a difference picture (the differing pixels red over a
// dimmed copy of the shot) are written beside the test's output as "<name>.actual.png" and
// "<name>.difference.png", and the message names them.
inline ::testing::AssertionResult framesMatch(const std::filesystem::path& shot,
                                              const std::filesystem::path& expectedFrame,
                                              const std::filesystem::path& outputFolder,
                                              const FrameTolerance& tolerance = {})
{
    namespace fs = std::filesystem;
    platform::gfx::Image actual;
    platform::gfx::Image expected;
    std::string problem;
    if (!platform::gl::readPng(shot.string(), actual, problem))
        return ::testing::AssertionFailure() << "no shot: " << problem;
    if (!platform::gl::readPng(expectedFrame.string(), expected, problem))
        return ::testing::AssertionFailure() << "no reference: " << problem;
    const std::string name = shot.stem().string();
    const fs::path actualCopy = outputFolder / (name + ".actual.png");
    const fs::path differencePath = outputFolder / (name + ".difference.png");
    if (actual.width != expected.width || actual.height != expected.height) {
        platform::gl::writePng(actualCopy.string(), actual, problem);
        return ::testing::AssertionFailure() << "the shot is " << actual.width << " x " << actual.height
                                             << ", the reference " << expected.width << " x " << expected.height
                                             << "; the shot is at " << actualCopy;
    }

    platform::gfx::Image difference = actual;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < actual.rgba.size(); i += 4) {
        bool differs = false;
        for (std::size_t c = 0; c < 3; ++c)
            differs = differs || std::abs(int{actual.rgba[i + c]} - int{expected.rgba[i + c]}) > tolerance.threshold;
        for (std::size_t c = 0; c < 3; ++c)
            difference.rgba[i + c] = static_cast<std::uint8_t>(differs ? (c == 0 ? 255 : 0) : actual.rgba[i + c] / 4);
        difference.rgba[i + 3] = 255;
        differing += differs ? 1 : 0;
    }
    if (differing <= tolerance.budget)
        return ::testing::AssertionSuccess() << differing << " pixels differ";
    platform::gl::writePng(actualCopy.string(), actual, problem);
    platform::gl::writePng(differencePath.string(), difference, problem);
    return ::testing::AssertionFailure() << name << ": " << differing << " pixels differ by more than "
                                         << tolerance.threshold << " (budget " << tolerance.budget
                                         << "); the shot is at " << actualCopy << ", the differences at "
                                         << differencePath;
}

// Compares a shot with its committed reference as framesMatch does, and a failure's message says how
// to accept the shot. With UPDATE_REFERENCES_VARIABLE set, a shot that fails (or has no reference yet)
// is written over the reference instead; one within the tolerance leaves its reference as it is, since
// no two runs draw a scene to the last pixel and accepting shots is to rewrite only those that changed.
inline ::testing::AssertionResult matchesReference(const std::filesystem::path& shot,
                                                   const std::filesystem::path& reference,
                                                   const std::filesystem::path& outputFolder,
                                                   const FrameTolerance& tolerance = {})
{
    namespace fs = std::filesystem;
    const ::testing::AssertionResult compared = framesMatch(shot, reference, outputFolder, tolerance);
    if (compared)
        return compared;
    const char* update = std::getenv(UPDATE_REFERENCES_VARIABLE);
    if (update == nullptr || *update == '\0' || std::string(update) == "0")
        return ::testing::AssertionFailure() << compared.message() << HOW_TO_ACCEPT;
    std::error_code error;
    fs::create_directories(reference.parent_path(), error);
    fs::copy_file(shot, reference, fs::copy_options::overwrite_existing, error);
    if (error)
        return ::testing::AssertionFailure() << compared.message() << "; cannot rewrite " << reference << ": "
                                             << error.message();
    return ::testing::AssertionSuccess() << "rewrote " << reference;
}

} // namespace testsupport
