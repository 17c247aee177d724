/*
 * Plays a parsed script against the running game and reports how the run ended through the outcome
 * it was given. After each game step, update gathers the movies' calls and commands, answers the
 * screens that have standing answers, then runs script lines until one has to wait. A line that
 * returns false is tried again on the next step, so line handlers keep their progress in members
 * that startLine resets. Shots span both loops: a shot line halts the steps until render has drawn
 * a frame and written it. Waits share the kept calls and log lines, each with its own reading
 * position.
 */
#include "ScriptedGame.h"

#include "BoardPlanner.h"
#include "SpeedClock.h"

#include "engine/media/InputSystem.h"
#include "engine/core/Log.h"
#include "engine/core/TextConversion.h"
#include "engine/gui/GUI.h"
#include "engine/graphics/RenderSystem.h"
#include "engine/gui/GUISystem.h"
#include "game/board/BoardLock.h"
#include "game/client/core/GameClient.h"
#include "game/context/GameContext.h"
#include "game/frontend/PlayState.h"
#include "game/puzzle/PuzzleModel.h"
#include "game/client/puzzleview/MousePuzzleController.h"
#include "game/shared/Player.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/Window.h"
#include "platform/gfx/WindowMessage.h"
#include "platform/gl/PngFile.h"
#include "platform/gui/MovieView.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <optional>
#include <utility>

namespace qvdriver {

using tamsic::util::log;
using tamsic::util::LogLevel;

namespace {

// Bounds what a long run keeps for its waits to look through.
constexpr std::size_t MAX_KEPT_EVENTS = 100000;

std::string fileNameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

std::string narrow(const std::u16string& text) { return tamsic::util::wideToUtf8(tamsic::util::fromUtf16(text)); }

// A call's text that is one finite number goes to the movie as a number, as the game's own calls
// send scores and times.
std::optional<double> readNumber(const std::string& text)
{
    double number = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The whole text must be the number: "12" passes, while "12abc", an empty text, a leading
    // space or a number out of range do not. from_chars also reads "inf" and "nan", which the
    // finite check turns away.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(number))
        return std::nullopt;
    return number;
}

// Drops the oldest entries above the bound and moves the reading position back by as many, so it
// still points at the same entry. With 100005 kept and 100002 seen, 5 go and seen becomes 99997;
// with only 3 seen it becomes 0, and the two dropped entries no wait had looked at are lost to
// later waits.
template <typename T>
void keepBounded(std::vector<T>& kept, std::size_t& seen)
{
    if (kept.size() <= MAX_KEPT_EVENTS)
        return;
    const std::size_t dropped = kept.size() - MAX_KEPT_EVENTS;
    kept.erase(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(dropped));
    seen = seen > dropped ? seen - dropped : 0;
}

// Steps a drag takes per cell; the steps the line is held still before letting go, so its offset
// catches up with the pointer; the steps a board rests before the hand looks at it again.
constexpr std::int32_t STEPS_PER_CELL = 4;
constexpr std::int32_t HOLD_STEPS = 12;
constexpr std::int32_t REST_STEPS = 4;
// How long a screen that is answered whenever it shows stays before its key is pressed.
constexpr std::int32_t ANSWER_STEPS = 20;
// The slides an earning hand tries for a group of its kind before it takes a group of any kind.
constexpr std::int32_t SLIDES_BEFORE_ANY_COMBO = 12;

// What a board line aims at on this board: its combo size, and the square the star generator marked.
BoardGoal boardGoalOf(const ScriptLine& line, const qv::Board& board)
{
    BoardGoal goal;
    goal.shape = line.boardAim == ScriptLine::BoardAim::Square ? BoardGoal::Shape::Square : BoardGoal::Shape::Group;
    goal.kind = line.blockKind;
    goal.withStar = line.withStar;
    // The combo size is read from the board on each look, not fixed here, so the goal follows the
    // board's own rule.
    goal.groupSize = board.getNumElementsToCombo();
    goal.squareX = board.getStarRegionX();
    goal.squareY = board.getStarRegionY();
    return goal;
}

} // namespace

ScriptedGame::ScriptedGame(MovieScript script, ScriptOutcome& outcome)
    : m_script(std::move(script)), m_outcome(outcome), m_journal("movieCalls.log", std::ios::trunc),
      m_commandJournal("movieCommands.log", std::ios::trunc)
{
    // The outcome belongs to the caller and is written through a reference, so it must outlive
    // this object; the destructor still writes to it.
    m_outcome = ScriptOutcome::Running;
    tamsic::util::addLogTarget(this);
    // The bounds and the clock at the head of the script hold from the start.
    while (m_next < m_script.lines.size() && (m_script.lines[m_next].kind == ScriptLine::Kind::Limit
                                              || m_script.lines[m_next].kind == ScriptLine::Kind::Speed))
        runLine(m_script.lines[m_next++]);
    // Comes after the head lines, because the bound of the first waiting line is worked out from
    // the limit and speed they set.
    startLine();
}

ScriptedGame::~ScriptedGame()
{
    // The log holds a bare pointer to this object, so it has to be taken out before the members
    // that write fills are gone.
    tamsic::util::removeLogTarget(this);
    // Still Running here means neither the script's end nor a failure stopped the run; the game
    // ended by itself. An outcome set earlier is kept.
    if (m_outcome == ScriptOutcome::Running)
        m_outcome = ScriptOutcome::GameEnded;
}

// Takes every line the log hands to this target, whatever its level, for findLogLine to search.
// The driver's own messages go through the same log, so a log wait can match those too.
void ScriptedGame::write(const std::wstring& line, tamsic::util::LogLevel)
{
    m_logLines.push_back(tamsic::util::wideToUtf8(line));
    keepBounded(m_logLines, m_logLinesSeen);
}

void ScriptedGame::update(float dt)
{
    // The steps banked for this pass wait for the shot, so it shows the game at its line.
    if (!m_pendingShot.empty())
        return;
    // Under a lockstep line a pass's further steps are dropped, not banked.
    if (m_lockstepPass) {
        // The pass number stored is that of the last step run. The lockstep line stores the
        // current pass as it runs, so the rest of that very pass is dropped as well.
        if (*m_lockstepPass == getPassCount())
            return;
        m_lockstepPass = getPassCount();
    }
    // The game steps first and its calls are recorded next, so a wait tried below already sees
    // what this step caused.
    QuarvelGame::update(dt);
    ++m_step;
    recordCalls();
    // A failed shot sets its outcome during render and asks the game to quit; steps that still
    // come must not run more lines or replace that outcome.
    if (m_outcome != ScriptOutcome::Running)
        return;
    answerMovies();
    // Lines that finish at once all run in the same step. A shot stops the loop although its line
    // is done, so the lines after it cannot change what the frame shows.
    while (m_pendingShot.empty() && m_next < m_script.lines.size() && runLine(m_script.lines[m_next])) {
        ++m_next;
        startLine();
    }
    // A shot on the last line leaves nothing to run but is still pending, so the run is Done only
    // on a later step, once the frame has been taken.
    if (m_next == m_script.lines.size() && m_pendingShot.empty()) {
        m_outcome = ScriptOutcome::Done;
        quit();
        return;
    }
    // Counts only steps that really ran, not those held back by a shot or dropped under lockstep.
    // With a bound of 3 the count goes 2, 1, 0 and the fourth try fails.
    if (--m_stepsLeft < 0)
        fail(ScriptOutcome::OutOfTime, "ran out of time");
}

void ScriptedGame::render(float elapsedSeconds, float interpolationFactor)
{
    // A pending shot is drawn even while drawing is off; otherwise update would hold back the
    // steps and the shot would never be taken.
    if (!m_drawing && m_pendingShot.empty())
        return;
    QuarvelGame::render(elapsedSeconds, interpolationFactor);
    ++m_framesDrawn;
    if (!m_pendingShot.empty())
        takeShot();
}

void ScriptedGame::takeShot()
{
    // Clearing the name is what lets update step again, so it happens before anything can fail.
    const std::string name = std::exchange(m_pendingShot, std::string());
    platform::gfx::Device* device = getRenderSystem() == nullptr ? nullptr : getRenderSystem()->getDevice();
    platform::gfx::Image frame;
    if (device == nullptr || !device->readFrame(frame)) {
        log(LogLevel::Error, "Shot ", name, ": no frame drawn to take (quarvel-scripted draws with --screen)");
        std::cerr << "shot " << name << ": no frame drawn to take (run with --screen)" << std::endl;
        m_outcome = ScriptOutcome::ShotFailed;
        quit();
        return;
    }
    std::string problem;
    if (!platform::gl::writePng(name + ".png", frame, problem)) {
        log(LogLevel::Error, "Shot ", name, ": ", problem);
        std::cerr << "shot " << name << ": " << problem << std::endl;
        m_outcome = ScriptOutcome::ShotFailed;
        quit();
    }
}

// Runs whenever m_next has moved to another line, and gives that line fresh counters and a full
// bound. The reading positions in calls and log lines are left alone, so a wait goes on where the
// last one stopped.
void ScriptedGame::startLine()
{
    m_stepsWaited = 0;
    m_framesAtLineStart = m_framesDrawn;
    m_hand = {};
    m_slidesWithoutCombo = 0;
    // Seconds are wall time, so the speed multiplies them: a limit of 20 at speed 4 allows 80000
    // milliseconds of game time, divided by the length of a step. The 64-bit start keeps the
    // product from overflowing.
    m_stepsLeft = std::int64_t{m_limitSeconds} * m_speed * 1000 / tamsic::app::Application::STEP_MILLISECONDS;
}

// Moves what the movies recorded since the last step into the journals and the kept calls. Within
// one step the calls are grouped by movie in the order of the GUI list, so the order between two
// movies' calls in the same step is not kept.
void ScriptedGame::recordCalls()
{
    if (getGUISystem() == nullptr)
        return;
    for (tamsic::gui::GUI* gui : getGUISystem()->getGUIs()) {
        platform::gui::MovieView& view = gui->getMovieView();
        const std::string movie = fileNameOf(gui->getName());
        for (const auto& call : view.methodCalls()) {
            Event event{movie, call.method, {}};
            m_journal << movie << ' ' << call.method << '(';
            for (const platform::gui::Value& value : call.arguments) {
                event.arguments.push_back(narrow(platform::gui::valueText(value)));
                m_journal << (event.arguments.size() > 1 ? ", " : "") << event.arguments.back();
            }
            m_journal << ")\n";
            m_calls.push_back(std::move(event));
        }
        for (const auto& [command, argument] : view.sentCommands())
            m_commandJournal << m_step << ' ' << movie << ' ' << command << '(' << argument << ")\n";
        // Without this the next step would record the same calls again, and one call could satisfy
        // two waits.
        view.clearRecords();
    }
    // Flushed at each step, so the journals on disk reach up to the last step even when the
    // process dies.
    m_journal.flush();
    m_commandJournal.flush();
    keepBounded(m_calls, m_callsSeen);
}

// Does one line's work for this step and returns true once the line is finished. False leaves
// m_next where it is, so the line is entered again from the top on the next step; anything done
// before returning false is done again.
bool ScriptedGame::runLine(const ScriptLine& line)
{
    using Kind = ScriptLine::Kind;
    switch (line.kind) {
    case Kind::Limit:
        m_limitSeconds = line.number;
        return true;
    case Kind::Speed: {
        m_speed = line.number;
        // The clock and the sleep are made as a pair and set together, so the game waits in the
        // same time that it measures.
        SpeedClock speed = makeSpeedClock(static_cast<std::uint32_t>(m_speed));
        setClock(std::move(speed.clock), std::move(speed.sleep));
        return true;
    }
    case Kind::Lockstep:
        m_lockstepPass = getPassCount();
        return true;
    case Kind::Draw:
        m_drawing = line.number != 0;
        return true;
    case Kind::WaitSteps:
        // For "wait steps 2" the tries see 0 and 1 and fail, and the third sees 2 and passes, two
        // steps after the first try. A count of 0 passes at once.
        return m_stepsWaited++ >= line.number;
    case Kind::WaitDrawn:
        // Compares with the count taken when the line started, so a frame drawn before the line
        // does not count.
        return m_framesDrawn > m_framesAtLineStart;
    case Kind::WaitShown: {
        const tamsic::gui::GUI* movie = findMovie(line.movie);
        return movie != nullptr && movie->isVisible();
    }
    case Kind::WaitCall:
        return findCall(line);
    case Kind::WaitLog:
        return findLogLine(line);
    case Kind::Send:
    case Kind::Call: {
        tamsic::gui::GUI* movie = findMovie(line.movie);
        if (movie == nullptr)
            return false;
        // Filled in before the text is looked at: a reference without a matching argument becomes
        // empty, and a call is then made without arguments. The text is passed as a value and not
        // as the format, so a percent sign in it has no effect.
        const std::string text = substitute(line.text);
        if (line.kind == Kind::Send)
            movie->getMovieView().sendCommand(line.name, text);
        else if (text.empty())
            movie->invokeMethod(line.name, "");
        else if (const std::optional<double> number = readNumber(text))
            movie->invokeMethod(line.name, "%f", *number);
        else
            movie->invokeMethod(line.name, "%ls", tamsic::util::toWide(text));
        return true;
    }
    case Kind::Key:
        // Goes straight to the game's input signal and needs no window, unlike press, which passes
        // through the window's queue.
        getInputSystem()->keyUp.emit(line.number);
        return true;
    case Kind::Pad:
        getInputSystem()->padButtonUp.emit(0, line.number);
        return true;
    case Kind::Shot:
        m_pendingShot = line.name;
        return true;
    case Kind::Mouse:
        return runMouseLine(line);
    case Kind::Hide: {
        tamsic::gui::GUI* movie = findMovie(line.movie);
        if (movie == nullptr)
            return false;
        movie->hide(tamsic::gui::HiddenMovie::Stops);
        return true;
    }
    case Kind::Press:
    case Kind::Text:
        return runWindowLine(line);
    case Kind::Board:
        return runBoardLine(line);
    case Kind::Answer:
        // Ending removes each answer the movie has. A new answer is added beside the old ones, so
        // two answer lines for one movie press both their keys.
        if (line.number == ScriptLine::NO_ANSWER)
            std::erase_if(m_answers, [&line](const Answer& answer) { return answer.movie == line.movie; });
        else
            m_answers.push_back({line.movie, static_cast<std::uint32_t>(line.number), 0});
        return true;
    }
    return true;
}

// Counts the steps in a row that each answered movie is visible; hiding it starts the count over.
// The key goes in on the 20th step and, as the count returns to 0, again 20 steps later if the
// movie still shows. Without a window the count keeps growing and the key is pressed as soon as
// there is one.
void ScriptedGame::answerMovies()
{
    platform::gfx::Window* window = getRenderSystem() == nullptr ? nullptr : getRenderSystem()->getWindowHandle();
    for (Answer& answer : m_answers) {
        const tamsic::gui::GUI* movie = findMovie(answer.movie);
        if (movie == nullptr || !movie->isVisible()) {
            answer.shownSteps = 0;
            continue;
        }
        if (++answer.shownSteps < ANSWER_STEPS || window == nullptr)
            continue;
        window->injectKeyDown(answer.key);
        window->injectKeyUp(answer.key);
        answer.shownSteps = 0;
    }
}

// Turns a place on the board, in cells, into a window pixel, or nothing while the mouse does not
// control a board. The controller only maps screen to board, so two screen corners are mapped and
// the line between them is inverted. If the corners map to x -2 and 14 on a screen 1600 wide, cell
// 6 lies at 8/16 of the width, pixel 800.
std::optional<std::pair<std::int32_t, std::int32_t>> ScriptedGame::boardPixel(float cellX, float cellY) const
{
    qv::PlayState* const play = getPlayState();
    const auto* const mouse = play ? dynamic_cast<const qv::MousePuzzleController*>(play->getPuzzleController()) : nullptr;
    if (mouse == nullptr || getRenderSystem() == nullptr)
        return std::nullopt;
    // The board lies flat on the screen: its cells follow the screen's fractions along a straight line.
    const auto origin = mouse->getBoardCursor(0.0f, 0.0f);
    const auto far = mouse->getBoardCursor(1.0f, 1.0f);
    // Equal coordinates would make the divisions below divide by zero.
    if (!origin || !far || far->x == origin->x || far->y == origin->y)
        return std::nullopt;
    const auto& mode = getRenderSystem()->getRenderMode();
    const float fractionX = (cellX - origin->x) / (far->x - origin->x);
    const float fractionY = (cellY - origin->y) / (far->y - origin->y);
    return std::make_pair(static_cast<std::int32_t>(std::lround(fractionX * static_cast<float>(mode.width))),
                          static_cast<std::int32_t>(std::lround(fractionY * static_cast<float>(mode.height))));
}

// Plays a board line as a hand that goes through phases over many steps: Look, then Point and Drag
// for a slide or Blow for a finished combo, then Settle and back to Look. The line can finish only
// in Look, so a slide once begun is carried through to its release. Without a board or a window it
// simply waits, and the line's bound ends it.
bool ScriptedGame::runBoardLine(const ScriptLine& line)
{
    using Phase = BoardHand::Phase;
    qv::PlayState* const play = getPlayState();
    qv::PuzzleModel* const model = play ? play->getPuzzleModel() : nullptr;
    const std::shared_ptr<qv::Board> board = model ? model->getBoard() : nullptr;
    platform::gfx::Window* window = getRenderSystem() == nullptr ? nullptr : getRenderSystem()->getWindowHandle();
    if (board == nullptr || window == nullptr)
        return false;
    ++m_hand.steps;
    switch (m_hand.phase) {
    case Phase::Look:
        // Checked before the board has to be at rest, so the line ends as soon as the amount is
        // reached. The cast relies on resource kinds and block kinds having the same numbers.
        if (line.boardAim == ScriptLine::BoardAim::Earn) {
            const qv::GameClient* const client = getContext() ? getContext()->m_gameClient.get() : nullptr;
            const qv::Player* const local = client ? client->getLocalPlayer() : nullptr;
            if (local != nullptr && local->getResource(static_cast<qv::ResourceKind>(line.blockKind)) >= line.number)
                return true;
        }
        // A filled square turns into a star and its mark goes.
        if (line.boardAim == ScriptLine::BoardAim::Square && !board->isActive() && !board->hasStarRegion())
            return true;
        if (board->isActive() || model->isBoardLocked())
            return false;
        lookAtBoard(line, *board);
        // A hand still in Look means no slide was started, either because the goal is met or
        // because no slide could be made. Checking the goal again tells the two apart; in the
        // second case the next step looks again.
        return m_hand.phase == Phase::Look && line.boardAim == ScriptLine::BoardAim::Combo
               && isGoalMet(readCells(*board), boardGoalOf(line, *board));
    case Phase::Point:
        // The cursor follows the pointer once a step: the press comes a step after the move.
        if (m_hand.steps < 2)
            return false;
        window->injectMouseButton(0, platform::gfx::Window::Press::Down, m_hand.fromX, m_hand.fromY);
        m_hand = {Phase::Drag, 0, m_hand.fromX, m_hand.fromY, m_hand.toX, m_hand.toY, m_hand.dragSteps};
        return false;
    case Phase::Drag: {
        const auto along = [this](std::int32_t from, std::int32_t to) {
            // Whole-number steps along the way: from 100 to 180 in 8 steps, step 3 gives 130.
            // Capping at dragSteps keeps the pointer on its end while the line is held. dragSteps
            // must be above 0 here, which holds as long as the planned slide moves by at least one
            // cell and less than a full line.
            return from + (to - from) * std::min(m_hand.steps, m_hand.dragSteps) / m_hand.dragSteps;
        };
        window->injectMouseMove(along(m_hand.fromX, m_hand.toX), along(m_hand.fromY, m_hand.toY));
        // A slide of 2 cells takes 8 steps, so the button is released on step 20, after 12 steps
        // held at the end.
        if (m_hand.steps >= m_hand.dragSteps + HOLD_STEPS) {
            window->injectMouseButton(0, platform::gfx::Window::Press::Up, m_hand.toX, m_hand.toY);
            m_hand.phase = Phase::Settle;
            m_hand.steps = 0;
        }
        return false;
    }
    case Phase::Blow:
        if (m_hand.steps < 2)
            return false;
        window->injectMouseButton(1, platform::gfx::Window::Press::Down, m_hand.toX, m_hand.toY);
        window->injectMouseButton(1, platform::gfx::Window::Press::Up, m_hand.toX, m_hand.toY);
        m_hand.phase = Phase::Settle;
        m_hand.steps = 0;
        return false;
    case Phase::Settle:
        // Both are needed: the board may not yet be active right after the release, so being at
        // rest counts only after a few steps.
        if (board->isActive() || m_hand.steps < REST_STEPS)
            return false;
        m_hand = {};
        return false;
    }
    return false;
}

// Decides the hand's next action on a board at rest and sets m_hand to it. Leaving m_hand in Look
// means there is nothing to do now, which runBoardLine relies on.
void ScriptedGame::lookAtBoard(const ScriptLine& line, const qv::Board& board)
{
    const BoardCells cells = readCells(board);
    BoardGoal goal = boardGoalOf(line, board);
    // Too few blocks of the kind, or no group of it after many slides: any combo blown up brings new
    // blocks.
    const bool earning = line.boardAim == ScriptLine::BoardAim::Earn;
    // With a combo size of 4 and only 3 blocks of the kind on the board, no slide could bring a
    // group together. Widening the kind changes only this look; the next one starts from the
    // line's kind again.
    if (earning && (countKind(cells, goal.kind) < goal.groupSize || m_slidesWithoutCombo >= SLIDES_BEFORE_ANY_COMBO))
        goal.kind = BoardGoal::ANY_KIND;
    if (isGoalMet(cells, goal)) {
        if (line.boardAim != ScriptLine::BoardAim::Earn)
            return;
        // Blown up with the right button where the board's middle is.
        const auto middle = boardPixel(static_cast<float>(cells.width) / 2.0f, static_cast<float>(cells.height) / 2.0f);
        if (!middle)
            return;
        getRenderSystem()->getWindowHandle()->injectMouseMove(middle->first, middle->second);
        // Blowing up a combo of any kind resets the count, so the hand then has another 12 slides
        // to try for its own kind.
        m_slidesWithoutCombo = 0;
        m_hand = {BoardHand::Phase::Blow, 0, middle->first, middle->second, middle->first, middle->second, 0};
        return;
    }
    const qv::PuzzleModel* const model = getPlayState()->getPuzzleModel();
    std::optional<qv::Board::Axis> locked;
    if (qv::isSlideLocked(model->getLockAxis(), qv::Board::Axis::Row))
        locked = qv::Board::Axis::Row;
    else if (qv::isSlideLocked(model->getLockAxis(), qv::Board::Axis::Column))
        locked = qv::Board::Axis::Column;
    const std::optional<BoardSlide> slide = planSlide(cells, goal, locked, static_cast<std::uint32_t>(m_slidesWithoutCombo));
    if (!slide)
        return;
    ++m_slidesWithoutCombo;
    // Forward by up to half the line from its second cell, backward from its last but one, so the
    // drag stays on the board.
    const bool row = slide->axis == qv::Board::Axis::Row;
    const std::int32_t length = row ? cells.width : cells.height;
    // A line wraps around, so a long slide is made as the shorter one the other way. On a line of
    // 8, an amount of 3 drags from cell 1 to 4, and an amount of 6 drags back by 2, from cell 6 to
    // 4.
    const bool forward = slide->amount <= length / 2;
    const std::int32_t distance = forward ? slide->amount : length - slide->amount;
    const std::int32_t from = forward ? 1 : length - 2;
    const std::int32_t to = forward ? from + distance : from - distance;
    // Half a cell is added so the pointer is at the middle of a cell, where rounding to pixels
    // cannot put it in the neighbour.
    const float across = static_cast<float>(slide->line) + 0.5f;
    const auto start = row ? boardPixel(static_cast<float>(from) + 0.5f, across)
                           : boardPixel(across, static_cast<float>(from) + 0.5f);
    const auto end = row ? boardPixel(static_cast<float>(to) + 0.5f, across) : boardPixel(across, static_cast<float>(to) + 0.5f);
    if (!start || !end)
        return;
    log(LogLevel::Info, "Script line ", m_script.lines[m_next].lineNumber, ": slides ", row ? "row " : "column ",
        slide->line, " by ", slide->amount, " from ", start->first, ",", start->second, " to ", end->first, ",", end->second);
    getRenderSystem()->getWindowHandle()->injectMouseMove(start->first, start->second);
    m_hand = {BoardHand::Phase::Point, 0, start->first, start->second, end->first, end->second, distance * STEPS_PER_CELL};
}

bool ScriptedGame::runWindowLine(const ScriptLine& line)
{
    // The window's own queue, which the display's key and text input events fill in a real run.
    platform::gfx::Window* window = getRenderSystem() == nullptr ? nullptr : getRenderSystem()->getWindowHandle();
    if (window == nullptr) {
        fail(ScriptOutcome::GameEnded, "has no window to type into");
        return false;
    }
    if (line.kind == ScriptLine::Kind::Text) {
        window->injectText(tamsic::util::utf8ToWide(line.text));
        return true;
    }
    const auto key = static_cast<std::uint32_t>(line.number);
    window->injectKeyDown(key);
    window->injectKeyUp(key);
    return true;
}

bool ScriptedGame::runMouseLine(const ScriptLine& line)
{
    // The window's own queue, which the display's events fill in a real run.
    platform::gfx::Window* window = getRenderSystem() == nullptr ? nullptr : getRenderSystem()->getWindowHandle();
    if (window == nullptr) {
        fail(ScriptOutcome::GameEnded, "has no window to send the mouse to");
        return false;
    }
    using Action = ScriptLine::MouseAction;
    using Press = platform::gfx::Window::Press;
    const std::int32_t button = line.mouseButton == ScriptLine::MouseButton::Left ? 0 : 1;
    // The number of earlier tries of this line: 0 on the first, when the starting point is kept.
    // Later positions are worked out from that point and not from the cursor, so rounding does not
    // add up.
    const std::int32_t step = m_stepsWaited++;
    if (step == 0) {
        m_mouseFromX = window->cursorX();
        m_mouseFromY = window->cursorY();
    }
    switch (line.mouseAction) {
    case Action::Down:
    case Action::Up:
        window->injectMouseButton(button, line.mouseAction == Action::Down ? Press::Down : Press::Up, window->cursorX(),
            window->cursorY());
        return true;
    case Action::Drag:
        if (step == 0) {
            window->injectMouseButton(button, Press::Down, m_mouseFromX, m_mouseFromY);
            return false;
        }
        break;
    case Action::Wheel:
        window->injectMouseWheel(line.number * platform::gfx::WHEEL_NOTCH);
        return true;
    case Action::Move:
        break;
    }
    // The share of the way done after this step: a move's first step is taken at once, a drag's after
    // the press.
    const std::int32_t done = line.mouseAction == Action::Drag ? step : step + 1;
    // A move without a step count has 0 here; raising it to 1 makes it arrive at once and avoids
    // dividing by zero.
    const std::int32_t total = std::max(line.number, 1);
    const auto along = [done, total](std::int32_t from, std::int32_t to) {
        return from + static_cast<std::int32_t>(static_cast<std::int64_t>(to - from) * done / total);
    };
    window->injectMouseMove(along(m_mouseFromX, line.x), along(m_mouseFromY, line.y));
    if (done < total)
        return false;
    if (line.mouseAction == Action::Drag)
        window->injectMouseButton(button, Press::Up, line.x, line.y);
    return true;
}

// Looks for the next matching call from where the last such wait stopped. Calls passed over are
// used up, so a later wait cannot find them and waits must follow the order of the calls. With no
// call left it returns false and goes on with newer ones next step.
bool ScriptedGame::findCall(const ScriptLine& line)
{
    for (; m_callsSeen < m_calls.size(); ++m_callsSeen) {
        const Event& call = m_calls[m_callsSeen];
        if (call.movie != line.movie || call.method != line.name)
            continue;
        std::string joined;
        // Arguments are joined by a bare comma, while the journal writes a comma and a space: a
        // call shown there as (7, 3) is matched by the text 7,3. An empty text matches whatever
        // the arguments are.
        for (const std::string& argument : call.arguments)
            joined += (joined.empty() ? "" : ",") + argument;
        if (joined.find(substitute(line.text)) == std::string::npos)
            continue;
        // Replaced only on a match, and after the text was filled in, so references in a wait's
        // own text mean the call matched before it.
        m_matchedArguments = call.arguments;
        ++m_callsSeen;
        return true;
    }
    return false;
}

// Works like findCall but with its own position, so a log wait and a call wait do not use up each
// other's entries. The position also passes the lines that do not match.
bool ScriptedGame::findLogLine(const ScriptLine& line)
{
    const std::string text = substitute(line.text);
    for (; m_logLinesSeen < m_logLines.size(); ++m_logLinesSeen) {
        if (m_logLines[m_logLinesSeen].find(text) != std::string::npos) {
            ++m_logLinesSeen;
            return true;
        }
    }
    return false;
}

// Returns the first visible movie of that file name, else the first loaded one, else null. Callers
// take null as not there yet and try again on the next step.
tamsic::gui::GUI* ScriptedGame::findMovie(const std::string& fileName) const
{
    if (getGUISystem() == nullptr)
        return nullptr;
    tamsic::gui::GUI* found = nullptr;
    // A visible one first: some movies are loaded more than once.
    for (tamsic::gui::GUI* gui : getGUISystem()->getGUIs()) {
        if (fileNameOf(gui->getName()) != fileName)
            continue;
        if (gui->isVisible())
            return gui;
        if (found == nullptr)
            found = gui;
    }
    return found;
}

// Puts the last matched call's arguments in place of $1 to $9; a number beyond them gives nothing.
// Only one digit is read, so $12 is the first argument followed by a 2. Other dollar signs stay as
// they are, and inserted text is not searched for further references.
std::string ScriptedGame::substitute(const std::string& text) const
{
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool isReference = text[i] == '$' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9';
        if (!isReference) {
            result += text[i];
            continue;
        }
        const auto index = static_cast<std::size_t>(text[++i] - '1');
        if (index < m_matchedArguments.size())
            result += m_matchedArguments[index];
    }
    return result;
}

// Ends the run with the line at m_next as its cause, so it must be called while m_next still
// points at the line that failed. The outcome is set before quitting, which keeps the destructor
// from reporting GameEnded instead.
void ScriptedGame::fail(ScriptOutcome outcome, const std::string& why)
{
    const ScriptLine& line = m_script.lines[m_next];
    const std::string text = "Script line " + std::to_string(line.lineNumber) + " " + why + ": " + line.source;
    log(LogLevel::Error, text);
    std::cerr << text << std::endl;
    m_outcome = outcome;
    quit();
}

} // namespace qvdriver
