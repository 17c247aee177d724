/*
 * Feeds the game's own data files, taken from the source tree, to the parsers and loaders that use
 * them. The first test follows the references from file to file: locations and spaces name
 * effects, effects name particle systems, systems name materials and materials name textures, so a
 * broken name anywhere along the chain fails. Two tests compare the sound project and the city
 * panel with the names the code relies on. The last one builds a complete view from the shipped
 * content and runs it after the sources of the precache have been deleted.
 */
#include "CityTestSupport.h"

#include "engine/gui/GUISystem.h"
#include "engine/particles/EffectDefParser.h"
#include "engine/particles/ParticleMaterialDef.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemDef.h"
#include "engine/particles/ParticleSystemParser.h"
#include "game/client/world/GameView.h"
#include "game/client/world/Globe.h"
#include "game/client/world/SpaceDefParser.h"
#include "platform/gui/MovieDef.h"
#include "support/ShippedSoundProject.h"
#include "support/TestPaths.h"

#include <filesystem>
#include <set>

namespace worldtest {
namespace {

using tamsic::util::LogLevel;

// Copies every file of the project's data folder under the sub-folder into the working folder.
std::vector<std::string> copyShipped(const std::string& folder, const std::string& extension)
{
    // Holds bare file names without the folder. The search does not go into sub-folders, and
    // directory_iterator throws if the folder itself is missing.
    std::vector<std::string> names;
    const std::filesystem::path source = std::filesystem::path(QV_SOURCE_DIR) / "data" / folder;
    for (const auto& entry : std::filesystem::directory_iterator(source))
        if (entry.path().extension() == extension) {
            const std::string relative = "data/" + folder + "/" + entry.path().filename().string();
            // A failed copy is recorded but does not stop the loop, so one run reports each file
            // that could not be copied.
            EXPECT_TRUE(testsupport::copyGameDataFile(relative));
            names.push_back(entry.path().filename().string());
        }
    return names;
}

class ShippedDataTest : public WorldTest {};

TEST_F(ShippedDataTest, EveryWorldFileReads)
{
    // The copies come first because the parsers below open paths relative to the working folder.
    const std::vector<std::string> locations = copyShipped("locations", ".loc");
    const std::vector<std::string> effects = copyShipped("effects", ".pe");
    const std::vector<std::string> systems = copyShipped("particles", ".ps");
    const std::vector<std::string> spaces = copyShipped("spaces", ".spa");

    // Collects effect names from here and from the loops below. As a set it parses an effect once
    // even when several cities use it.
    std::set<std::string> effectFiles(fixedEffectFiles().begin(), fixedEffectFiles().end());
    effectFiles.insert("star_rain.pe");
    std::set<std::string> particleFiles{"dpc_dead_city_halo.ps"};
    for (const int id : precachedCityIds()) {
        SCOPED_TRACE(id);
        qv::CityDef city;
        // Stops the test on failure, since a half-read city would leave its effects out of the set
        // and the later checks would pass without them.
        ASSERT_TRUE(qv::CityDefParser::parseCityDef(qv::cityDefFileName(id), city));
        for (const qv::EffectAttachmentDef& attachment : city.m_effects)
            effectFiles.insert(attachment.m_effectFile);
    }
    // Declared as std::string, not as a char pointer, so that "data/spaces/" + space below is a
    // string concatenation.
    for (const std::string space : {"spaceDef_2.spa", "spaceDef_low.spa", "spaceDef_menu.spa"}) {
        SCOPED_TRACE(space);
        qv::SpaceDef def;
        ASSERT_TRUE(qv::SpaceDefParser::parseSpaceDef("data/spaces/" + space, def));
        for (const qv::EffectAttachmentDef& attachment : def.m_effects)
            effectFiles.insert(attachment.m_effectFile);
    }
    for (const std::string& file : effectFiles) {
        SCOPED_TRACE(file);
        tamsic::particles::EffectDef def;
        ASSERT_TRUE(tamsic::particles::EffectDefParser::parseEffectDef("data/effects/" + file, def));
        for (const auto& system : def.particleSystems)
            particleFiles.insert(system.particleSystem);
    }
    // The folder hands out weak pointers; lock() gives null when the system is not there.
    for (const std::string& file : particleFiles)
        EXPECT_NE(m_resources->getParticleSystemFolder()->get(file).lock(), nullptr) << file;

    // The game's material file holds every material these systems draw with.
    std::vector<tamsic::particles::ParticleMaterialDef> materials;
    // Read straight from the source tree, because copyShipped() above took the .ps files and left
    // this .psm file behind.
    ASSERT_TRUE(tamsic::particles::ParticleSystemParser::parseParticleMaterial(
        std::string(QV_SOURCE_DIR) + "/data/particles/particle_materials.psm", materials));
    std::set<std::string> materialNames;
    for (const auto& material : materials) {
        materialNames.insert(material.name);
        // Textures are not copied in this test either, so they too are looked up in the source
        // tree.
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(QV_SOURCE_DIR) / "data/textures" / material.textureFile))
            << material.textureFile;
    }
    for (const std::string& file : particleFiles) {
        tamsic::particles::ParticleSystemDef system;
        ASSERT_TRUE(tamsic::particles::ParticleSystemParser::parseParticleSystem("data/particles/" + file, system));
        // In a set a count of 1 simply means that the material is known.
        for (const auto& emitter : system.emitters)
            EXPECT_EQ(materialNames.count(emitter.settings.materialName), 1u) << file << ": " << emitter.settings.materialName;
    }
    // Catches a reader that reports success but still logged an error on the way.
    EXPECT_TRUE(m_log.at(LogLevel::Error).empty());
}

TEST_F(ShippedDataTest, TheSoundProjectHoldsEveryWorldEventWithItsParameters)
{
    platform::audio::ProjectDefinition project;
    ASSERT_TRUE(testsupport::readShippedSoundProject(project));
    // Parameter lists are compared as vectors, so order and number count as well as names. An
    // event listed with {} must have no parameters.
    const struct {
        std::string path;
        std::vector<std::string> parameters;
    } events[] = {
        {SHIELD_UP, {}},
        {SHIELD_DOWN, {}},
        {LOCATION_DEATH, {"Location"}},
        {FILL_RESOURCES, {"Intensity"}},
    };
    for (const auto& expected : events) {
        const platform::audio::EventDefinition* found = testsupport::findSoundEvent(project, expected.path);
        ASSERT_NE(found, nullptr) << expected.path;
        EXPECT_EQ(found->parameters, expected.parameters) << expected.path;
        // A dome or city of each of six players may sound at once.
        EXPECT_GE(found->maxInstances, expected.path == FILL_RESOURCES ? 1 : 6) << expected.path;
    }
}

TEST_F(ShippedDataTest, ThePanelMovieAnswersEveryMethodAndSendsItsCommands)
{
    const auto hud = m_gui->loadGUI("data/gui/CityInfo.gfx", tamsic::gui::AspectMode::Stretch);
    ASSERT_NE(hud, nullptr);
    // A panel is hidden when loaded; whoever builds the city has to show it.
    EXPECT_FALSE(hud->isVisible());
    const platform::gui::MovieData& data = hud->getMovieView().definition().data();
    std::set<std::string> methods;
    std::set<std::string> commands;
    // Gathers the names of the methods the movie answers and, from what each method sends, the
    // commands that can come back to the game.
    for (const auto& [name, method] : data.methods) {
        methods.insert(name);
        for (const auto& send : method.sends)
            commands.insert(send.command);
    }
    // Compared for equality, so an extra method fails as well as a missing one. Whoever adds or
    // renames a method in the movie has to update this list too.
    EXPECT_EQ(methods, (std::set<std::string>{"SetPlayerName", "SetHealth", "SetShield", "UpdateHealth",
                                              "RepairHealth", "UpdateShield", "RepairShield", "SetContender", "SetFoe",
                                              "SuddenDeathEnabled", "ShowDPCLOI", "IncreaseDPCScore",
                                              "DecreaseDPCScore", "ResetDPCScore", "UpdateKillScore", "UpdateDPCTime",
                                              "FlipLOI"}));
    EXPECT_EQ(commands, (std::set<std::string>{"StartDPCResourceSound", "StopDPCResourceSound",
                                               "UpdateDPCResourceSound"}));
}

TEST_F(ShippedDataTest, TheShippedWorldBuildsWithoutAnError)
{
    // The comparisons wrap the names in std::string so that the text is compared and not the
    // addresses of the literals.
    for (const char* folder : {"locations", "effects", "particles", "spaces"})
        copyShipped(folder, folder == std::string("locations") ? ".loc"
                            : folder == std::string("effects")  ? ".pe"
                            : folder == std::string("particles") ? ".ps"
                                                                 : ".spa");
    copyShipped("models", ".bpm");
    copyShipped("shaders", ".fx");
    copyShipped("textures", ".dds");
    {
        // Lives in an inner block so that the view is destroyed before the final log check, which
        // then covers errors from its teardown too.
        qv::GameView view(*m_context);
        view.precacheContent();
        for (const char* space : {"data/spaces/spaceDef_2.spa", "data/spaces/spaceDef_menu.spa",
                                  "data/spaces/spaceDef_low.spa"})
            EXPECT_TRUE(view.precacheSpace(space)) << space;
        // From here on cities, effects and models have to come from the precache. Anything still
        // read from these folders would log an error or leave a slot empty.
        for (const char* folder : {"data/models", "data/locations", "data/effects", "data/particles"})
            std::filesystem::remove_all(folder);
        // Declared after the view and so destroyed before it. That is why the cities, which point
        // at these players, are cleared explicitly at the end of the block.
        std::vector<std::unique_ptr<qv::Player>> players;
        for (int slot = 0; slot < 6; ++slot) {
            players.push_back(std::make_unique<qv::Player>(
                L"P", static_cast<std::uint8_t>(slot), slot, qv::Player::Seat::Guest, qv::Player::Kind::Human));
            players.back()->setCity(precachedCityIds()[static_cast<std::size_t>(slot)]);
            view.getGlobe()->addCity(*players.back());
            ASSERT_NE(view.getGlobe()->getCity(static_cast<unsigned>(slot)), nullptr) << slot;
        }
        EXPECT_TRUE(view.setSpace("data/spaces/spaceDef_2.spa"));
        // 200 steps of 0.016 s run the world for 3.2 s, which gives timed effects and animations a
        // chance to start and change.
        for (int i = 0; i < 200; ++i) {
            view.preTick();
            view.update(0.016f);
            // The returned draws are not examined; an error logged while drawing is what counts
            // here.
            drawsOf([&] {
                view.renderSpace(0.016f, 0.5f);
                view.renderGlobe(0.016f, 0.5f);
                view.renderCityShields(0.016f, 0.5f);
            });
        }
        view.getGlobe()->clearCities();
    }
    EXPECT_TRUE(m_log.at(LogLevel::Error).empty()) << errors();
}

} // namespace
} // namespace worldtest
