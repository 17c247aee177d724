#pragma once

#include "engine/media/SoundEvent.h"
#include "engine/core/Timer.h"
#include "game/client/modes/DefaultGameModeClient.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qv {

struct ContinueTutorialPayload;
struct PauseTutorialPayload;
struct TutorialStateUpdatePayload;

// The client of the tutorial: one human against the tutorial bot. The basics movie walks the player
// through numbered steps, the ability encyclopedia follows the abilities he used; every step is
// reported to the host, the host's tutorial messages are answered, the bot's city talks as a robot,
// and the board is shaped for the lessons (stars kept, explosions held off at one step). The robot
// talks while his speech bubble is on screen: a page the movies open starts him, and he falls silent
// when the screen goes dark, when the encyclopedia closes and under the pause menu, which the
// bubbles are not drawn under.
class TutorialGameModeClient : public DefaultGameModeClient {
public:
    static constexpr float BLACKSCREEN_TIME = 1.5f;
    static constexpr float STAR_STEP_TIME = 3.0f;
    static constexpr std::int32_t TUTORIAL_MUSIC_CUE = 10;
    static constexpr std::uint8_t NO_BOT = 0xFF;

    // The part the tutorial starts in: the basic lessons, or the abilities.
    enum class Part : std::uint8_t { Basics, Abilities };

    // The resources outlive the mode: its systems lease from them.
    TutorialGameModeClient(GameContext& context, ClientModeResources& resources, GameView& gameView, PuzzleModel& puzzleModel,
        PuzzleController* controller, PuzzleView& puzzleView, const GameSettingsRecord& settings,
        PlayerProfile* profile, Part part);
    ~TutorialGameModeClient() override;

    bool canStart() override;
    GameModeType getGameModeType() const override { return GameModeType::Tutorial; }
    void createStats() override;
    void onRoundCountdownFinished() override;
    bool updateClient(float dt) override;
    void onPauseChanged(bool paused) override;
    void onPlayerJoined(Player& player) override;
    void onPlayerResourceChanged(Player& player, ResourceKind kind, std::int32_t delta) override;

    // The encyclopedia's page of an ability type: (type + 9) mod 12 for 0..11, else -1.
    static std::int32_t abilityTypeToGuiIndex(std::int32_t type);

    void setTutorialState(std::int32_t step);
    bool isTutorialPaused() const { return m_pausedByServer; }
    // From the first star of step 9 until 3 s into step 10 the board's explosions are held off; the
    // play state asks before it lets the controls explode the board.
    bool areExplosionsHeld() const { return m_explosionsHeld; }
    std::int32_t getStep() const { return m_step; }
    bool isAbilityPart() const { return m_abilityPart; }
    bool isTalking() const { return m_talking; }
    std::int32_t getControllerType() const { return m_controllerType; }
    const std::shared_ptr<tamsic::gui::GUI>& getBasicsMovie() const { return m_basicsMovie; }
    const std::shared_ptr<tamsic::gui::GUI>& getEncyclopediaMovie() const { return m_encyclopediaMovie; }
    const std::shared_ptr<tamsic::gui::GUI>& getProgressMovie() const { return m_progressMovie; }

private:
    void loadGUIs();
    void onTutorialCommand(tamsic::gui::GUI* movie, const std::string& command);
    void onContinueTutorial(const ContinueTutorialPayload& next);
    void onPauseTutorial(const PauseTutorialPayload& pause);
    void onTutorialStateUpdate(const TutorialStateUpdatePayload& update);
    // Whether the basics movie repeats the lesson just shown or goes on to the next one.
    enum class Lesson : std::uint8_t { Continue, Redo };
    void redoTutorialBasic(Lesson lesson);
    void startRobotTalk();
    void stopRobotTalk();
    void onStarAdded();
    void showEncyclopedia();
    City* botCity() const;

    std::shared_ptr<tamsic::gui::GUI> m_basicsMovie;
    std::shared_ptr<tamsic::gui::GUI> m_encyclopediaMovie;
    std::shared_ptr<tamsic::gui::GUI> m_progressMovie;
    tamsic::gui::GUI* m_speechBubble = nullptr;
    std::int32_t m_step = 0;
    bool m_abilityPart;
    bool m_pausedByServer = false;
    bool m_talking = false;
    bool m_wasTalkingWhenPaused = false;
    std::uint8_t m_botId = NO_BOT;
    tamsic::media::SoundEvent m_robotTalk;
    std::int32_t m_controllerType = 0;
    tamsic::util::Timer m_blackscreenTimer{BLACKSCREEN_TIME};
    tamsic::util::Timer m_starStepTimer{STAR_STEP_TIME};
    std::int32_t m_attackResource = 0;
    bool m_botKilled = false;
    bool m_encyclopediaEnded = false;
    bool m_abilityCompleted = false;
    bool m_step14Reached = false;
    bool m_explosionsHeld = false;
};

} // namespace qv
