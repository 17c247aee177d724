/*
 * Turns a line-based text listing into model records and image recipes. The parser cuts a line
 * into words and picks a handler by the first one; "model" and "image" start new entries, while
 * the other directives change the model listed last. Line order therefore matters: a bone comes
 * before the parts and child bones that name it and before the first clip, and a clip comes before
 * its keys. Helpers report a bad line by throwing a fault, which the parser turns into a numbered
 * message, giving up the whole listing.
 */
#include "tools/modelgen/ModelListing.h"

#include "engine/core/MathUtil.h"
#include "tools/modelgen/Shape.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>

namespace tools {

using tamsic::scene::AnimationRecord;
using tamsic::scene::BoneRecord;
using tamsic::util::Matrix4;
using tamsic::scene::ModelData;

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
    // std::stof stops at the first character it can't use, so comparing the count of characters
    // read refuses "1.5x". It also accepts "inf" and "nan", which the finite test turns away.
    if (used != word.size() || !std::isfinite(value) || value <= 0.0f)
        throw ListingFault(std::string(what) + " \"" + word + "\" is not a number above 0");
    return value;
}

// Reads like positiveNumber but lets zero and negative values through. The word must not be empty,
// as an empty one would pass for 0; the words made by splitWords have at least one character.
float coordinate(const std::string& word)
{
    std::size_t used = 0;
    float value = 0.0f;
    try {
        value = std::stof(word, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != word.size() || !std::isfinite(value))
        throw ListingFault("coordinate \"" + word + "\" is not a finite number");
    return value;
}

void expectWords(const std::vector<std::string>& words, std::size_t least, std::size_t most, const char* usage)
{
    // The counts include the directive itself, so 2 to 3 for "bone" means a name and at most one
    // parent.
    if (words.size() < least || words.size() > most)
        throw ListingFault(std::string("expected \"") + usage + "\"");
}

Shape readShape(const std::vector<std::string>& words, std::size_t& at)
{
    try {
        // The position is passed by reference because the callers go on to read the placement
        // words from where the shape's own words end. The exception is changed to a ListingFault
        // since parse catches no other kind.
        return Shape::read(words, at);
    } catch (const std::invalid_argument& fault) {
        throw ListingFault(fault.what());
    }
}

tamsic::util::Color readMaterialColour(const std::string& hex)
{
    // With the digits checked here, std::stoi below has nothing to throw on. "ff8000" gives 1, 128
    // / 255 (about 0.502) and 0, with alpha fixed at 1.
    if (hex.size() != 6 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        throw ListingFault("colour \"" + hex + "\" is not six hexadecimal digits");
    const auto channel = [&](std::size_t at) { return static_cast<float>(std::stoi(hex.substr(at, 2), nullptr, 16)) / 255.0f; };
    return {channel(0), channel(2), channel(4), 1.0f};
}

void setColour(tamsic::scene::MaterialRecord& material, const tamsic::util::Color& colour)
{
    // Both are set together; meshOfColour compares diffuse alone and takes it to stand for the
    // mesh's colour.
    material.diffuse = colour;
    material.ambient = colour;
}

// The mesh that draws in the given colour: the first mesh when no colour is given, else one whose
// material has that colour, made from the first mesh's material when there is none yet.
std::size_t meshOfColour(ModelData& data, const std::optional<tamsic::util::Color>& colour)
{
    if (!colour)
        return 0;
    // The same six digits give the same floats in either letter case, so a colour used before
    // finds its mesh again. The first mesh takes part too: in a model left at its default white, a
    // part coloured ffffff joins mesh 0.
    for (std::size_t i = 0; i < data.meshes.size(); ++i)
        if (data.meshes[i].material.diffuse == *colour)
            return i;
    // Just the material is copied, so the new mesh starts without indices but keeps the effect and
    // textures listed so far. The number in its name is the mesh count before it is added: the
    // second mesh of "crate.bpm" is "crate_1".
    tamsic::scene::MeshRecord mesh;
    mesh.material = data.meshes.front().material;
    // Appended piece by piece: GCC 12 at -O3 takes "_" + a temporary string for an overlapping copy.
    mesh.material.name.append(1, '_').append(std::to_string(data.meshes.size()));
    setColour(mesh.material, *colour);
    data.meshes.push_back(mesh);
    return data.meshes.size() - 1;
}

std::int32_t boneNamed(const ModelData& data, const std::string& name)
{
    for (std::size_t i = 0; i < data.bones.size(); ++i)
        if (data.bones[i].name == name)
            return static_cast<std::int32_t>(i);
    throw ListingFault("part names a bone that is not listed before it: " + name);
}

// Where a shape goes: "[at <x> <y> <z>] [facing <axis>] [on <bone>] [colour <rrggbb>]" from
// words[at] on.
struct Placement {
    tamsic::util::Vector3 offset;
    std::string facing = "+y";
    // Bone 0 also serves shapes placed before a bone is listed: it becomes the first bone named
    // later, or the "root" that addClip makes.
    std::int32_t bone = 0;
    std::optional<tamsic::util::Color> colour;
    // How often the texture repeats across the shape, along u and v.
    float tilesU = 1.0f;
    float tilesV = 1.0f;
    // Seen from either side: each face has a twin turned the other way, as a sky round the viewer
    // needs whichever way the view's handedness turns it.
    bool twoSided = false;
};

// Turns a shape's +y axis to the named one; each turn is a rotation, so faces keep their winding.
tamsic::util::Vector3 turnedTo(const std::string& facing, const tamsic::util::Vector3& v)
{
    if (facing == "-y")
        return {v.x, -v.y, -v.z};
    // The shape's tip (0, 2, 0) lands on (0, 0, 2), and a point at (0, 0, 1) swings to (0, -1, 0).
    if (facing == "+z")
        return {v.x, -v.z, v.y};
    if (facing == "-z")
        return {v.x, v.z, -v.y};
    if (facing == "+x")
        return {v.y, -v.x, v.z};
    if (facing == "-x")
        return {-v.y, v.x, v.z};
    // This is the "+y" case; readPlacement has already refused words that name no axis.
    return v;
}

void appendPlaced(ModelData& data, const Shape& shape, std::size_t mesh, const Placement& placement)
{
    // Vertices are shared by the whole model and earlier shapes are already in place, so the old
    // sizes mark where this shape begins and keep the others from being moved again.
    const std::size_t first = data.vertices.size();
    std::vector<std::uint16_t>& indices = data.meshes[mesh].indices;
    const std::size_t firstIndex = indices.size();
    shape.append(data, mesh, {}, placement.bone);
    for (std::size_t i = first; i < data.vertices.size(); ++i) {
        tamsic::scene::VertexRecord& vertex = data.vertices[i];
        // Turning comes before moving, so the offset runs along the model's axes, not the turned
        // shape's. Facing +x at 0 5 0, the point (0, 1, 0) goes to (1, 0, 0) and then to (1, 5,
        // 0). Normals are directions and take the turn alone.
        vertex.position = turnedTo(placement.facing, vertex.position) + placement.offset;
        vertex.normal = turnedTo(placement.facing, vertex.normal);
        for (tamsic::util::Vector2& uv : vertex.textureCoordinates)
            uv = {uv.x * placement.tilesU, uv.y * placement.tilesV};
    }
    if (!placement.twoSided)
        return;
    const std::size_t last = data.vertices.size();
    const std::size_t lastIndex = indices.size();
    // Indices have 16 bits, so 65535 is the highest vertex they can reach; beyond that twinOf
    // would wrap round to an unrelated vertex. A shape of 24 vertices starting at 100 ends at 124
    // and needs room up to 148.
    if (last + (last - first) > 0x10000)
        throw ListingFault("a two-sided shape needs more than 65536 vertices");
    // The end was fixed before the loop, which itself makes the vertex list longer; testing
    // against the live size would go on copying the twins.
    for (std::size_t i = first; i < last; ++i) {
        tamsic::scene::VertexRecord twin = data.vertices[i];
        twin.normal = twin.normal * -1.0f;
        data.vertices.push_back(twin);
    }
    const auto twinOf = [&](std::uint16_t index) { return static_cast<std::uint16_t>(index + (last - first)); };
    // Swapping the last two corners reverses the winding, so the twin faces the other way. In a
    // shape of 24 vertices, triangle 100, 101, 102 gains the twin 124, 126, 125.
    for (std::size_t i = firstIndex; i + 2 < lastIndex; i += 3)
        indices.insert(indices.end(), {twinOf(indices[i]), twinOf(indices[i + 2]), twinOf(indices[i + 1])});
}

Placement readPlacement(const ModelData& data, const std::vector<std::string>& words, std::size_t at, const char* usage)
{
    Placement placement;
    // Options may come in any order, and a repeated one overrides the earlier. Each test also asks
    // for enough words to follow, so "at 1 2" fails it and falls through to the usage fault.
    while (at < words.size()) {
        const std::string& option = words[at];
        if (option == "at" && at + 3 < words.size()) {
            placement.offset = {coordinate(words[at + 1]), coordinate(words[at + 2]), coordinate(words[at + 3])};
            at += 4;
        } else if (option == "facing" && at + 1 < words.size()) {
            placement.facing = words[at + 1];
            if (placement.facing != "+x" && placement.facing != "-x" && placement.facing != "+y"
                && placement.facing != "-y" && placement.facing != "+z" && placement.facing != "-z")
                throw ListingFault("axis \"" + placement.facing + "\" is none of +x, -x, +y, -y, +z, -z");
            at += 2;
        } else if (option == "on" && at + 1 < words.size()) {
            placement.bone = boneNamed(data, words[at + 1]);
            at += 2;
        } else if (option == "colour" && at + 1 < words.size()) {
            placement.colour = readMaterialColour(words[at + 1]);
            at += 2;
        } else if (option == "tiles" && at + 2 < words.size()) {
            placement.tilesU = positiveNumber(words[at + 1], "tiles");
            placement.tilesV = positiveNumber(words[at + 2], "tiles");
            at += 3;
        } else if (option == "twosided") {
            placement.twoSided = true;
            ++at;
        } else {
            throw ListingFault(std::string("expected \"") + usage + "\"");
        }
    }
    return placement;
}

void addPart(ModelData& data, const std::vector<std::string>& words)
{
    std::size_t at = 1;
    const Shape shape = readShape(words, at);
    const Placement placement = readPlacement(data, words, at, "part <shape> [at <x> <y> <z>] [facing <axis>] [on <bone>] [colour <rrggbb>] [tiles <u> <v>] [twosided]");
    // meshOfColour may add a mesh, and it has finished before appendPlaced starts, which holds a
    // reference into the mesh list while it works.
    appendPlaced(data, shape, meshOfColour(data, placement.colour), placement);
}

ModelData startModel(const std::vector<std::string>& words)
{
    if (words.size() < 3)
        throw ListingFault("expected \"model <file.bpm> <shape>\"");
    ModelData data;
    data.version = tamsic::scene::MODEL_LIB_VERSION;
    data.name = words[1];
    data.meshes.resize(1);
    // The material is named by what stands before the first dot: "crate.v2.bpm" gives "crate".
    data.meshes.front().material.name = words[1].substr(0, words[1].find('.'));
    data.meshes.front().material.effectFile = "model.fx";
    data.meshes.front().material.specular = {0.0f, 0.0f, 0.0f, 1.0f};
    std::size_t at = 2;
    const Shape shape = readShape(words, at);
    // No bones exist yet at this point, so "on" fails here whatever it names, which is why the
    // usage text leaves it out.
    const Placement placement = readPlacement(data, words, at, "model <file.bpm> <shape> [at <x> <y> <z>] [facing <axis>] [colour <rrggbb>] [tiles <u> <v>] [twosided]");
    setColour(data.meshes.front().material, placement.colour.value_or(tamsic::util::Color{1.0f, 1.0f, 1.0f, 1.0f}));
    appendPlaced(data, shape, 0, placement);
    return data;
}

void addBone(ModelData& data, const std::vector<std::string>& words)
{
    expectWords(words, 2, 3, "bone <name> [<parent>]");
    // A clip gets its tracks from the bones known when it is made, and addKey finds a track by
    // bone index. A bone added later would have no track in the earlier clips.
    if (!data.animations.empty())
        throw ListingFault("bone " + words[1] + " comes after a clip; list the bones first");
    BoneRecord bone;
    bone.name = words[1];
    bone.boneId = static_cast<std::int32_t>(data.bones.size());
    // The parent is sought among the bones already listed, so a parent has a lower index than its
    // children and no cycle can form. A bone naming itself as parent is refused too.
    for (std::size_t i = 0; i < data.bones.size(); ++i) {
        if (data.bones[i].name == bone.name)
            throw ListingFault("bone " + bone.name + " is listed twice");
        if (words.size() == 3 && data.bones[i].name == words[2])
            bone.parentIndex = static_cast<std::int32_t>(i);
    }
    // This relies on a new BoneRecord starting with a parent index below zero; that value still
    // being there means that the name was not found.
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
    // Tracks belong to bones, so a model without any gets one called "root". It must be added
    // before the clip is stored, because addBone refuses to work once there are clips.
    if (data.bones.empty())
        addBone(data, {"bone", "root"});
    AnimationRecord clip;
    clip.name = words[1];
    clip.length = positiveNumber(words[2], "clip length");
    for (const BoneRecord& bone : data.bones) {
        tamsic::scene::AnimationTrackRecord track;
        // Two rest keys span the clip, so the times start out sorted and cover its whole length. A
        // "key" line at exactly 0 or at the clip's length replaces one of them.
        track.times = {0.0f, clip.length};
        track.keys = {bone.localMatrix, bone.localMatrix};
        clip.tracks.push_back(track);
    }
    data.animations.push_back(clip);
}

Matrix4 translation(const tamsic::util::Vector3& by)
{
    // A default Matrix4 is taken to be the identity, here, in rotation and for the turn that
    // addKey leaves unset. The offset sits in the last row because points are row vectors.
    Matrix4 m;
    m(3, 0) = by.x;
    m(3, 1) = by.y;
    m(3, 2) = by.z;
    return m;
}

// Turns counter-clockwise about the axis as seen from its positive end; points are rows, multiplied
// on the left, as the engine's matrices take them.
Matrix4 rotation(char axis, float degrees)
{
    const float radians = degrees * std::numbers::pi_v<float> / 180.0f;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    Matrix4 m;
    // Rows and columns a and b are the two axes that move. For y they are x and z, which run
    // against the turning direction, hence the flipped sign. A turn of 90 about z puts 1 at (0, 1)
    // and -1 at (1, 0), taking +x to +y; about y, +z goes to +x.
    const int a = axis == 'x' ? 1 : 0;
    const int b = axis == 'z' ? 1 : 2;
    const float sign = axis == 'y' ? -1.0f : 1.0f;
    m(a, a) = c;
    m(a, b) = sign * s;
    m(b, a) = -sign * s;
    m(b, b) = c;
    return m;
}

// "key <bone> <seconds> [move <x> <y> <z>] [turn x|y|z <degrees>] [scale <factor>] [about <x> <y> <z>]":
// the bone's pose at that time of the last clip, scaled and turned about the point, then moved, on top
// of its rest pose. Times between keys blend; a bone not keyed at a clip's start or end is at rest there.
void addKey(ModelData& data, const std::vector<std::string>& words)
{
    static const char* const USAGE =
        "key <bone> <seconds> [move <x> <y> <z>] [turn x|y|z <degrees>] [scale <factor>] [about <x> <y> <z>]";
    if (words.size() < 3)
        throw ListingFault(std::string("expected \"") + USAGE + "\"");
    if (data.animations.empty())
        throw ListingFault("key comes before any clip");
    AnimationRecord& clip = data.animations.back();
    const auto named = std::find_if(data.bones.begin(), data.bones.end(),
                                    [&](const BoneRecord& bone) { return bone.name == words[1]; });
    if (named == data.bones.end())
        throw ListingFault("key names a bone that is not listed: " + words[1]);
    const auto bone = static_cast<std::size_t>(named - data.bones.begin());
    const float time = coordinate(words[2]);
    // Both ends of the clip are allowed. The time is known to be finite, so a NaN can't slip past
    // these comparisons.
    if (time < 0.0f || time > clip.length)
        throw ListingFault("key time " + words[2] + " is outside clip " + clip.name);
    tamsic::util::Vector3 move;
    tamsic::util::Vector3 about;
    Matrix4 turn;
    float scale = 1.0f;
    // The order of the options doesn't change the pose: they are gathered first and combined in a
    // fixed order below. A repeated option overrides the earlier one rather than adding to it.
    for (std::size_t at = 3; at < words.size();) {
        const std::string& option = words[at];
        if (option == "move" && at + 3 < words.size()) {
            move = {coordinate(words[at + 1]), coordinate(words[at + 2]), coordinate(words[at + 3])};
            at += 4;
        } else if (option == "about" && at + 3 < words.size()) {
            about = {coordinate(words[at + 1]), coordinate(words[at + 2]), coordinate(words[at + 3])};
            at += 4;
        } else if (option == "turn" && at + 2 < words.size()) {
            const std::string& axis = words[at + 1];
            if (axis != "x" && axis != "y" && axis != "z")
                throw ListingFault("axis \"" + axis + "\" is none of x, y, z");
            turn = rotation(axis[0], coordinate(words[at + 2]));
            at += 3;
        } else if (option == "scale" && at + 1 < words.size()) {
            scale = positiveNumber(words[at + 1], "scale");
            at += 2;
        } else {
            throw ListingFault(std::string("expected \"") + USAGE + "\"");
        }
    }
    Matrix4 scaling;
    scaling(0, 0) = scaling(1, 1) = scaling(2, 2) = scale;
    // With row vectors the leftmost matrix acts first: bring the point to the origin, scale, turn,
    // then go back and add the move in one step. About (0, 1, 0) with scale 2 and move (3, 0, 0),
    // the point (0, 2, 0) becomes (0, 1, 0), then (0, 2, 0), then (3, 3, 0).
    const Matrix4 motion = tamsic::util::multiplyMatrix(
        tamsic::util::multiplyMatrix(tamsic::util::multiplyMatrix(translation(about * -1.0f), scaling), turn),
        translation(about + move));
    // Tracks run parallel to the bones: addClip makes one for each bone, and no bone can be added
    // afterwards.
    tamsic::scene::AnimationTrackRecord& track = clip.tracks[bone];
    const Matrix4 pose = tamsic::util::multiplyMatrix(data.bones[bone].localMatrix, motion);
    // Finds the first key not earlier than the new one, which keeps the times sorted whatever the
    // order of the lines. With times 0 and 2, a key at 0.5 goes in at index 1; a second key at 0.5
    // then replaces that pose.
    const auto later = std::lower_bound(track.times.begin(), track.times.end(), time);
    const auto index = later - track.times.begin();
    if (later != track.times.end() && *later == time) {
        track.keys[static_cast<std::size_t>(index)] = pose;
        return;
    }
    // Keys and times must stay the same length and in step. The times come last because inserting
    // there invalidates the iterator that marks the place.
    track.keys.insert(track.keys.begin() + index, pose);
    track.times.insert(later, time);
}

std::vector<std::string> splitWords(const std::string& line)
{
    // A '#' starts a comment even in the middle of a word, so colours are written without one.
    // Without a '#', find returns npos and the whole line is kept. Reading by whitespace also
    // drops the carriage return of a Windows line ending.
    std::istringstream stream(line.substr(0, line.find('#')));
    std::vector<std::string> words;
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

TextureRecipe readImage(const std::vector<std::string>& words)
{
    if (words.size() < 3)
        throw ListingFault("expected \"image <file.dds> <rrggbb>\" or a generated kind");
    try {
        // The recipe gets the file name and, separately, the words after it; its own exception is
        // changed so that parse can add the line number.
        return TextureRecipe::read(words[1], std::vector<std::string>(words.begin() + 2, words.end()));
    } catch (const std::invalid_argument& fault) {
        throw ListingFault(fault.what());
    }
}

// A file name is written where the tool is told, so it may not climb out of its folder.
void checkFileName(const std::string& name, const char* extension)
{
    const std::string ending(extension);
    // The length test refuses a bare ".bpm" and keeps the subtraction after it from wrapping below
    // zero. The ending is compared with its letter case, so "crate.BPM" is refused.
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos || name.size() <= ending.size()
        || name.compare(name.size() - ending.size(), ending.size(), ending) != 0)
        throw ListingFault("file \"" + name + "\" is not a plain name ending in " + ending);
}

} // namespace

// Stops at the first fault and returns nothing, even if earlier lines were good. The error text is
// written just in that case, and a text without directives gives an empty listing.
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
                // A bare "model" or "image" skips the name checks; startModel and readImage then
                // refuse it for having fewer than three words.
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
            // Unknown words are refused before the model check, so a typing error on the first
            // line is reported as such. It also means that the last branch below can be nothing
            // but "clip".
            if (directive != "effect" && directive != "texture" && directive != "bone" && directive != "clip"
                && directive != "key" && directive != "part" && directive != "colour")
                throw ListingFault("unknown directive \"" + directive + "\"");
            if (listing.m_models.empty())
                throw ListingFault(directive + " comes before any model");
            ModelData& model = listing.m_models.back();
            if (directive == "effect") {
                expectWords(words, 2, 2, "effect <file.fx>");
                // This reaches the meshes made so far; a mesh made later copies the first one's
                // material, so it gets the same effect. Textures work the same way but add up line
                // by line, where a second effect replaces the first.
                for (tamsic::scene::MeshRecord& mesh : model.meshes)
                    mesh.material.effectFile = words[1];
            } else if (directive == "texture") {
                expectWords(words, 2, 2, "texture <file.dds>");
                for (tamsic::scene::MeshRecord& mesh : model.meshes)
                    mesh.material.textureFiles.push_back(words[1]);
            } else if (directive == "colour") {
                expectWords(words, 2, 2, "colour <rrggbb>");
                // Meshes made for coloured parts keep their colour. Parts without a colour share
                // the first mesh, so they change with it, including those listed before this line.
                setColour(model.meshes.front().material, readMaterialColour(words[1]));
            } else if (directive == "part") {
                addPart(model, words);
            } else if (directive == "bone") {
                addBone(model, words);
            } else if (directive == "key") {
                addKey(model, words);
            } else {
                addClip(model, words);
            }
        } catch (const ListingFault& fault) {
            // Lines count from 1, with blank and comment lines included, so the number matches
            // what a text editor shows.
            error = "line " + std::to_string(number) + ": " + fault.what();
            return std::nullopt;
        }
    }
    return listing;
}

} // namespace tools
