// The profile menu of MenuView: choosing, adding, editing and removing player profiles.
#include "game/frontend/MenuView.h"

#include "engine/core/Log.h"
#include "engine/gui/GUI.h"
#include "game/context/GameContext.h"
#include "game/context/Language.h"
#include "game/frontend/MenuText.h"
#include "game/frontend/PopupNumber.h"
#include "game/profile/PlayerProfile.h"
#include "game/profile/PlayerProfileFiles.h"
#include "game/ui/PopupSystem.h"

#include <algorithm>

namespace qv {

using tamsic::gui::GUI;
using tamsic::util::log;
using tamsic::util::LogLevel;

namespace {

// A profile that is not on disk would be gone at the next start: the player hears of it at once.
void tellNotSaved(PopupSystem* popups, const char* prefix, const std::wstring& name)
{
    if (popups != nullptr)
        popups->show(POPUP_PROFILE_NOT_SAVED, {});
    log(LogLevel::Error, prefix, name, ". It could not be saved.");
}

} // namespace

bool MenuView::isProfileIndex(std::int32_t index) const
{
    return index >= 0 && index < static_cast<std::int32_t>(m_profiles.size());
}

bool MenuView::isDefaultPlayerName(const std::wstring& name) const
{
    return std::any_of(m_defaultPlayerNames.begin(), m_defaultPlayerNames.end(),
                       [&name](const auto& entry) { return entry.second == name; });
}

bool MenuView::refuseName(const std::wstring& name, const std::string& prefix)
{
    int popup = 0;
    const char* reason = "";
    switch (checkPlayerName(name, PLAYER_NAME_MAX_LENGTH)) {
    case 0:
        break;
    case 1:
        popup = POPUP_PROFILE_NAME_TOO_SHORT;
        reason = ". Name too short.";
        break;
    case 2:
        popup = POPUP_PROFILE_NAME_TOO_LONG;
        reason = ". Name too long.";
        break;
    case 5:
        popup = POPUP_PROFILE_NAME_NO_LETTERS;
        reason = ". No letters.";
        break;
    default:
        return true;
    }
    // A character no file name or profile keeps: the save would refuse it, and the player would be told
    // his profiles' folder failed.
    if (popup == 0 && !isStorableName(name)) {
        popup = POPUP_PROFILE_NAME_REFUSED;
        reason = ". Name holds a character a player name cannot have.";
    }
    if (popup == 0 && isDefaultPlayerName(name)) {
        popup = POPUP_DEFAULT_NAME;
        reason = ". Name is not changed";
    }
    if (popup == 0)
        return false;
    if (m_context->m_popupSystem)
        m_context->m_popupSystem->show(popup, {});
    // The untouched default name reads the same from both commands.
    log(LogLevel::Error, popup == POPUP_DEFAULT_NAME ? std::string("Cannot add profile: ") : prefix, name, reason);
    return true;
}

const ScreenCommands<MenuView>& MenuView::profileCommands()
{
    using Field = CommandArguments::Field;
    using Call = ScreenCommands<MenuView>::Call;
    // A language that is no number reads as none (0), which the commands refuse with their own lines.
    // An edit names the profile, its language and the one picked.
    static const std::vector<Field> edit = {Field::whole(), Field::whole().orElse(0), Field::whole().orElse(0)};
    static const ScreenCommands<MenuView> commands(
        "MenuView",
        {// A row's name follows its number: a name may hold commas of its own.
         {.name = "ProfileChoosen",
          .fields = {Field::whole(), Field::rest()},
          .handler = [](MenuView& menu, const Call& call) { menu.selectProfile(call.values.whole(0)); },
          .trace = "Choose profile ",
          .refusal = CommandArguments::Refusal::error("Invalid choose profile gui command: ")},
         {.name = "RemoveProfile",
          .fields = {Field::whole()},
          .handler = [](MenuView& menu, const Call& call) { menu.removeProfile(call.values.whole(0)); },
          .trace = "Removing profile: "},
         {.name = "AddProfile",
          .fields = {Field::whole().orElse(0)},
          .handler = [](MenuView& menu, const Call& call) {
              menu.addProfile(menu.profileSender(call), call.values.whole(0));
          }},
         {.name = "EnterEditMenu",
          .fields = {Field::whole()},
          .handler = [](MenuView& menu, const Call& call) {
              log(LogLevel::Trace, "EnterEditMenu");
              menu.showEditMenu(call.values.whole(0));
          }},
         {.name = "EditProfile",
          .fields = edit,
          .handler = [](MenuView& menu, const Call& call) {
              menu.editProfile(menu.profileSender(call), readProfileEdit(call.values));
          },
          .trace = "Changing profile details: "},
         {.name = "PlayProfile",
          .fields = edit,
          .handler = [](MenuView& menu, const Call& call) {
              menu.playProfile(menu.profileSender(call), readProfileEdit(call.values));
          },
          .trace = "Play profile: "},
         // The language picked, the profile edited (-1 none), whether the panel that makes one is open.
         {.name = "SetLanguage",
          .fields = {Field::whole().orElse(0), Field::whole().orElse(-1), Field::flag().orElse(0)},
          .handler = [](MenuView& menu, const Call& call) {
              menu.setProfileLanguage(call.values.whole(0), call.values.whole(1), call.values.flag(2));
          }}});
    return commands;
}

void MenuView::onProfileMenuCommand(GUI* gui, const std::string& command, const std::string& argument)
{
    if (profileCommands().run(*this, gui, command, argument))
        return;
    if (command == "Quit") {
        m_profileMovie->hide(tamsic::gui::HiddenMovie::Stops);
        stopMusic();
        m_quitRequested.emit(QuitTiming::NextUpdate);
    }
}

GUI& MenuView::profileSender(const ScreenCommands<MenuView>::Call& call) const
{
    return call.sender != nullptr ? *call.sender : *m_profileMovie;
}

MenuView::ProfileEdit MenuView::readProfileEdit(const CommandArguments::Values& values)
{
    return {.index = values.whole(0), .newLanguage = values.whole(2)};
}

void MenuView::selectProfile(std::int32_t index)
{
    if (!isProfileIndex(index))
        return;
    m_selectedProfile = index;
    PlayerProfile& profile = *m_profiles[static_cast<std::size_t>(index)];
    if (m_pickedLanguage != 0 && m_pickedLanguage != profile.getLanguage())
        giveProfileLanguage(profile, m_pickedLanguage);
    m_pickedLanguage = 0;
    // The game speaks the chosen player's language.
    const std::int32_t language = profile.getLanguage();
    if (language >= 1 && language <= LANGUAGE_COUNT) {
        m_language = language;
        setLanguage(language);
    }
    m_profileMovie->hide(tamsic::gui::HiddenMovie::Stops);
    showMainMenu();
    playMusic(m_menuMusic, THEME_MUSIC);
}

void MenuView::giveProfileLanguage(PlayerProfile& profile, std::int32_t language)
{
    profile.setLanguage(language);
    log(LogLevel::Trace, "Profile ", profile.getName(), " takes the language picked: ", language);
    // Written over its own file: only the language changes.
    if (!savePlayerProfile(profile))
        tellNotSaved(m_context->m_popupSystem.get(), "Cannot change profile: ", profile.getName());
}

// Play on a profile's panel keeps what the player typed and picked there: leaving it for the game
// must not quietly drop a language he chose. A change is saved as Save saves it, so a name Save
// would refuse keeps him on the panel with its popup; a profile left as it was plays without a write,
// so a folder that cannot be written never stops him playing.
void MenuView::playProfile(GUI& gui, const ProfileEdit& edit)
{
    if (!isProfileIndex(edit.index))
        return;
    if (isEditUnsaved(gui, *m_profiles[static_cast<std::size_t>(edit.index)], edit.newLanguage) && !editProfile(gui, edit))
        return;
    // The panel's language is the last word, over one picked on the list before it opened.
    m_pickedLanguage = 0;
    selectProfile(edit.index);
}

bool MenuView::isEditUnsaved(GUI& gui, const PlayerProfile& profile, std::int32_t newLanguage) const
{
    if (newLanguage != profile.getLanguage())
        return true;
    std::wstring typed;
    return gui.invokeMethodString("GetProfileName", typed, "") && menutext::cleanTypedName(typed) != profile.getName();
}

void MenuView::removeProfile(std::int32_t index)
{
    m_profilePendingRemoval = index;
    // The popup names the profile, so the player sees which one goes.
    if (isProfileIndex(index) && m_context->m_popupSystem)
        m_context->m_popupSystem->show(
            POPUP_CONFIRM_REMOVAL,
            [this](PopupSystem::Response response) { onRemoveProfileConfirmed(static_cast<std::int32_t>(response)); },
            m_profiles[static_cast<std::size_t>(index)]->getName());
}

void MenuView::onRemoveProfileConfirmed(std::int32_t response)
{
    // The list may have changed while the popup was up: the index must still name a profile.
    if (response != static_cast<std::int32_t>(PopupSystem::Response::Ok) || !isProfileIndex(m_profilePendingRemoval))
        return;
    const std::int32_t removed = m_profilePendingRemoval;
    const std::shared_ptr<PlayerProfile> profile = m_profiles[static_cast<std::size_t>(removed)];
    const std::wstring name = profile->getName();
    deletePlayerProfile(*profile);
    m_profiles.erase(m_profiles.begin() + removed);
    // The selection follows its own profile, and goes with it.
    if (m_selectedProfile == removed)
        m_selectedProfile = -1;
    else if (m_selectedProfile > removed)
        --m_selectedProfile;
    m_profileMovie->invokeMethod("RemoveProfile", "%ls", name);
    m_profilePendingRemoval = -1;
}

bool MenuView::isProfileNameTaken(const std::wstring& name) const
{
    return std::any_of(m_profiles.begin(), m_profiles.end(), [&name](const auto& profile) { return profile->getName() == name; })
        || std::find(m_unreadableProfiles.begin(), m_unreadableProfiles.end(), name) != m_unreadableProfiles.end();
}

void MenuView::addProfile(GUI& gui, std::int32_t language)
{
    log(LogLevel::Trace, "AddProfile");
    std::wstring typed;
    if (!gui.invokeMethodString("GetProfileName", typed, ""))
        return;
    const std::wstring name = menutext::cleanTypedName(typed);
    if (refuseName(name, "Cannot add profile: "))
        return;
    log(LogLevel::Trace, "Adding profile: ", name);
    if (language == 0) {
        log(LogLevel::Error, "Cannot add profile: ", name, ". Invalid country");
        return;
    }
    if (isProfileNameTaken(name)) {
        if (m_context->m_popupSystem)
            m_context->m_popupSystem->show(POPUP_PROFILE_NAME_TAKEN, {});
        log(LogLevel::Error, "Cannot add profile: ", name, ". It already exists...");
        return;
    }
    auto profile = std::make_shared<PlayerProfile>(name, language);
    if (!savePlayerProfile(*profile)) {
        tellNotSaved(m_context->m_popupSystem.get(), "Cannot add profile: ", name);
        return;
    }
    m_profiles.push_back(profile);
    addProfileRow(*profile);
    // The new profile took the pick: a profile chosen after it keeps its own language.
    m_pickedLanguage = 0;
    showEditMenu(static_cast<std::int32_t>(m_profiles.size()) - 1);
    // The panel that opens is the same as Edit's: without a word the player cannot tell it was made.
    m_profileMovie->invokeMethod("ShowProfileMade", "");
}

// A language picked on the list stays the menu's and is the one the panel offers the profile.
void MenuView::showEditMenu(std::int32_t index)
{
    if (!isProfileIndex(index))
        return;
    refreshProfileMenu(m_pickedLanguage != 0 ? m_pickedLanguage : m_profiles[static_cast<std::size_t>(index)]->getLanguage());
    m_profileMovie->invokeMethod("ShowEditMenu", "%d", index);
}

bool MenuView::editProfile(GUI& gui, const ProfileEdit& edit)
{
    const std::int32_t index = edit.index;
    const std::int32_t newLanguage = edit.newLanguage;
    std::wstring typed;
    if (!gui.invokeMethodString("GetProfileName", typed, ""))
        return false;
    const std::wstring name = menutext::cleanTypedName(typed);
    if (index == static_cast<std::int32_t>(m_profiles.size())) {
        log(LogLevel::Error, "Cannot change profile: ", index, ". Old profile does not exist.");
        return false;
    }
    if (!isProfileIndex(index))
        return false;
    if (refuseName(name, "Cannot edit profile: "))
        return false;
    gui.invokeMethod("DeSpawnCreateMenu", "");
    if (newLanguage == 0) {
        log(LogLevel::Error, "Cannot change profile: ", 0, ". Invalid language.");
        return false;
    }
    PlayerProfile& profile = *m_profiles[static_cast<std::size_t>(index)];
    const std::wstring currentName = profile.getName();
    const std::int32_t currentLanguage = profile.getLanguage();
    if (name != currentName && isProfileNameTaken(name)) {
        if (m_context->m_popupSystem)
            m_context->m_popupSystem->show(POPUP_PROFILE_NAME_TAKEN, {});
        log(LogLevel::Error, "Cannot change profile: ", currentName, ". New name already taken.");
        return false;
    }
    profile.setName(name);
    profile.setLanguage(newLanguage);
    if (!replacePlayerProfile(profile)) {
        profile.setName(currentName);
        profile.setLanguage(currentLanguage);
        tellNotSaved(m_context->m_popupSystem.get(), "Cannot change profile: ", currentName);
        return false;
    }
    // The panel's language is the profile's now, whatever was picked on the list before.
    m_pickedLanguage = 0;
    gui.invokeMethod("EditProfileFunction", "");
    refreshProfileMenu(newLanguage);
    gui.invokeMethod("ShowEditMenu", "%d", index);
    return true;
}

void MenuView::setProfileLanguage(std::int32_t language, std::int32_t editedIndex, bool createPanelOpen)
{
    std::wstring typed;
    if (!m_profileMovie->invokeMethodString("GetProfileName", typed, ""))
        return;
    refreshProfileMenu(language);
    if (language >= 1 && language <= LANGUAGE_COUNT)
        m_pickedLanguage = language;
    std::wstring name = typed;
    if (isDefaultPlayerName(typed)) {
        const auto found = m_defaultPlayerNames.find(language);
        name = found != m_defaultPlayerNames.end() ? found->second : std::wstring();
    }
    m_profileMovie->invokeMethod("ResetProfileMenu", "%d, %d, %ls", createPanelOpen ? 1 : 0, editedIndex, name);
    m_profileMovie->invokeMethod("SetLanguage", "%d", language);
}

void MenuView::addProfileRow(const PlayerProfile& profile)
{
    m_profileMovie->invokeMethod("AddProfile", "%ls, %d", profile.getName(), profile.getLanguage());
}

} // namespace qv
