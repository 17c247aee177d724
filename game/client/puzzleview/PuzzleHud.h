#pragma once

#include "engine/core/Connection.h"

#include <cstdint>
#include <memory>

namespace tamsic::gui {
class GUI;
class GUISystem;
} // namespace tamsic::gui

namespace qv {

// The three movies of the puzzle board: the resource bar beside it (resource amounts, each bar full at
// the most an amount holds, or the dead-puzzler score, and the missile boosts left), the combo-size
// feedback of a first explosion and the chain feedback of chained explosions and board clears. A movie
// that did not load is skipped quietly (the GUI system has logged it).
class PuzzleHud {
public:
    static constexpr const char* RESOURCE_BAR_MOVIE = "data/gui/ResourceBar.gfx";
    static constexpr const char* COMBO_SIZE_MOVIE = "data/gui/SetComboSize.gfx";
    static constexpr const char* CHAIN_COMBO_MOVIE = "data/gui/ChainCombo.gfx";

    explicit PuzzleHud(tamsic::gui::GUISystem* guiSystem);
    ~PuzzleHud();

    PuzzleHud(const PuzzleHud&) = delete;
    PuzzleHud& operator=(const PuzzleHud&) = delete;

    // What the resource bar shows: the four amounts, or the dead-puzzler challenge's score.
    enum class BarLook : std::uint8_t { Resources, ChallengeScore };
    // The four amounts in the signal's order; the challenge look shows the first as its score.
    void showResources(std::int32_t attack, std::int32_t boost, std::int32_t defense, std::int32_t disrupt,
                       BarLook look, float decreaseScoreTime);
    void fadeOutResourceBar(float time);
    void fadeInResourceBar(float time);
    void resetFade() { m_resourceBarFaded = false; }
    bool isResourceBarFaded() const { return m_resourceBarFaded; }
    void setNumMissileBoostsLeft(std::int32_t count);
    void showBoardCleared();
    // Whether an explosion made a line combo among its combos.
    enum class LineCombo : std::uint8_t { None, Made };
    // One explosion: the combo-size movie for the player's own, the chain movie for a chain step.
    void showCombos(std::int32_t comboCount, std::int32_t chain, LineCombo lineCombo);
    // Puts the resource panel in the screen's upper left corner, beside the board.
    void layoutResourceBar();
    // Places every movie for the screen's size: at the start and again whenever the screen's size changes.
    void layout();
    // Queues the three movies for the frame, in this order.
    void render();
    void setFrozen(bool frozen);
    void restartAll();
    void restartResourceBar();

    tamsic::gui::GUI* getResourceBar() const { return m_resourceBar.get(); }
    tamsic::gui::GUI* getComboSize() const { return m_comboSize.get(); }
    tamsic::gui::GUI* getChainCombo() const { return m_chainCombo.get(); }

private:
    // The bars are full at the most an amount holds; a restart forgets it, so it is given again.
    void showResourceMaximum();

    std::unique_ptr<tamsic::gui::GUI> m_resourceBar;
    std::unique_ptr<tamsic::gui::GUI> m_comboSize;
    std::unique_ptr<tamsic::gui::GUI> m_chainCombo;
    bool m_resourceBarFaded = false;
    tamsic::util::Connection m_screenConnection;
};

} // namespace qv
