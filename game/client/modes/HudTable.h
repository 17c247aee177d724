#pragma once

#include "game/shared/GameModeType.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace tamsic::gui {
class GUI;
}

namespace qv {

// Every piece of the HUD, in the order the pieces are drawn, back to front. HudTable.cpp lists each
// with its columns, in this order.
enum class HudPiece : std::uint8_t {
    ResourcePanel,
    ComboSize,
    ChainCombo,
    Challenges,
    MissionTimer,
    RespawnTimer,
    CityPanels,
    MatchTimer,
    TimeUp,
    ScoreBoard,
    Countdown,
    Chat,
    Lobby,
    Spectate,
    HowToChallenge,
    SuddenDeath,
    Results,
    Lessons,
    EncyclopediaProgress,
    Encyclopedia,
    PuzzleLockIcon,
    Radar,
    AbilityMenus,
    PauseMenu,
    SpectateQuickmenu,
};
inline constexpr std::size_t HUD_PIECE_COUNT = static_cast<std::size_t>(HudPiece::SpectateQuickmenu) + 1;

// What a piece does where another stands.
enum class HudRole : std::uint8_t {
    // Keeps its own place over the HUD while it shows: a piece that gives way under it is covered.
    Banner,
    // Covered while a shown banner stands over it.
    GivesWay,
    // Read over the match: a piece that moves keeps clear of it, and nothing covers it.
    KeptClear,
    // Stands at its own place and takes no part in the others' places.
    Fixed,
};

// Whether a piece leaves its own place, and for what.
enum class HudMove : std::uint8_t {
    Stays,
    // An ability menu makes way for the pointer's image.
    ClearOfPointer,
    // A city's panel waits beside an open ability menu that would stand over it.
    BesideOpenMenus,
};

// What a piece is not drawn under: the pause menu (with the options it opens) and the lobby are read
// alone.
enum class HudHiddenUnder : std::uint8_t { Nothing, PauseMenu, PauseMenuOrLobby };

// How a piece's movies join the GUI system's queue for the frame, which draws them in the order they
// joined it: in the table's order, so each piece is drawn over the rows above it.
enum class HudDraw : std::uint8_t {
    // Each shown movie joins the queue.
    Queued,
    // The piece's owner queues it in the row's turn, by the function bound with the row.
    ByOwner,
    // The owner of the row above queues this piece with its own, in the rows' order.
    WithRowAbove,
};

// What becomes of a match whose piece's movie did not load.
enum class HudNeed : std::uint8_t {
    // The mode notes the movie missing as it is made (its layer loads it by the row, with loadMovie,
    // or the system it makes reports it), and the play state does not enter the match.
    Required,
    // Its owner outside the mode (the cities, the board's view, the ability system, the front end)
    // goes on without it.
    Optional,
};

// The modes whose client has a piece, one bit for each mode type.
using HudModes = std::uint8_t;
constexpr HudModes hudModeBit(GameModeType type) { return static_cast<HudModes>(1U << toWire(type)); }
inline constexpr HudModes HUD_DEATHMATCH = hudModeBit(GameModeType::Deathmatch);
inline constexpr HudModes HUD_TUTORIAL = hudModeBit(GameModeType::Tutorial);
inline constexpr HudModes HUD_EVERY_MODE = HUD_DEATHMATCH | HUD_TUTORIAL;

// One row of the table: a piece and its columns.
struct HudRow {
    HudPiece piece;
    // The piece's name, as the tests name its movies.
    const char* name;
    // The movie the piece shows; empty for the front end's pause menu, whose movies the mode never sees.
    const char* movie;
    HudRole role;
    HudMove move;
    HudHiddenUnder hiddenUnder;
    HudDraw draw;
    HudNeed need;
    HudModes modes;
};

// The HUD of a client mode as one table: a row for each piece, in the order the pieces are drawn, with
// the piece's role in the others' places, whether it moves, what hides it, how it is drawn and whether
// the match is played without it. The
// rows and their columns are fixed (HudTable.cpp); each layer of a mode binds the rows of its own
// pieces to their movies as it is made, and its owner's drawing where the owner draws. The placing of
// the HUD, its drawing and the tests read the table; a piece nobody bound is passed over.
//
// The bound functions run on every step and every frame, so a binding reaches its movies through its
// owner's members and holds none of them; a layer's bindings are used only while the mode lives.
class HudTable {
public:
    // A row's movies: how many places it has and the movie at a place, none at an empty one.
    struct Movies {
        std::size_t count = 1;
        std::function<tamsic::gui::GUI*(std::size_t)> at;
    };
    using Draw = std::function<void(float elapsed)>;
    // What covers the HUD now.
    struct Cover {
        bool pauseMenuOpen = false;
        bool lobbyShown = false;
    };

    // Every row, in the order the pieces are drawn.
    static std::span<const HudRow> rows();
    static const HudRow& row(HudPiece piece);
    // Whether the cover hides the piece.
    static bool isHidden(HudPiece piece, const Cover& cover);

    // The front end's pause menu binds no movies (a count of 0), only its drawing.
    void bind(HudPiece piece, Movies movies, Draw draw = {});
    // A piece of one movie.
    void bind(HudPiece piece, std::function<tamsic::gui::GUI*()> movie, Draw draw = {});
    bool isBound(HudPiece piece) const;

    // Calls visit(movie) for each movie of the piece that is there.
    template <typename Visit>
    void forEachMovie(HudPiece piece, Visit&& visit) const
    {
        const Binding& binding = m_bindings[index(piece)];
        if (!binding.movies.at)
            return;
        for (std::size_t place = 0; place < binding.movies.count; ++place)
            if (tamsic::gui::GUI* const movie = binding.movies.at(place))
                visit(movie);
    }
    // The same for every piece of the role.
    template <typename Visit>
    void forEachMovie(HudRole role, Visit&& visit) const
    {
        for (const HudRow& each : rows())
            if (each.role == role)
                forEachMovie(each.piece, visit);
    }
    // The piece whose movie it is, none when no bound row holds it.
    std::optional<HudPiece> pieceOf(const tamsic::gui::GUI* movie) const;

    // Queues every bound piece the cover does not hide, in the table's order.
    void draw(float elapsed, const Cover& cover) const;

private:
    struct Binding {
        Movies movies;
        Draw draw;

        bool isBound() const { return movies.at || draw; }
    };

    static std::size_t index(HudPiece piece) { return static_cast<std::size_t>(piece); }

    std::array<Binding, HUD_PIECE_COUNT> m_bindings;
};

} // namespace qv
