/*
 * Gives each protocol message a compile-time 32-bit id by hashing its name, and keeps the same
 * names as text in three arrays. A message therefore appears twice: as a constant, whose quoted
 * text alone decides the id, and as an array entry that nothing here ties to that constant. Both
 * places have to be edited together. The ids of the three groups share one number space, so no two
 * names in the namespace may hash to the same value.
 */
#pragma once

#include "engine/network/HashString.h"

#include <array>
#include <cstdint>
#include <string_view>

// The names of the game protocol's messages and their ids, the hash of each name. Nothing on the wire
// tells the three lists apart; they only group the names. A few names are kept although nothing sends
// or handles them, so that every id stays where peers expect it.
namespace qv::msg {

// The game list.
inline constexpr std::uint32_t Game_PlayerJoinAccepted = tamsic::network::hashString("Game_PlayerJoinAccepted");
// The id comes from the quoted text, not from the constant's identifier or its position. Moving a
// line or renaming the identifier leaves the protocol unchanged, while editing the text changes
// what is hashed, and peers built with the old text would no longer agree on the id.
inline constexpr std::uint32_t Game_PlayerJoined = tamsic::network::hashString("Game_PlayerJoined");
inline constexpr std::uint32_t Game_PlayerFullyConnected = tamsic::network::hashString("Game_PlayerFullyConnected");
inline constexpr std::uint32_t Game_PlayerLeft = tamsic::network::hashString("Game_PlayerLeft");
inline constexpr std::uint32_t Game_PlayerKickRequest = tamsic::network::hashString("Game_PlayerKickRequest");
inline constexpr std::uint32_t Game_PlayerKicked = tamsic::network::hashString("Game_PlayerKicked");
inline constexpr std::uint32_t Game_PlayerChangeCityRequest = tamsic::network::hashString("Game_PlayerChangeCityRequest");
// The names of a request and its outcome do not follow one mechanical rule: ChangeCityRequest
// pairs with ChangedCity, not with ChangeCity. Neither name can be formed by adding or cutting a
// suffix, so use the constants instead of composing names.
inline constexpr std::uint32_t Game_PlayerChangedCity = tamsic::network::hashString("Game_PlayerChangedCity");
inline constexpr std::uint32_t Game_PlayerChangeReadyRequest = tamsic::network::hashString("Game_PlayerChangeReadyRequest");
inline constexpr std::uint32_t Game_PlayerChangedReady = tamsic::network::hashString("Game_PlayerChangedReady");
inline constexpr std::uint32_t Game_PlayerBoardAction = tamsic::network::hashString("Game_PlayerBoardAction");
inline constexpr std::uint32_t Game_PlayerBoardAddStars = tamsic::network::hashString("Game_PlayerBoardAddStars");
inline constexpr std::uint32_t Game_AddPoisonBlock = tamsic::network::hashString("Game_AddPoisonBlock");
// This name and the next three share a long stem, but each is hashed as a whole. Their ids have no
// numeric relation to one another, so code cannot test for the group with a range or a prefix and
// has to compare with each constant.
inline constexpr std::uint32_t Game_PlayerResourceAbilityRequest = tamsic::network::hashString("Game_PlayerResourceAbilityRequest");
inline constexpr std::uint32_t Game_PlayerResourceAbilityStarted = tamsic::network::hashString("Game_PlayerResourceAbilityStarted");
inline constexpr std::uint32_t Game_PlayerResourceAbilityUpdate = tamsic::network::hashString("Game_PlayerResourceAbilityUpdate");
inline constexpr std::uint32_t Game_PlayerResourceAbilityEnded = tamsic::network::hashString("Game_PlayerResourceAbilityEnded");
inline constexpr std::uint32_t Game_MissileSystemUpdate = tamsic::network::hashString("Game_MissileSystemUpdate");
inline constexpr std::uint32_t Game_PlayerResourceUpdate = tamsic::network::hashString("Game_PlayerResourceUpdate");
inline constexpr std::uint32_t Game_PlayerHealthUpdate = tamsic::network::hashString("Game_PlayerHealthUpdate");
inline constexpr std::uint32_t Game_PlayerShieldUpdate = tamsic::network::hashString("Game_PlayerShieldUpdate");
inline constexpr std::uint32_t Game_PlayerFoeUpdate = tamsic::network::hashString("Game_PlayerFoeUpdate");
inline constexpr std::uint32_t Game_PlayerStateUpdate = tamsic::network::hashString("Game_PlayerStateUpdate");
inline constexpr std::uint32_t Game_PlayerLockBoard = tamsic::network::hashString("Game_PlayerLockBoard");
inline constexpr std::uint32_t Game_PlayerUnlockBoard = tamsic::network::hashString("Game_PlayerUnlockBoard");
inline constexpr std::uint32_t Game_StarRainStarted = tamsic::network::hashString("Game_StarRainStarted");
inline constexpr std::uint32_t Game_FoeRepairBonusStarted = tamsic::network::hashString("Game_FoeRepairBonusStarted");
inline constexpr std::uint32_t Game_GameRestartRequest = tamsic::network::hashString("Game_GameRestartRequest");
inline constexpr std::uint32_t Game_GameRestarted = tamsic::network::hashString("Game_GameRestarted");
inline constexpr std::uint32_t Game_GameRoundStartRequest = tamsic::network::hashString("Game_GameRoundStartRequest");
inline constexpr std::uint32_t Game_GameEnded = tamsic::network::hashString("Game_GameEnded");
inline constexpr std::uint32_t Game_GameRoundStarted = tamsic::network::hashString("Game_GameRoundStarted");
inline constexpr std::uint32_t Game_GameRoundEnded = tamsic::network::hashString("Game_GameRoundEnded");
// CountDown has a capital D here, while Game_DPChallengeCountdownUpdate below has a small one.
// Each spelling goes into the hash as written, and the array repeats it, so making them uniform
// would alter the hashed text.
inline constexpr std::uint32_t Game_GameRoundCountDownStarted = tamsic::network::hashString("Game_GameRoundCountDownStarted");
inline constexpr std::uint32_t Game_PostGameStarted = tamsic::network::hashString("Game_PostGameStarted");
inline constexpr std::uint32_t Game_PostGameUpdate = tamsic::network::hashString("Game_PostGameUpdate");
inline constexpr std::uint32_t Game_RoundProfileStats = tamsic::network::hashString("Game_RoundProfileStats");
inline constexpr std::uint32_t Game_DPChallengeStarted = tamsic::network::hashString("Game_DPChallengeStarted");
inline constexpr std::uint32_t Game_DPChallengeEnded = tamsic::network::hashString("Game_DPChallengeEnded");
// The Client suffix makes this a message of its own, with an id separate from that of
// Game_DPChallengeStarted. A handler registered for one id is not thereby registered for the
// other.
inline constexpr std::uint32_t Game_DPChallengeStartedClient = tamsic::network::hashString("Game_DPChallengeStartedClient");
inline constexpr std::uint32_t Game_DPChallengeMissionStarted = tamsic::network::hashString("Game_DPChallengeMissionStarted");
inline constexpr std::uint32_t Game_DPChallengeMissionCompleted = tamsic::network::hashString("Game_DPChallengeMissionCompleted");
inline constexpr std::uint32_t Game_DPChallengeMissionEnded = tamsic::network::hashString("Game_DPChallengeMissionEnded");
inline constexpr std::uint32_t Game_DPChallengeMissionPlayerCombo = tamsic::network::hashString("Game_DPChallengeMissionPlayerCombo");
inline constexpr std::uint32_t Game_DPChallengeCountdownUpdate = tamsic::network::hashString("Game_DPChallengeCountdownUpdate");
inline constexpr std::uint32_t Game_DPChallengeResourceAwardStarted = tamsic::network::hashString("Game_DPChallengeResourceAwardStarted");
inline constexpr std::uint32_t Game_DPChallengeEndWaitOver = tamsic::network::hashString("Game_DPChallengeEndWaitOver");
inline constexpr std::uint32_t Game_SuddenDeathStarted = tamsic::network::hashString("Game_SuddenDeathStarted");
// Like the challenge pair above, this differs from the name before it only by the suffix; choosing
// the wrong constant still compiles, since both are plain 32-bit integers.
inline constexpr std::uint32_t Game_SuddenDeathStartedClient = tamsic::network::hashString("Game_SuddenDeathStartedClient");
inline constexpr std::uint32_t Game_DebugMessage = tamsic::network::hashString("Game_DebugMessage");
inline constexpr std::uint32_t Game_ChatMessage = tamsic::network::hashString("Game_ChatMessage");
inline constexpr std::uint32_t Game_SpectateStateUpdate = tamsic::network::hashString("Game_SpectateStateUpdate");
inline constexpr std::uint32_t Game_AddBotInGame = tamsic::network::hashString("Game_AddBotInGame");
// The prefix does not decide the group: this name begins with Puzzle_ yet belongs to the game list
// and stands in its array at index 53. Code that picks game messages by the Game_ prefix would
// miss it.
inline constexpr std::uint32_t Puzzle_Boost_Restarted = tamsic::network::hashString("Puzzle_Boost_Restarted");
// Last of the 55 constants, at index 54 of the array. Adding a message takes three edits: the
// constant, its text in the array, and the array size, here from 55 to 56.
inline constexpr std::uint32_t Game_MaxNumPlayersChanged = tamsic::network::hashString("Game_MaxNumPlayersChanged");

// The names stand in the same order as the constants above. The size is written out, so one name
// too many does not compile, but one too few does: the remaining entry becomes an empty view. The
// views point to string literals, which last for the whole run, so they can be copied freely.
inline constexpr std::array<std::string_view, 55> GAME_MESSAGE_NAMES = {
    "Game_PlayerJoinAccepted",
    "Game_PlayerJoined",
    "Game_PlayerFullyConnected",
    "Game_PlayerLeft",
    "Game_PlayerKickRequest",
    "Game_PlayerKicked",
    "Game_PlayerChangeCityRequest",
    "Game_PlayerChangedCity",
    "Game_PlayerChangeReadyRequest",
    "Game_PlayerChangedReady",
    "Game_PlayerBoardAction",
    "Game_PlayerBoardAddStars",
    "Game_AddPoisonBlock",
    "Game_PlayerResourceAbilityRequest",
    "Game_PlayerResourceAbilityStarted",
    "Game_PlayerResourceAbilityUpdate",
    "Game_PlayerResourceAbilityEnded",
    "Game_MissileSystemUpdate",
    "Game_PlayerResourceUpdate",
    "Game_PlayerHealthUpdate",
    "Game_PlayerShieldUpdate",
    "Game_PlayerFoeUpdate",
    "Game_PlayerStateUpdate",
    "Game_PlayerLockBoard",
    "Game_PlayerUnlockBoard",
    "Game_StarRainStarted",
    "Game_FoeRepairBonusStarted",
    "Game_GameRestartRequest",
    "Game_GameRestarted",
    "Game_GameRoundStartRequest",
    "Game_GameEnded",
    "Game_GameRoundStarted",
    "Game_GameRoundEnded",
    "Game_GameRoundCountDownStarted",
    "Game_PostGameStarted",
    "Game_PostGameUpdate",
    "Game_RoundProfileStats",
    "Game_DPChallengeStarted",
    "Game_DPChallengeEnded",
    "Game_DPChallengeStartedClient",
    "Game_DPChallengeMissionStarted",
    "Game_DPChallengeMissionCompleted",
    "Game_DPChallengeMissionEnded",
    "Game_DPChallengeMissionPlayerCombo",
    "Game_DPChallengeCountdownUpdate",
    "Game_DPChallengeResourceAwardStarted",
    "Game_DPChallengeEndWaitOver",
    "Game_SuddenDeathStarted",
    "Game_SuddenDeathStartedClient",
    "Game_DebugMessage",
    "Game_ChatMessage",
    "Game_SpectateStateUpdate",
    "Game_AddBotInGame",
    "Puzzle_Boost_Restarted",
    "Game_MaxNumPlayersChanged",
};

// The deathmatch list.
inline constexpr std::uint32_t Game_DeathmatchTimerStarted = tamsic::network::hashString("Game_DeathmatchTimerStarted");
// These ids are made by the same hash as the game list, so a new name here must also differ in
// hash from the names in the other two groups.
inline constexpr std::uint32_t Game_DeathmatchPlayerRespawned = tamsic::network::hashString("Game_DeathmatchPlayerRespawned");
inline constexpr std::uint32_t Game_DeathmatchPlayerKill = tamsic::network::hashString("Game_DeathmatchPlayerKill");
inline constexpr std::uint32_t Game_DeathmatchAutorespawnTimerUpdate = tamsic::network::hashString("Game_DeathmatchAutorespawnTimerUpdate");

// Same order as the four constants above, with the same need to raise the size when a name is
// added.
inline constexpr std::array<std::string_view, 4> DEATHMATCH_MESSAGE_NAMES = {
    "Game_DeathmatchTimerStarted",
    "Game_DeathmatchPlayerRespawned",
    "Game_DeathmatchPlayerKill",
    "Game_DeathmatchAutorespawnTimerUpdate",
};

// The tutorial list.
inline constexpr std::uint32_t Tutorial_StateUpdate = tamsic::network::hashString("Tutorial_StateUpdate");
// The word Tutorial occurs twice in the text, as prefix and as ending; both are part of what is
// hashed.
inline constexpr std::uint32_t Tutorial_ContinueTutorial = tamsic::network::hashString("Tutorial_ContinueTutorial");
inline constexpr std::uint32_t Tutorial_PauseTutorial = tamsic::network::hashString("Tutorial_PauseTutorial");

// With these three the arrays hold 55 + 4 + 3 = 62 names. A check for colliding ids has to cover
// all of them together, since a check within each array would miss a clash between groups.
inline constexpr std::array<std::string_view, 3> TUTORIAL_MESSAGE_NAMES = {
    "Tutorial_StateUpdate",
    "Tutorial_ContinueTutorial",
    "Tutorial_PauseTutorial",
};

} // namespace qv::msg
