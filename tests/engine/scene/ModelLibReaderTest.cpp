/*
 * Feeds the model file reader valid, altered, truncated and random bytes. Most inputs come from
 * the sample model passed through the test writer; cases the model structure cannot express are
 * written field by field. Good files must come back equal to what was written. In the tests that
 * name a reason, bad ones must return false, leave the caller's data as it was and log a single
 * Error line. The last test drops the reasons and looks only for refusals and for the reader
 * surviving whatever it is given.
 */
#include "engine/scene/ModelLibReader.h"

#include "engine/core/Random.h"
#include "engine/scene/ModelData.h"
#include "engine/scene/SceneTestSupport.h"
#include "support/LogCapture.h"
#include "support/ModelLibWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace tamsic::scene::test {
namespace {

using testsupport::LogCapture;
using testsupport::ModelLibWriter;
using util::LogLevel;

bool read(const std::vector<std::uint8_t>& bytes, ModelData& data) { return readModelLib(bytes.data(), bytes.size(), data); }

TEST(ModelLibReaderTest, GivesBackEveryFieldTheWriterWrote)
{
    const ModelData written = sampleModel();
    ModelData data;
    ASSERT_TRUE(read(testsupport::writeModelLib(written), data));
    EXPECT_EQ(data, written);
    // This and the next two checks confirm that the sample really contains empty lists, so the
    // comparison above covers them too.
    EXPECT_EQ(data.meshes[1].material.textureFiles.size(), 0u);
    EXPECT_TRUE(data.vertices[3].influences.empty());
    EXPECT_TRUE(data.animations[0].tracks[2].keys.empty());

    ModelData boneless = written;
    boneless.bones.clear();
    // The animations go with the bones, because a file with more tracks than bones is refused.
    boneless.animations.clear();
    boneless.geometryless = 1;
    // Reads into the same object again. Bones or animations left over from the first read would
    // break the comparison.
    ASSERT_TRUE(read(testsupport::writeModelLib(boneless), data));
    EXPECT_EQ(data, boneless);

    // Bytes after the last animation are not the model's.
    std::vector<std::uint8_t> padded = testsupport::writeModelLib(written);
    padded.insert(padded.end(), {1, 2, 3});
    ASSERT_TRUE(read(padded, data));
    EXPECT_EQ(data, written);
}

TEST(ModelLibReaderTest, AnotherVersionIsRefusedWithBothVersionsNamed)
{
    LogCapture log;
    ModelData sample = sampleModel();
    // Everything else in the sample is valid, so the version alone decides the refusal.
    sample.version = 6;
    ModelData data;
    // A marker value: if the reader filled the output before it had accepted the file, the name
    // would change.
    data.name = "untouched";
    EXPECT_FALSE(read(testsupport::writeModelLib(sample), data));
    EXPECT_EQ(data.name, "untouched");
    EXPECT_EQ(log.at(LogLevel::Error), std::vector<std::wstring>{L"Model exported with version: 6 required modellib version: 7"});
}

TEST(ModelLibReaderTest, NegativeCountsOfOptionalListsReadAsNone)
{
    // Written by hand, since the model structure keeps its lists as vectors, whose sizes cannot be
    // negative. Every count that is needed stays valid, and only the optional lists get negative
    // ones. Vertex and mesh counts are stricter: a negative one is refused, as the broken-file
    // cases show.
    ModelLibWriter file;
    file.header(MODEL_LIB_VERSION, "negatives", 0).i32(1);
    file.f32(1).f32(2).f32(3).f32(0).f32(1).f32(0).i32(-3).i32(-1);             // texture sets, influences
    file.i32(1).i32(3).u16(0).u16(0).u16(0).string("m").string("e.fx");           // one mesh of one triangle
    file.color({}).color({}).color({}).f32(1).i32(-2);                            // textures
    file.i32(1).string("root").matrix({}).matrix({}).i32(-1).i32(0).i32(-4);      // links
    file.i32(1).string("idle").f32(1).i32(1).i32(-1);                             // keys
    ModelData data;
    ASSERT_TRUE(read(file.bytes(), data));
    ASSERT_EQ(data.vertices.size(), 1u);
    EXPECT_TRUE(data.vertices[0].textureCoordinates.empty());
    EXPECT_TRUE(data.vertices[0].influences.empty());
    EXPECT_TRUE(data.meshes[0].material.textureFiles.empty());
    EXPECT_TRUE(data.bones[0].links.empty());
    // The track itself counts as present and only its keys are missing, so one track with an empty
    // key list comes back.
    ASSERT_EQ(data.animations[0].tracks.size(), 1u);
    EXPECT_TRUE(data.animations[0].tracks[0].keys.empty());
}

TEST(ModelLibReaderTest, BrokenFilesAreRefusedWithTheReason)
{
    // Applies one change to a fresh copy of the sample, so each case has a single fault and the
    // logged reason can be tied to it.
    const auto withModel = [](const std::function<void(ModelData&)>& change) {
        ModelData data = sampleModel();
        change(data);
        return testsupport::writeModelLib(data);
    };
    // No vertex or mesh records follow the counts, so the reader has to judge the numbers
    // themselves.
    const auto withCounts = [](std::int32_t vertices, std::int32_t meshes) {
        return ModelLibWriter().header(MODEL_LIB_VERSION, "counts", 0).i32(vertices).i32(meshes).i32(0).i32(0).bytes();
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // Many cases sit right on a limit. With 3 bones the ids run from 0 to 2, so 3 is refused, and
    // with 4 vertices index 4 is the first one out of range. A parent must have a lower index than
    // its bone: bone 1 may not name 2 or itself. The value -1 means no parent, but -2 is an error.
    // Key times must rise strictly, so equal neighbours fail as well.
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        // A fragment of the expected message, long enough to tell this refusal from the others.
        const wchar_t* reason;
    } cases[] = {
        {"negative vertex count", withCounts(-1, 0), L"a negative vertex count (-1)"},
        {"huge vertex count", withCounts(0x7FFFFFFF, 0), L"a vertex count of 2147483647"},
        {"negative mesh count", withCounts(0, -5), L"a negative mesh count (-5)"},
        {"huge string", ModelLibWriter().u32(0).u32(MODEL_LIB_VERSION).u32(0xFFFFFFF0).bytes(),
         L"the file ends early in the model name"},
        {"position not a number", withModel([&](ModelData& d) { d.vertices[1].position.y = nan; }),
         L"not finite in the vertex position"},
        {"infinite key", withModel([&](ModelData& d) { d.animations[0].tracks[1].keys[2](3, 1) = -infinity; }),
         L"not finite in the key matrix"},
        {"equal key times", withModel([](ModelData& d) { d.animations[0].tracks[1].times[2] = 1.0f; }),
         L"key times that do not rise"},
        {"falling key times", withModel([](ModelData& d) { d.animations[0].tracks[1].times = {0.0f, 1.5f, 1.0f}; }),
         L"key times that do not rise"},
        {"zero length", withModel([](ModelData& d) { d.animations[0].length = 0.0f; }), L"has a length of 0"},
        {"negative length", withModel([](ModelData& d) { d.animations[0].length = -1.0f; }), L"has a length of -1"},
        {"parent after the bone", withModel([](ModelData& d) { d.bones[1].parentIndex = 2; }),
         L"bone arm has parent 2, which is not an earlier bone"},
        {"bone its own parent", withModel([](ModelData& d) { d.bones[1].parentIndex = 1; }), L"not an earlier bone"},
        {"parent below -1", withModel([](ModelData& d) { d.bones[2].parentIndex = -2; }), L"not an earlier bone"},
        {"bone id past the list", withModel([](ModelData& d) { d.bones[2].boneId = 3; }),
         L"bone hand has id 3 outside the 3 bones"},
        {"negative bone id", withModel([](ModelData& d) { d.bones[0].boneId = -1; }), L"outside the 3 bones"},
        {"more tracks than bones", withModel([](ModelData& d) { d.animations[0].tracks.resize(4); }),
         L"has 4 tracks for 3 bones"},
        {"index past the vertices", withModel([](ModelData& d) { d.meshes[1].indices[0] = 4; }),
         L"mesh 1 has index 4 past the 4 vertices"},
        {"influence on no bone", withModel([](ModelData& d) { d.vertices[2].influences[1].boneIndex = 3; }),
         L"vertex 2 has an influence on bone 3 outside the 3 bones"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Created anew for each case, so the count of one error below belongs to this case alone.
        LogCapture log;
        ModelData data;
        data.name = "untouched";
        EXPECT_FALSE(read(c.bytes, data));
        EXPECT_EQ(data.name, "untouched");
        const std::vector<std::wstring> errors = log.at(LogLevel::Error);
        ASSERT_EQ(errors.size(), 1u);
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // the prefix.
        EXPECT_EQ(errors[0].rfind(L"Model file refused: ", 0), 0u) << errors[0];
        EXPECT_NE(errors[0].find(c.reason), std::wstring::npos) << errors[0];
    }

    // Influences of a model without bones are not used, so they name nothing to check.
    ModelData data;
    EXPECT_TRUE(read(withModel([](ModelData& d) {
                         d.bones.clear();
                         d.animations.clear();
                     }),
                     data));
}

TEST(ModelLibReaderTest, EveryCutIsRefusedAndRandomBytesDoNoHarm)
{
    LogCapture log(util::LogLevel::Fatal); // thousands of refusals: keep them out of the output
    const std::vector<std::uint8_t> valid = testsupport::writeModelLib(sampleModel());
    // Tries every proper prefix, from no bytes up to one short of the whole file. The full length
    // is left out because it is valid.
    for (std::size_t length = 0; length < valid.size(); ++length) {
        ModelData data;
        ASSERT_FALSE(readModelLib(valid.data(), length, data)) << length;
        // The object is new in each round, so a vertex in it could only come from a read that
        // stored data before refusing.
        ASSERT_TRUE(data.vertices.empty());
    }

    // A fixed seed makes the same bytes come up in every run, so a failure can be repeated.
    util::seedRandom(17);
    // The upper bound is exclusive, giving 0 to 255. The index picked below relies on the same
    // rule to stay inside the buffer.
    const auto randomByte = [] { return static_cast<std::uint8_t>(util::randomInt(0, 256)); };
    for (int round = 0; round < 2000; ++round) {
        std::vector<std::uint8_t> bytes;
        if (round % 2 == 0) {
            // Even rounds give even lengths from 0 to 398, each of them five times over the 2000
            // rounds. Round 0 passes an empty vector, whose data pointer may be null.
            bytes.resize(static_cast<std::size_t>(round % 400));
            for (std::uint8_t& b : bytes)
                b = randomByte();
            if (bytes.size() >= 8) { // past the version check, into the records
                // The version is stored in bytes 4 to 7, lowest byte first. Without a matching one
                // nearly every random buffer would be refused right there.
                bytes[4] = MODEL_LIB_VERSION;
                bytes[5] = bytes[6] = bytes[7] = 0;
            }
        } else {
            // Odd rounds keep a valid file and replace up to four of its bytes, which reaches deep
            // into the records with counts and indices that are mostly plausible.
            bytes = valid;
            for (int flips = 0; flips < 4; ++flips)
                bytes[static_cast<std::size_t>(util::randomInt(0, static_cast<std::int32_t>(bytes.size())))] =
                    randomByte();
        }
        ModelData data;
        // The result is ignored on purpose: a replaced byte may get its old value back or land in
        // a harmless field, so some of these files are still valid.
        readModelLib(bytes.data(), bytes.size(), data); // any answer, as long as it is one
    }
}

} // namespace
} // namespace tamsic::scene::test
