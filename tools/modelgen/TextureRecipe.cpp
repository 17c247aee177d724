/*
 * Turns the words of an image line into a small square texture, computed pixel by pixel from
 * formulas and a hash, with no picture files read. Reading checks the words and stores the kind,
 * size, colours, count, seed and symbol; a bad word throws, so no half-filled recipe gets out.
 * Drawing then walks the pixel centres and picks a formula by kind, with coordinates from 0 to 1
 * so that the formulas scale with the size. Stars are the exception: they are scattered over the
 * finished background in a second pass. Both outputs, raw bytes and DDS, start from the same
 * packed ARGB image.
 */
#include "tools/modelgen/TextureRecipe.h"

#include "platform/gfx/DdsWriter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace tools {

namespace {

constexpr float PI = std::numbers::pi_v<float>;
constexpr std::uint32_t LEAST_SIZE = 4;
constexpr std::uint32_t MOST_SIZE = 512;
constexpr std::uint32_t MOST_STARS = 4096;

// The count includes the kind word itself, so "disc" with a size and a colour makes 3. It must run
// before any later word is indexed.
void expectCount(const std::vector<std::string>& words, std::size_t count, const char* usage)
{
    if (words.size() != count)
        throw std::invalid_argument(std::string("expected \"image <file.dds> ") + usage + "\"");
}

TextureRecipe::Colour readTexelColour(const std::string& hex)
{
    // The digits are checked first because std::stoi alone would take a sign, leading spaces or
    // stop early at a bad character.
    if (hex.size() != 6 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        throw std::invalid_argument("colour \"" + hex + "\" is not six hexadecimal digits");
    const auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(std::stoi(hex.substr(at, 2), nullptr, 16)); };
    return {byte(0), byte(2), byte(4)};
}

std::uint32_t readWhole(const std::string& word, const char* what, std::uint32_t least, std::uint32_t most)
{
    // Nine digits at most keep the value below 2^32, so neither the conversion nor the cast can
    // overflow. Allowing digits only also keeps out "-1", which std::stoul would wrap to a huge
    // number.
    if (word.empty() || word.size() > 9 || word.find_first_not_of("0123456789") != std::string::npos)
        throw std::invalid_argument(std::string(what) + " \"" + word + "\" is not a whole number");
    const auto value = static_cast<std::uint32_t>(std::stoul(word));
    if (value < least || value > most)
        throw std::invalid_argument(std::string(what) + " \"" + word + "\" is outside " + std::to_string(least) + ".."
                                    + std::to_string(most));
    return value;
}

std::uint32_t readSize(const std::string& word)
{
    const std::uint32_t size = readWhole(word, "size", LEAST_SIZE, MOST_SIZE);
    // A power of two has a single bit set, so clearing its lowest bit leaves zero: 64 & 63 is 0,
    // but 48 & 47 is 32. Zero would pass this test too; the range check above has already refused
    // it.
    if ((size & (size - 1)) != 0)
        throw std::invalid_argument("size \"" + word + "\" is not a power of two");
    return size;
}

TextureRecipe::Symbol readSymbol(const std::string& word)
{
    static const std::array<std::pair<const char*, TextureRecipe::Symbol>, 8> symbols = {{
        {"circle", TextureRecipe::Symbol::Circle},
        {"square", TextureRecipe::Symbol::Square},
        {"triangle", TextureRecipe::Symbol::Triangle},
        {"diamond", TextureRecipe::Symbol::Diamond},
        {"cross", TextureRecipe::Symbol::Cross},
        {"star", TextureRecipe::Symbol::Star},
        {"drop", TextureRecipe::Symbol::Drop},
        {"skull", TextureRecipe::Symbol::Skull},
    }};
    for (const auto& [name, symbol] : symbols)
        if (word == name)
            return symbol;
    throw std::invalid_argument("symbol \"" + word + "\" is none of circle, square, triangle, diamond, cross, star, drop, skull");
}

// A well-mixed 32-bit hash: the noise lattice and where the stars fall depend on the recipe alone.
std::uint32_t hash(std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
    // Unsigned arithmetic wraps, so the result is the same on every platform. Changing any
    // constant here moves the stars and alters the noise of every existing recipe.
    std::uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
    // The shifts carry high bits down and the multiplications carry low bits up. Both ends matter:
    // star positions use the low bits through a remainder, while unit() uses the top 24.
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

// A float holds 24 bits exactly, so the result starts at 0 and stays just below 1 with no rounding
// up.
float unit(std::uint32_t h) { return static_cast<float>(h >> 8) / static_cast<float>(1u << 24); }

// Its slope is zero at 0 and at 1, so neighbouring lattice cells meet without a visible crease.
// For example, 0.25 becomes 0.15625 and 0.5 stays 0.5.
float smooth(float t) { return t * t * (3.0f - 2.0f * t); }

// Value noise on a lattice of `period` cells that wraps, so the texture tiles.
float latticeNoise(float x, float y, std::uint32_t period, std::uint32_t seed)
{
    // Coordinates must not be negative, since the cell numbers below are cast to unsigned. With x
    // = 0.9 and a period of 4, px is 3.6: cell 3, six tenths of the way across before smoothing.
    const float px = x * static_cast<float>(period);
    const float py = y * static_cast<float>(period);
    const auto ix = static_cast<std::uint32_t>(std::floor(px));
    const auto iy = static_cast<std::uint32_t>(std::floor(py));
    const float fx = smooth(px - std::floor(px));
    const float fy = smooth(py - std::floor(py));
    // The remainder makes the corner after the last cell the first one again: with a period of 4,
    // corner 4 reads corner 0, so the right side runs on into the left.
    const auto at = [&](std::uint32_t cx, std::uint32_t cy) { return unit(hash(seed, cx % period, cy % period)); };
    const float top = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * fx;
    const float bottom = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * fx;
    return top + (bottom - top) * fy;
}

std::uint8_t mixChannel(std::uint8_t a, std::uint8_t b, float t)
{
    // The share is clamped here, so callers may pass a value slightly outside 0 to 1. Going from 0
    // to 200 with a share of 0.25 gives 50.
    const float value = static_cast<float>(a) + (static_cast<float>(b) - static_cast<float>(a)) * std::clamp(t, 0.0f, 1.0f);
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 255.0f)));
}

std::uint32_t packed(const TextureRecipe::Colour& c, float alpha)
{
    const auto a = static_cast<std::uint32_t>(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255.0f));
    // Red 0x12, green 0x34 and blue 0x56 at full alpha become 0xFF123456.
    return static_cast<std::uint32_t>(c.blue) | static_cast<std::uint32_t>(c.green) << 8
           | static_cast<std::uint32_t>(c.red) << 16 | a << 24;
}

TextureRecipe::Colour mix(const TextureRecipe::Colour& a, const TextureRecipe::Colour& b, float t)
{
    return {mixChannel(a.red, b.red, t), mixChannel(a.green, b.green, t), mixChannel(a.blue, b.blue, t)};
}

TextureRecipe::Colour scaled(const TextureRecipe::Colour& c, float factor)
{
    const auto channel = [&](std::uint8_t v) {
        // Factors above 1 brighten and stop at 255: 200 times 1.35 would be 270. Each channel
        // stops on its own, so a strongly lit colour can shift in hue.
        return static_cast<std::uint8_t>(std::lround(std::clamp(static_cast<float>(v) * factor, 0.0f, 255.0f)));
    };
    return {channel(c.red), channel(c.green), channel(c.blue)};
}

void put(std::vector<std::uint8_t>& bytes, std::uint32_t value)
{
    // Shifting sends the lowest byte first whatever the machine's byte order, which gives blue,
    // green, red, alpha.
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

bool insideCircle(float x, float y, float cx, float cy, float radius)
{
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) < radius * radius;
}

// r is 1 at the middle of each edge of the texture.
float radiusFromMiddle(float x, float y) { return std::sqrt((x - 0.5f) * (x - 0.5f) + (y - 0.5f) * (y - 0.5f)) * 2.0f; }

// A symbol alone is drawn this much larger than on a mark, and its rim reaches this much further out.
constexpr float SYMBOL_SCALE = 1.4f;
constexpr float SYMBOL_RIM = 1.15f;

// An outline's dark edge and rim end at these distances from the texture's side; its glow fades inwards
// over the next and leaves a veil this opaque.
constexpr float OUTLINE_EDGE = 0.02f;
constexpr float OUTLINE_RIM = 0.075f;
constexpr float OUTLINE_GLOW = 0.05f;
constexpr float OUTLINE_VEIL = 0.18f;

// A frame's moulding: its dark outer edge and the groove along its inner side, as shares of its width;
// the grain's lattice and seed; how dark the panel's shadow is right by the moulding, and how fast it
// fades.
constexpr float FRAME_EDGE = 0.14f;
constexpr float FRAME_GROOVE = 0.84f;
constexpr std::uint32_t FRAME_GRAIN = 32;
constexpr std::uint32_t FRAME_GRAIN_SEED = 7;
constexpr float FRAME_SHADOW = 0.45f;
constexpr float FRAME_SHADOW_WIDTH = 0.03f;

// A cloud is clear below this noise level and thickest this far above it. Its outline is ragged: its
// reach from the middle shrinks by this much of a coarse noise above the level below which it grows,
// and it fades out over this share of the way; nothing of it is left at the texture's edges.
constexpr float CLOUD_THRESHOLD = 0.22f;
constexpr float CLOUD_RANGE = 0.45f;
constexpr float CLOUD_RAGGED = 0.7f;
constexpr float CLOUD_RAGGED_LEVEL = 0.35f;
constexpr float CLOUD_FADE = 0.8f;
constexpr float CLOUD_EDGE = 0.15f;

// Four octaves of the lattice noise, from 0 to 1.
float fractalNoise(float x, float y, std::uint32_t seed)
{
    float value = 0.0f;
    float weight = 0.5f;
    // The octaves use 4, 8, 16 and 32 cells at weights 0.5, 0.25, 0.125 and 0.0625. Each has its
    // own seed, so the finer layers do not repeat the coarse one's values.
    for (std::uint32_t octave = 0; octave < 4; ++octave, weight *= 0.5f)
        value += weight * latticeNoise(x, y, 4u << octave, seed + octave);
    // The four weights add up to 0.9375; dividing by that restores the full range.
    return value / 0.9375f;
}

// A vortex's opaque core ends at this radius and its rim glows this wide just outside it.
constexpr float VORTEX_CORE = 0.3f;
constexpr float VORTEX_RIM = 0.07f;

// Arms that wind out from the core and fade towards the edge: 0 inside the core and beyond the edge.
float spiralArms(float x, float y, std::uint32_t count)
{
    // The phase turns by this much from the middle to r = 1, which is what bends the arms. An arm
    // sweeps that angle divided by the count, so more arms wind less.
    constexpr float TWIST = 3.0f * PI;
    const float r = radiusFromMiddle(x, y);
    // The count must be whole: the cosine then fits a whole number of waves round the circle and
    // shows no seam where atan2 jumps from PI to -PI.
    const float wave = 0.5f + 0.5f * std::cos(static_cast<float>(count) * std::atan2(y - 0.5f, x - 0.5f) + TWIST * r);
    // Falls from 1 at the core to 0 at r = 1, with 0.5 at r = 0.65. The corners lie beyond r = 1,
    // and the clamp keeps them at 0.
    const float outward = r < VORTEX_CORE ? 0.0f : std::clamp((1.0f - r) / (1.0f - VORTEX_CORE), 0.0f, 1.0f);
    // Squaring narrows the arms and widens the gaps: a half-strength wave drops to a quarter.
    return wave * wave * outward;
}

} // namespace

TextureRecipe TextureRecipe::read(std::string file, const std::vector<std::string>& words)
{
    TextureRecipe recipe;
    recipe.m_file = std::move(file);
    if (words.empty())
        throw std::invalid_argument("expected \"image <file.dds> <rrggbb>\" or a generated kind");
    const std::string& kind = words.front();
    // A lone word is taken as a colour, so a kind name without its parameters is reported as a bad
    // colour. The recipe keeps its default kind, Flat.
    if (words.size() == 1) {
        recipe.m_first = readTexelColour(kind);
        return recipe;
    }
    if (kind == "noise") {
        expectCount(words, 5, "noise <size> <rrggbb> <rrggbb> <seed>");
        recipe.m_kind = Kind::Noise;
        // The largest seed is the largest number readWhole accepts, and leaves room for the small
        // offsets the noise adds to it.
        recipe.m_seed = readWhole(words[4], "seed", 0, 999999999);
    } else if (kind == "gradient") {
        expectCount(words, 4, "gradient <size> <rrggbb> <rrggbb>");
        recipe.m_kind = Kind::Gradient;
    } else if (kind == "rings") {
        expectCount(words, 5, "rings <size> <rrggbb> <rrggbb> <count>");
        recipe.m_kind = Kind::Rings;
        recipe.m_count = readWhole(words[4], "count", 1, 64);
    } else if (kind == "stars") {
        expectCount(words, 6, "stars <size> <rrggbb> <rrggbb> <count> <seed>");
        recipe.m_kind = Kind::Stars;
        recipe.m_count = readWhole(words[4], "count", 1, MOST_STARS);
        recipe.m_seed = readWhole(words[5], "seed", 0, 999999999);
    } else if (kind == "disc") {
        expectCount(words, 3, "disc <size> <rrggbb>");
        recipe.m_kind = Kind::Disc;
    } else if (kind == "vortex") {
        expectCount(words, 5, "vortex <size> <rrggbb> <rrggbb> <arms>");
        recipe.m_kind = Kind::Vortex;
        recipe.m_count = readWhole(words[4], "arms", 1, 16);
    } else if (kind == "swirl") {
        expectCount(words, 4, "swirl <size> <rrggbb> <arms>");
        recipe.m_kind = Kind::Swirl;
        // The arms stand in the fourth word, where the other kinds with four or more words have
        // their second colour.
        recipe.m_count = readWhole(words[3], "arms", 1, 16);
    } else if (kind == "mark") {
        expectCount(words, 5, "mark <size> <rrggbb> <rrggbb> <symbol>");
        recipe.m_kind = Kind::Mark;
        recipe.m_symbol = readSymbol(words[4]);
    } else if (kind == "symbol") {
        expectCount(words, 5, "symbol <size> <rrggbb> <rrggbb> <symbol>");
        recipe.m_kind = Kind::Symbol;
        recipe.m_symbol = readSymbol(words[4]);
    } else if (kind == "outline") {
        expectCount(words, 4, "outline <size> <rrggbb> <rrggbb>");
        recipe.m_kind = Kind::Outline;
    } else if (kind == "frame") {
        expectCount(words, 5, "frame <size> <rrggbb> <rrggbb> <border>");
        recipe.m_kind = Kind::Frame;
        // The border is in hundredths of the side. At 45 the two opposite sides take 90, so a
        // tenth of the width is left for the panel.
        recipe.m_count = readWhole(words[4], "border", 1, 45);
    } else if (kind == "cloud") {
        expectCount(words, 5, "cloud <size> <rrggbb> <rrggbb> <seed>");
        recipe.m_kind = Kind::Cloud;
        recipe.m_seed = readWhole(words[4], "seed", 0, 999999999);
    } else {
        throw std::invalid_argument("image kind \"" + kind + "\" is none of noise, gradient, rings, stars, disc, vortex, swirl, mark, symbol, outline, frame, cloud");
    }
    // Each generated kind has its size and first colour in these places, and the shortest, disc,
    // has exactly three words, so both indexes are valid here.
    recipe.m_size = readSize(words[1]);
    recipe.m_first = readTexelColour(words[2]);
    // Disc has no fourth word and swirl's is its arm count; both leave the second colour black,
    // and their drawing does not use it.
    if (words.size() > 3 && recipe.m_kind != Kind::Swirl)
        recipe.m_second = readTexelColour(words[3]);
    return recipe;
}

// Here the middle is (0, 0), the texture's sides lie at -1 and 1 when the scale is 1, and y grows
// downwards. The answer is only in or out; the soft outline comes from smoothedSymbolCoverage.
float TextureRecipe::symbolCoverage(float x, float y) const
{
    const float ax = std::abs(x);
    const float ay = std::abs(y);
    switch (m_symbol) {
    case Symbol::Circle: return insideCircle(x, y, 0.0f, 0.0f, 0.5f) ? 1.0f : 0.0f;
    case Symbol::Square: return ax < 0.42f && ay < 0.42f ? 1.0f : 0.0f;
    // The tip is at y = -0.6 and the sides open by 0.6 per unit down to the base at y = 0.45,
    // where the half-width is 0.63.
    case Symbol::Triangle: return y < 0.45f && ax < (y + 0.6f) * 0.6f ? 1.0f : 0.0f;
    case Symbol::Diamond: return ax + ay < 0.62f ? 1.0f : 0.0f;
    case Symbol::Cross: return (ax < 0.17f && ay < 0.56f) || (ay < 0.17f && ax < 0.56f) ? 1.0f : 0.0f;
    case Symbol::Star: {
        // Straight up is -PI/2 from atan2, so the quarter turn puts angle 0, and with it a point
        // of the star, at the top.
        const float angle = std::atan2(y, x) + PI / 2.0f;
        const float sector = 2.0f * PI / 5.0f;
        // Adding 4 PI keeps std::fmod's argument positive. It is exactly ten sectors, so it does
        // not turn the star.
        const float k = std::fmod(angle + 4.0f * PI, sector) / sector;
        // 1 on a point's axis and 0 halfway between two points, so the radius below swings between
        // 0.62 and 0.26.
        const float tip = std::abs(2.0f * k - 1.0f);
        return std::sqrt(x * x + y * y) < 0.26f + 0.36f * tip * tip ? 1.0f : 0.0f;
    }
    case Symbol::Drop:
        // A circle with a triangle on top. The triangle is about 0.4 wide on each side at y =
        // 0.15, the circle's radius at its middle, so the two join without a step.
        return insideCircle(x, y, 0.0f, 0.15f, 0.4f) || (y < 0.15f && y > -0.62f && ax < (y + 0.62f) * 0.52f) ? 1.0f : 0.0f;
    case Symbol::Skull: {
        const bool head = insideCircle(x, y, 0.0f, -0.1f, 0.46f) || (ax < 0.26f && y > 0.1f && y < 0.52f);
        const bool eye = insideCircle(x, y, -0.19f, -0.08f, 0.13f) || insideCircle(x, y, 0.19f, -0.08f, 0.13f);
        // Slits 0.04 wide, repeated every 0.17, cut the lower jaw into teeth. Adding 1 keeps
        // std::fmod's argument positive on the left half, so the spacing stays even across the
        // middle.
        const bool tooth = y > 0.32f && std::fmod(x + 1.0f, 0.17f) < 0.04f;
        return head && !eye && !tooth ? 1.0f : 0.0f;
    }
    }
    return 0.0f;
}

float TextureRecipe::smoothedSymbolCoverage(float x, float y, float scale) const
{
    // Four samples a pixel smooth the symbol's outline.
    const float step = 0.25f / static_cast<float>(m_size);
    float cover = 0.0f;
    for (const float dx : {-step, step})
        for (const float dy : {-step, step})
            cover += symbolCoverage(((x + dx) * 2.0f - 1.0f) / scale, ((y + dy) * 2.0f - 1.0f) / scale) * 0.25f;
    return cover;
}

// x and y run from 0 to 1 over the texture, y downwards.
std::uint32_t TextureRecipe::pixelAt(float x, float y) const
{
    switch (m_kind) {
    case Kind::Flat: return packed(m_first, 1.0f);
    case Kind::Noise: return packed(mix(m_first, m_second, fractalNoise(x, y, m_seed)), 1.0f);
    case Kind::Gradient: return packed(mix(m_first, m_second, y), 1.0f);
    case Kind::Rings: {
        const float r = std::sqrt((x - 0.5f) * (x - 0.5f) + (y - 0.5f) * (y - 0.5f)) * 2.0f;
        // The wave peaks at the middle and then every 1/count of the radius: with 4 rings, at 0,
        // 0.25, 0.5 and so on. Cubing it below thins the rings against the background.
        const float wave = 0.5f + 0.5f * std::cos(2.0f * PI * static_cast<float>(m_count) * r);
        return packed(mix(m_first, m_second, r < 1.0f ? wave * wave * wave : 0.0f), 1.0f);
    }
    case Kind::Disc: {
        const float r2 = ((x - 0.5f) * (x - 0.5f) + (y - 0.5f) * (y - 0.5f)) * 4.0f;
        // The corners have r2 up to 2, and the limit at zero must come before the squaring, or -1
        // there would square to a fully opaque 1.
        const float fade = std::max(0.0f, 1.0f - r2);
        return packed(m_first, fade * fade);
    }
    case Kind::Mark: {
        // A bevelled tile: lit along the top and left edges, shaded along the bottom and right.
        const float edge = std::min(std::min(x, y), std::min(1.0f - x, 1.0f - y));
        Colour tile = m_first;
        if (edge < 0.08f)
            tile = scaled(m_first, x + y < 1.0f ? 1.35f : 0.6f);
        return packed(mix(tile, m_second, smoothedSymbolCoverage(x, y, 1.0f)), 1.0f);
    }
    case Kind::Symbol: {
        const float cover = smoothedSymbolCoverage(x, y, SYMBOL_SCALE);
        const float rim = smoothedSymbolCoverage(x, y, SYMBOL_SCALE * SYMBOL_RIM);
        // The larger copy does not cover the smaller one everywhere, because a skull's eyes and
        // slits move outwards as it grows. Taking the larger coverage keeps those parts of the
        // symbol opaque.
        return packed(mix(m_second, m_first, cover), std::max(cover, rim));
    }
    case Kind::Vortex: {
        const float r = radiusFromMiddle(x, y);
        if (r < VORTEX_CORE)
            return packed(m_first, 1.0f);
        // A bell curve that is 1 at the core's edge and about 0.37 one rim width further out, so
        // the opacity carries on from the solid core without a gap.
        const float rim = std::exp(-((r - VORTEX_CORE) / VORTEX_RIM) * ((r - VORTEX_CORE) / VORTEX_RIM));
        const float arms = spiralArms(x, y, m_count);
        return packed(mix(m_first, m_second, std::clamp(rim + arms, 0.0f, 1.0f)), std::clamp(rim + arms * 1.2f, 0.0f, 1.0f));
    }
    case Kind::Swirl: return packed(m_first, std::clamp(spiralArms(x, y, m_count) * 1.2f, 0.0f, 1.0f));
    case Kind::Outline: {
        // The dark edge keeps the rim readable over light pictures as well as dark ones.
        const float edge = std::min(std::min(x, y), std::min(1.0f - x, 1.0f - y));
        if (edge < OUTLINE_EDGE)
            return packed(scaled(m_first, 0.2f), 0.9f);
        if (edge < OUTLINE_RIM)
            return packed(m_first, 1.0f);
        const float glow = std::exp(-(edge - OUTLINE_RIM) / OUTLINE_GLOW);
        // The opacity starts near 0.84 beside the rim, 0.18 + 0.82 * 0.8, and sinks to the veil's
        // 0.18 towards the middle.
        return packed(mix(m_second, m_first, glow), OUTLINE_VEIL + (1.0f - OUTLINE_VEIL) * glow * 0.8f);
    }
    case Kind::Frame: return framePixel(x, y);
    case Kind::Cloud: return cloudPixel(x, y);
    // Stars get only their sky here; argb() adds the stars, since a glow reaches into neighbouring
    // pixels.
    case Kind::Stars: break;
    }
    return packed(m_first, 1.0f);
}

std::uint32_t TextureRecipe::framePixel(float x, float y) const
{
    const float edge = std::min(std::min(x, y), std::min(1.0f - x, 1.0f - y));
    const float border = static_cast<float>(m_count) / 100.0f;
    if (edge >= border) {
        // Right beside the moulding the panel keeps 55 percent of its brightness; 0.03 of the side
        // further in, about 83 percent.
        const float shadow = FRAME_SHADOW * std::exp(-(edge - border) / FRAME_SHADOW_WIDTH);
        return packed(scaled(m_second, 1.0f - shadow), 1.0f);
    }
    // Across the moulding: a dark outer edge, a rounded rise that catches the light, a groove inside.
    const float across = edge / border;
    float light = 0.35f;
    if (across >= FRAME_GROOVE)
        light = 0.55f;
    else if (across >= FRAME_EDGE)
        light = 0.7f + 0.5f * std::sin(PI * (across - FRAME_EDGE) / (FRAME_GROOVE - FRAME_EDGE));
    // The grain runs along each side of the frame: slowly along it, quickly across it.
    const bool upright = std::min(x, 1.0f - x) < std::min(y, 1.0f - y);
    // A quarter of the coordinate spreads the 32 cells to 8 along the side, which stretches the
    // noise into streaks.
    const float grain = latticeNoise(upright ? x : x * 0.25f, upright ? y * 0.25f : y, FRAME_GRAIN, FRAME_GRAIN_SEED);
    return packed(scaled(m_first, light * (0.9f + 0.2f * grain)), 1.0f);
}

std::uint32_t TextureRecipe::cloudPixel(float x, float y) const
{
    const float value = fractalNoise(x, y, m_seed);
    // Noise of 0.22 or less is clear, and from 0.67 the cloud is at its thickest.
    const float density = smooth(std::clamp((value - CLOUD_THRESHOLD) / CLOUD_RANGE, 0.0f, 1.0f));
    const float r = radiusFromMiddle(x, y);
    // The seed offset of 4 follows the four that fractalNoise uses, so the outline does not copy
    // an octave. Noise of 1 pulls the edge in by 0.455; noise of 0 lets it out by 0.245.
    const float reach = r + CLOUD_RAGGED * (latticeNoise(x, y, 4, m_seed + 4) - CLOUD_RAGGED_LEVEL);
    // The ragged reach can stay below 1 even at the texture's edge; the second factor brings the
    // opacity to zero there regardless.
    const float fade = smooth(std::clamp((1.0f - reach) / CLOUD_FADE, 0.0f, 1.0f))
                       * smooth(std::clamp((1.0f - r) / CLOUD_EDGE, 0.0f, 1.0f));
    return packed(mix(m_first, m_second, value), density * fade);
}

std::uint32_t TextureRecipe::side() const { return m_kind == Kind::Flat ? LEAST_SIZE : m_size; }

std::vector<std::uint32_t> TextureRecipe::argb() const
{
    const std::uint32_t size = side();
    std::vector<std::uint32_t> image(static_cast<std::size_t>(size) * size);
    for (std::uint32_t row = 0; row < size; ++row)
        for (std::uint32_t column = 0; column < size; ++column)
            image[row * size + column] = pixelAt((static_cast<float>(column) + 0.5f) / static_cast<float>(size),
                                                 (static_cast<float>(row) + 0.5f) / static_cast<float>(size));
    if (m_kind == Kind::Stars) {
        for (std::uint32_t star = 0; star < m_count; ++star) {
            // The last argument separates column, row and brightness. As each star depends only on
            // the seed and its own number, a larger count keeps the earlier positions and adds
            // more; where stars meet, the later one overwrites.
            const std::uint32_t column = hash(m_seed, star, 1) % size;
            const std::uint32_t row = hash(m_seed, star, 2) % size;
            const float brightness = unit(hash(m_seed, star, 3));
            // Most stars are faint; a few are bright enough to show a small glow.
            const float level = 0.25f + 0.75f * brightness * brightness * brightness;
            image[row * size + column] = packed(mix(m_first, m_second, level), 1.0f);
            if (level > 0.8f) {
                const Colour glow = mix(m_first, m_second, level * 0.45f);
                image[row * size + (column + 1) % size] = packed(glow, 1.0f);
                // Adding the size before subtracting keeps the unsigned value from wrapping below
                // zero at column 0. The glow continues on the opposite side, so the sky still
                // tiles.
                image[row * size + (column + size - 1) % size] = packed(glow, 1.0f);
                image[((row + 1) % size) * size + column] = packed(glow, 1.0f);
                image[((row + size - 1) % size) * size + column] = packed(glow, 1.0f);
            }
        }
    }
    return image;
}

std::vector<std::uint8_t> TextureRecipe::pixels() const
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(side()) * side() * 4);
    for (const std::uint32_t pixel : argb())
        put(bytes, pixel);
    return bytes;
}

std::vector<std::uint8_t> TextureRecipe::writeDds() const { return platform::gfx::writeDds(side(), side(), argb()); }

} // namespace tools
