/*
 * Keeps the local player's radar of incoming missiles and drives the GUI movie that draws it. The
 * host's ability messages enter through the onAbility handlers, which turn missile updates into
 * entries keyed by missile id and radar jams into a movie flag and a sound. update then advances
 * the entries between messages and shows those whose delay has run out. Without a movie the
 * handlers and update do nothing, and the helpers they call rely on that check having been made.
 */
#include "game/client/abilityvisuals/TargetingSystem.h"

#include "engine/media/SoundSystem.h"
#include "engine/core/ConfigFile.h"
#include "engine/core/Log.h"
#include "engine/gui/GUI.h"
#include "engine/gui/GUISystem.h"
#include "game/client/abilityvisuals/AbilityClientContext.h"
#include "game/client/abilityvisuals/MissilePools.h"
#include "game/shared/AbilityPlayersRecord.h"
#include "game/shared/AbilityTargetRecord.h"
#include "game/shared/CityId.h"
#include "game/shared/Player.h"
#include "game/shared/ResourceAbilityType.h"
#include "game/shared/RuleSetting.h"
#include "game/shared/TimedAbilityStartedRecord.h"

namespace qv {

TargetingSystem::TargetingSystem(AbilityClientContext& context) : m_context(context)
{
    tamsic::gui::GUISystem* const gui = context.getGuiSystem();
    if (gui != nullptr)
        m_movie = gui->loadGUI(MOVIE, tamsic::gui::AspectMode::Keep);
    if (m_movie) {
        readSlidePosition();
        layoutMovie();
        m_movie->hide(tamsic::gui::HiddenMovie::Runs);
        m_connections.push_back(
            gui->screenResized.connect([this](const tamsic::graphics::RenderMode&) { layoutMovie(); }));
    }
    m_slySubDelay = readRuleSetting(context.getRules(), "CitySkillSlySubTargetingSystemDelayTime",
                                          DEFAULT_SLY_SUB_DELAY, SettingRange::Positive);
    // Switching between mouse and gamepad changes the slide position, so it is read again with the
    // input settings.
    m_connections.push_back(context.inputSettingsChanged().connect([this] { readSlidePosition(); }));
    if (Player* const local = context.getLocalPlayer())
        m_connections.push_back(local->resourceChanged.connect(this, &TargetingSystem::onResourcesChanged));
}

TargetingSystem::~TargetingSystem()
{
    // stop still talks to the movie and the sound, so it comes before the connections are dropped.
    stop();
    m_connections.clear();
}

void TargetingSystem::layoutMovie() { m_movie->setSize(1.0f, 1.0f); }

void TargetingSystem::readSlidePosition()
{
    const tamsic::util::ConfigFile& rules = m_context.getRules();
    m_slidePosition = m_context.isMouseControllerDisabled() ? rules.getValue("RadarGamepadSlidePosition", -0.02f)
                                                            : rules.getValue("RadarMouseSlidePosition", 0.06f);
}

// Null for a missing as well as a dead local player, so the callers that must ignore both need a
// single test.
Player* TargetingSystem::livingLocalPlayer() const
{
    Player* const local = m_context.getLocalPlayer();
    return local != nullptr && !local->isDead() ? local : nullptr;
}

std::int32_t TargetingSystem::defenseAmount() const
{
    const Player* const local = m_context.getLocalPlayer();
    return local != nullptr ? local->getResource(ResourceKind::Defense) : 0;
}

void TargetingSystem::startJam()
{
    m_jammed = true;
    m_movie->invokeMethod("SetRadarJam", "%d", 1);
    // A renewed jam arrives while the old sound may still be playing; it is stopped before
    // getEvent puts a new event in the same member.
    m_jamSound.stop();
    if (tamsic::media::SoundSystem* const sound = m_context.getSoundSystem(); sound != nullptr &&
                                                                       sound->getEvent("/global/sfx/rsa/RadarJamActive", m_jamSound))
        m_jamSound.start();
}

void TargetingSystem::stopJam()
{
    // Clears only the sound and the flag that silences warnings; the movie's own jam display is
    // switched off by onAbilityEnded.
    m_jamSound.stop();
    m_jamSound = {};
    m_jammed = false;
}

void TargetingSystem::onRadarJam(std::uint8_t sender, std::uint8_t target, JamUse use)
{
    const Player* const local = livingLocalPlayer();
    if (local == nullptr)
        return;
    // Target and sender are tested separately, so a player who is both gets the jam and the
    // sender's sounds.
    if (local->getId() == target)
        startJam();
    if (local->getId() == sender) {
        if (use == JamUse::Renewed)
            playSound(m_context, "global/sfx/strategy/ResourceAbilityUsed");
        playSound(m_context, "/global/sfx/rsa/RadarJamUsed");
    }
}

void TargetingSystem::onAbilityStarted(AbilityMessageReader& reader)
{
    TimedAbilityStartedRecord jam;
    // The type is tested before the read, so messages of other abilities leave the reader
    // untouched.
    if (!m_movie || reader.getType() != ResourceAbilityType::RadarJam || !reader.read(jam))
        return;
    onRadarJam(jam.sender, jam.target, JamUse::Fresh);
}

void TargetingSystem::onAbilityEnded(AbilityMessageReader& reader)
{
    AbilityTargetRecord end;
    if (!m_movie || reader.getType() != ResourceAbilityType::RadarJam || !reader.read(end))
        return;
    // Unlike the start, the end also counts for a dead player; otherwise a jam that outlasts him
    // would keep its sound and flag.
    const Player* const local = m_context.getLocalPlayer();
    if (local == nullptr || local->getId() != end.target)
        return;
    m_movie->invokeMethod("SetRadarJam", "%d", 0);
    stopJam();
}

void TargetingSystem::onAbilityUpdate(AbilityMessageReader& reader)
{
    const Player* const local = m_context.getLocalPlayer();
    if (!m_movie || local == nullptr)
        return;
    // The first update after the local player's death empties the radar and is itself dropped.
    // Later ones pass this test, but the functions below ignore a dead player.
    if (local->isDead() && !m_entries.empty()) {
        clear();
        return;
    }
    const std::optional<ResourceAbilityType> type = reader.getType();
    if (type == ResourceAbilityType::RadarJam) {
        AbilityPlayersRecord restart;
        if (reader.read(restart))
            onRadarJam(restart.sender, restart.target, JamUse::Renewed);
        return;
    }
    // An unreadable type is an empty optional, which did not match the jam above and is dropped
    // here.
    if (!type || !isAttackMissileType(*type))
        return;
    MissileUpdate update;
    if (!readMissileUpdate(reader, update))
        return;
    switch (update.kind) {
    case MissileUpdateKind::Launched:
        onMissileLaunched(*type, reader.getInstanceId(), update);
        break;
    case MissileUpdateKind::Changed:
        onMissileChanged(*type, reader.getInstanceId(), update);
        break;
    case MissileUpdateKind::Removed:
        onMissileRemoved(*type, reader.getInstanceId(), update);
        break;
    }
}

RadarEntry TargetingSystem::makeEntry(const MissileUpdate& update)
{
    RadarEntry entry;
    entry.missileId = update.missileId;
    entry.reflectable = update.state.reflectable != 0;
    entry.paused = update.state.paused != 0;
    entry.senderId = update.senderId;
    entry.targetId = update.targetId;
    // The clock takes both the travel time and the time already flown from the host, so a missile
    // first heard of in mid-flight starts at its true progress.
    entry.progress.reset(update.state.travelTime);
    entry.progress.start();
    entry.progress.setElapsed(update.state.elapsed);
    return entry;
}

void TargetingSystem::sendProgress(const RadarEntry& entry)
{
    // The movie makes a row for a missile it is told about, so only the ones on the radar are named.
    if (!isShown(entry))
        return;
    m_movie->invokeMethod("UpdateMissile", "%d, %f", entry.missileId, entry.progress.getProgress());
}

void TargetingSystem::onMissileLaunched(ResourceAbilityType type, std::int32_t instance, const MissileUpdate& update)
{
    // Only missiles aimed at the local player get an entry.
    const Player* const local = livingLocalPlayer();
    if (local == nullptr || local->getId() != update.targetId)
        return;
    // Adding the same id twice would reset its entry and repeat the warning, so the second launch
    // is only logged.
    if (m_entries.count(update.missileId) != 0) {
        tamsic::util::log(tamsic::util::LogLevel::Error, L"Targeting system already has added missile!");
        return;
    }
    const Player* const sender = m_context.getPlayerById(update.senderId);
    if (update.swallowed || sender == nullptr)
        return;
    RadarEntry entry = makeEntry(update);
    if (type == ResourceAbilityType::TripleMissile) {
        // The first two parts wait for the breakup; the third is the one blip shown until then. More
        // triples waiting than a pool holds could never fly: the host's word alone does not grow the table.
        if (m_heldParts.count(instance) == 0 && m_heldParts.size() >= MissilePools::SETS_PER_POOL) {
            // The limit applies to a new instance only; later parts of a triple already waiting
            // still get through.
            tamsic::util::log(tamsic::util::LogLevel::Warning, "Triple missile ", instance, " not on the radar: too many waiting");
            return;
        }
        std::vector<RadarEntry>& held = m_heldParts[instance];
        // The first two launches of an instance find 0 and 1 parts held and stop here; the third
        // finds 2 and goes on to become a normal entry.
        if (held.size() < 2) {
            held.push_back(entry);
            return;
        }
    }
    if (sender->isCity(CityId::SlySub)) {
        // Starts the wait that hides this missile. The entry is stored now, so its progress keeps
        // running, and update shows it when the delay is over.
        entry.delayCounter = 0.0f;
        m_entries[entry.missileId] = entry;
        return;
    }
    m_entries[entry.missileId] = entry;
    addMissile(entry, Warning::Sound);
}

void TargetingSystem::addMissile(const RadarEntry& entry, Warning warning)
{
    // A jam silences the warning but does not keep the missile off the movie's list.
    if (warning == Warning::Sound && !m_jammed)
        playSound(m_context, "global/sfx/strategy/IncomingWarning");
    sendProgress(entry);
    const Player* const sender = m_context.getPlayerById(entry.senderId);
    // Island indices up to 3 give side 0, higher ones side 1. The sender is looked up again and
    // may be gone by now, which also gives side 1.
    const std::int32_t side = sender == nullptr || m_context.getIslandIndex(sender->getGlobeSlot()) > 3 ? 1 : 0;
    m_movie->invokeMethod("AddMissile", "%d, %d", entry.missileId, side);
    // The defense amount goes along with the flag; onResourcesChanged sends both again when the
    // amount may have changed.
    m_movie->invokeMethod("SetReflectable", "%d, %d, %d", entry.missileId, entry.reflectable ? 1 : 0, defenseAmount());
}

void TargetingSystem::onMissileChanged(ResourceAbilityType type, std::int32_t instance, const MissileUpdate& update)
{
    const Player* const local = livingLocalPlayer();
    if (local == nullptr)
        return;
    const auto found = m_entries.find(update.missileId);
    if (found == m_entries.end()) {
        // An unknown missile joins the radar only if it was reflected towards the local player.
        // Updates for held parts of a triple find no entry either and normally end here.
        if (local->getId() == update.targetId && !update.swallowed && update.state.reflected != 0) {
            RadarEntry entry = makeEntry(update);
            m_entries[entry.missileId] = entry;
            addMissile(entry, Warning::Sound);
        }
        return;
    }
    RadarEntry& entry = found->second;
    // The missile now heads for someone else, so it leaves this radar.
    if (entry.targetId != update.targetId) {
        removeMissile(update.missileId);
        return;
    }
    entry.paused = update.state.paused != 0;
    if (isShown(entry)) {
        const bool reflectable = update.state.reflectable != 0;
        if (reflectable != entry.reflectable) {
            entry.reflectable = reflectable;
            m_movie->invokeMethod("SetReflectable", "%d, %d, %d", entry.missileId, reflectable ? 1 : 0, defenseAmount());
        }
        // The host's times replace the local clock, which update has been advancing on its own
        // since the last message.
        entry.progress.reset(update.state.travelTime);
        entry.progress.start();
        entry.progress.setElapsed(update.state.elapsed);
        sendProgress(entry);
    }
    // A shown entry has just taken over this duration, so this serves one still waiting out its
    // delay: its clock restarts only when the travel time changed, and sendProgress sends nothing
    // for it.
    if (update.state.travelTime != entry.progress.getDuration()) {
        entry.progress.reset(update.state.travelTime);
        entry.progress.start();
        entry.progress.setElapsed(update.state.elapsed);
        sendProgress(entry);
    }
    // At the breakup the two held parts become entries of their own, with the times of the part
    // already shown.
    if (type == ResourceAbilityType::TripleMissile && update.breakup) {
        const auto held = m_heldParts.find(instance);
        if (held == m_heldParts.end())
            return;
        Warning warning = Warning::Sound;
        // Copied by value, since each part gets new times before it is stored.
        for (RadarEntry part : held->second) {
            part.progress.reset(update.state.travelTime);
            part.progress.start();
            part.progress.setElapsed(update.state.elapsed);
            m_entries[part.missileId] = part;
            addMissile(part, warning);
            // The two parts appear together, so only the first may sound the warning.
            warning = Warning::Silent;
        }
        // With the parts gone, a repeated breakup message finds nothing to add.
        m_heldParts.erase(held);
    }
}

void TargetingSystem::onMissileRemoved(ResourceAbilityType type, std::int32_t instance, const MissileUpdate& update)
{
    const Player* const local = livingLocalPlayer();
    if (local == nullptr || local->getId() != update.targetId)
        return;
    removeMissile(update.missileId);
    if (type == ResourceAbilityType::TripleMissile)
        m_heldParts.erase(instance);
}

void TargetingSystem::removeMissile(std::int32_t missileId)
{
    const auto found = m_entries.find(missileId);
    // An unknown id is ignored, so removing a missile twice does no harm.
    if (found == m_entries.end())
        return;
    // One still waiting out its delay has no row to take away.
    if (isShown(found->second))
        m_movie->invokeMethod("RemoveMissile", "%d", missileId);
    m_entries.erase(found);
}

void TargetingSystem::update(float dt, float slideFactor)
{
    if (!m_movie)
        return;
    // Only the vertical position slides: a slide position of 0.06 and a factor of 0.5 put the
    // movie at 0.03.
    m_movie->setPosition(m_movie->getPosition().first, m_slidePosition * slideFactor);
    for (auto& [id, entry] : m_entries) {
        // A counter of -1 means no wait. With a delay of 1 and steps of 0.25, the fourth update
        // shows the missile.
        if (entry.delayCounter > -1.0f) {
            entry.delayCounter += dt;
            if (entry.delayCounter >= m_slySubDelay) {
                // Ends the wait before addMissile runs, so that this branch is not entered again.
                // addMissile only talks to the movie and adds no entries, so the loop over the
                // table stays valid.
                entry.delayCounter = -1.0f;
                addMissile(entry, Warning::Sound);
            }
        }
        // A paused missile keeps its progress until the host's next change, though its delay above
        // goes on counting.
        if (entry.progress.isRunning() && !entry.paused) {
            entry.progress.update(dt);
            sendProgress(entry);
        }
    }
}

void TargetingSystem::show()
{
    if (m_movie)
        m_movie->show();
}

void TargetingSystem::hide()
{
    if (m_movie)
        m_movie->hide(tamsic::gui::HiddenMovie::Runs);
}

void TargetingSystem::setFrozen(bool frozen)
{
    if (m_movie)
        m_movie->setFrozen(frozen);
}

void TargetingSystem::clear()
{
    // The movie keeps rows of its own, so each shown one is removed by id while the table still
    // knows it.
    if (m_movie) {
        for (const auto& [id, entry] : m_entries)
            if (isShown(entry))
                m_movie->invokeMethod("RemoveMissile", "%d", id);
    }
    m_entries.clear();
    m_heldParts.clear();
}

void TargetingSystem::stop()
{
    // Can be called repeatedly and without a movie; the jam sound is stopped in either case.
    clear();
    hide();
    stopJam();
}

void TargetingSystem::onResourcesChanged(Player&, ResourceKind, std::int32_t)
{
    if (!m_movie)
        return;
    // The arguments are ignored: any resource change sends the current defense amount for the
    // shown missiles. Those still waiting get it from addMissile when they appear.
    for (const auto& [id, entry] : m_entries)
        if (isShown(entry))
            m_movie->invokeMethod("SetReflectable", "%d, %d, %d", id, entry.reflectable ? 1 : 0, defenseAmount());
}

} // namespace qv
