/*
 * Builds a hosted game's name from a translated pattern, putting the player's name where "{0}"
 * stands. A name the player chose comes first; a built one that checkPlayerName refuses gives way
 * to the bare player name.
 */
#include "game/frontend/HostedGameName.h"

#include "engine/core/TextConversion.h"
#include "engine/gui/GUISystem.h"
#include "game/context/GameContext.h"
#include "game/profile/PlayerProfile.h"
#include "game/profile/PlayerProfileFiles.h"
#include "platform/gui/Loader.h"
#include "platform/gui/Translator.h"

namespace qv {

namespace {

const std::wstring NAME_PLACE = L"{0}";

// The default's pattern in the menus' language; English where no translation gives one.
std::wstring defaultPattern(const GameContext& context)
{
    std::u16string translated;
    platform::gui::Translator* const translator =
        context.m_guiSystem != nullptr ? context.m_guiSystem->getLoader().getTranslator().get() : nullptr;
    if (translator != nullptr && translator->translate(translated, u"$HostGame_DefaultName")) {
        std::wstring pattern = tamsic::util::fromUtf16(translated);
        // A translation without "{0}" is passed over for the English pattern: defaultGameName
        // replaces at the found position unchecked, and npos would make replace() throw.
        if (pattern.find(NAME_PLACE) != std::wstring::npos)
            return pattern;
    }
    return NAME_PLACE + L"'s game";
}

} // namespace

std::wstring defaultGameName(const std::wstring& playerName, const GameContext& context)
{
    std::wstring name = defaultPattern(context);
    // Only the first "{0}" is replaced: "{0}'s game" with Ann gives "Ann's game".
    name.replace(name.find(NAME_PLACE), NAME_PLACE.size(), playerName);
    return checkPlayerName(name, GAME_NAME_MAX_LENGTH) == 0 ? name : playerName;
}

std::wstring hostedGameName(const PlayerProfile& profile, const GameContext& context)
{
    return profile.getGameName().empty() ? defaultGameName(profile.getName(), context) : profile.getGameName();
}

} // namespace qv
