// Reads what every shipped movie can send and declares, and what the game's sources handle and call,
// so a screen whose handler waits for a command no movie sends, or that calls a method its movie
// lacks, is found here rather than by a player stuck on it.
#include "game/client/modes/ModeMovieCommands.h"
#include "game/client/world/City.h"
#include "game/frontend/IntroState.h"
#include "game/frontend/MenuView.h"
#include "game/frontend/MultiplayerView.h"
#include "game/frontend/OptionsView.h"
#include "game/frontend/PauseMenu.h"
#include "game/ui/CommandArguments.h"
#include "platform/gui/InputEvent.h"
#include "platform/gui/MovieData.h"
#include "platform/gui/MovieDef.h"
#include "platform/gui/MovieView.h"
#include "platform/gui/Utf.h"
#include "platform/gui/Value.h"
#include "support/ShippedSoundProject.h"
#include "support/GameDataFiles.h"
#include "support/ParsedMovie.h"
#include "support/StandingButtons.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path SOURCES = QV_SOURCE_DIR;

struct Movie {
    std::set<std::string> sends;
    std::set<std::string> methods;
    std::set<std::string> sounds; // the event paths it asks to have played
};

// Every command a movie can send: its buttons', its lists' rows', its keys', its frames', its clicks',
// those its elements send on hover and leave, and those its methods send.
Movie readMovie(const std::string& name)
{
    const platform::gui::MovieData data = testsupport::parsedMovie((SOURCES / "data/gui" / name).string());
    Movie movie;
    const auto sent = [&movie](const platform::gui::CommandDefinition& command) {
        if (command.command.empty())
            return;
        movie.sends.insert(command.command);
        if (command.command == platform::gui::MovieView::PLAY_SOUND_COMMAND)
            movie.sounds.insert(command.argument.substr(0, command.argument.find(',')));
    };
    for (const auto& element : data.elements) {
        for (const auto* command : {&element.command, &element.hoverCommand, &element.leaveCommand})
            sent(*command);
    }
    for (const auto* commands : {&data.keyCommands, &data.frameCommands}) {
        for (const auto& [code, command] : *commands)
            sent(command);
    }
    for (const auto& click : data.clickCommands)
        sent(click.command);
    for (const auto& [method, definition] : data.methods) {
        movie.methods.insert(method);
        for (const auto& command : definition.sends)
            sent(command);
    }
    if (!data.clickSound.empty())
        movie.sounds.insert(data.clickSound);
    return movie;
}

std::map<std::string, Movie> shippedMovies()
{
    std::map<std::string, Movie> movies;
    for (const auto& entry : fs::directory_iterator(SOURCES / "data/gui")) {
        if (entry.path().extension() == ".gfx")
            movies[entry.path().filename().string()] = readMovie(entry.path().filename().string());
    }
    return movies;
}

std::string sourceText(const std::string& file)
{
    return testsupport::readDataFile((SOURCES / file).string());
}

// The body of the function's definition (from its opening brace to the matching closing one); empty
// when the file defines no such function.
std::string functionBody(const std::string& text, const std::string& function)
{
    const std::regex head("\\b" + function + "\\s*\\(");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), head); it != std::sregex_iterator(); ++it) {
        std::size_t at = static_cast<std::size_t>(it->position() + it->length());
        for (int depth = 1; at < text.size() && depth > 0; ++at)
            depth += text[at] == '(' ? 1 : text[at] == ')' ? -1 : 0;
        const std::size_t open = text.find_first_not_of(" \n\tconst", at);
        if (open == std::string::npos || text[open] != '{')
            continue; // a call or a declaration
        std::size_t close = open + 1;
        for (int depth = 1; close < text.size() && depth > 0; ++close)
            depth += text[close] == '{' ? 1 : text[close] == '}' ? -1 : 0;
        return text.substr(open, close - open);
    }
    return {};
}

// The commands a handler compares its command with: text literals, or constants the file defines.
std::set<std::string> handledCommands(const std::string& file, const std::string& function)
{
    const std::string text = sourceText(file);
    const std::string body = functionBody(text, function);
    EXPECT_FALSE(body.empty()) << file << " defines no " << function;
    std::set<std::string> commands;
    static const std::regex compared(R"re(\bcommand\s*[!=]=\s*(?:"(\w+)"|([A-Z_][A-Z0-9_]+)))re");
    for (auto it = std::sregex_iterator(body.begin(), body.end(), compared); it != std::sregex_iterator(); ++it) {
        if ((*it)[1].matched) {
            commands.insert((*it)[1]);
            continue;
        }
        std::smatch constant;
        const std::regex definition("\\b" + (*it)[2].str() + R"re(\s*=\s*"(\w+)")re");
        if (std::regex_search(text, constant, definition))
            commands.insert(constant[1]);
        else
            ADD_FAILURE() << file << ": " << function << " compares with " << (*it)[2] << ", whose text is not found";
    }
    return commands;
}

struct Handler {
    const char* file;
    const char* function;
    std::vector<std::string> movies; // a command is handled when one of them can send it
    // The screen's own list of its commands that read an argument, which the handler runs; none when
    // its commands read none.
    const qv::CommandArguments* arguments = nullptr;
};

// Each screen's command handler and the movies connected to it.
const std::vector<Handler> HANDLERS = {
    {"game/frontend/MenuView.cpp", "MenuView::onMainMenuCommand", {"MainMenu.gfx"}},
    {"game/frontend/MenuView.cpp", "MenuView::onSingleplayerMenuCommand", {"GameCreationSinglePlayer.gfx"},
     &qv::MenuView::singleplayerCommands()},
    {"game/frontend/MenuView.cpp", "MenuView::onTutorialMenuCommand", {"Tutorial.gfx"}},
    {"game/frontend/MenuView.cpp", "MenuView::onHowToCommand", {"HowTo.gfx"}, &qv::MenuView::howToCommands()},
    {"game/frontend/MenuView.cpp", "MenuView::onCreditsCommand", {"Credits.gfx"}},
    {"game/frontend/MenuViewProfiles.cpp", "MenuView::onProfileMenuCommand", {"ProfileMenu.gfx"},
     &qv::MenuView::profileCommands()},
    {"game/frontend/MultiplayerView.cpp", "MultiplayerView::onMenuCommand", {"MultiPlayerOptions.gfx"}},
    {"game/frontend/MultiplayerView.cpp", "MultiplayerView::onServerListCommand", {"ServerList.gfx"},
     &qv::MultiplayerView::serverListCommands()},
    {"game/frontend/MultiplayerView.cpp", "MultiplayerView::onHostMPMenuCommand", {"GameCreationMultiPlayer.gfx"},
     &qv::MultiplayerView::hostGameCommands()},
    {"game/frontend/MultiplayerView.cpp", "MultiplayerView::onAutoMatchCommand", {"AutoMatchMenu.gfx"}},
    {"game/frontend/OptionsView.cpp", "OptionsView::onCommand", {"Options.gfx"}, &qv::OptionsView::commands()},
    {"game/frontend/PauseMenu.cpp", "PauseMenu::onCommand", {"PauseMenu.gfx"}, &qv::PauseMenu::commands()},
    {"game/frontend/IntroState.cpp", "IntroState::onGuiCommand", {"Intro.gfx"}, &qv::IntroState::commands()},
    {"game/frontend/QuarvelGame.cpp", "QuarvelGame::onLoadingSequenceEvent", {"IntroLoadingScreen.gfx"}},
    {"game/ui/PopupSystem.cpp", "responseOfCommand", {"InfoBox.gfx"}},
    {"game/client/world/City.cpp", "City::onHudCommand", {"CityInfo.gfx"}, &qv::City::hudCommands()},
    {"game/client/abilityvisuals/ResourceAbilityMenu.cpp", "ResourceAbilityMenu::onMenuCommand", {"ResourceAbilityMenuPC.gfx"}},
    {"game/client/modes/BaseGameModeClient.cpp", "BaseGameModeClient::onGuiCommand",
     {"SetCountDownTime.gfx", "Chat.gfx", "GameLobbyMenu.gfx"}},
    {"game/client/modes/ModeMovieCommands.cpp", "ModeMovieCommands::onLobbyCommand", {"GameLobbyMenu.gfx"},
     &qv::ModeMovieCommands::lobbyCommands()},
    {"game/client/modes/ModeMovieCommands.cpp", "ModeMovieCommands::onChatCommand", {"Chat.gfx"}},
    {"game/client/modes/ResultsScreen.cpp", "ResultsScreen::onCommand", {"ResultsScreen.gfx"}},
    {"game/client/modes/DefaultGameModeClient.cpp", "DefaultGameModeClient::onHowToDPCCommand", {"HowToDPC.gfx"}},
    {"game/client/modes/DeathmatchGameModeClient.cpp", "DeathmatchGameModeClient::onSuddenDeathGUICommand",
     {"SuddenDeathText.gfx"}},
    {"game/client/modes/DeathmatchGameModeClient.cpp", "DeathmatchGameModeClient::onScoreBoardCommand",
     {"ScoreBoard_deathmatch.gfx"}},
    {"game/client/modes/TutorialGameModeClient.cpp", "TutorialGameModeClient::onTutorialCommand",
     {"TutorialBasics.gfx", "TutorialAbilityEncyclopedia.gfx"}},
};

// Handled commands no movie of the handler sends, each with why that is right.
const std::map<std::pair<std::string, std::string>, std::string> SENT_ELSEWHERE = {
    {{"OptionsView::onCommand", "Filtering"}, "only logged: the options have no filtering setting to send"},
    {{"responseOfCommand", "Yes"}, "an answer every popup may give; no shipped popup offers Yes"},
    {{"responseOfCommand", "No"}, "an answer every popup may give; no shipped popup offers No"},
    {{"TutorialGameModeClient::onTutorialCommand", "StopRobotTalk"},
     "a lesson movie may end the robot's talk; the shipped ones talk while their bubble shows, and the mode "
     "silences him when it takes the bubble away"},
};

// Who the game calls methods on, by source file and the expression it calls them through; a method
// must be declared by every movie listed.
const std::map<std::string, std::map<std::string, std::vector<std::string>>> RECEIVERS = {
    {"game/ui/PopupSystem.cpp", {{"m_movie", {"InfoBox.gfx"}}}},
    {"game/frontend/OptionsView.cpp", {{"m_movie", {"Options.gfx"}}}},
    {"game/frontend/PauseMenu.cpp", {{"m_movie", {"PauseMenu.gfx"}}}},
    {"game/frontend/MenuView.cpp",
     {{"m_profileMovie", {"ProfileMenu.gfx"}}, {"m_mainMenuMovie", {"MainMenu.gfx"}},
      {"m_logoMovie", {"MainMenuLogo.gfx"}}, {"m_howToMovie", {"HowTo.gfx"}}}},
    {"game/frontend/MenuViewProfiles.cpp", {{"m_profileMovie", {"ProfileMenu.gfx"}}, {"gui", {"ProfileMenu.gfx"}}}},
    {"game/frontend/MultiplayerView.cpp",
     {{"m_hostGameMovie", {"GameCreationMultiPlayer.gfx"}}, {"gui", {"GameCreationMultiPlayer.gfx"}},
      {"m_serverListMovie", {"ServerList.gfx"}}, {"m_autoMatchMovie", {"AutoMatchMenu.gfx"}},
      {"sendRow", {"ServerList.gfx"}}}},
    {"game/client/world/City.cpp", {{"m_hud", {"CityInfo.gfx"}}, {"invokeHud", {"CityInfo.gfx"}}}},
    {"game/client/puzzleview/PuzzleHud.cpp",
     {{"m_resourceBar", {"ResourceBar.gfx"}}, {"m_chainCombo", {"ChainCombo.gfx"}}, {"m_comboSize", {"SetComboSize.gfx"}}}},
    {"game/client/abilityvisuals/TargetingSystem.cpp", {{"m_movie", {"TargetingSystem.gfx"}}}},
    {"game/client/abilityvisuals/PuzzleLockAbilityVisualizer.cpp", {{"icon", {"PuzzleLock.gfx"}}}},
    {"game/client/abilityvisuals/ResourceAbilityMenu.cpp", {{"movie", {"ResourceAbilityMenuPC.gfx"}}}},
    {"game/client/systems/DPCHud.cpp",
     {{"m_challenges", {"DPCChallenges.gfx"}}, {"m_missionTimer", {"DPCChallengesTimer.gfx"}},
      {"m_respawnTimer", {"DPCDeathMatchRespawnTimer.gfx"}}}},
    {"game/client/modes/RoundCountdown.cpp", {{"m_movie", {"SetCountDownTime.gfx"}}}},
    {"game/client/modes/SpectateDisplay.cpp", {{"m_movie", {"Spectate.gfx"}}, {"m_quickmenu", {"SpectateQuickmenu.gfx"}}}},
    {"game/client/modes/LobbyScreen.cpp", {{"m_movie", {"GameLobbyMenu.gfx"}}}},
    {"game/client/modes/ChatPanel.cpp", {{"m_movie", {"Chat.gfx"}}}},
    {"game/client/modes/DefaultGameModeClient.cpp",
     {{"m_suddenDeathMovie", {"SuddenDeathText.gfx"}}, {"m_howToMovie", {"HowToDPC.gfx"}}}},
    {"game/client/modes/ResultsScreen.cpp", {{"m_movie", {"ResultsScreen.gfx"}}}},
    {"game/client/modes/DeathmatchGameModeClient.cpp",
     {{"m_suddenDeathMovie", {"SuddenDeathText.gfx"}}, {"m_howToMovie", {"HowToDPC.gfx"}},
      {"m_counterMovie", {"DeathmatchCounter.gfx"}}, {"m_timeUpMovie", {"DeathmatchTimeUp.gfx"}},
      {"m_scoreBoard", {"ScoreBoard_deathmatch.gfx"}}}},
    {"game/client/modes/TutorialGameModeClient.cpp",
     {{"movie", {"TutorialBasics.gfx", "TutorialAbilityEncyclopedia.gfx"}},
      {"m_speechBubble", {"TutorialBasics.gfx", "TutorialAbilityEncyclopedia.gfx"}},
      {"m_basicsMovie", {"TutorialBasics.gfx"}}, {"m_encyclopediaMovie", {"TutorialAbilityEncyclopedia.gfx"}},
      {"m_progressMovie", {"TutorialAbilityEncyclopediaProgressFeedback.gfx"}}}},
};

// Calls whose method name is not written at the call: each passes on names its callers write, and
// those calls are checked where they are written.
const std::set<std::pair<std::string, std::string>> FORWARDING_CALLS = {
    {"game/client/world/City.cpp", "m_hud"},
    {"game/frontend/MultiplayerView.cpp", "m_serverListMovie"},
};

// The commands a handler takes: those it compares with, and those of its screen's list.
std::set<std::string> takenCommands(const Handler& handler)
{
    std::set<std::string> commands = handledCommands(handler.file, handler.function);
    if (handler.arguments != nullptr) {
        for (const qv::CommandArguments::Command& command : handler.arguments->commands())
            commands.insert(command.name);
    }
    return commands;
}

std::vector<std::string> gameSources()
{
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(SOURCES / "game")) {
        if (entry.path().extension() == ".cpp")
            files.push_back(fs::relative(entry.path(), SOURCES).generic_string());
    }
    return files;
}

} // namespace

TEST(MovieCommandsTest, EveryCommandAScreenHandlesIsOneItsMoviesCanSend)
{
    const std::map<std::string, Movie> movies = shippedMovies();
    for (const Handler& handler : HANDLERS) {
        if (handler.arguments != nullptr) {
            // A command of the screen's list is named once, beside its fields and its handler, which
            // the screen's handler runs.
            EXPECT_NE(functionBody(sourceText(handler.file), handler.function).find(".run(*this"), std::string::npos)
                << handler.function << " does not run its list's commands";
            const std::set<std::string> compared = handledCommands(handler.file, handler.function);
            for (const qv::CommandArguments::Command& command : handler.arguments->commands()) {
                EXPECT_FALSE(compared.contains(command.name))
                    << handler.function << " compares with \"" << command.name << "\", which its list names";
            }
        }
        for (const std::string& command : takenCommands(handler)) {
            bool sent = false;
            for (const std::string& name : handler.movies) {
                const auto movie = movies.find(name);
                ASSERT_NE(movie, movies.end()) << name << " is no shipped movie";
                sent = sent || movie->second.sends.count(command) != 0;
            }
            const bool allowed = SENT_ELSEWHERE.count({handler.function, command}) != 0;
            EXPECT_TRUE(sent || allowed) << handler.movies.front() << ": no movie sends \"" << command << "\", which "
                                         << handler.function << " handles";
            EXPECT_FALSE(sent && allowed) << handler.movies.front() << " now sends \"" << command
                                          << "\": take it off the list of commands sent elsewhere";
        }
    }
    // A handler the list above does not know is not checked: every file that connects one is in it,
    // with each list of commands it defines.
    std::set<std::string> known;
    std::map<std::string, std::size_t> lists;
    for (const Handler& handler : HANDLERS) {
        known.insert(handler.file);
        lists[handler.file] += handler.arguments != nullptr ? 1 : 0;
    }
    static const std::regex list(R"re(static const ScreenCommands<\w+> )re");
    for (const std::string& file : gameSources()) {
        const std::string text = sourceText(file);
        const auto defined = static_cast<std::size_t>(
            std::distance(std::sregex_iterator(text.begin(), text.end(), list), std::sregex_iterator()));
        EXPECT_EQ(lists[file], defined) << file << " defines lists of its commands: give each its handler's row in HANDLERS";
        if (text.find("commandSignal.connect") != std::string::npos) {
            EXPECT_EQ(known.count(file), 1u) << file << " connects a movie's commands: add its handler to HANDLERS";
        }
    }
}

// And the other way round: what a movie sends, a handler connected to it takes, so a button never
// does nothing (a movie nobody's handler takes commands from has a row to add in HANDLERS).
TEST(MovieCommandsTest, EveryCommandAMovieSendsIsOneItsScreenHandles)
{
    std::map<std::string, std::set<std::string>> handled; // by movie
    for (const Handler& handler : HANDLERS) {
        const std::set<std::string> commands = takenCommands(handler);
        for (const std::string& movie : handler.movies)
            handled[movie].insert(commands.begin(), commands.end());
    }
    for (const auto& [name, movie] : shippedMovies()) {
        for (const std::string& command : movie.sends) {
            if (command != platform::gui::MovieView::PLAY_SOUND_COMMAND) {
                EXPECT_TRUE(handled[name].contains(command)) << name << " sends \"" << command
                                                             << "\", which no handler of HANDLERS takes from it";
            }
        }
    }
}

// A sound a movie plays itself (its clicks, its frames' and its methods' PlaySound) that the shipped
// project lacks would be silence.
TEST(MovieCommandsTest, EverySoundAMovieAsksForIsInTheShippedProject)
{
    platform::audio::ProjectDefinition project;
    ASSERT_TRUE(testsupport::readShippedSoundProject(project));
    std::size_t sounds = 0;
    for (const auto& [name, movie] : shippedMovies()) {
        for (const std::string& sound : movie.sounds) {
            EXPECT_NE(testsupport::findSoundEvent(project, sound), nullptr) << name << " plays " << sound;
            ++sounds;
        }
    }
    EXPECT_GT(sounds, 10u);
}

TEST(MovieCommandsTest, EveryMethodTheGameCallsIsDeclaredByItsMovie)
{
    const std::map<std::string, Movie> movies = shippedMovies();
    static const std::regex call(
        R"re((\w+)(?:\.get\(\))?\s*(?:->|\.)\s*invokeMethod(?:String)?\s*\(\s*(?:"(\w+)"(\s*\+)?|(\w+)))re");
    static const std::regex forwarded(R"re(\b(invokeHud|sendRow)\s*\(\s*"(\w+)")re");
    std::size_t checked = 0;
    for (const std::string& file : gameSources()) {
        const std::string text = sourceText(file);
        const auto receivers = RECEIVERS.find(file);
        const auto check = [&](const std::string& receiver, const std::string& method, bool prefix) {
            const auto movieNames =
                receivers == RECEIVERS.end() ? std::map<std::string, std::vector<std::string>>::const_iterator()
                                             : receivers->second.find(receiver);
            if (receivers == RECEIVERS.end() || movieNames == receivers->second.end()) {
                ADD_FAILURE() << file << " calls \"" << method << "\" on " << receiver
                              << ", a movie RECEIVERS does not name";
                return;
            }
            for (const std::string& name : movieNames->second) {
                const std::set<std::string>& declared = movies.at(name).methods;
                const auto at = declared.lower_bound(method);
                const bool known = prefix ? at != declared.end() && at->starts_with(method) : declared.count(method) != 0;
                EXPECT_TRUE(known) << name << " does not declare \"" << method << (prefix ? "...\"" : "\"")
                                   << ", which " << file << " calls";
            }
            ++checked;
        };
        for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator(); ++it) {
            if ((*it)[2].matched) {
                check((*it)[1], (*it)[2], (*it)[3].matched);
            } else {
                EXPECT_EQ(FORWARDING_CALLS.count({file, (*it)[1]}), 1u)
                    << file << " calls a method named by " << (*it)[4] << " on " << (*it)[1];
            }
        }
        for (auto it = std::sregex_iterator(text.begin(), text.end(), forwarded); it != std::sregex_iterator(); ++it)
            check((*it)[1], (*it)[2], false);
    }
    EXPECT_GT(checked, 100u);
}

namespace {

// The screens' own lists of the commands that read an argument, by the movie that sends them; every
// other movie's commands read none.
std::map<std::string, const qv::CommandArguments*> argumentLists()
{
    std::map<std::string, const qv::CommandArguments*> lists;
    for (const Handler& handler : HANDLERS) {
        if (handler.arguments == nullptr)
            continue;
        for (const std::string& movie : handler.movies)
            lists[movie] = handler.arguments;
    }
    return lists;
}

// What brings a screen to a state the player meets: a call the game makes, or a click of the player's.
struct ScreenStep {
    std::string method;
    std::string format;
    std::vector<platform::gui::Value> arguments;
    std::string click; // an element's id, clicked instead of a call
};

ScreenStep call(std::string method, std::string format, std::vector<platform::gui::Value> arguments)
{
    return {std::move(method), std::move(format), std::move(arguments), {}};
}

ScreenStep clickOf(std::string element) { return {{}, {}, {}, std::move(element)}; }

struct ScreenState {
    std::string movie;
    std::vector<ScreenStep> steps;
};

// The states of the screens that read arguments, as the game fills them and the player reaches them,
// each showing some of their buttons; together they show every button whose command reads one. Names
// hold commas and blanks, as players' names may.
std::vector<ScreenState> screenStates()
{
    std::vector<ScreenStep> profiles = {call("SetLanguage", "%d", {2}), call("AddProfile", "%ls, %d", {std::u16string(u"Smith, Ann"), 2}),
                                        call("AddProfile", "%ls, %d", {std::u16string(u"Bo"), 3})};
    for (std::int32_t language = 1; language <= 8; ++language)
        profiles.push_back(call("ShowLanguage", "%d, %d", {language, 1}));
    const auto then = [](std::vector<ScreenStep> steps, const std::vector<ScreenStep>& more) {
        steps.insert(steps.end(), more.begin(), more.end());
        return steps;
    };
    const std::vector<ScreenStep> options = {call("AddValidResolution", "%d, %d", {1024, 768}),
                                             call("AddValidAALevel", "%d", {4}), call("ShowOptions", "%d", {0})};
    return {
        {"PauseMenu.gfx",
         {call("NumberOfOpponents", "%d, %ls, %ls, %ls, %ls, %ls, %d",
               {5, std::u16string(u"Bea"), std::u16string(u"Cid, Jr"), std::u16string(u"Dee"), std::u16string(u"Eve"),
                std::u16string(u"Flo"), 5}),
          call("SetAddAIEnabled", "%d", {1}), call("PlayerRank", "%d", {0})}},
        {"Options.gfx", options},
        {"Options.gfx", then(options, {clickOf("tabSound")})},
        {"Options.gfx", then(options, {clickOf("tabInput")})},
        {"ProfileMenu.gfx", profiles},
        {"ProfileMenu.gfx", then(profiles, {clickOf("new")})},
        {"ProfileMenu.gfx", then(profiles, {call("ShowEditMenu", "%d", {0})})},
        // Back on the list after a profile was saved.
        {"ProfileMenu.gfx",
         then(profiles, {call("ShowEditMenu", "%d", {0}), call("DeSpawnCreateMenu", "", {}),
                         call("EditProfileFunction", "", {}), clickOf("back")})},
        {"ServerList.gfx",
         {call("AddGame", "%s,%d,%ls,%d,%d,%d,%d,%d,%f,%f",
               {std::string("127.0.0.1"), 29992, std::u16string(u"Smith, Ann's game"), 0, 1, 4, 0, 4, 0.0, 0.0})}},
        {"GameLobbyMenu.gfx",
         {call("IsHost", "%d", {1}), call("AddLocation", "%d", {0}), call("AddLocation", "%d", {1}),
          call("ActivateStartButton", "%d", {1})}},
        {"GameCreationSinglePlayer.gfx", {}},
        {"GameCreationMultiPlayer.gfx", {call("ValidServerName", "", {})}},
    };
}

// A fresh view of the movie at its authored size, brought to the state.
std::shared_ptr<platform::gui::MovieView> viewIn(const ScreenState& state)
{
    platform::gui::MovieData data = testsupport::parsedMovie((SOURCES / "data/gui" / state.movie).string());
    const std::int32_t width = data.width;
    const std::int32_t height = data.height;
    const auto definition = std::make_shared<platform::gui::MovieDef>(state.movie, std::move(data), nullptr, platform::gui::RenderConfig{});
    std::shared_ptr<platform::gui::MovieView> view = definition->createInstance(platform::gui::MovieDef::FirstFrame::RunNow);
    platform::gui::Viewport viewport;
    viewport.bufferWidth = viewport.width = width;
    viewport.bufferHeight = viewport.height = height;
    view->setViewport(viewport);
    for (const ScreenStep& step : state.steps) {
        if (step.click.empty()) {
            std::optional<std::u16string> result;
            EXPECT_TRUE(view->invoke(step.method, step.format, step.arguments, result)) << state.movie << " " << step.method;
            continue;
        }
        const auto& elements = view->definition().data().elements;
        const auto found = std::find_if(elements.begin(), elements.end(), [&](const auto& e) { return e.id == step.click; });
        EXPECT_NE(found, elements.end()) << step.click;
        if (found == elements.end())
            continue;
        const platform::gui::PixelRect rect = view->layout()[static_cast<std::size_t>(found - elements.begin())];
        testsupport::letButtonsStand(*view);
        platform::gui::InputEvent event;
        event.x = static_cast<std::int32_t>(rect.centreX());
        event.y = static_cast<std::int32_t>(rect.centreY());
        for (const auto type : {platform::gui::EventType::MouseMove, platform::gui::EventType::MouseDown,
                                platform::gui::EventType::MouseUp}) {
            event.type = type;
            view->handleEvent(event);
        }
    }
    view->clearRecords();
    return view;
}

} // namespace

// Every button of the shipped movies, pointed at and clicked as the player does (a list on its first
// row) in the states the player meets, sends an argument its screen reads, and so does every key,
// frame, click and method of theirs: a button whose screen refuses what it sends does nothing but log
// an error. Each button whose command reads an argument is pressed in some state, and each command a
// screen reads one with is sent by one of them.
TEST(MovieCommandsTest, EveryShippedButtonSendsAnArgumentItsScreenReads)
{
    std::map<std::string, std::set<std::string>> pressed;   // by movie, the elements pressed
    std::map<std::string, std::set<std::string>> sentWith;  // by movie, the commands sent
    const std::map<std::string, const qv::CommandArguments*> lists = argumentLists();
    for (const ScreenState& state : screenStates()) {
        const qv::CommandArguments& arguments = *lists.at(state.movie);
        const std::shared_ptr<platform::gui::MovieView> shown = viewIn(state);
        const auto& elements = shown->definition().data().elements;
        for (std::size_t i = 0; i < elements.size(); ++i) {
            const platform::gui::ElementDefinition& element = elements[i];
            if (element.command.command.empty() && element.hoverCommand.command.empty())
                continue;
            if (!shown->isShown(i))
                continue;
            const std::shared_ptr<platform::gui::MovieView> view = viewIn(state);
            SCOPED_TRACE(state.movie + " " + element.id);
            const platform::gui::PixelRect rect = view->layout()[i];
            const bool isList = element.kind == platform::gui::ElementKind::List;
            if (isList && view->rows(element.id).empty())
                continue;
            testsupport::letButtonsStand(*view);
            platform::gui::InputEvent event;
            event.x = static_cast<std::int32_t>(rect.centreX());
            event.y = static_cast<std::int32_t>(isList ? rect.y + static_cast<float>(element.rowHeight) / 2.0f : rect.centreY());
            for (const auto type : {platform::gui::EventType::MouseMove, platform::gui::EventType::MouseDown,
                                    platform::gui::EventType::MouseUp}) {
                event.type = type;
                view->handleEvent(event);
            }
            pressed[state.movie].insert(element.id);
            for (const auto& [command, argument] : view->sentCommands()) {
                if (command == platform::gui::MovieView::PLAY_SOUND_COMMAND)
                    continue;
                sentWith[state.movie].insert(command);
                EXPECT_TRUE(arguments.read(command, argument).has_value())
                    << element.id << " sends " << command << " \"" << argument << "\", which its screen refuses";
            }
        }
    }
    for (const auto& [movie, list] : lists) {
        SCOPED_TRACE(movie);
        const platform::gui::MovieData data = testsupport::parsedMovie((SOURCES / "data/gui" / movie).string());
        // A key the player presses, a frame the movie plays, a click or a method the game calls sends
        // a fixed argument.
        const auto fixed = [&](const std::string& what, const platform::gui::CommandDefinition& command) {
            if (command.command.empty())
                return;
            sentWith[movie].insert(command.command);
            EXPECT_TRUE(list->read(command.command, command.argument).has_value())
                << what << " sends " << command.command << " \"" << command.argument << "\", which its screen refuses";
        };
        for (const auto* commands : {&data.keyCommands, &data.frameCommands})
            for (const auto& [code, command] : *commands)
                fixed("key or frame " + std::to_string(code), command);
        for (const auto& click : data.clickCommands)
            fixed("a click", click.command);
        for (const auto& [method, definition] : data.methods)
            for (const auto& command : definition.sends)
                fixed("method " + method, command);
        for (const platform::gui::ElementDefinition& element : data.elements) {
            const bool reads = list->reads(element.command.command) || list->reads(element.hoverCommand.command);
            EXPECT_FALSE(reads && !pressed[movie].contains(element.id))
                << element.id << " sends a command that reads an argument, and no state shows it";
        }
        for (const qv::CommandArguments::Command& command : list->commands())
            EXPECT_TRUE(sentWith[movie].contains(command.name)) << "nothing of the movie sends " << command.name;
    }
}
