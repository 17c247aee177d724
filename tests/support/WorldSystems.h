#pragma once

#include "engine/graphics/Shader.h"
#include "engine/particles/ParticleMaterial.h"
#include "support/EngineStack.h"

#include <memory>
#include <string>
#include <vector>

namespace testsupport::world {

const std::string SHIELD_UP = "global/sfx/gui/ShieldUp";
const std::string SHIELD_DOWN = "global/sfx/gui/ShieldDown";
const std::string LOCATION_DEATH = "global/sfx/gui/LocationDeath";
const std::string FILL_RESOURCES = "global/sfx/dpc/FillResources";

// The engine stack a world runs on, in the working folder: a sound project with the world's events,
// the "spark" particle material, and empty game rules. Systems above the world name the further
// events they play.
class WorldSystems : public EngineStack {
public:
    explicit WorldSystems(const std::vector<std::string>& moreEvents = {}) : EngineStack(settings(moreEvents))
    {
        tamsic::particles::ParticleMaterialDef material;
        material.name = "spark";
        particles->addMaterial(std::make_shared<tamsic::particles::ParticleMaterial>(
            material, std::weak_ptr<tamsic::graphics::Shader>{}, std::weak_ptr<tamsic::graphics::Texture2D>{}, 100));
    }

private:
    static Settings settings(const std::vector<std::string>& moreEvents)
    {
        platform::audio::ProjectDefinition project;
        project.groups = {"global/sfx/gui", "global/sfx/dpc"};
        project.events = {{SHIELD_UP, "master", 8, 1.0f, {}},
                          {SHIELD_DOWN, "master", 8, 1.0f, {}},
                          {LOCATION_DEATH, "master", 8, 1.0f, {"Location"}},
                          {FILL_RESOURCES, "master", 8, 1.0f, {"Intensity"}}};
        for (const std::string& path : moreEvents)
            project.events.push_back({path, "master", 8, 1.0f, {}});
        Settings s;
        s.soundProject = "master/World.fev";
        s.soundDefinition = project;
        s.scene = Scene::NoMaterials;
        return s;
    }
};

} // namespace testsupport::world
