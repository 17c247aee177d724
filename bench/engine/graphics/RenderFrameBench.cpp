/*
 * Times whole frames against the render system, with setup kept outside the timed loop so that
 * only per-frame calls count. The shader, vertex buffer and declaration are created once; each
 * iteration then opens a scene, binds them, issues the requested number of draws and presents.
 * Running it with no draws and with many separates a frame's fixed cost from its cost per draw.
 */
#include "engine/graphics/RenderStates.h"
#include "engine/graphics/RenderSystem.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/VertexBuffer.h"
#include "engine/graphics/VertexDeclaration.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace tamsic::graphics;

// One headless frame: begin, clear, a number of single-pass draws with a parameter set each, end and
// present. The figure is the render system's own cost, the floor under every frame the game draws.
void BM_HeadlessFrame(benchmark::State& state)
{
    RenderMode mode;
    mode.width = 1280;
    mode.height = 1024;
    RenderSystem renderSystem(mode);
    const std::string text = "technique Main { pass P0 { } }";
    const auto shader = renderSystem.createShader(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    const auto vertices = renderSystem.createVertexBuffer(4, 44, RenderSystem::BUFFER_DYNAMIC);
    const auto declaration = renderSystem.createVertexDeclaration({{0, 0}, {4, 0}, {3, 0}, {3, 1}});
    RenderStates& states = *renderSystem.getRenderStates();
    const auto draws = static_cast<int>(state.range(0));

    for (auto _ : state) {
        if (!renderSystem.canRender())
            state.SkipWithError("device cannot render");
        renderSystem.beginScene();
        renderSystem.clear(ClearBuffers::Target | ClearBuffers::Depth);
        states.setVertexDeclaration(*declaration);
        states.setVertexBuffer(*vertices);
        for (int i = 0; i < draws; ++i) {
            // The value differs from the one the previous draw set, so this is a real parameter
            // change each time.
            shader->setFloat("alpha", static_cast<float>(i));
            shader->begin();
            for (std::uint32_t pass = 0; pass < shader->getPassCount(); ++pass) {
                shader->beginPass(pass);
                renderSystem.drawPrimitive(platform::gfx::PrimitiveType::TriangleList, 2);
                shader->endPass();
            }
            shader->end();
        }
        renderSystem.endScene();
        benchmark::DoNotOptimize(renderSystem.present());
    }
    state.SetItemsProcessed(state.iterations() * draws);
}
// Zero draws give the fixed cost; subtracting it from the 200-draw time and dividing by 200 gives
// the cost of one draw.
BENCHMARK(BM_HeadlessFrame)->Arg(0)->Arg(200);

} // namespace
