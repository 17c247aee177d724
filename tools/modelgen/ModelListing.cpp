#include "tools/modelgen/ModelListing.h"

#include <cmath>
#include <set>
#include <sstream>
#include <stdexcept>

namespace tools {

using tamsic::Matrix4;
using tamsic::Vector2;
using tamsic::Vector3;
using tamsic::scene::AnimationRecord;
using tamsic::scene::BoneRecord;
using tamsic::scene::ModelData;
using tamsic::scene::VertexRecord;

namespace {

// A fault on the line being read; caught in parse, which adds the line number.
struct ListingFault : std::runtime_error {
    using std::runtime_error::runtime_error;
};

float positiveNumber(const std::string& word, const char* what)
{
    std::size_t used = 0;
    float value = 0.0f;
    try {
        value = std::stof(word, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != word.size() || !std::isfinite(value) || value <= 0.0f)
        throw ListingFault(std::string(what) + " \"" + word + "\" is not a number above 0");
    return value;
}

void expectWords(const std::vector<std::string>& words, std::size_t least, std::size_t most, const char* usage)
{
    if (words.size() < least || words.size() > most)
        throw ListingFault(std::string("expected \"") + usage + "\"");
}

void addQuad(ModelData& data, const std::vector<Vector3>& corners, const Vector3& normal)
{
    const std::uint16_t first = static_cast<std::uint16_t>(data.vertices.size());
    const std::vector<Vector2> uvs = {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}};
    for (std::size_t i = 0; i < 4; ++i) {
        VertexRecord vertex;
        vertex.position = corners[i];
        vertex.normal = normal;
        vertex.textureCoordinates = {uvs[i]};
        vertex.influences = {{1.0f, 0}};
        data.vertices.push_back(vertex);
    }
    for (const int corner : {0, 1, 2, 0, 2, 3})
        data.meshes.front().indices.push_back(static_cast<std::uint16_t>(first + corner));
}

void addGeometry(ModelData& data, const std::string& shape, float size)
{
    const float h = size / 2.0f;
    if (shape == "quad") {
        addQuad(data, {{-h, -h, 0.0f}, {h, -h, 0.0f}, {h, h, 0.0f}, {-h, h, 0.0f}}, {0.0f, 0.0f, 1.0f});
        return;
    }
    if (shape != "box")
        throw ListingFault("shape \"" + shape + "\" is neither quad nor box");
    addQuad(data, {{-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}}, {0.0f, 0.0f, 1.0f});
    addQuad(data, {{h, -h, -h}, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}}, {0.0f, 0.0f, -1.0f});
    addQuad(data, {{h, -h, h}, {h, -h, -h}, {h, h, -h}, {h, h, h}}, {1.0f, 0.0f, 0.0f});
    addQuad(data, {{-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h}}, {-1.0f, 0.0f, 0.0f});
    addQuad(data, {{-h, h, h}, {h, h, h}, {h, h, -h}, {-h, h, -h}}, {0.0f, 1.0f, 0.0f});
    addQuad(data, {{-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}}, {0.0f, -1.0f, 0.0f});
}

ModelData startModel(const std::vector<std::string>& words)
{
    expectWords(words, 4, 4, "model <file.bpm> quad|box <size>");
    ModelData data;
    data.version = tamsic::scene::MODEL_LIB_VERSION;
    data.name = words[1];
    data.meshes.resize(1);
    data.meshes.front().material.name = words[1].substr(0, words[1].find('.'));
    data.meshes.front().material.effectFile = "model.fx";
    data.meshes.front().material.ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    data.meshes.front().material.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    data.meshes.front().material.specular = {0.0f, 0.0f, 0.0f, 1.0f};
    addGeometry(data, words[2], positiveNumber(words[3], "size"));
    return data;
}

void addBone(ModelData& data, const std::vector<std::string>& words)
{
    expectWords(words, 2, 3, "bone <name> [<parent>]");
    if (!data.animations.empty())
        throw ListingFault("bone " + words[1] + " comes after a clip; list the bones first");
    BoneRecord bone;
    bone.name = words[1];
    bone.boneId = static_cast<std::int32_t>(data.bones.size());
    for (std::size_t i = 0; i < data.bones.size(); ++i) {
        if (data.bones[i].name == bone.name)
            throw ListingFault("bone " + bone.name + " is listed twice");
        if (words.size() == 3 && data.bones[i].name == words[2])
            bone.parentIndex = static_cast<std::int32_t>(i);
    }
    if (words.size() == 3 && bone.parentIndex < 0)
        throw ListingFault("bone " + bone.name + " names a parent that is not an earlier bone: " + words[2]);
    data.bones.push_back(bone);
}

void addClip(ModelData& data, const std::vector<std::string>& words)
{
    expectWords(words, 3, 3, "clip <name> <seconds>");
    for (const AnimationRecord& existing : data.animations)
        if (existing.name == words[1])
            throw ListingFault("clip " + words[1] + " is listed twice");
    if (data.bones.empty())
        addBone(data, {"bone", "root"});
    AnimationRecord clip;
    clip.name = words[1];
    clip.length = positiveNumber(words[2], "clip length");
    for (const BoneRecord& bone : data.bones) {
        tamsic::scene::AnimationTrackRecord track;
        track.times = {0.0f, clip.length};
        track.keys = {bone.localMatrix, bone.localMatrix};
        clip.tracks.push_back(track);
    }
    data.animations.push_back(clip);
}

std::uint8_t colourByte(const std::string& hex, std::size_t at)
{
    return static_cast<std::uint8_t>(std::stoi(hex.substr(at, 2), nullptr, 16));
}

ModelListing::Image readImage(const std::vector<std::string>& words)
{
    expectWords(words, 3, 3, "image <file.dds> <rrggbb>");
    const std::string& hex = words[2];
    if (hex.size() != 6 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        throw ListingFault("colour \"" + hex + "\" is not six hexadecimal digits");
    return {words[1], colourByte(hex, 0), colourByte(hex, 2), colourByte(hex, 4)};
}

std::vector<std::string> splitWords(const std::string& line)
{
    std::istringstream stream(line.substr(0, line.find('#')));
    std::vector<std::string> words;
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

// A file name is written where the tool is told, so it may not climb out of its folder.
void checkFileName(const std::string& name, const char* extension)
{
    const std::string ending(extension);
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos || name.size() <= ending.size()
        || name.compare(name.size() - ending.size(), ending.size(), ending) != 0)
        throw ListingFault("file \"" + name + "\" is not a plain name ending in " + ending);
}

} // namespace

std::optional<ModelListing> ModelListing::parse(const std::string& text, std::string& error)
{
    ModelListing listing;
    std::set<std::string> files;
    std::istringstream lines(text);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        try {
            const std::vector<std::string> words = splitWords(line);
            if (words.empty())
                continue;
            const std::string& directive = words.front();
            if (directive == "model" || directive == "image") {
                if (words.size() > 1) {
                    checkFileName(words[1], directive == "model" ? ".bpm" : ".dds");
                    if (!files.insert(words[1]).second)
                        throw ListingFault("file " + words[1] + " is listed twice");
                }
                if (directive == "model")
                    listing.m_models.push_back(startModel(words));
                else
                    listing.m_images.push_back(readImage(words));
                continue;
            }
            if (directive != "effect" && directive != "texture" && directive != "bone" && directive != "clip")
                throw ListingFault("unknown directive \"" + directive + "\"");
            if (listing.m_models.empty())
                throw ListingFault(directive + " comes before any model");
            ModelData& model = listing.m_models.back();
            if (directive == "effect") {
                expectWords(words, 2, 2, "effect <file.fx>");
                model.meshes.front().material.effectFile = words[1];
            } else if (directive == "texture") {
                expectWords(words, 2, 2, "texture <file.dds>");
                model.meshes.front().material.textureFiles.push_back(words[1]);
            } else if (directive == "bone") {
                addBone(model, words);
            } else {
                addClip(model, words);
            }
        } catch (const ListingFault& fault) {
            error = "line " + std::to_string(number) + ": " + fault.what();
            return std::nullopt;
        }
    }
    return listing;
}

} // namespace tools
