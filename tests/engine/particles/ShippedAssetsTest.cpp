/*
 * Checks the game's real data files against the code and data that refer to them.
 * collectAssetNames reads the source tree into a map from asset name to the files naming it, and
 * the tests walk that map. One test loads each name through the engine's resource folders and
 * reports what went wrong together with the namers; another compares model materials with the
 * texture slots their effects declare; the last checks the particle materials. Collection reads
 * under SOURCE, while the loaders use relative "data/" paths, which work because the fixture first
 * copies the asset folders over.
 */
#include "ParticleTestSupport.h"

#include "support/TestPaths.h"

#include "engine/graphics/Shader.h"
#include "engine/graphics/Texture2D.h"
#include "engine/particles/EffectDefParser.h"
#include "engine/particles/LoadParticleMaterials.h"
#include "engine/particles/ParticleMaterial.h"
#include "engine/particles/ParticleMaterialDef.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemDef.h"
#include "engine/particles/ParticleSystemEngine.h"
#include "engine/particles/ParticleSystemParser.h"
#include "engine/scene/Model.h"
#include "engine/scene/ModelData.h"
#include "engine/scene/ModelLibReader.h"
#include "engine/scene/ModelMesh.h"

#include <map>
#include <regex>
#include <set>

namespace tamsic::particles::test {
namespace {

namespace fs = std::filesystem;
using util::LogLevel;

// The asset kinds the game loads by file name, each from its folder under data/.
enum class AssetKind { Model, Texture, Effect, ParticleSystem, EffectDefinition };

struct AssetFolder {
    std::string_view extension;
    std::string_view folder;
    AssetKind kind;
};

// Collection, copying and the choice of loader all run off this table. The extensions are repeated
// in the pattern of addQuotedNames, so a new kind has to be added there too.
constexpr AssetFolder ASSET_FOLDERS[] = {
    {".bpm", "models", AssetKind::Model},
    {".dds", "textures", AssetKind::Texture},
    {".fx", "shaders", AssetKind::Effect},
    {".ps", "particles", AssetKind::ParticleSystem},
    {".pe", "effects", AssetKind::EffectDefinition},
};

// Picks the entry by the end of the name: "smoke.ps" gives the particles folder, while "smoke.psm"
// matches no entry and gives null. No extension here is the ending of another, so the order of the
// table does not matter.
const AssetFolder* folderOf(const std::string& name)
{
    for (const AssetFolder& folder : ASSET_FOLDERS)
        if (name.ends_with(folder.extension))
            return &folder;
    return nullptr;
}

// Root of the source tree, set by the build.
const fs::path SOURCE(QV_SOURCE_DIR);

// Each asset name with the files that name it ("shipped" for a file of the data folder itself).
using AssetNames = std::map<std::string, std::set<std::string>>;

// Always uses forward slashes, which the prefix checks such as "game/" and the lookup of
// CityShield.cpp in the tests rely on.
std::string relativeToSource(const fs::path& file) { return fs::relative(file, SOURCE).generic_string(); }

// A quoted asset name, bare or under its data folder, as data files and code write them.
void addQuotedNames(const fs::path& file, AssetNames& names)
{
    // The group holds the bare file name, so "data/textures/rock.dds" and 'rock.dds' both count as
    // rock.dds and share one entry.
    static const std::regex QUOTED(R"re(["'](?:data/\w+/)?(\w+\.(?:bpm|dds|fx|ps|pe))["'])re");
    // The match iterators point into this string, so it has to be a named local that outlives the
    // loop.
    const std::string text = testsupport::readDataFile(file.string());
    for (auto match = std::sregex_iterator(text.begin(), text.end(), QUOTED); match != std::sregex_iterator(); ++match)
        names[(*match)[1].str()].insert(relativeToSource(file));
}

// A quoted bare name the code adds ".bpm" to, as the shield's parts are named, where that model ships.
void addAssembledModelNames(const fs::path& file, AssetNames& names)
{
    // Takes each quoted word as a candidate and lets the check for a file decide. A word whose
    // model is gone is therefore dropped silently, which is why
    // EveryMaterialNamesEachTextureItsEffectSamples asserts three such names explicitly.
    static const std::regex QUOTED(R"re("(\w+)")re");
    const std::string text = testsupport::readDataFile(file.string());
    for (auto match = std::sregex_iterator(text.begin(), text.end(), QUOTED); match != std::sregex_iterator(); ++match)
        if (const std::string model = (*match)[1].str() + ".bpm"; fs::exists(SOURCE / "data" / "models" / model))
            names[model].insert(relativeToSource(file));
}

// A model's materials name their effect and textures inside the binary file.
void addModelMaterialNames(const fs::path& file, AssetNames& names)
{
    const std::string bytes = testsupport::readDataFile(file.string());
    scene::ModelData data;
    std::string why;
    // An unreadable model is recorded as a failure without stopping the collection, so the
    // remaining models still add their names.
    if (!scene::readModelLib(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), data, &why)) {
        ADD_FAILURE() << relativeToSource(file) << ": " << why;
        return;
    }
    for (const scene::MeshRecord& mesh : data.meshes) {
        // Names go in unfiltered. One without a known extension, the empty name included, later
        // fails the folderOf assertion in the loading test.
        names[mesh.material.effectFile].insert(relativeToSource(file));
        for (const std::string& texture : mesh.material.textureFiles)
            names[texture].insert(relativeToSource(file));
    }
}

// Every file of the asset folders, every name the text data files and the game's and engine's sources
// quote, and every name a model's materials hold.
AssetNames collectAssetNames()
{
    AssetNames names;
    for (const AssetFolder& folder : ASSET_FOLDERS)
        for (const fs::directory_entry& entry : fs::directory_iterator(SOURCE / "data" / folder.folder))
            if (entry.path().extension() == folder.extension)
                names[entry.path().filename().string()].insert("shipped");
    // These folders are read without an extension filter, so the particle material file is
    // searched along with the particle systems.
    for (const char* folder : {"locations", "spaces", "effects", "particles"})
        for (const fs::directory_entry& entry : fs::directory_iterator(SOURCE / "data" / folder))
            addQuotedNames(entry.path(), names);
    for (const char* folder : {"engine", "game"})
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(SOURCE / folder))
            if (entry.path().extension() == ".cpp" || entry.path().extension() == ".h") {
                // A source file goes through both searches: the first finds names with an
                // extension, the second those without.
                addQuotedNames(entry.path(), names);
                addAssembledModelNames(entry.path(), names);
            }
    for (const fs::directory_entry& entry : fs::directory_iterator(SOURCE / "data" / "models"))
        if (entry.path().extension() == ".bpm")
            addModelMaterialNames(entry.path(), names);
    return names;
}

// A headless render system and resource manager over a copy of the shipped asset folders, with the
// shipped particle materials in the particle engine.
class ShippedAssetsTest : public ParticleResourceTest {
protected:
    // The base fixture runs first because the steps below need its render system and resource
    // manager. A failed ASSERT in here keeps the test body from running.
    void SetUp() override
    {
        ParticleResourceTest::SetUp();
        // Copies whole folders whatever the extension, which also brings in the material file that
        // MATERIAL_FILE names.
        for (const AssetFolder& folder : ASSET_FOLDERS)
            for (const fs::directory_entry& entry : fs::directory_iterator(SOURCE / "data" / folder.folder))
                ASSERT_TRUE(testsupport::copyGameDataFile(relativeToSource(entry.path())));
        // Strong pointers to the fallback resources are kept, so that a failed load can be
        // recognised later by comparing addresses.
        m_errorTexture = m_resources->getTexture2DFolder().get("error_texture.dds").lock();
        m_errorEffect = m_resources->getShaderFolder().get("error_effect.fx").lock();
        ASSERT_NE(m_errorTexture, nullptr);
        ASSERT_NE(m_errorEffect, nullptr);
        m_particles = std::make_unique<ParticleSystemEngine>(*m_renderSystem);
        // Errors from loading the materials are captured here and kept for
        // EveryParticleMaterialHasItsTextureAndEffect. The loading test opens its own captures
        // later and does not see them.
        LogCapture log;
        loadParticleMaterials(MATERIAL_FILE, *m_resources, *m_particles);
        m_materialErrors = log.at(LogLevel::Error);
    }

    // The particle engine was built on the render system and the two pointers hold graphics
    // resources, so they are released before the base fixture destroys what they came from.
    void TearDown() override
    {
        m_particles.reset();
        m_errorTexture.reset();
        m_errorEffect.reset();
        ParticleResourceTest::TearDown();
    }

    // What is wrong with the asset once loaded through the game's loaders; empty when nothing is.
    std::vector<std::string> problemsOf(const std::string& name, AssetKind kind) const
    {
        switch (kind) {
        case AssetKind::Model:
            return modelProblems(name);
        case AssetKind::Texture:
            return textureProblems(name, m_resources->getTexture2DFolder().get(name).lock());
        case AssetKind::Effect:
            return effectProblems(name, m_resources->getShaderFolder().get(name).lock());
        case AssetKind::ParticleSystem:
            return particleSystemProblems(name);
        case AssetKind::EffectDefinition:
            return effectDefinitionProblems(name);
        }
        // Reached only by a value outside the listed kinds, as each case above returns.
        return {"an unknown kind"};
    }

    // A failed name can come back as the error texture instead of null, so a non-null pointer
    // proves nothing by itself. Only error_texture.dds may give that object. Model checks pass the
    // words "of the material" as the name, so there the error texture always counts as a problem.
    std::vector<std::string> textureProblems(const std::string& name, const std::shared_ptr<graphics::Texture2D>& texture) const
    {
        if (texture == nullptr)
            return {"the texture " + name + " does not load"};
        if (texture == m_errorTexture && name != "error_texture.dds")
            return {"the texture " + name + " falls back to the error texture"};
        return {};
    }

    // Works like textureProblems, with error_effect.fx as the one name allowed to give the error
    // effect. The caller passes the pointer, so the same check serves effects from the folder,
    // from a model and from a particle material.
    std::vector<std::string> effectProblems(const std::string& name, const std::shared_ptr<graphics::Shader>& effect) const
    {
        if (effect == nullptr)
            return {"the effect " + name + " does not load"};
        if (effect == m_errorEffect && name != "error_effect.fx")
            return {"the effect " + name + " falls back to the error effect"};
        return {};
    }

    // Looks beyond the model itself, since a model can load while its materials hold fallbacks. A
    // problem reads like "material stone: the texture of the material does not load". The local
    // shared pointer keeps the model alive while its materials are read by reference.
    std::vector<std::string> modelProblems(const std::string& name) const
    {
        const std::shared_ptr<scene::Model> model = m_resources->getModelFolder()->get(name).lock();
        if (model == nullptr)
            return {"the model does not load"};
        std::vector<std::string> problems;
        if (model->getMeshCount() == 0)
            problems.push_back("the model has no mesh");
        for (std::size_t i = 0; i < model->getMeshCount(); ++i) {
            const scene::Material& material = model->getMesh(i)->getMaterial();
            const std::string prefix = "material " + material.getName() + ": ";
            for (const std::string& problem : effectProblems("of the material", material.getEffect().lock()))
                problems.push_back(prefix + problem);
            for (const std::weak_ptr<graphics::Texture2D>& texture : material.getTextures())
                for (const std::string& problem : textureProblems("of the material", texture.lock()))
                    problems.push_back(prefix + problem);
        }
        return problems;
    }

    // Loads the file through the resource folder, then parses it again, because the emitters'
    // material names are read from the definition. The lookup depends on the materials SetUp put
    // into the particle engine.
    std::vector<std::string> particleSystemProblems(const std::string& name) const
    {
        if (m_resources->getParticleSystemFolder()->get(name).lock() == nullptr)
            return {"the particle system does not load"};
        ParticleSystemDef definition;
        if (!ParticleSystemParser::parseParticleSystem("data/particles/" + name, definition))
            return {"the particle system does not parse"};
        std::vector<std::string> problems;
        for (const ParticleEmitterDef& emitter : definition.emitters)
            if (m_particles->getMaterial(emitter.settings.materialName) == nullptr)
                problems.push_back("an emitter draws with the unknown material " + emitter.settings.materialName);
        return problems;
    }

    // Parses the definition directly and then only checks that the files it names exist. Whether
    // those load is found out separately, since shipped particle systems and models are in the
    // collected names themselves.
    static std::vector<std::string> effectDefinitionProblems(const std::string& name)
    {
        particles::EffectDef definition;
        if (!particles::EffectDefParser::parseEffectDef("data/effects/" + name, definition))
            return {"the effect definition does not parse"};
        std::vector<std::string> problems;
        for (const particles::EffectDefParticleSystem& system : definition.particleSystems)
            if (!fs::exists("data/particles/" + system.particleSystem))
                problems.push_back("it names the missing particle system " + system.particleSystem);
        // An empty skeleton name means the effect uses no model, so there is nothing to look for.
        if (!definition.skeleton.empty() && !fs::exists("data/models/" + definition.skeleton))
            problems.push_back("it names the missing model " + definition.skeleton);
        return problems;
    }

    static constexpr const char* MATERIAL_FILE = "data/particles/particle_materials.psm";

    std::unique_ptr<ParticleSystemEngine> m_particles;
    std::shared_ptr<graphics::Texture2D> m_errorTexture;
    std::shared_ptr<graphics::Shader> m_errorEffect;
    std::vector<std::wstring> m_materialErrors;
};

// Lists the items in the set's sorted order: {"a.h", "b.cpp"} gives "a.h, b.cpp", and an empty set
// gives an empty text.
std::string joined(const std::set<std::string>& items)
{
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : ", ") + item;
    return text;
}

// A missing or broken file shows here with the files that name it, whether a city, a space, an
// effect, a model's material or the code asks for it.
TEST_F(ShippedAssetsTest, EveryShippedOrNamedAssetLoadsWithoutAnErrorLine)
{
    const AssetNames names = collectAssetNames();
    // Merges the namers of all assets, so that the check below can tell when a whole source of
    // names yielded nothing. Without it, a search that stopped matching would just leave fewer
    // assets to test.
    std::set<std::string> namers;
    for (const auto& [name, namedBy] : names)
        namers.insert(namedBy.begin(), namedBy.end());
    // The collection itself reached the code, the cities, the spaces and the models.
    for (const std::string_view expected : {"game/", "engine/", "data/locations/", "data/spaces/", "data/models/"})
        EXPECT_TRUE(std::any_of(namers.begin(), namers.end(),
                                [&](const std::string& namer) { return namer.starts_with(expected); }))
            << "no asset name found under " << expected;

    for (const auto& [name, namedBy] : names) {
        const AssetFolder* const folder = folderOf(name);
        ASSERT_NE(folder, nullptr) << name;
        // A fresh capture for each name ties error lines to the asset being loaded. Resources are
        // cached, so a broken texture's line shows under whichever name first caused it to load,
        // perhaps a model earlier in the map's order.
        LogCapture log;
        std::vector<std::string> problems;
        // A file absent from the source tree is reported as such and not loaded, which spares it
        // the fallback message and the loader's error lines.
        if (!fs::exists(SOURCE / "data" / folder->folder / name))
            problems.push_back("there is no file data/" + std::string(folder->folder) + "/" + name);
        else
            problems = problemsOf(name, folder->kind);
        for (const std::wstring& line : log.at(LogLevel::Error))
            problems.push_back("Error line: " + std::string(line.begin(), line.end()));
        for (const std::string& problem : problems)
            ADD_FAILURE() << name << " (" << joined(namedBy) << "): " << problem;
    }
}

// The texture slots ("tex0", "tex1", ...) an effect's drawing code samples.
std::set<std::size_t> sampledTextureSlots(const std::string& effectFile)
{
    // Matches declarations such as "uniform sampler2D tex3;", which gives slot 3. A declared slot
    // counts whether or not the shader goes on to read it, and samplers with other names are
    // ignored.
    static const std::regex SAMPLER(R"re(uniform\s+sampler(?:2D|Cube)\s+tex(\d+)\s*;)re");
    const std::string text = testsupport::readDataFile((SOURCE / "data" / "shaders" / effectFile).string());
    std::set<std::size_t> slots;
    for (auto match = std::sregex_iterator(text.begin(), text.end(), SAMPLER); match != std::sregex_iterator(); ++match)
        slots.insert(std::stoul((*match)[1].str()));
    return slots;
}

// A material that names no texture for a slot its effect samples draws that slot white at best: each
// model the game loads, by a name the code, the data or the models folder gives, brings its own.
TEST(ShippedModels, EveryMaterialNamesEachTextureItsEffectSamples)
{
    // Needs no render system: models and shaders are read as files straight from the source tree.
    const AssetNames names = collectAssetNames();
    // Proves that the search for assembled names still works. The contains check comes first
    // because at throws for a missing key.
    for (const std::string_view assembled : {"shield_spawn_norrsken.bpm", "shield_idle_sphere.bpm", "shield_die_norrsken.bpm"})
        ASSERT_TRUE(names.contains(std::string(assembled)) && names.at(std::string(assembled)).contains("game/client/world/CityShield.cpp"))
            << assembled << " is not found where the code assembles it";
    std::size_t checked = 0;
    for (const auto& [name, namedBy] : names) {
        // Names without a file are skipped here, as
        // EveryShippedOrNamedAssetLoadsWithoutAnErrorLine reports them.
        if (!name.ends_with(".bpm") || !fs::exists(SOURCE / "data" / "models" / name))
            continue;
        const std::string bytes = testsupport::readDataFile((SOURCE / "data" / "models" / name).string());
        scene::ModelData data;
        ASSERT_TRUE(scene::readModelLib(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), data)) << name;
        for (const scene::MeshRecord& mesh : data.meshes) {
            const std::set<std::size_t> slots = sampledTextureSlots(mesh.material.effectFile);
            // With no slots the loop below would compare nothing and pass, so an effect without a
            // matching sampler is a failure of its own.
            EXPECT_FALSE(slots.empty()) << name << ": " << mesh.material.effectFile << " samples no texture";
            // Slots count from 0 and index the material's texture list, so an effect sampling tex2
            // needs at least three textures.
            for (const std::size_t slot : slots)
                EXPECT_LT(slot, mesh.material.textureFiles.size())
                    << name << " (" << joined(namedBy) << "), material " << mesh.material.name << ": "
                    << mesh.material.effectFile << " samples tex" << slot << ", which the material does not name";
        }
        ++checked;
    }
    // A lower bound that fails if the loop skipped most models, for instance because names were no
    // longer collected.
    EXPECT_GE(checked, 60u);
}

TEST_F(ShippedAssetsTest, EveryParticleMaterialHasItsTextureAndEffect)
{
    for (const std::wstring& line : m_materialErrors)
        ADD_FAILURE() << "Error line: " << std::string(line.begin(), line.end());
    // The file is parsed a second time to get the texture and effect names as written. These are
    // then set against the materials that SetUp loaded from the same file.
    std::vector<ParticleMaterialDef> definitions;
    ASSERT_TRUE(ParticleSystemParser::parseParticleMaterial(MATERIAL_FILE, definitions));
    ASSERT_FALSE(definitions.empty());
    for (const ParticleMaterialDef& definition : definitions) {
        // Adds the material's name to failures raised in this round, which the assertion on the
        // pointer would not show.
        SCOPED_TRACE(definition.name);
        const std::shared_ptr<ParticleMaterial> material = m_particles->getMaterial(definition.name);
        ASSERT_NE(material, nullptr);
        // Comparing with an empty list, rather than testing for emptiness, makes a failure print
        // the problem texts.
        EXPECT_EQ(textureProblems(definition.textureFile, material->getTexture()), std::vector<std::string>{});
        EXPECT_EQ(effectProblems(definition.effectFile, material->getEffect()), std::vector<std::string>{});
    }
}

} // namespace
} // namespace tamsic::particles::test
