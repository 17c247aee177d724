#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// A square texture the generator draws, from the words after an "image <file.dds>" line:
//
//   <rrggbb>                                   4 x 4 of one colour
//   noise <size> <rrggbb> <rrggbb> <seed>      smooth fractal noise between two colours
//   gradient <size> <rrggbb> <rrggbb>          top to bottom
//   rings <size> <rrggbb> <rrggbb> <count>     concentric soft rings of the second colour on the first
//   stars <size> <rrggbb> <rrggbb> <count> <seed>  a sky of the first colour with stars of the second
//   disc <size> <rrggbb>                       a soft round spot fading to transparent (particles)
//   vortex <size> <rrggbb> <rrggbb> <arms>     an opaque core of the first colour inside a bright rim,
//                                              with spiral arms of the second colour that wind out
//                                              and fade to transparent at the edge (a black hole)
//   swirl <size> <rrggbb> <arms>               the vortex's arms alone, on transparent, its middle clear
//   mark <size> <rrggbb> <rrggbb> <symbol>     a tile of the first colour with a bevel and a light
//                                              symbol of the second: circle, square, triangle, diamond,
//                                              cross, star, drop or skull
//   symbol <size> <rrggbb> <rrggbb> <symbol>   one of the mark's symbols alone, filling the texture, in
//                                              the first colour with a rim of the second, clear around
//                                              it (a sign laid over other pictures)
//   outline <size> <rrggbb> <rrggbb>           a square rim of the first colour with a thin dark edge
//                                              outside it, glowing inwards into a see-through veil of
//                                              the second colour (a mark laid over other pictures)
//   frame <size> <rrggbb> <rrggbb> <border>    a picture frame: a rounded moulding of the first colour
//                                              with a grain, border hundredths of the side wide, round
//                                              a panel of the second colour shaded along the moulding
//   cloud <size> <rrggbb> <rrggbb> <seed>      wisps of smooth fractal noise between two colours, thick
//                                              where the noise is high, fading to transparent towards
//                                              the edge (a nebula)
//
// Sizes are powers of two from 4 to 512. The same recipe always gives the same pixels.
class TextureRecipe {
public:
    enum class Kind { Flat, Noise, Gradient, Rings, Stars, Disc, Mark, Vortex, Swirl, Outline, Symbol, Frame, Cloud };
    enum class Symbol { Circle, Square, Triangle, Diamond, Cross, Star, Drop, Skull };

    struct Colour {
        std::uint8_t red = 0;
        std::uint8_t green = 0;
        std::uint8_t blue = 0;
        bool operator==(const Colour&) const = default;
    };

    // Throws std::invalid_argument with the reason when the words make no recipe.
    static TextureRecipe read(std::string file, const std::vector<std::string>& words);

    const std::string& file() const { return m_file; }
    Kind kind() const { return m_kind; }
    std::uint32_t size() const { return m_size; }
    const Colour& first() const { return m_first; }

    // Rows from the top, four bytes a pixel in blue, green, red, alpha order.
    std::vector<std::uint8_t> pixels() const;
    // The texture as an uncompressed 32-bit DDS file with alpha and one level.
    std::vector<std::uint8_t> writeDds() const;

private:
    // The width and height, which are the same.
    std::uint32_t side() const;
    // Rows from the top, one ARGB value a pixel.
    std::vector<std::uint32_t> argb() const;
    std::uint32_t pixelAt(float x, float y) const;
    float symbolCoverage(float x, float y) const;
    std::uint32_t framePixel(float x, float y) const;
    std::uint32_t cloudPixel(float x, float y) const;
    // The symbol's share of the pixel at (x, y), four samples of it, with the symbol drawn at the scale.
    float smoothedSymbolCoverage(float x, float y, float scale) const;

    std::string m_file;
    Kind m_kind = Kind::Flat;
    std::uint32_t m_size = 4;
    Colour m_first;
    Colour m_second;
    std::uint32_t m_count = 0;
    std::uint32_t m_seed = 0;
    Symbol m_symbol = Symbol::Circle;
};

} // namespace tools
