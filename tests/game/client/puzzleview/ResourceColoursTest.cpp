#include "ViewTestSupport.h"

#include "engine/graphics/Texture2D.h"
#include "engine/particles/ParticleEmitter.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemEntity.h"
#include "engine/scene/Material.h"
#include "engine/scene/Model.h"
#include "engine/scene/ModelEntity.h"
#include "engine/scene/ModelMesh.h"
#include "game/client/puzzleview/GfxBlockElement.h"
#include "game/client/puzzleview/PuzzleContentSet.h"
#include "game/client/puzzleview/PuzzleView.h"
#include "game/puzzle/PuzzleModel.h"
#include "platform/gl/ImageDecoder.h"
#include "support/ParsedMovie.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

using qv::BlockKind;

namespace {

// The one colour of each resource: its word, bar and amount in the resource panel, its heading in
// the ability menus and its line on the how-to page are drawn in it, and its blocks and the burst of
// an exploded block are of its hue, darker where a light symbol must stand out on the block. The four
// differ in lightness too (light blue and yellow, mid red and purple, as a colour-weak eye sees them
// they stay apart), and each reads on the panels' dark blue.
struct Resource {
    BlockKind kind;
    const char* name;
    std::uint32_t colour; // RRGGBB
};

constexpr std::array<Resource, 4> PALETTE{{
    {BlockKind::Attack, "attack", 0xE0503F},
    {BlockKind::Boost, "boost", 0xF2B233},
    {BlockKind::Defense, "defense", 0x6CC8F4},
    {BlockKind::Disrupt, "disrupt", 0xA46CE4},
}};

// A block drawn lit is a shade of its resource's colour: the same hue give or take this many degrees,
// which keeps every kind nearer its own colour than any other's.
constexpr float HUE_TOLERANCE = 15.0f;
constexpr float MIN_SATURATION = 0.3f;

struct Rgb {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
};

Rgb fromHex(std::uint32_t rgb)
{
    return {static_cast<float>((rgb >> 16) & 0xFFu) / 255.0f, static_cast<float>((rgb >> 8) & 0xFFu) / 255.0f,
            static_cast<float>(rgb & 0xFFu) / 255.0f};
}

float hueOf(const Rgb& c)
{
    const float high = std::max({c.r, c.g, c.b});
    const float range = high - std::min({c.r, c.g, c.b});
    if (range <= 0.0f)
        return 0.0f;
    float hue = 0.0f;
    if (high == c.r)
        hue = std::fmod((c.g - c.b) / range + 6.0f, 6.0f);
    else if (high == c.g)
        hue = (c.b - c.r) / range + 2.0f;
    else
        hue = (c.r - c.g) / range + 4.0f;
    return hue * 60.0f;
}

float saturationOf(const Rgb& c)
{
    const float high = std::max({c.r, c.g, c.b});
    return high <= 0.0f ? 0.0f : (high - std::min({c.r, c.g, c.b})) / high;
}

float hueDistance(float a, float b)
{
    const float d = std::fabs(a - b);
    return std::min(d, 360.0f - d);
}

std::string describe(const Rgb& c)
{
    char text[48];
    std::snprintf(text, sizeof text, "(%.2f, %.2f, %.2f), hue %.0f", c.r, c.g, c.b, hueOf(c));
    return text;
}

std::string hex(std::uint32_t rgb)
{
    char text[8];
    std::snprintf(text, sizeof text, "%06X", rgb & 0xFFFFFFu);
    return text;
}

// Fails naming the place when the colour is not a clear shade of the resource's.
void expectShadeOf(const Resource& resource, const Rgb& seen, const std::string& where)
{
    const Rgb own = fromHex(resource.colour);
    EXPECT_GE(saturationOf(seen), MIN_SATURATION) << where << " is grey: " << describe(seen);
    EXPECT_LE(hueDistance(hueOf(seen), hueOf(own)), HUE_TOLERANCE)
        << where << " is " << describe(seen) << ", not a shade of " << resource.name << "'s " << describe(own);
}

// The colour most of a texture shows: a block's field, round its symbol and inside its bevel.
Rgb mostCommonColour(const std::string& file)
{
    const std::string bytes = testsupport::readDataFile(file);
    platform::gfx::Image image;
    std::string problem;
    EXPECT_TRUE(platform::gl::decodeImage(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), image, problem))
        << file << ": " << problem;
    std::map<std::uint32_t, std::size_t> counts;
    for (std::size_t at = 0; at + 3 < image.rgba.size(); at += 4)
        ++counts[(std::uint32_t{image.rgba[at]} << 16) | (std::uint32_t{image.rgba[at + 1]} << 8) | image.rgba[at + 2]];
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    return most == counts.end() ? Rgb{} : fromHex(most->first);
}

// The texel as the block's material lights it, facing the sun; the scene's light is grey, so only
// the material could turn its hue.
Rgb litBy(const Rgb& texel, const tamsic::scene::Material& material)
{
    const tamsic::util::Color& a = material.getAmbient();
    const tamsic::util::Color& d = material.getDiffuse();
    const auto lit = [](float t, float ambient, float diffuse) { return std::min(t * (ambient + diffuse) * 0.5f, 1.0f); };
    return {lit(texel.r, a.r, d.r), lit(texel.g, a.g, d.g), lit(texel.b, a.b, d.b)};
}

class ResourceColoursTest : public ::testing::Test {
protected:
    viewtest::ViewSystems m_systems;
    qv::PuzzleModel m_model{[]() -> qv::GameClientLink* { return nullptr; }};
    qv::PuzzleView m_view{m_model, *m_systems.context};
};

} // namespace

// The normal look's blocks, their combo highlight and the burst an exploded block throws, each a
// shade of its resource's colour; the block as its visual's material draws it.
TEST_F(ResourceColoursTest, EachBlockKindIsDrawnInItsResourcesColour)
{
    const qv::PuzzleContentSet& look = *m_view.getNormalSet();
    for (const Resource& resource : PALETTE) {
        SCOPED_TRACE(resource.name);
        const qv::BlockTextures& textures = look.blockTextures.at(resource.kind);
        ASSERT_TRUE(textures.texture && textures.alternate);
        const qv::GfxBlockElement visual(*m_systems.context, resource.kind);
        ASSERT_TRUE(visual.getBlockModel());
        const tamsic::scene::Material& material = visual.getBlockModel()->getModel()->getMesh(0)->getMaterial();
        for (const auto& texture : {textures.texture, textures.alternate})
            expectShadeOf(resource, litBy(mostCommonColour(texture->getFileName()), material), texture->getFileName());

        const auto pool = look.particlePools.find(toWire(resource.kind));
        ASSERT_TRUE(pool != look.particlePools.end() && !pool->second.empty());
        for (const auto& emitter : pool->second.front()->getParticleSystem()->getEmitters()) {
            const tamsic::particles::EmitterSettings& settings = emitter->getSettings();
            const tamsic::util::Color& least = settings.particleMinStartColor;
            const tamsic::util::Color& most = settings.particleMaxStartColor;
            expectShadeOf(resource, {least.r, least.g, least.b}, "the burst's least start colour");
            expectShadeOf(resource, {most.r, most.g, most.b}, "the burst's most start colour");
        }
    }
}

// Every element that names a resource, in the colour of that resource: a label's ink, a bar's fill.
TEST_F(ResourceColoursTest, EachResourceIsNamedInItsColourOnEveryScreen)
{
    struct Place {
        const char* movie;
        BlockKind kind;
        std::vector<const char*> elements;
    };
    const Place places[] = {
        {"ResourceBar.gfx", BlockKind::Attack, {"attackLabel", "attack", "attackAmount"}},
        {"ResourceBar.gfx", BlockKind::Boost, {"boostLabel", "boost", "boostAmount"}},
        {"ResourceBar.gfx", BlockKind::Defense, {"defenseLabel", "defense", "defenseAmount"}},
        {"ResourceBar.gfx", BlockKind::Disrupt, {"disruptLabel", "disrupt", "disruptAmount"}},
        {"ResourceAbilityMenuPC.gfx", BlockKind::Attack,
         {"rivalPadFirst", "rivalMouseUsualFirst", "rivalMouseSwappedFirst", "rivalFirstBuys", "rivalFirstNeeds"}},
        {"ResourceAbilityMenuPC.gfx", BlockKind::Disrupt,
         {"rivalPadSecond", "rivalMouseUsualSecond", "rivalMouseSwappedSecond", "rivalSecondBuys", "rivalSecondNeeds"}},
        {"ResourceAbilityMenuPC.gfx", BlockKind::Boost,
         {"ownPadFirst", "ownMouseUsualFirst", "ownMouseSwappedFirst", "ownFirstBuys", "ownFirstNeeds"}},
        {"ResourceAbilityMenuPC.gfx", BlockKind::Defense,
         {"ownPadSecond", "ownMouseUsualSecond", "ownMouseSwappedSecond", "ownSecondBuys", "ownSecondNeeds"}},
        {"HowTo.gfx", BlockKind::Attack, {"attackBlocks"}},
        {"HowTo.gfx", BlockKind::Boost, {"boostBlocks"}},
        {"HowTo.gfx", BlockKind::Defense, {"defenseBlocks"}},
        {"HowTo.gfx", BlockKind::Disrupt, {"disruptBlocks"}},
    };
    std::map<std::string, platform::gui::MovieData> movies;
    for (const Place& place : places) {
        const auto resource = std::find_if(PALETTE.begin(), PALETTE.end(), [&](const Resource& r) { return r.kind == place.kind; });
        ASSERT_NE(resource, PALETTE.end());
        if (!movies.contains(place.movie))
            movies[place.movie] = testsupport::parsedMovie(std::string("data/gui/") + place.movie);
        for (const char* id : place.elements) {
            const auto& elements = movies[place.movie].elements;
            const auto element = std::find_if(elements.begin(), elements.end(), [&](const auto& e) { return e.id == id; });
            ASSERT_NE(element, elements.end()) << place.movie << ": " << id;
            const bool filled = element->kind == platform::gui::ElementKind::Bar;
            EXPECT_EQ(hex(filled ? element->color : element->ink), hex(resource->colour))
                << place.movie << ": " << id << (filled ? "'s fill" : "'s ink") << " against " << resource->name << "'s colour";
        }
    }
}
