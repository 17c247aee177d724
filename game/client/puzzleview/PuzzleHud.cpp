/*
 * Drives three GUI movies by invoking their script methods by name, with printf-style format
 * strings for the arguments. The constructor loads and lays out the movies, gives the resource bar
 * its maximum, shows the two feedback movies and ties layout() to the screen-resize signal. Each
 * movie pointer may be null and is tested before use. The faded flag is kept here and not read
 * back from the movie, so it follows the fade calls even when the resource bar did not load, and a
 * restart leaves it unchanged.
 */
#include "game/client/puzzleview/PuzzleHud.h"

#include "engine/gui/GUI.h"
#include "engine/gui/GUISystem.h"
#include "game/shared/Player.h"

#include <cmath>

namespace qv {

namespace {

constexpr float FEEDBACK_TOP = 0.3f;

std::unique_ptr<tamsic::gui::GUI> load(tamsic::gui::GUISystem* guiSystem, const char* path)
{
    return guiSystem ? guiSystem->loadGUI(path, tamsic::gui::AspectMode::Stretch) : nullptr;
}

void placeFeedback(tamsic::gui::GUI* movie)
{
    if (!movie)
        return;
    movie->setScale(1.0f);
    // The x is half the movie's width left of 0.5: a width of 0.4 gives 0.5 - 0.2 = 0.3. The width
    // is read on each call, so layout() centres the movie again after a resize.
    movie->setPosition(0.5f - movie->getWidth() / 2.0f, FEEDBACK_TOP);
}

} // namespace

PuzzleHud::PuzzleHud(tamsic::gui::GUISystem* guiSystem)
    : m_resourceBar(load(guiSystem, RESOURCE_BAR_MOVIE)),
      m_comboSize(load(guiSystem, COMBO_SIZE_MOVIE)),
      m_chainCombo(load(guiSystem, CHAIN_COMBO_MOVIE))
{
    layout();
    showResourceMaximum();
    for (tamsic::gui::GUI* movie : {m_comboSize.get(), m_chainCombo.get()})
        if (movie)
            movie->show();
    // The handler captures this, so it must not run once the HUD is gone. m_screenConnection is
    // declared last and is therefore destroyed before the movies that layout() touches.
    if (guiSystem != nullptr)
        m_screenConnection = guiSystem->screenResized.connect([this](const tamsic::graphics::RenderMode&) { layout(); });
}

// Defaulted here because the header only forward-declares GUI, and unique_ptr needs the complete
// type to delete it.
PuzzleHud::~PuzzleHud() = default;

void PuzzleHud::showResources(std::int32_t attack, std::int32_t boost, std::int32_t defense, std::int32_t disrupt,
                              BarLook look, float decreaseScoreTime)
{
    if (!m_resourceBar)
        return;
    if (look == BarLook::ChallengeScore) {
        m_resourceBar->invokeMethod("ResourceUpdateDPC", "%d, %f", attack, decreaseScoreTime);
        return;
    }
    m_resourceBar->invokeMethod("ResourceUpdate", "%s, %d", "attack", attack);
    m_resourceBar->invokeMethod("ResourceUpdate", "%s, %d", "boost", boost);
    m_resourceBar->invokeMethod("ResourceUpdate", "%s, %d", "defense", defense);
    m_resourceBar->invokeMethod("ResourceUpdate", "%s, %d", "disrupt", disrupt);
}

void PuzzleHud::showResourceMaximum()
{
    if (m_resourceBar)
        m_resourceBar->invokeMethod("SetResourceMaximum", "%d", PLAYER_MAX_RESOURCE);
}

void PuzzleHud::fadeOutResourceBar(float time)
{
    // A repeated fade-out is dropped, and so is a NaN or infinite time. The flag then stays false,
    // so a later call with a finite time still fades the bar.
    if (m_resourceBarFaded || !std::isfinite(time))
        return;
    if (m_resourceBar)
        m_resourceBar->invokeMethod("FadeResourceBar", "%d, %f", 1, time);
    m_resourceBarFaded = true;
}

void PuzzleHud::fadeInResourceBar(float time)
{
    if (!m_resourceBarFaded || !std::isfinite(time))
        return;
    if (m_resourceBar)
        m_resourceBar->invokeMethod("FadeResourceBar", "%d, %f", 0, time);
    m_resourceBarFaded = false;
}

void PuzzleHud::setNumMissileBoostsLeft(std::int32_t count)
{
    if (m_resourceBar)
        m_resourceBar->invokeMethod("SetNumMissileBoostsLeft", "%d", count);
}

void PuzzleHud::showBoardCleared()
{
    if (m_chainCombo)
        m_chainCombo->invokeMethod("AddBoardCleared", "");
}

void PuzzleHud::showCombos(std::int32_t comboCount, std::int32_t chain, LineCombo lineCombo)
{
    // The movies take the line combo as a 1 or a 0.
    const std::int32_t line = lineCombo == LineCombo::Made ? 1 : 0;
    // Chain 0 with three combos and a line sends "3,1" to the combo-size movie. Chain 1 resets the
    // chain movie and adds the first link; chain 2 only adds another. The combo count is not sent
    // for chain steps.
    if (chain == 0) {
        if (m_comboSize)
            m_comboSize->invokeMethod("pushComboElement", "%d,%d", comboCount, line);
        return;
    }
    if (!m_chainCombo)
        return;
    if (chain == 1)
        m_chainCombo->invokeMethod("ResetChain", "");
    m_chainCombo->invokeMethod("AddChain", "%d", line);
}

void PuzzleHud::layoutResourceBar()
{
    if (!m_resourceBar)
        return;
    // At its authored scale the panel's text stays readable on the smallest screen, which the board's
    // width (about 140 pixels at 640 x 480) would not allow; in the upper left corner it leaves the
    // board, the top city above it, the cities' panels round the globe, the timer and the chat free.
    m_resourceBar->setScale(1.0f);
    m_resourceBar->setPosition(0.0f, 0.0f);
}

void PuzzleHud::layout()
{
    layoutResourceBar();
    placeFeedback(m_comboSize.get());
    placeFeedback(m_chainCombo.get());
}

void PuzzleHud::render()
{
    for (tamsic::gui::GUI* movie : {m_resourceBar.get(), m_comboSize.get(), m_chainCombo.get()})
        if (movie)
            movie->render(0.0f, nullptr, tamsic::gui::ViewportFlags::Clear, tamsic::gui::RenderTiming::Queued);
}

void PuzzleHud::setFrozen(bool frozen)
{
    for (tamsic::gui::GUI* movie : {m_resourceBar.get(), m_comboSize.get(), m_chainCombo.get()})
        if (movie)
            movie->setFrozen(frozen);
}

void PuzzleHud::restartAll()
{
    for (tamsic::gui::GUI* movie : {m_resourceBar.get(), m_comboSize.get(), m_chainCombo.get()})
        if (movie)
            movie->restart();
    // Must follow the restarts, which would otherwise wipe the value just sent.
    showResourceMaximum();
}

void PuzzleHud::restartResourceBar()
{
    if (m_resourceBar)
        m_resourceBar->restart();
    showResourceMaximum();
}

} // namespace qv
