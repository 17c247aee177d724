/*
 * Three macro lists hold the message names, and each list is expanded twice below: once into a
 * constant per name and once into a table of its names. A list takes the macro to apply as its
 * argument and puts nothing between its entries, so that macro has to bring whatever separates or
 * ends them. Constant and table grow out of the same entry, so they cannot drift apart. A name
 * added after the last entry needs a backslash on the line before it, or the list ends early.
 * Payload records take their ID from these constants at compile time.
 */
#pragma once

#include "engine/network/MessageName.h"

#include <array>

// The game protocol's messages, each listed once; the id constants (named as the messages) and the
// tables of names and ids come from these lists. Nothing on the wire tells the three lists apart;
// they only group the names. A few names are kept although nothing sends or handles them, so that
// every id stays where peers expect it.

// The game list.
#define QV_GAME_MESSAGES(X)                        \
    X(Game_PlayerJoinAccepted)                     \
    X(Game_PlayerJoined)                           \
    X(Game_PlayerFullyConnected)                   \
    X(Game_PlayerLeft)                             \
    X(Game_PlayerKickRequest)                      \
    X(Game_PlayerKicked)                           \
    X(Game_PlayerChangeCityRequest)                \
    X(Game_PlayerChangedCity)                      \
    X(Game_PlayerChangeReadyRequest)               \
    X(Game_PlayerChangedReady)                     \
    X(Game_PlayerBoardAction)                      \
    X(Game_PlayerBoardAddStars)                    \
    X(Game_AddPoisonBlock)                         \
    X(Game_PlayerResourceAbilityRequest)           \
    X(Game_PlayerResourceAbilityStarted)           \
    X(Game_PlayerResourceAbilityUpdate)            \
    X(Game_PlayerResourceAbilityEnded)             \
    X(Game_MissileSystemUpdate)                    \
    X(Game_PlayerResourceUpdate)                   \
    X(Game_PlayerHealthUpdate)                     \
    X(Game_PlayerShieldUpdate)                     \
    X(Game_PlayerFoeUpdate)                        \
    X(Game_PlayerStateUpdate)                      \
    X(Game_PlayerLockBoard)                        \
    X(Game_PlayerUnlockBoard)                      \
    X(Game_StarRainStarted)                        \
    X(Game_FoeRepairBonusStarted)                  \
    X(Game_GameRestartRequest)                     \
    X(Game_GameRestarted)                          \
    X(Game_GameRoundStartRequest)                  \
    X(Game_GameEnded)                              \
    X(Game_GameRoundStarted)                       \
    X(Game_GameRoundEnded)                         \
    X(Game_GameRoundCountDownStarted)              \
    X(Game_PostGameStarted)                        \
    X(Game_PostGameUpdate)                         \
    X(Game_RoundProfileStats)                      \
    X(Game_DPChallengeStarted)                     \
    X(Game_DPChallengeEnded)                       \
    X(Game_DPChallengeStartedClient)               \
    X(Game_DPChallengeEntryRefused)                \
    X(Game_DPChallengeMissionStarted)              \
    X(Game_DPChallengeMissionCompleted)            \
    X(Game_DPChallengeMissionEnded)                \
    X(Game_DPChallengeMissionPlayerCombo)          \
    X(Game_DPChallengeCountdownUpdate)             \
    X(Game_DPChallengeResourceAwardStarted)        \
    X(Game_DPChallengeEndWaitOver)                 \
    X(Game_SuddenDeathStarted)                     \
    X(Game_SuddenDeathStartedClient)               \
    X(Game_DebugMessage)                           \
    X(Game_ChatMessage)                            \
    X(Game_SpectateStateUpdate)                    \
    X(Game_AddBotInGame)                           \
    X(Puzzle_Boost_Restarted)                      \
    X(Game_MaxNumPlayersChanged)

// The deathmatch list.
#define QV_DEATHMATCH_MESSAGES(X)                   \
    X(Game_DeathmatchTimerStarted)                  \
    X(Game_DeathmatchPlayerRespawned)               \
    X(Game_DeathmatchPlayerKill)                    \
    X(Game_DeathmatchAutorespawnTimerUpdate)

// The tutorial list.
#define QV_TUTORIAL_MESSAGES(X)         \
    X(Tutorial_StateUpdate)             \
    X(Tutorial_ContinueTutorial)        \
    X(Tutorial_PauseTutorial)

namespace qv::msg {

// The three expansions declare their constants straight into qv::msg, so the lists share one set
// of names: the same name in two lists would be a redefinition and fail to compile. A prefix does
// not tell which list a name stands in: Game_DeathmatchPlayerKill is in the deathmatch list,
// Puzzle_Boost_Restarted in the game list.
QV_GAME_MESSAGES(TAMSIC_MESSAGE_ID)
QV_DEATHMATCH_MESSAGES(TAMSIC_MESSAGE_ID)
QV_TUTORIAL_MESSAGES(TAMSIC_MESSAGE_ID)

inline constexpr std::array GAME_MESSAGES = {QV_GAME_MESSAGES(TAMSIC_MESSAGE_NAME)};
// The element type and the length are deduced from the entries, so no count has to be kept: four
// names here give a table of four, in list order, with Game_DeathmatchTimerStarted at index 0.
inline constexpr std::array DEATHMATCH_MESSAGES = {QV_DEATHMATCH_MESSAGES(TAMSIC_MESSAGE_NAME)};
// Deduction needs at least one entry, so a list can shrink but not become empty.
inline constexpr std::array TUTORIAL_MESSAGES = {QV_TUTORIAL_MESSAGES(TAMSIC_MESSAGE_NAME)};

} // namespace qv::msg
