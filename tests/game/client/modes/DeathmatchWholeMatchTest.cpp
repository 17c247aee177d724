#include "ClientModeFixture.h"
#include "HudRects.h"

#include "engine/core/MathUtil.h"
#include "engine/graphics/Shader.h"
#include "engine/particles/Effect.h"
#include "engine/scene/Projection.h"
#include "game/client/abilityvisuals/MouseResourceAbilityMenu.h"
#include "game/client/abilityvisuals/ResourceAbilityMenu.h"
#include "game/client/abilityvisuals/ResourceAbilitySystemClient.h"
#include "game/client/abilityvisuals/TargetingSystem.h"
#include "game/client/modes/DeathmatchGameModeClient.h"
#include "game/client/modes/RoundCamera.h"
#include "game/client/systems/DPCHud.h"
#include "game/client/systems/StarRainSystemClient.h"
#include "game/host/match/DPCMission.h"
#include "game/host/match/BaseGameModeServer.h"
#include "game/host/match/DPCMissionDef.h"
#include "game/host/match/ServerPlayer.h"
#include "game/shared/GameMessages.h"
#include "game/shared/Player.h"
#include "game/host/modes/DeathmatchGameModeServer.h"
#include "game/board/Board.h"
#include "game/client/puzzleview/PuzzleHud.h"
#include "game/client/puzzleview/PuzzleView.h"
#include "game/client/world/City.h"
#include "game/client/world/Globe.h"
#include "game/ui/Cursor.h"
#include "platform/gfx/ShaderEffect.h"
#include "platform/gui/InputEvent.h"
#include "platform/gui/MovieDef.h"
#include "platform/gui/MovieView.h"
#include "support/StandingButtons.h"
#include "platform/gui/Viewport.h"
#include "support/LoopbackMatch.h"
#include "support/MovieFiles.h"
#include "support/ScreenRects.h"
#include "support/StepUntil.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <numbers>
#include <optional>
#include <set>
#include <sstream>

namespace clientmodetest {
namespace {

using qv::DeathmatchGameModeClient;
using tamsic::gui::GUI;

// A '*' in the pattern stands for any run of characters.
bool globMatch(const std::string& pattern, const std::string& text)
{
    std::size_t p = 0;
    std::size_t t = 0;
    std::size_t star = std::string::npos;
    std::size_t resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// What a client's screen went through, step by step: every call the watched movies received and
// every time one was shown or hidden, as "movie: Method(args)", "movie shown" and "movie hidden",
// with the test's own marks between them. A movie is looked up each step, so one that is rebuilt
// (a city's panel) is followed from its first call.
class MovieTimeline {
public:
    using Source = std::function<const GUI*()>;
    struct Entry {
        int step;
        std::string text;
    };

    // Calls of the periodic methods are kept only when another method came between.
    void watch(std::string name, Source source, std::set<std::string> periodic = {})
    {
        Watched watched;
        watched.name = std::move(name);
        watched.source = std::move(source);
        watched.periodic = std::move(periodic);
        m_watched.push_back(std::move(watched));
    }

    void collect(int step)
    {
        for (Watched& watched : m_watched) {
            const GUI* const movie = watched.source();
            if (movie != watched.movie) {
                watched.movie = movie;
                watched.seen = 0;
                watched.visible = false;
                watched.lastMethod.clear();
            }
            if (movie == nullptr)
                continue;
            const auto& calls = movie->getMovieView().methodCalls();
            for (; watched.seen < calls.size(); ++watched.seen) {
                const auto& call = calls[watched.seen];
                const bool repeat = watched.periodic.count(call.method) != 0 && call.method == watched.lastMethod;
                watched.lastMethod = call.method;
                if (!repeat)
                    mark(step, watched.name + ": " + callText(call));
            }
            if (movie->isVisible() != watched.visible) {
                watched.visible = movie->isVisible();
                mark(step, watched.name + (watched.visible ? " shown" : " hidden"));
            }
        }
    }

    void mark(int step, std::string text) { m_entries.push_back({step, std::move(text)}); }

    // The first entry from that position on that matches the pattern; npos when none does.
    std::size_t find(const std::string& pattern, std::size_t from = 0) const
    {
        for (std::size_t i = from; i < m_entries.size(); ++i)
            if (globMatch(pattern, m_entries[i].text))
                return i;
        return std::string::npos;
    }
    bool contains(const std::string& pattern, std::size_t from = 0) const
    {
        return find(pattern, from) != std::string::npos;
    }
    std::size_t count(const std::string& pattern) const
    {
        return static_cast<std::size_t>(std::count_if(
            m_entries.begin(), m_entries.end(), [&](const Entry& entry) { return globMatch(pattern, entry.text); }));
    }

    // The patterns match entries in that order (others may come between), from that position on;
    // the first pattern that does not, or an empty text when all do.
    std::string firstOutOfOrder(const std::vector<std::string>& patterns, std::size_t from = 0) const
    {
        std::size_t at = from;
        for (const std::string& pattern : patterns) {
            const std::size_t found = find(pattern, at);
            if (found == std::string::npos)
                return pattern;
            at = found + 1;
        }
        return {};
    }

    int stepOf(std::size_t index) const { return index < m_entries.size() ? m_entries[index].step : -1; }
    std::size_t size() const { return m_entries.size(); }

    std::string dump(std::size_t from = 0) const
    {
        std::ostringstream out;
        for (std::size_t i = from; i < m_entries.size(); ++i)
            out << m_entries[i].step << "  " << m_entries[i].text << "\n";
        return out.str();
    }

private:
    struct Watched {
        std::string name;
        Source source;
        std::set<std::string> periodic;
        const GUI* movie = nullptr;
        std::size_t seen = 0;
        bool visible = false;
        std::string lastMethod;
    };

    static std::string callText(const platform::gui::MovieView::MethodCall& call)
    {
        std::string text = call.method + "(";
        for (std::size_t i = 0; i < call.arguments.size(); ++i)
            text += (i ? ", " : "") + valueText(call.arguments[i]);
        return text + ")";
    }

    std::vector<Watched> m_watched;
    std::vector<Entry> m_entries;
};

// One value of the shared effect's "Desat" as a step left it, and whether the camera was sliding.
struct DesatSample {
    int step;
    float value;
    bool sliding;
};

// The shipped deathmatch hosted on 127.0.0.1 with a short match, a mission group of one easy mission
// and a bot that plays no abilities (so every death is one the test deals), and the host player's own
// client with its deathmatch mode, views and the shipped movies, as the play state runs them.
class DeathmatchWholeMatchTest : public ::testing::Test {
protected:
    static constexpr float MATCH_TIME = 25.0f;
    static constexpr float STAR_RAIN_INTERVAL = 15.0f;
    // The step of the waits in which the client only watches the match time run out.
    static constexpr float LONG_STEP = 0.05f;
    // The most match time one wait may take: longer than a whole match with its sudden death.
    static constexpr float WAIT_LIMIT = 60.0f;

    void SetUp() override { setUpHostAndClient(); }
    void TearDown() override { tearDownHostAndClient(); }

    void setUpHostAndClient(const std::function<void(tamsic::util::ConfigFile&)>& changeRules = {},
        qv::DeathmatchGameModeServer::MatchSetup setup = {.matchTime = MATCH_TIME})
    {
        m_systems = std::make_unique<ClientSystems>();
        m_desatEffect = m_systems->resources->getShaderFolder().get("dummy_shared_state.fx").lock();
        ASSERT_TRUE(m_desatEffect);
        m_systems->context->m_sharedEffectState = m_desatEffect;
        typeIntoChat("hello all");
        EXPECT_TRUE(m_rules.load("data/gameRules.cfg"));
        m_rules.setValue("StarRainInterval", STAR_RAIN_INTERVAL);
        if (changeRules)
            changeRules(m_rules);
        m_host = std::make_shared<qv::DeathmatchGameModeServer>(m_rules, setup);
        qv::GameServer::Settings settings;
        settings.gameName = L"Deathmatch";
        settings.hostName = L"Own";
        m_server = std::make_unique<qv::GameServer>(m_rules, settings, m_host);
        qv::BaseGameModeServer::Timing timing;
        // Long enough for the win and the slide to the round-over view before the post game.
        timing.roundRecord = 5.0f;
        timing.postGame = 2.0f;
        m_host->setTiming(timing);
        m_host->setMissionGroup({oneComboMission()});
        m_host->setSeedClock([] { return 20261214u; });
    }
    void tearDownHostAndClient()
    {
        m_own.reset();
        EXPECT_TRUE(testsupport::closeAndFinishGoodbyes(
            *m_server, gameClients(m_systems->context->m_gameClient.get(), m_others), STEP));
        m_systems->context->m_gameClient.reset();
        m_others.clear();
        m_server.reset();
        m_host.reset();
        m_desatEffect.reset();
        m_systems.reset();
    }

    // The player's typed line, as the chat movie's text field hands it over.
    static void typeIntoChat(const std::string& line)
    {
        std::ifstream in("data/gui/Chat.gfx", std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string field = "method GetLatestMessage variable latestMessage";
        const std::size_t at = text.find(field);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, field.size(), "method GetLatestMessage value " + line);
        testsupport::writeTextFile("data/gui/Chat.gfx", text);
    }

    // With a menu, the mode's in-game menu is that one; without, it has none.
    void joinOwn(bool isHostPlayer = true, const std::shared_ptr<ScriptedMenu>& menu = nullptr)
    {
        m_own = std::make_unique<JoinedClient<DeathmatchGameModeClient>>(*m_systems, *m_server, L"Own", isHostPlayer,
            [this, menu](const qv::GameSettingsRecord& record) {
                auto mode = std::make_unique<DeathmatchGameModeClient>(*m_systems->context, *m_systems->pools,
                    *m_systems->gameView, *m_systems->puzzleModel, nullptr, *m_systems->puzzleView,
                    record, &m_profile);
                if (menu)
                    mode->setMenuFactory([menu](qv::GameContext&, qv::InGameMenu::Game, qv::GameModeType) { return menu; });
                watchMovies(*mode);
                return mode;
            });
        ASSERT_TRUE(stepUntil([&] { return m_own->mode && m_own->client->getLocalPlayer(); }));
    }

    // Own, the host player, readies and starts a round against one bot; it runs its match timer.
    void startRoundAgainstOneBot()
    {
        joinOwn();
        m_host->addBots(1, 0);
        ASSERT_TRUE(stepUntil([&] { return client().getNumPlayers() == 2; }));
        lobby().getMovieView().sendCommand("Ready", "");
        ASSERT_TRUE(stepUntil([&] { return onHost(local().getId()).isReady(); }));
        lobby().getMovieView().sendCommand("StartGame", "");
        ASSERT_TRUE(stepUntil([&] { return mode().isRoundLive() && m_host->getMatchTimer().isRunning(); }));
    }

    void watchMovies(const DeathmatchGameModeClient& mode)
    {
        const auto of = [](const std::shared_ptr<GUI>& movie) { return [movie] { return movie.get(); }; };
        m_timeline.watch("lobby", of(mode.getLobbyMovie()));
        m_timeline.watch("chat", of(mode.getChatMovie()));
        m_timeline.watch("countdown", of(mode.getCountdownMovie()));
        m_timeline.watch("spectate", of(mode.getSpectateMovie()));
        m_timeline.watch("quickmenu", of(mode.getSpectateQuickmenu()));
        m_timeline.watch("counter", of(mode.getCounterMovie()), {"UpdateDeathmatchTimer"});
        m_timeline.watch("timeup", of(mode.getTimeUpMovie()));
        m_timeline.watch("howto", of(mode.getHowToMovie()));
        m_timeline.watch("results", of(mode.getResultsMovie()));
        m_timeline.watch("suddendeath", of(mode.getSuddenDeathMovie()));
        m_timeline.watch("scoreboard", of(mode.getScoreBoard()));
        const std::shared_ptr<qv::DPCHud> hud = mode.getDPCHud();
        m_timeline.watch("challenges", [hud] { return hud->getChallenges(); });
        m_timeline.watch("missiontimer", [hud] { return hud->getMissionTimer(); });
        m_timeline.watch("respawntimer", [hud] { return hud->getRespawnTimer(); }, {"UpdateRespawnTimer"});
    }

    // A city's panel on Own's globe, followed as the globe rebuilds the city.
    void watchCity(const std::string& name, std::uint8_t playerId)
    {
        m_timeline.watch(name, [this, playerId]() -> const GUI* {
            if (!m_own)
                return nullptr;
            const auto& globe = m_systems->gameView->getGlobe();
            qv::City* const city = globe ? globe->getCityOfPlayer(playerId) : nullptr;
            return city ? city->getHud().get() : nullptr;
        }, {"UpdateHealth", "UpdateShield", "UpdateResources"});
    }

    // One step of the host, of every other client, then of Own's client as the play state runs it;
    // the clock moves by dt for all of them.
    void step(float dt = STEP)
    {
        m_server->update(dt);
        for (auto& other : m_others)
            other->update(dt);
        if (m_own)
            m_own->step(dt);
        ++m_step;
        m_timeline.collect(m_step);
        observe();
    }

    // Until the condition holds, at most WAIT_LIMIT of match time in steps of dt.
    bool stepUntil(const std::function<bool()>& done, float dt = STEP)
    {
        return testsupport::stepUntil(static_cast<int>(WAIT_LIMIT / dt), [this, dt] { step(dt); }, done).has_value();
    }
    void stepFor(int steps)
    {
        for (int i = 0; i < steps; ++i)
            step();
    }

    // The marks of what no movie shows: the round going live, the effect's desaturation.
    void observe()
    {
        if (!m_own || !m_own->mode)
            return;
        const bool live = m_own->mode->isRoundLive();
        if (live != m_live) {
            m_live = live;
            m_timeline.mark(m_step, live ? "round live" : "round not live");
        }
        const bool sliding = m_own->mode->isCameraSliding();
        if (sliding != m_sliding) {
            m_sliding = sliding;
            const bool out = m_own->mode->isAtRoundOverView();
            m_timeline.mark(m_step, sliding ? (out ? "camera slides out" : "camera slides in") : "camera still");
        }
        const bool raining = starRainPlaying();
        if (raining != m_raining) {
            m_raining = raining;
            m_timeline.mark(m_step, raining ? "star rain" : "star rain over");
        }
        const bool respawning = m_own->mode->isRespawning() || m_own->mode->isRespawnPauseRunning();
        if (respawning != m_respawning) {
            m_respawning = respawning;
            m_timeline.mark(m_step, respawning ? "respawning" : "respawned");
        }
        const auto* value = m_desatEffect->getEffect()->parameter("Desat");
        const float desat = value ? std::get<float>(*value) : 0.0f;
        if (m_desat.empty() || m_desat.back().value != desat)
            m_desat.push_back({m_step, desat, sliding});
    }

    bool starRainPlaying() const
    {
        for (const auto& system : m_own->mode->getGameSystems())
            if (const auto rain = std::dynamic_pointer_cast<qv::StarRainSystemClient>(system))
                return rain->getEffect() && rain->getEffect()->isPlaying();
        return false;
    }

    // A click on the movie's button as a player makes it, once the button has stood long enough to take one.
    static void clickButton(GUI& movie, const std::string& id)
    {
        platform::gui::MovieView& view = movie.getMovieView();
        testsupport::letButtonsStand(view);
        const auto& elements = view.definition().data().elements;
        const auto button = std::find_if(elements.begin(), elements.end(), [&](const auto& e) { return e.id == id; });
        ASSERT_NE(button, elements.end()) << id;
        const platform::gui::PixelRect rect = view.layout()[static_cast<std::size_t>(button - elements.begin())];
        platform::gui::InputEvent event;
        event.x = static_cast<std::int32_t>(rect.centreX());
        event.y = static_cast<std::int32_t>(rect.centreY());
        for (const platform::gui::EventType type : {platform::gui::EventType::MouseDown, platform::gui::EventType::MouseUp}) {
            event.type = type;
            view.handleEvent(event);
        }
    }

    DeathmatchGameModeClient& mode() const { return *m_own->mode; }
    qv::GameClient& client() const { return *m_own->client; }
    qv::Player& local() const { return *m_own->client->getLocalPlayer(); }
    qv::ServerPlayer& onHost(std::uint8_t id) const { return *m_server->getPlayer(id); }
    GUI& lobby() const { return *mode().getLobbyMovie(); }

    // The player of the client's list that is not Own.
    qv::Player* otherPlayer() const
    {
        for (std::size_t i = 0; i < client().getNumPlayers(); ++i)
            if (client().getPlayerAt(i) != &local())
                return client().getPlayerAt(i);
        return nullptr;
    }

    // A combo played on Own's board as the player would.
    bool playCombo()
    {
        return clientmodetest::playCombo(
            *m_systems->puzzleModel, [this](const std::function<bool()>& done) { return stepUntil(done); });
    }
    bool boardPlayable() const { return clientmodetest::boardPlayable(*m_systems->puzzleModel); }

    // The first change of "Desat" from that step on starts a slide that takes it up to 1 in ever larger
    // values, while the camera slides; what does not hold, or an empty text.
    std::string desatRiseWithSlide(int fromStep) const
    {
        auto sample = std::find_if(m_desat.begin(), m_desat.end(),
            [&](const DesatSample& s) { return s.step > fromStep && s.value > 0.0f; });
        if (sample == m_desat.end())
            return "Desat never rose";
        float last = 0.0f;
        int values = 0;
        for (; sample != m_desat.end() && last < 1.0f; ++sample, ++values) {
            if (sample->value <= last)
                return "Desat fell to " + std::to_string(sample->value) + " at step " + std::to_string(sample->step);
            if (!sample->sliding && sample->value < 1.0f)
                return "Desat moved without a slide at step " + std::to_string(sample->step);
            last = sample->value;
        }
        if (last != 1.0f)
            return "Desat stopped at " + std::to_string(last);
        return values > 10 ? "" : "Desat jumped";
    }

    // Every Error line so far, one a line.
    std::string errorLines() const
    {
        std::string lines;
        for (const auto& line : m_log.lines())
            if (line.level == tamsic::util::LogLevel::Error)
                lines += tamsic::util::toNarrow(line.message) + "\n";
        return lines;
    }

    testsupport::LogCapture m_log;
    std::unique_ptr<ClientSystems> m_systems;
    std::shared_ptr<tamsic::graphics::Shader> m_desatEffect;
    tamsic::util::ConfigFile m_rules;
    std::shared_ptr<qv::DeathmatchGameModeServer> m_host;
    std::unique_ptr<qv::GameServer> m_server;
    std::vector<std::unique_ptr<testsupport::LoopbackClient>> m_others;
    std::unique_ptr<JoinedClient<DeathmatchGameModeClient>> m_own;
    qv::PlayerProfile m_profile;
    MovieTimeline m_timeline;
    std::vector<DesatSample> m_desat;
    int m_step = 0;
    bool m_live = false;
    bool m_sliding = false;
    bool m_respawning = false;
    bool m_raining = false;
};

TEST_F(DeathmatchWholeMatchTest, AClientSeesAWholeMatchFromTheLobbyToItsLeave)
{
    joinOwn();
    const std::uint8_t ownId = local().getId();
    m_host->addBots(1, 0);
    ASSERT_TRUE(stepUntil([&] { return client().getNumPlayers() == 2; }));
    const qv::Player& bot = *otherPlayer();
    const std::uint8_t botId = bot.getId();
    const std::string botName = tamsic::util::toNarrow(bot.getName());
    watchCity("owncity", ownId);
    watchCity("botcity", botId);

    // The lobby: a city, ready, a line to everyone, and the start.
    lobby().getMovieView().sendCommand("ChangeLocation", "2");
    ASSERT_TRUE(stepUntil([&] { return local().getCity() == 1; }));
    lobby().getMovieView().sendCommand("Ready", "");
    ASSERT_TRUE(stepUntil([&] { return onHost(ownId).isReady() && local().isReady(); }));
    mode().getChatMovie()->getMovieView().sendCommand("Send", "");
    ASSERT_TRUE(stepUntil([&] { return m_timeline.contains("chat: AddChatMessage(Own, hello all)"); }));
    lobby().getMovieView().sendCommand("StartGame", "");
    ASSERT_TRUE(stepUntil([&] { return mode().isRoundLive(); }));
    EXPECT_EQ(m_timeline.firstOutOfOrder({"lobby: AddLocation(*", "lobby: IsHost(1)", "lobby: SetActiveLocation(0)",
                  "lobby: SetPlayerReady(0, 0)", "lobby: SetGameMode(0, 0)", "lobby: ActivateStartButton(1)",
                  "lobby shown", "chat: AddStatusMessage(" + botName + ", 5)", "lobby: SetPlayerReady(0, 1)",
                  "chat: AddChatMessage(Own, hello all)", "lobby hidden", "countdown: SetGameMode(0, 0)",
                  "countdown: SetCountDownTime(4)", "countdown: SetCountDownTime(4)", "countdown: SetCountDownTime(3)",
                  "countdown: SetCountDownTime(2)", "countdown: SetCountDownTime(1)", "countdown: SetCountDownTime(0)",
                  "round live"}),
        "")
        << m_timeline.dump();
    EXPECT_EQ(m_timeline.stepOf(m_timeline.find("countdown: SetCountDownTime(0)")),
        m_timeline.stepOf(m_timeline.find("round live")));
    EXPECT_EQ(m_timeline.count("countdown: SetCountDownTime(4)"), 2u);
    EXPECT_EQ(onHost(ownId).getCity(), 1);

    // The bot destroys Own's city: a kill for the bot, and the dead-puzzler challenge for Own.
    const std::size_t killed = m_timeline.size();
    onHost(ownId).applyDamage(botId, 1000);
    ASSERT_TRUE(stepUntil([&] { return mode().getHowToMovie()->isVisible(); }));
    EXPECT_TRUE(mode().isAtRoundOverView());
    mode().getHowToMovie()->getMovieView().sendCommand("StartDPC", "");
    ASSERT_TRUE(stepUntil([&] { return onHost(ownId).isInDPC() && boardPlayable(); }));
    ASSERT_TRUE(playCombo());
    ASSERT_TRUE(stepUntil([&] { return m_systems->starts("global/sfx/dpc/WinMission") == 1; }));
    // Completed, he is respawned at once: out of the challenge's view, a pause, and back to his board.
    ASSERT_TRUE(stepUntil([&] { return !mode().isRespawning() && !mode().isCameraSliding() && mode().isRoundLive()
                                       && !mode().isRespawnPauseRunning() && m_timeline.contains("respawned", killed); }));
    // A step's marks follow the movie calls it made.
    EXPECT_EQ(m_timeline.firstOutOfOrder({"botcity: UpdateKillScore(1)", "camera slides out", "howto shown",
                  "camera still", "howto hidden", "camera slides in", "challenges shown", "camera still",
                  "challenges: AddComboTransformation(*", "challenges: ClearDPCMission()",
                  "missiontimer: UpdateDPCTimer(10)", "owncity: IncreaseDPCScore(10)", "camera slides out",
                  "respawning", "camera still", "camera slides in", "camera still", "respawned"},
                  killed),
        "")
        << m_timeline.dump(killed);
    // The world loses its colour with the slide out to the challenge, and gets it back on the respawn.
    EXPECT_EQ(desatRiseWithSlide(m_timeline.stepOf(killed)), "");
    EXPECT_EQ(m_desat.back().value, 0.0f);
    EXPECT_LT(m_timeline.find("challenges: SetDPCMission(3, 1, *"), killed);
    EXPECT_EQ(m_systems->starts("global/sfx/dpc/DeadPuzzlersIntro"), 1);
    EXPECT_FALSE(mode().isDesaturationActive());
    EXPECT_EQ(m_systems->playedCues().back(), DeathmatchGameModeClient::RESPAWN_CUE);
    // Back on his board, the challenge's HUD is gone and stays gone.
    EXPECT_FALSE(mode().getDPCHud()->getChallenges()->isVisible());
    EXPECT_FALSE(m_timeline.contains("challenges shown", m_timeline.find("respawned")));

    // Own destroys the bot's city: one kill each when the match time runs out, so sudden death
    // settles it; the star rain falls on the way.
    const std::size_t even = m_timeline.size();
    onHost(botId).applyDamage(ownId, 1000);
    ASSERT_TRUE(stepUntil([&] { return mode().getSuddenDeathMovie()->isVisible(); }, LONG_STEP));
    // The transition movie plays its one pass (this fixture moves no movie on by itself): it switches
    // the graphics half way, then reports itself complete to the host and goes. The board is filled
    // once, as the host expects.
    const auto playBanner = [&] {
        if (mode().getSuddenDeathMovie()->isVisible())
            mode().getSuddenDeathMovie()->update(STEP, 1);
        return !mode().getSuddenDeathMovie()->isVisible();
    };
    ASSERT_TRUE(stepUntil(playBanner));
    ASSERT_TRUE(stepUntil([&] { return m_timeline.contains("botcity: SetFoe(1)", even)
                                       && onHost(ownId).getBoardLockAxis() == 0 && boardPlayable(); }));
    for (int i = 0; i < static_cast<int>(3.0f / STEP); ++i) {
        playBanner();
        step();
    }
    EXPECT_FALSE(mode().getSuddenDeathMovie()->isVisible());
    EXPECT_EQ(m_log.count(L"onSuddenDeathGUICommand() - SwitchGraphics"), 1u);
    EXPECT_EQ(m_log.count(L"board fill the host did not ask for"), 0u);
    // Its one report came when the host had it due.
    EXPECT_EQ(m_log.count(L"onSuddenDeathStartedClient() - dropped"), 0u);
    EXPECT_EQ(m_systems->starts("global/sfx/gui/TimeUp"), 1);

    // Own wins sudden death: the score board, the win, the round-over view with the results, the post
    // game and the restart back to the lobby.
    const std::size_t won = m_timeline.size();
    onHost(botId).applyDamage(ownId, 1000);
    ASSERT_TRUE(stepUntil([&] { return m_timeline.contains("lobby shown", won) && !mode().isCameraSliding(); }));
    EXPECT_EQ(m_timeline.firstOutOfOrder({"owncity: UpdateKillScore(1)", "star rain", "counter hidden",
                  "timeup: SetDeathmatchTimeUp()", "timeup shown", "suddendeath shown", "botcity: SetFoe(1)"},
                  even),
        "")
        << m_timeline.dump(even);
    EXPECT_EQ(m_timeline.firstOutOfOrder({"scoreboard: ClearScoreBoard()", "scoreboard: AddPlayer(*", "scoreboard: AddPlayer(*",
                  "camera slides out", "results: SetGameMode(0)", "results: SetResults(1, *", "results shown",
                  "camera still", "scoreboard: ShowScoreBoard(1, 1, 0)", "scoreboard shown", "scoreboard hidden",
                  "camera slides in", "lobby: IsHost(1)", "lobby: ActivateStartButton(1)", "lobby shown", "camera still"},
                  won),
        "")
        << m_timeline.dump(won);
    // place 1, one kill, one death, the sudden death won, the local player, one kill in sudden death
    EXPECT_TRUE(m_timeline.contains("scoreboard: AddPlayer(*, 1, Own, 1, 1, *, *, 1, 1, 1)", won));
    // The winner heads the board.
    EXPECT_EQ(m_timeline.find("scoreboard: AddPlayer(*", won), m_timeline.find("scoreboard: AddPlayer(*, 1, *", won));
    EXPECT_EQ(m_systems->starts("global/music/Win"), 1);
    // The loss is his death's, as he went to the challenge.
    EXPECT_EQ(m_systems->starts("global/music/Lose"), 1);
    EXPECT_EQ(m_profile.getRoundsPlayed(), 1);
    EXPECT_EQ(m_profile.getRoundsWon(), 1);

    // The leave: the lobby's "Disconnect", and the host sees him go.
    lobby().getMovieView().sendCommand("Disconnect", "");
    step();
    EXPECT_TRUE(m_own->leaving);
    m_own.reset();
    qv::GameClient& leaving = *m_systems->context->m_gameClient;
    leaving.getSession()->leave();
    EXPECT_TRUE(stepUntil([&] {
        leaving.update(STEP);
        return m_server->getPlayer(ownId) == nullptr;
    }));
    m_systems->context->m_gameClient.reset();
    m_systems->gameView->resetWorld();
    EXPECT_EQ(errorLines(), "");
}

// Well into the round, the pause menu's panel over it names the mode as the lobby did and gives the
// round's length, which the host sent as the round was set up, as a length: the time left is the
// counter's, which has run on. A solo brawl, alone against its bots, shows the panel with its pause
// menu as a game with others does, and only while the menu is open.
TEST_F(DeathmatchWholeMatchTest, ThePauseMenusPanelGivesTheRoundsLengthAsItsLengthAloneOrNot)
{
    for (const bool alone : {false, true}) {
        SCOPED_TRACE(alone ? "single player" : "multiplayer");
        if (alone) {
            tearDownHostAndClient();
            setUpHostAndClient({}, {.matchTime = MATCH_TIME, .singlePlayerGame = true});
        }
        const auto menu = std::make_shared<ScriptedMenu>();
        joinOwn(true, menu);
        m_host->addBots(1, 0);
        ASSERT_TRUE(stepUntil([&] { return client().getNumPlayers() == 2; }));
        lobby().getMovieView().sendCommand("Ready", "");
        ASSERT_TRUE(stepUntil([&] { return local().isReady(); }));
        lobby().getMovieView().sendCommand("StartGame", "");
        ASSERT_TRUE(stepUntil([&] { return mode().isRoundLive(); }));
        stepFor(static_cast<int>(5.0f / STEP));
        const GUI& panel = *mode().getSpectateQuickmenu();
        EXPECT_FALSE(panel.isVisible());
        mode().openPauseMenu();
        step();
        ASSERT_TRUE(menu->isOpen());
        ASSERT_TRUE(panel.isVisible());
        const auto elementText = [](const GUI& movie, const std::string& id) {
            const platform::gui::MovieView& view = movie.getMovieView();
            const auto& elements = view.definition().data().elements;
            for (std::size_t i = 0; i < elements.size(); ++i)
                if (elements[i].id == id && view.isShown(i))
                    return tamsic::util::toNarrow(tamsic::util::fromUtf16(view.elementText(i)));
            return std::string();
        };
        // The mode named as the lobby named it, a solo brawl as the single-player screen does; 25 s, as
        // the host was set up, under the label of a length (the fixture's movies show text keys; their
        // words are the shipped movies' tests').
        const auto modeName = [&](const GUI& movie) {
            const std::string hosted = elementText(movie, "mode");
            return hosted.empty() ? elementText(movie, "soloMode") : hosted;
        };
        EXPECT_EQ(modeName(panel), alone ? "$SinglePlayer_SoloBrawl" : "$Gui_Mode0");
        EXPECT_EQ(modeName(panel), modeName(lobby()));
        EXPECT_EQ(elementText(panel, "time"), "$Gui_RoundLength 0:25");
        const GUI& counter = *mode().getCounterMovie();
        EXPECT_EQ(elementText(counter, "left"), "$Gui_SecondsLeft");
        const std::string left = elementText(counter, "seconds");
        EXPECT_TRUE(left == "0:20" || left == "0:21") << left;
        menu->hide();
        step();
        EXPECT_FALSE(panel.isVisible());
    }
}

// Own's city falls in the round's last seconds: "Back in N" shows at the round-over view, and goes with
// the time, whatever its count, never to come back over "Time up!", the results or the score board.
TEST_F(DeathmatchWholeMatchTest, TheRespawnCountdownGoesWhenTheTimeIsUpWhateverItsCount)
{
    startRoundAgainstOneBot();
    ASSERT_FALSE(HasFatalFailure());
    const std::uint8_t ownId = local().getId();
    const std::uint8_t botId = otherPlayer()->getId();
    ASSERT_TRUE(stepUntil([&] { return m_host->getMatchTimer().getRemaining() < 5.0f; }, LONG_STEP));
    onHost(ownId).applyDamage(botId, 1000);
    const tamsic::gui::GUI& respawn = *mode().getDPCHud()->getRespawnTimer();
    ASSERT_TRUE(stepUntil([&] { return respawn.isVisible() && mode().isAtRoundOverView() && !mode().isCameraSliding(); }));
    ASSERT_FALSE(m_timeline.contains("timeup shown"));
    const std::size_t fallen = m_timeline.size();

    ASSERT_TRUE(stepUntil([&] { return mode().getScoreBoard()->isVisible(); }, LONG_STEP));
    const std::size_t timeUp = m_timeline.find("timeup shown", fallen);
    ASSERT_NE(timeUp, std::string::npos) << m_timeline.dump(fallen);
    EXPECT_EQ(m_timeline.firstOutOfOrder({"respawntimer hidden", "results shown", "scoreboard shown"}, timeUp), "")
        << m_timeline.dump(fallen);
    // Hidden in the step "Time up!" came, and never back.
    EXPECT_EQ(m_timeline.stepOf(m_timeline.find("respawntimer hidden", timeUp)), m_timeline.stepOf(timeUp));
    EXPECT_FALSE(m_timeline.contains("respawntimer shown", timeUp)) << m_timeline.dump(fallen);
    EXPECT_EQ(errorLines(), "");
}

// The round's results left by their Continue, by Enter as the host did or by a click on the button as
// a joiner did, go on to the round's score board at once: "Time up!" does not come back over the globe
// while the post game is awaited, and the post game does not bring the board a second time.
TEST_F(DeathmatchWholeMatchTest, ContinueOnTheRoundsResultsGoesOnToTheScoreBoard)
{
    using platform::gui::EventType;
    for (const bool click : {false, true}) {
        SCOPED_TRACE(click ? "a click on Continue" : "Enter");
        if (click) {
            tearDownHostAndClient();
            m_timeline = MovieTimeline();
            setUpHostAndClient();
        }
        startRoundAgainstOneBot();
        ASSERT_FALSE(HasFatalFailure());
        // Own's one kill settles the round when its time is up.
        onHost(otherPlayer()->getId()).applyDamage(local().getId(), 1000);
        GUI& results = *mode().getResultsMovie();
        ASSERT_TRUE(stepUntil([&] { return results.isVisible(); }, LONG_STEP));
        ASSERT_TRUE(m_timeline.contains("timeup shown"));
        const auto drawn = [&](const std::string& piece) {
            const std::vector<testsupport::ScreenRect> rects = hudRects(mode(), 0.0f);
            return std::any_of(rects.begin(), rects.end(), [&](const testsupport::ScreenRect& rect) { return rect.name.starts_with(piece + "/"); });
        };
        EXPECT_TRUE(drawn("results"));
        EXPECT_FALSE(drawn("score board"));

        if (click) {
            clickButton(results, "continue");
        } else {
            platform::gui::MovieView& view = results.getMovieView();
            testsupport::letButtonsStand(view);
            platform::gui::InputEvent event;
            event.type = EventType::KeyDown;
            event.keyCode = platform::gui::MovieView::KEY_ENTER;
            view.handleEvent(event);
        }
        ASSERT_FALSE(HasFatalFailure());
        const std::size_t continued = m_timeline.size();
        step();
        EXPECT_FALSE(drawn("results"));
        EXPECT_TRUE(drawn("score board"));
        EXPECT_FALSE(drawn("time up"));

        // On to the post game and back to the lobby: neither "Time up!" nor a second board comes.
        ASSERT_TRUE(stepUntil([&] { return m_timeline.contains("lobby shown", continued); }, LONG_STEP));
        EXPECT_FALSE(m_timeline.contains("timeup shown", continued)) << m_timeline.dump(continued);
        EXPECT_EQ(m_timeline.firstOutOfOrder({"scoreboard: ShowScoreBoard(*", "scoreboard shown", "scoreboard hidden",
                      "lobby shown"}, continued), "")
            << m_timeline.dump(continued);
        EXPECT_EQ(m_timeline.find("scoreboard: ShowScoreBoard(*", m_timeline.find("scoreboard: ShowScoreBoard(*", continued) + 1),
                  std::string::npos)
            << m_timeline.dump(continued);
        EXPECT_EQ(errorLines(), "");
    }
}

// Own joins the host player's game of one round. His score board comes with the post game and stays
// through its whole countdown, the host's 10 seconds, until the host restarts the game for its lobby;
// the lobby follows as the camera's slide back to the globe ends. His Continue takes the board away at
// once, and the lobby still comes with the restart: the host's lobby is not open before it.
TEST_F(DeathmatchWholeMatchTest, AJoinersScoreBoardStaysThroughThePostGameAndTheLobbyFollowsTheRestart)
{
    constexpr float POST_GAME = 10.0f;
    for (const bool continued : {false, true}) {
        SCOPED_TRACE(continued ? "Continue pressed" : "no answer");
        if (continued) {
            tearDownHostAndClient();
            m_timeline = MovieTimeline();
            setUpHostAndClient();
        }
        m_host->setTiming({.postGame = POST_GAME, .roundRecord = 5.0f});
        m_others.push_back(std::make_unique<testsupport::LoopbackClient>(
            m_server->getSession()->getLocalAddress().port, L"Host", true));
        testsupport::LoopbackClient& host = *m_others.back();
        m_server->getSession()->setOwnClientAddress(host.client()->getSession()->getLocalAddress());
        ASSERT_TRUE(stepUntil([&] { return host.localPlayer() != nullptr && m_server->getHostPlayer() != nullptr; }));
        joinOwn(false);
        ASSERT_TRUE(stepUntil([&] { return m_server->getNumPlayers() == 2; }));
        lobby().getMovieView().sendCommand("Ready", "");
        host.send(qv::msg::Game_PlayerChangeReadyRequest, [](tamsic::network::NetworkMessage& m) { m.writeBool(true); });
        ASSERT_TRUE(stepUntil([&] { return m_server->getHostPlayer()->isReady() && onHost(local().getId()).isReady(); }));
        host.client()->requestGameStart();
        ASSERT_TRUE(stepUntil([&] { return m_host->isRoundLive() && m_host->isRoundRunning(); }));
        // The host's one kill settles the round when its time is up.
        onHost(m_server->getHostPlayer()->getId()).applyDamage(local().getId(), 1000);

        GUI& board = *mode().getScoreBoard();
        ASSERT_TRUE(stepUntil([&] { return board.isVisible(); }, LONG_STEP));
        const std::size_t shown = m_timeline.find("scoreboard shown");
        if (continued) {
            clickButton(board, "continue");
            step(LONG_STEP);
            EXPECT_FALSE(board.isVisible());
        }
        ASSERT_TRUE(stepUntil([&] { return lobby().isVisible() && !mode().isCameraSliding(); }, LONG_STEP));
        const std::size_t restarted = m_timeline.find("spectate: SetSpectateText(0)", shown);
        ASSERT_NE(restarted, std::string::npos) << m_timeline.dump(shown);
        const auto seconds = [&](std::size_t from, std::size_t to) {
            return static_cast<float>(m_timeline.stepOf(to) - m_timeline.stepOf(from)) * LONG_STEP;
        };
        EXPECT_NEAR(seconds(shown, restarted), POST_GAME, 0.5f) << m_timeline.dump(shown);
        const std::size_t hidden = m_timeline.find("scoreboard hidden", shown);
        EXPECT_EQ(m_timeline.stepOf(hidden), m_timeline.stepOf(continued ? shown : restarted) + (continued ? 1 : 0))
            << m_timeline.dump(shown);
        const std::size_t lobbyShown = m_timeline.find("lobby shown", shown);
        EXPECT_GT(lobbyShown, restarted) << m_timeline.dump(shown);
        EXPECT_LE(seconds(restarted, lobbyShown), qv::RoundCamera::SLIDE_TIME + 0.2f) << m_timeline.dump(shown);
        EXPECT_EQ(errorLines(), "");
    }
}

// Own's city falls and he leaves the challenge's invitation unanswered, while the bot, fallen too and in
// the challenge, completes a mission: Own's countdown goes on, "Back in N" shows beside the invitation,
// and he comes back at its end.
TEST_F(DeathmatchWholeMatchTest, AFallenPlayerOutsideTheChallengeIsCountedBackThroughAnothersCompletion)
{
    tearDownHostAndClient();
    // Long enough an auto-respawn that a completion holds the countdowns of the challenge's players.
    setUpHostAndClient([](tamsic::util::ConfigFile& rules) { rules.setValue("DeathmatchAutoRespawnTime", 20.0f); });
    startRoundAgainstOneBot();
    ASSERT_FALSE(HasFatalFailure());
    const std::uint8_t ownId = local().getId();
    const std::uint8_t botId = otherPlayer()->getId();

    onHost(ownId).applyDamage(botId, 1000);
    onHost(botId).applyDamage(ownId, 1000);
    m_host->enterDPC(onHost(botId));
    ASSERT_TRUE(onHost(botId).isInDPC());
    ASSERT_TRUE(stepUntil([&] { return mode().getHowToMovie()->isVisible(); }));
    m_host->getCurrentMission()->onMissionComplete(botId);
    ASSERT_TRUE(stepUntil([&] { return !onHost(botId).isDead(); }));
    const std::size_t completed = m_timeline.size();

    const tamsic::gui::GUI& respawn = *mode().getDPCHud()->getRespawnTimer();
    ASSERT_TRUE(stepUntil([&] { return respawn.isVisible() || m_host->isMatchEnded(); }, LONG_STEP))
        << m_timeline.dump(completed);
    EXPECT_TRUE(mode().getHowToMovie()->isVisible());
    ASSERT_TRUE(stepUntil([&] { return !onHost(ownId).isDead() || m_host->isMatchEnded(); }, LONG_STEP));
    EXPECT_FALSE(m_host->isMatchEnded()) << m_timeline.dump(completed);
    // It counted down to the end.
    std::set<std::string> counts;
    for (const auto& call : respawn.getMovieView().methodCalls())
        if (call.method == "UpdateRespawnTimer" && !call.arguments.empty())
            counts.insert(valueText(call.arguments.front()));
    for (const char* const seconds : {"10", "5", "1"})
        EXPECT_TRUE(counts.contains(seconds)) << seconds;
    EXPECT_EQ(errorLines(), "");
}

// Three rounds through the host, each a new game from the lobby. In the last seconds of the first two
// the bot fires a triple missile at Own, too late for it to break up, and jams his radar: while it
// flies the radar lists the one blip, and each next round's radar starts empty and unjammed.
TEST_F(DeathmatchWholeMatchTest, NothingTheRadarListedCarriesIntoTheNextRounds)
{
    startRoundAgainstOneBot();
    ASSERT_FALSE(HasFatalFailure());
    const std::uint8_t ownId = local().getId();
    const std::uint8_t botId = otherPlayer()->getId();
    const GUI& radarMovie = *mode().getAbilitySystem()->getTargetingSystem()->getMovie();
    const platform::gui::MovieView& radar = radarMovie.getMovieView();
    const auto listed = [&] { return radar.rows("missiles").size(); };
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(stepUntil([&] { return radarMovie.isVisible() && mode().isRoundRunning() && !mode().isCameraSliding(); }));
        EXPECT_EQ(listed(), 0u);
        EXPECT_EQ(radar.getVariable("jam"), u"0");
        if (round == 3)
            break;
        // Own's kill settles the round when its time is up.
        onHost(botId).applyDamage(ownId, 1000);
        ASSERT_TRUE(stepUntil([&] { return m_host->getMatchTimer().getRemaining() < 5.0f && !onHost(botId).isDead(); }, LONG_STEP));
        // Level 2 of attack and level 1 of disrupt.
        for (const auto& [kind, amount] : {std::pair{qv::ResourceKind::Attack, 4000}, std::pair{qv::ResourceKind::Disrupt, 2000}}) {
            onHost(botId).setResource(kind, amount);
            m_host->getAbilitySystem()->useAbility(botId, ownId, kind);
        }
        ASSERT_TRUE(stepUntil([&] { return listed() != 0 && radar.getVariable("jam") == u"1"; }));
        EXPECT_EQ(listed(), 1u);

        ASSERT_TRUE(stepUntil([&] { return lobby().isVisible() && !mode().isCameraSliding(); }, LONG_STEP));
        lobby().getMovieView().sendCommand("Ready", "");
        ASSERT_TRUE(stepUntil([&] { return onHost(ownId).isReady(); }));
        lobby().getMovieView().sendCommand("StartGame", "");
    }
    EXPECT_EQ(errorLines(), "");
}

TEST_F(DeathmatchWholeMatchTest, AClientJoiningWhileTheRoundRunsGetsTheSpectateMovies)
{
    // The host player plays from a client of his own, with a bot; Own comes in during their round.
    m_others.push_back(
        std::make_unique<testsupport::LoopbackClient>(m_server->getSession()->getLocalAddress().port, L"Host", true));
    testsupport::LoopbackClient& host = *m_others.back();
    m_server->getSession()->setOwnClientAddress(host.client()->getSession()->getLocalAddress());
    ASSERT_TRUE(stepUntil([&] { return host.localPlayer() != nullptr && m_server->getHostPlayer() != nullptr; }));
    m_host->addBots(1, 0);
    host.send(qv::msg::Game_PlayerChangeReadyRequest, [](tamsic::network::NetworkMessage& m) { m.writeBool(true); });
    ASSERT_TRUE(stepUntil([&] { return m_server->getHostPlayer()->isReady() && m_server->getNumPlayers() == 2; }));
    host.client()->requestGameStart();
    ASSERT_TRUE(stepUntil([&] { return m_host->isRoundLive() && m_host->isRoundRunning(); }));

    joinOwn(false);
    ASSERT_TRUE(stepUntil([&] { return mode().getSpectateMovie()->isVisible(); }));
    const auto joinedTimerRunning = std::to_string(static_cast<std::int32_t>(qv::SpectateState::JoinedTimerRunning));
    EXPECT_TRUE(m_timeline.contains("spectate: SetSpectateText(" + joinedTimerRunning + ")")) << m_timeline.dump();
    EXPECT_TRUE(m_timeline.contains("quickmenu: SetSpectateGuiState(0, *, 6, 0, 0)")) << m_timeline.dump();
    EXPECT_TRUE(mode().getSpectateQuickmenu()->isVisible());
    EXPECT_FALSE(mode().isRoundLive());
    EXPECT_EQ(errorLines(), "");
}

} // namespace
} // namespace clientmodetest

namespace clientmodetest {
namespace {

using testsupport::overlapsBetweenMovies;
using testsupport::ScreenRect;
using testsupport::ScreenSize;
using testsupport::shownElements;
using testsupport::textsAtTheScreensEdge;

// Where every movie of the HUD's table stands on the screen, hidden or not, by name.
using Placements = std::map<std::string, ScreenRect>;

// The match's HUD at a resolution the options offer, as its table draws it: whatever of it shows keeps
// off the board and off the rest, with text a player can read: in the round (the resource panel, the
// timer, the radar, the chat and the cities' panels), with each ability menu open, waiting for a
// respawn, in the dead-puzzler challenge, at the results and at the score board; the lobby keeps its
// title clear of the spectator's strip and the chat; the lobby and the pause menu are drawn without the
// HUD under them. The match is played on a screen of that size from its start, as a window of that
// size draws it: every movie and city panel is made at that size; or it is made at another size and
// the player changes the screen's size during the round.
class DeathmatchHudLayoutTest : public DeathmatchWholeMatchTest {
protected:
    void expectHudClear(ScreenSize size);
    void expectResizedHudAsMadeAt(ScreenSize madeAt, ScreenSize resizedTo);

    void setScreen(ScreenSize size);
    // Own and five bots (every island's city panel shows), through the lobby into a running round.
    void startSixPlayerRound();
    void expectRoundHudClear(ScreenSize size);
    void expectMenusClearOfThePointer(ScreenSize size);
    Placements hudPlacements() const;
};

void DeathmatchHudLayoutTest::setScreen(ScreenSize size)
{
    tamsic::graphics::RenderMode renderMode = m_systems->render->getRenderMode();
    renderMode.width = size.width;
    renderMode.height = size.height;
    ASSERT_TRUE(m_systems->render->setRenderMode(renderMode));
}

void DeathmatchHudLayoutTest::expectHudClear(ScreenSize size)
{
    setScreen(size);
    ASSERT_FALSE(HasFatalFailure());
    startSixPlayerRound();
    ASSERT_FALSE(HasFatalFailure());
    expectRoundHudClear(size);
}

void DeathmatchHudLayoutTest::expectResizedHudAsMadeAt(ScreenSize madeAt, ScreenSize resizedTo)
{
    setScreen(resizedTo);
    startSixPlayerRound();
    ASSERT_FALSE(HasFatalFailure());
    const Placements expected = hudPlacements();
    for (unsigned slot = 0; slot < qv::Globe::SLOT_COUNT; ++slot)
        EXPECT_TRUE(expected.contains("city panel " + std::to_string(slot))) << "no city panel on slot " << slot;

    // A fresh host and client, as the next match finds them.
    m_timeline = MovieTimeline();
    tearDownHostAndClient();
    setUpHostAndClient();
    setScreen(madeAt);
    startSixPlayerRound();
    ASSERT_FALSE(HasFatalFailure());
    setScreen(resizedTo);
    ASSERT_FALSE(HasFatalFailure());
    step();
    const Placements resized = hudPlacements();
    EXPECT_EQ(resized.size(), expected.size());
    for (const auto& [name, rect] : expected) {
        SCOPED_TRACE(name);
        const auto found = resized.find(name);
        ASSERT_NE(found, resized.end());
        EXPECT_NEAR(found->second.left, rect.left, 1.0f);
        EXPECT_NEAR(found->second.top, rect.top, 1.0f);
        EXPECT_NEAR(found->second.right, rect.right, 1.0f);
        EXPECT_NEAR(found->second.bottom, rect.bottom, 1.0f);
    }
    expectRoundHudClear(resizedTo);
}

Placements DeathmatchHudLayoutTest::hudPlacements() const
{
    Placements placements;
    for (const HudMovie& each : hudMovies(mode())) {
        platform::gui::Viewport viewport;
        each.movie->getMovieView().getViewport(viewport);
        const auto left = static_cast<float>(viewport.left);
        const auto top = static_cast<float>(viewport.top);
        placements[each.name] = {each.name, left, top, left + static_cast<float>(viewport.width),
            top + static_cast<float>(viewport.height)};
    }
    return placements;
}

void DeathmatchHudLayoutTest::startSixPlayerRound()
{
    joinOwn();
    m_host->addBots(5, 0);
    ASSERT_TRUE(stepUntil([&] { return client().getNumPlayers() == 6; }));
    ASSERT_TRUE(lobby().isVisible());
    EXPECT_TRUE(mode().isHudCovered());
    ASSERT_TRUE(stepUntil([&] { return mode().getSpectateQuickmenu()->isVisible(); }));
    {
        SCOPED_TRACE("lobby");
        // The lobby's own text sizes are not the HUD's concern here.
        const std::vector<ScreenRect> rects = hudRects(mode(), 0.0f);
        EXPECT_TRUE(std::any_of(rects.begin(), rects.end(),
            [](const ScreenRect& rect) { return rect.name.starts_with("lobby/"); }));
        EXPECT_EQ(overlapsBetweenMovies(rects), "");
    }
    lobby().getMovieView().sendCommand("Ready", "");
    ASSERT_TRUE(stepUntil([&] { return local().isReady(); }));
    lobby().getMovieView().sendCommand("StartGame", "");
    ASSERT_TRUE(stepUntil([&] { return mode().isRoundLive() && !mode().isCameraSliding(); }));
    EXPECT_FALSE(mode().isHudCovered());
    ASSERT_TRUE(runTheCountdownOut(mode()));
}

void DeathmatchHudLayoutTest::expectRoundHudClear(ScreenSize size)
{
    const std::uint32_t width = size.width;
    const std::uint32_t height = size.height;
    {
        SCOPED_TRACE("round");
        // Text readable at 640 x 480 is larger still on the larger screens.
        const float minimumText = 12.0f;
        std::vector<ScreenRect> rects = hudRects(mode(), minimumText);
        for (const char* const piece : {"resource panel/", "match timer/", "chat/", "radar/", "city panel 5/"})
            EXPECT_TRUE(std::any_of(rects.begin(), rects.end(),
                [piece](const ScreenRect& rect) { return rect.name.starts_with(piece); })) << piece;
        EXPECT_EQ(overlapsBetweenMovies(rects), "");
        // Slid down as far as it goes while the player's own island is chosen, the radar still keeps
        // off the rest.
        qv::TargetingSystem& radar = *mode().getAbilitySystem()->getTargetingSystem();
        radar.update(0.0f, 1.0f);
        std::vector<ScreenRect> slid;
        std::copy_if(rects.begin(), rects.end(), std::back_inserter(slid),
                     [](const ScreenRect& rect) { return !rect.name.starts_with("radar/"); });
        const std::vector<ScreenRect> slidRadar = shownElements("radar", radar.getMovie(), minimumText);
        slid.insert(slid.end(), slidRadar.begin(), slidRadar.end());
        EXPECT_EQ(overlapsBetweenMovies(slid), "");
        radar.update(0.0f, 0.0f);

        // The board as the play state's camera shows it at the round's view.
        tamsic::util::Matrix4 view;
        tamsic::util::makeLookAtMatrix(view, tamsic::util::Vector3(0.0f, 0.0f, 1.0f), tamsic::util::Vector3(0.0f, 0.0f, -1.0f),
            tamsic::util::Vector3(0.0f, 1.0f, 0.0f), tamsic::util::Handedness::Left);
        tamsic::util::Matrix4 projection;
        tamsic::scene::makePerspectiveFov(projection, std::numbers::pi_v<float> / 4.0f,
            static_cast<float>(width) / static_cast<float>(height), 1.0f, 4000.0f, tamsic::util::Handedness::Left,
            tamsic::util::DepthRange::ZeroToOne);
        const qv::PuzzleView::Settings settings;
        const qv::Board& board = *m_systems->puzzleModel->getBoard();
        const float halfWidth = static_cast<float>(board.getWidth()) * settings.placement.scale / 2.0f;
        const float halfHeight = static_cast<float>(board.getHeight()) * settings.placement.scale / 2.0f;
        tamsic::util::Vector2 topLeft;
        tamsic::util::Vector2 bottomRight;
        ASSERT_TRUE(tamsic::util::worldToScreen(static_cast<float>(width), static_cast<float>(height),
            {-halfWidth, halfHeight + settings.placement.offset, qv::PuzzleView::BOARD_DEPTH},
            view, projection, topLeft));
        ASSERT_TRUE(tamsic::util::worldToScreen(static_cast<float>(width), static_cast<float>(height),
            {halfWidth, -halfHeight + settings.placement.offset, qv::PuzzleView::BOARD_DEPTH},
            view, projection, bottomRight));
        // The corners come as fractions of the screen.
        const float w = static_cast<float>(width);
        const float h = static_cast<float>(height);
        const ScreenRect boardRect{"board/", w * std::min(topLeft.x, bottomRight.x), h * std::min(topLeft.y, bottomRight.y),
            w * std::max(topLeft.x, bottomRight.x), h * std::max(topLeft.y, bottomRight.y)};
        EXPECT_GT(boardRect.right - boardRect.left, 0.1f * static_cast<float>(width));
        std::vector<ScreenRect> withBoard = rects;
        withBoard.push_back(boardRect);
        EXPECT_EQ(overlapsBetweenMovies(withBoard), overlapsBetweenMovies(rects));

        // Each island's ability menu open at its place round the globe, as the pointer opens it: what
        // stays of the HUD keeps off it, every city's panel among it whole on the screen (one the menu
        // would stand over waits beside it instead), and the radar's rows stay where they were, since
        // what flies in matters most while one picks a defence. Closed, the menu leaves every panel at
        // its own place again.
        const Placements home = hudPlacements();
        // The projection the play state draws the world and the board with, under the menus' camera.
        tamsic::scene::makePerspectiveFov(m_systems->context->m_projectionMatrix, std::numbers::pi_v<float> / 4.0f, w / h,
            1.0f, 4000.0f, tamsic::util::Handedness::Right, tamsic::util::DepthRange::MinusOneToOne);
        const std::optional<platform::gui::PixelRect> radarHome = radar.getMovie()->getDrawnArea();
        ASSERT_TRUE(radarHome);
        qv::ResourceAbilityMenu& menu = *mode().getAbilitySystem()->getMenu();
        for (std::int32_t island = 0; island < qv::ResourceAbilityMenu::ISLANDS; ++island) {
            SCOPED_TRACE("ability menu of island " + std::to_string(island));
            menu.select(island, qv::ResourceAbilityMenu::CameraMove::Follow);
            // The camera's swing and the radar's slide run to their ends.
            menu.ResourceAbilityMenu::update(1.0f);
            step();
            ASSERT_TRUE(menu.getMovie(island)->isVisible());
            ASSERT_TRUE(radar.getMovie()->isDrawn());
            const std::optional<platform::gui::PixelRect> radarOpen = radar.getMovie()->getDrawnArea();
            ASSERT_TRUE(radarOpen);
            EXPECT_NEAR(radarOpen->x, radarHome->x, 0.5f);
            EXPECT_NEAR(radarOpen->y, radarHome->y, 0.5f);
            rects = hudRects(mode(), minimumText);
            EXPECT_TRUE(std::any_of(rects.begin(), rects.end(), [island](const ScreenRect& rect) {
                return rect.name.starts_with("ability menu " + std::to_string(island) + "/");
            }));
            EXPECT_EQ(overlapsBetweenMovies(rects), "");
            for (unsigned slot = 0; slot < qv::Globe::SLOT_COUNT; ++slot)
                EXPECT_TRUE(m_systems->gameView->getGlobe()->getCity(slot)->getHud()->isDrawn()) << "city panel " << slot;
            for (const ScreenRect& rect : rects)
                if (rect.name.starts_with("city panel ")) {
                    EXPECT_GE(rect.left, 0.0f) << rect.name;
                    EXPECT_GE(rect.top, 0.0f) << rect.name;
                    EXPECT_LE(rect.right, w) << rect.name;
                    EXPECT_LE(rect.bottom, h) << rect.name;
                }
        }
        menu.select(-1, qv::ResourceAbilityMenu::CameraMove::Follow);
        menu.ResourceAbilityMenu::update(1.0f);
        step();
        const Placements closed = hudPlacements();
        for (unsigned slot = 0; slot < qv::Globe::SLOT_COUNT; ++slot) {
            const std::string name = "city panel " + std::to_string(slot);
            SCOPED_TRACE(name);
            ASSERT_TRUE(home.contains(name) && closed.contains(name));
            EXPECT_NEAR(closed.at(name).left, home.at(name).left, 0.5f);
            EXPECT_NEAR(closed.at(name).top, home.at(name).top, 0.5f);
            EXPECT_TRUE(m_systems->gameView->getGlobe()->getCity(slot)->getHud()->isDrawn());
        }
        expectMenusClearOfThePointer(size);

        // Own's city falls. Out at the round-over view, told how the challenge works, he waits to
        // respawn: the countdown to it keeps off the rest.
        const std::uint8_t ownId = local().getId();
        onHost(ownId).applyDamage(otherPlayer()->getId(), 1000);
        const std::shared_ptr<qv::DPCHud> challenge = mode().getDPCHud();
        {
            SCOPED_TRACE("waiting to respawn at the round-over view");
            ASSERT_TRUE(stepUntil([&] {
                return mode().getHowToMovie()->isVisible() && challenge->getRespawnTimer()->isVisible();
            }));
            rects = hudRects(mode(), minimumText);
            for (const char* const piece : {"how-to/", "respawn timer/"})
                EXPECT_TRUE(std::any_of(rects.begin(), rects.end(),
                    [piece](const ScreenRect& rect) { return rect.name.starts_with(piece); })) << piece;
            EXPECT_EQ(overlapsBetweenMovies(rects), "");
        }
        mode().getHowToMovie()->getMovieView().sendCommand("StartDPC", "");
        ASSERT_TRUE(stepUntil([&] {
            return onHost(ownId).isInDPC() && boardPlayable() && !mode().isCameraSliding()
                && challenge->getChallenges()->isVisible();
        }));
        {
            // Back at his board in the challenge, the countdown to the respawn stands at the top.
            SCOPED_TRACE("waiting to respawn in the dead-puzzler challenge");
            ASSERT_TRUE(stepUntil([&] { return challenge->getRespawnTimer()->isVisible(); }));
            rects = hudRects(mode(), minimumText);
            for (const char* const element : {"respawn timer/respawn", "challenges/"})
                EXPECT_TRUE(std::any_of(rects.begin(), rects.end(),
                    [element](const ScreenRect& rect) { return rect.name.starts_with(element); })) << element;
            EXPECT_EQ(overlapsBetweenMovies(rects), "");
        }

        // The dead-puzzler challenge's panel and its countdown keep off the HUD that stays on the
        // screen, with text a player can read.
        SCOPED_TRACE("dead-puzzler challenge");
        // The countdown as it shows a mission's seconds, with no respawn due (the respawn's countdown
        // stands over it when one is).
        challenge->hideRespawnTimer();
        challenge->getMissionTimer()->show();
        challenge->updateMissionTimer(10);
        rects = hudRects(mode(), minimumText);
        EXPECT_TRUE(std::any_of(rects.begin(), rects.end(),
            [](const ScreenRect& rect) { return rect.name == "mission timer/seconds"; }));
        EXPECT_EQ(overlapsBetweenMovies(rects), "");
        // The panel stands in the screen's corner, its texts, the transformations' rows among them, inside.
        EXPECT_EQ(textsAtTheScreensEdge("challenges", challenge->getChallenges(), w, h), "");
    }
    {
        // The match time runs out and the round's results come: what stays of the HUD, "Time up!" and
        // the results keep off each other.
        SCOPED_TRACE("results");
        const float minimumText = 12.0f;
        ASSERT_TRUE(stepUntil([&] { return mode().getResultsMovie()->isVisible(); }, LONG_STEP));
        EXPECT_TRUE(m_timeline.contains("timeup shown"));
        std::vector<ScreenRect> rects = hudRects(mode(), minimumText);
        EXPECT_TRUE(std::any_of(rects.begin(), rects.end(),
            [](const ScreenRect& rect) { return rect.name == "results/place"; }));
        EXPECT_EQ(overlapsBetweenMovies(rects), "");

        // Then the score board, over what stays.
        SCOPED_TRACE("score board");
        ASSERT_TRUE(stepUntil([&] { return mode().getScoreBoard()->isVisible(); }, LONG_STEP));
        rects = hudRects(mode(), minimumText);
        EXPECT_TRUE(std::any_of(rects.begin(), rects.end(),
            [](const ScreenRect& rect) { return rect.name == "score board/players"; }));
        EXPECT_EQ(overlapsBetweenMovies(rects), "");
    }
}

// The pointer over a city opens its ability menu round the globe: wherever it stands on the city's
// mark, its crosshair is clear of the menu's words, the menu whole on the screen and clear of the
// radar, which a player choosing a defence reads; closed, the menu goes back to its place.
void DeathmatchHudLayoutTest::expectMenusClearOfThePointer(ScreenSize size)
{
    m_systems->context->m_cursor = std::make_shared<qv::Cursor>(*m_systems->render, *m_systems->resources, *m_systems->input);
    qv::Cursor& cursor = *m_systems->context->m_cursor;
    cursor.setType(qv::CursorType::Aim);
    qv::ResourceAbilityMenu& menu = *mode().getAbilitySystem()->getMenu();
    const GUI& radar = *mode().getAbilitySystem()->getTargetingSystem()->getMovie();
    const auto* const mouse = dynamic_cast<const qv::MouseResourceAbilityMenu*>(&menu);
    ASSERT_NE(mouse, nullptr);
    const float w = static_cast<float>(size.width);
    const float h = static_cast<float>(size.height);
    for (std::int32_t island = 0; island < qv::ResourceAbilityMenu::ISLANDS; ++island) {
        SCOPED_TRACE("ability menu of island " + std::to_string(island));
        const std::pair<float, float> home = menu.getMovie(island)->getPosition();
        // The points of the island's mark on a grid of a 25th of the screen.
        for (float x = 0.02f; x < 1.0f; x += 0.04f)
            for (float y = 0.02f; y < 1.0f; y += 0.04f) {
                if (mouse->islandAt(x, y) != island)
                    continue;
                m_systems->render->getWindowHandle()->injectMouseMove(static_cast<std::int32_t>(x * w), static_cast<std::int32_t>(y * h));
                m_systems->input->update(STEP);
                cursor.update();
                menu.select(island, qv::ResourceAbilityMenu::CameraMove::Stay);
                step();
                const GUI& movie = *menu.getMovie(island);
                ASSERT_TRUE(movie.isVisible());
                const auto area = movie.getDrawnArea();
                const auto pointer = cursor.getDrawnRect();
                ASSERT_TRUE(area && pointer);
                EXPECT_FALSE(pointer->overlaps(*area)) << "pointer at " << x << ", " << y;
                // Within the pixel a movie's place is rounded to.
                EXPECT_TRUE(area->x > -1.0f && area->y > -1.0f && area->x + area->width < w + 1.0f && area->y + area->height < h + 1.0f)
                    << "pointer at " << x << ", " << y;
                EXPECT_TRUE(radar.isDrawn()) << "pointer at " << x << ", " << y;
            }
        menu.select(-1, qv::ResourceAbilityMenu::CameraMove::Stay);
        step();
        EXPECT_EQ(menu.getMovie(island)->getPosition(), home);
    }
    m_systems->context->m_cursor.reset();
}

// The screens the options offer, from the smallest to the tallest.
TEST_F(DeathmatchHudLayoutTest, TheHudIsClearAt640x480) { expectHudClear({640, 480}); }
TEST_F(DeathmatchHudLayoutTest, TheHudIsClearAt1024x768) { expectHudClear({1024, 768}); }
TEST_F(DeathmatchHudLayoutTest, TheHudIsClearAt1280x720) { expectHudClear({1280, 720}); }
TEST_F(DeathmatchHudLayoutTest, TheHudIsClearAt1280x800) { expectHudClear({1280, 800}); }
TEST_F(DeathmatchHudLayoutTest, TheHudIsClearAt1280x1024) { expectHudClear({1280, 1024}); }

// The screen's size changed in the options during the round: from 4:3 to 16:9, and from 16:9 to 5:4.
TEST_F(DeathmatchHudLayoutTest, AResizeFrom640x480To1280x720PlacesTheHudAsAMatchMadeAt1280x720)
{
    expectResizedHudAsMadeAt({640, 480}, {1280, 720});
}
TEST_F(DeathmatchHudLayoutTest, AResizeFrom1280x720To1280x1024PlacesTheHudAsAMatchMadeAt1280x1024)
{
    expectResizedHudAsMadeAt({1280, 720}, {1280, 1024});
}

} // namespace
} // namespace clientmodetest
