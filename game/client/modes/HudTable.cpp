#include "game/client/modes/HudTable.h"

#include "engine/gui/GUI.h"
#include "game/client/abilityvisuals/PuzzleLockAbilityVisualizer.h"
#include "game/client/abilityvisuals/ResourceAbilityMenu.h"
#include "game/client/abilityvisuals/TargetingSystem.h"
#include "game/client/puzzleview/PuzzleHud.h"
#include "game/client/systems/DPCHud.h"
#include "game/client/world/City.h"

#include <utility>

namespace qv {
namespace {

using enum HudRole;
using enum HudMove;
using enum HudHiddenUnder;
using enum HudDraw;
using enum HudNeed;

// The HUD in the order it is drawn, back to front, with the menus, popups and cursor of the front end
// over all of it.
constexpr std::array<HudRow, HUD_PIECE_COUNT> ROWS{{
    // piece, name, movie, role, move, hidden under, draw, need, modes
    // The board's view queues its three movies, and lays the resource panel out as it does.
    {HudPiece::ResourcePanel, "resource panel", PuzzleHud::RESOURCE_BAR_MOVIE, GivesWay, Stays, PauseMenuOrLobby,
     ByOwner, Optional, HUD_EVERY_MODE},
    {HudPiece::ComboSize, "combo size", PuzzleHud::COMBO_SIZE_MOVIE, Fixed, Stays, PauseMenuOrLobby, WithRowAbove,
     Optional, HUD_EVERY_MODE},
    {HudPiece::ChainCombo, "chain combo", PuzzleHud::CHAIN_COMBO_MOVIE, Fixed, Stays, PauseMenuOrLobby, WithRowAbove,
     Optional, HUD_EVERY_MODE},
    // The challenge's HUD queues its three movies.
    {HudPiece::Challenges, "challenges", DPCHud::CHALLENGES_MOVIE, Fixed, Stays, Nothing, ByOwner, Required,
     HUD_EVERY_MODE},
    {HudPiece::MissionTimer, "mission timer", DPCHud::MISSION_TIMER_MOVIE, GivesWay, Stays, Nothing, WithRowAbove,
     Required, HUD_EVERY_MODE},
    {HudPiece::RespawnTimer, "respawn timer", DPCHud::RESPAWN_TIMER_MOVIE, Banner, Stays, Nothing, WithRowAbove,
     Required, HUD_EVERY_MODE},
    {HudPiece::CityPanels, "city panel", City::HUD_MOVIE, GivesWay, BesideOpenMenus, PauseMenuOrLobby, Queued, Optional,
     HUD_EVERY_MODE},
    // The deathmatch's own pieces come before the rest of the match's HUD: the chat, the lobby and the
    // spectate line stand over the score board.
    {HudPiece::MatchTimer, "match timer", "data/gui/DeathmatchCounter.gfx", GivesWay, Stays, PauseMenuOrLobby, Queued,
     Required, HUD_DEATHMATCH},
    // "Time up!" stays until the results or the score board come over it.
    {HudPiece::TimeUp, "time up", "data/gui/DeathmatchTimeUp.gfx", GivesWay, Stays, Nothing, Queued, Required,
     HUD_DEATHMATCH},
    {HudPiece::ScoreBoard, "score board", "data/gui/ScoreBoard_deathmatch.gfx", Banner, Stays, Nothing, Queued,
     Required, HUD_DEATHMATCH},
    {HudPiece::Countdown, "countdown", "data/gui/SetCountDownTime.gfx", Fixed, Stays, PauseMenuOrLobby, Queued,
     Required, HUD_EVERY_MODE},
    {HudPiece::Chat, "chat", "data/gui/Chat.gfx", GivesWay, Stays, Nothing, Queued, Required, HUD_EVERY_MODE},
    // The lobby hides the HUD by what it hides; only the pause menu hides the lobby.
    {HudPiece::Lobby, "lobby", "data/gui/GameLobbyMenu.gfx", Fixed, Stays, PauseMenu, Queued, Required,
     HUD_EVERY_MODE},
    {HudPiece::Spectate, "spectate", "data/gui/Spectate.gfx", Fixed, Stays, Nothing, Queued, Required, HUD_EVERY_MODE},
    {HudPiece::HowToChallenge, "how-to", "data/gui/HowToDPC.gfx", Banner, Stays, Nothing, Queued, Required,
     HUD_EVERY_MODE},
    {HudPiece::SuddenDeath, "sudden death", "data/gui/SuddenDeathText.gfx", Fixed, Stays, Nothing, Queued, Required,
     HUD_EVERY_MODE},
    {HudPiece::Results, "results", "data/gui/ResultsScreen.gfx", Banner, Stays, Nothing, Queued, Required,
     HUD_EVERY_MODE},
    // The tutorial's lessons are its player's HUD, drawn over the rest of it; the encyclopedia lies over
    // its tally. The robot's bubble and the encyclopedia's box and tally are read over the match, so a
    // panel or menu that moves keeps clear of them.
    {HudPiece::Lessons, "lessons", "data/gui/TutorialBasics.gfx", KeptClear, Stays, PauseMenuOrLobby, Queued, Required,
     HUD_TUTORIAL},
    {HudPiece::EncyclopediaProgress, "encyclopedia progress", "data/gui/TutorialAbilityEncyclopediaProgressFeedback.gfx",
     KeptClear, Stays, PauseMenuOrLobby, Queued, Required, HUD_TUTORIAL},
    {HudPiece::Encyclopedia, "encyclopedia", "data/gui/TutorialAbilityEncyclopedia.gfx", KeptClear, Stays,
     PauseMenuOrLobby, Queued, Required, HUD_TUTORIAL},
    // The ability system queues the icon once for each lock on the local board.
    {HudPiece::PuzzleLockIcon, "puzzle lock", PuzzleLockAbilityVisualizer::MOVIE, Fixed, Stays, PauseMenuOrLobby,
     ByOwner, Optional, HUD_EVERY_MODE},
    {HudPiece::Radar, "radar", TargetingSystem::MOVIE, GivesWay, Stays, PauseMenuOrLobby, Queued, Optional,
     HUD_EVERY_MODE},
    {HudPiece::AbilityMenus, "ability menu", ResourceAbilityMenu::MOVIE, Banner, ClearOfPointer, PauseMenuOrLobby,
     Queued, Optional, HUD_EVERY_MODE},
    // The front end's menu, over the whole HUD.
    {HudPiece::PauseMenu, "pause menu", "", Fixed, Stays, Nothing, ByOwner, Optional, HUD_EVERY_MODE},
    // Beside the pause menu, and over it where they meet.
    {HudPiece::SpectateQuickmenu, "quick menu", "data/gui/SpectateQuickmenu.gfx", Fixed, Stays, Nothing, Queued,
     Required, HUD_EVERY_MODE},
}};

constexpr bool rowsInPieceOrder()
{
    for (std::size_t i = 0; i < ROWS.size(); ++i)
        if (static_cast<std::size_t>(ROWS[i].piece) != i)
            return false;
    return true;
}
static_assert(rowsInPieceOrder(), "the rows are listed in the order of their pieces");
static_assert(ROWS.front().draw != WithRowAbove, "the first row has no row above to draw it");

} // namespace

std::span<const HudRow> HudTable::rows() { return ROWS; }

const HudRow& HudTable::row(HudPiece piece) { return ROWS[index(piece)]; }

bool HudTable::isHidden(HudPiece piece, const Cover& cover)
{
    switch (row(piece).hiddenUnder) {
    case Nothing:
        return false;
    case PauseMenu:
        return cover.pauseMenuOpen;
    case PauseMenuOrLobby:
        return cover.pauseMenuOpen || cover.lobbyShown;
    }
    return false;
}

void HudTable::bind(HudPiece piece, Movies movies, Draw draw)
{
    Binding& binding = m_bindings[index(piece)];
    binding.movies = std::move(movies);
    binding.draw = std::move(draw);
}

void HudTable::bind(HudPiece piece, std::function<tamsic::gui::GUI*()> movie, Draw draw)
{
    bind(piece, Movies{.count = 1, .at = [movie = std::move(movie)](std::size_t) { return movie(); }}, std::move(draw));
}

bool HudTable::isBound(HudPiece piece) const { return m_bindings[index(piece)].isBound(); }

std::optional<HudPiece> HudTable::pieceOf(const tamsic::gui::GUI* movie) const
{
    for (const HudRow& each : ROWS) {
        bool held = false;
        forEachMovie(each.piece, [&](const tamsic::gui::GUI* found) { held = held || found == movie; });
        if (held)
            return each.piece;
    }
    return std::nullopt;
}

void HudTable::draw(float elapsed, const Cover& cover) const
{
    for (const HudRow& each : ROWS) {
        const Binding& binding = m_bindings[index(each.piece)];
        if (!binding.isBound() || isHidden(each.piece, cover))
            continue;
        switch (each.draw) {
        case Queued:
            forEachMovie(each.piece, [elapsed](tamsic::gui::GUI* movie) {
                movie->render(elapsed, nullptr, tamsic::gui::ViewportFlags::Clear, tamsic::gui::RenderTiming::Queued);
            });
            break;
        case ByOwner:
            if (binding.draw)
                binding.draw(elapsed);
            break;
        case WithRowAbove:
            break;
        }
    }
}

} // namespace qv
