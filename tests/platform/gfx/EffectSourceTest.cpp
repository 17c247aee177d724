/*
 * Feeds effect text to EffectSource::parse and compares the outcome exactly. The GLSL of an effect
 * sits in block comments and is tied to its pass by name, so the tests check both the declarations
 * read from the code and the text cut out of the comments. One large effect covers accepted
 * syntax, a table of small broken ones pins the error text with its line number, and a last test
 * covers an effect without a common section. The broken texts are joined from pieces of known
 * length, so changing a piece shifts the line numbers expected for what follows it.
 */
#include "platform/gfx/EffectSource.h"

#include <gtest/gtest.h>

using namespace platform::gfx;

namespace {

// Render states are stored as plain std::uint32_t, so the expected enum values go through these
// overloads.
constexpr std::uint32_t value(CullMode mode) { return static_cast<std::uint32_t>(mode); }
constexpr std::uint32_t value(BlendFactor factor) { return static_cast<std::uint32_t>(factor); }

// The ';' inside the annotation string of tex0 must not end that declaration. The commas inside
// float3(...) must not split theirs, while the comma after it starts a second parameter,
// colorOther.
const char* const TWO_PASSES = R"(// Two passes, a shared section and every kind of global.
shared float4x4 matViewProj;
float4x4 bones[26] : BONES;
texture tex0 < string name = "a;b"; >;
sampler s0 = sampler_state { Texture = <tex0>; MinFilter = Linear; };
static const float PI = 3.14159f;
float3 colorTint = float3(0.2f, 1.0f, 0.2f), colorOther;
bool useIt = false;
matrix<float, 4, 4> matExtra;
uniform shared float sharedToo = 0.0f;
struct VertexOut { float4 position : POSITION; };
float4 helper(float4 v) : POSITION;
float4 vsMain(float4 position : POSITION) : POSITION { return mul(position, matViewProj); }

technique Main
{
    pass First
    {
        ZEnable = false;
        ZWriteEnable = FALSE;
        CullMode = CCW;
        AlphaBlendEnable = true;
        SrcBlend = SrcAlpha;
        DestBlend = InvSrcAlpha;
        ScissorTestEnable = 1;
        VertexShader = compile vs_2_0 vsMain();
        PixelShader = NULL;
    }
    pass Second { CullMode = None; SrcBlend = One; DestBlend = InverseSourceColor; }
}
technique Other { pass Unread { Whatever = 7; } }

/*[glsl common]
uniform mat4 matViewProj;
[/glsl]*/
/*[glsl vertex First]
void main() { gl_Position = vec4(0.0); }
[/glsl]*/
/*[glsl fragment First]
void main() {}
[/glsl]*/
/* [glsl vertex Second]
second vertex
[/glsl]
*/
/*[glsl fragment Second]
second fragment
[/glsl]*/
)";

TEST(EffectSourceTest, ReadsThePassesTheirStatesAndStagesAndEveryDeclaredParameter)
{
    EffectSource source;
    std::string errors;
    ASSERT_TRUE(EffectSource::parse(TWO_PASSES, source, errors)) << errors;
    EXPECT_EQ(errors, "");

    // Names come in the order of declaration. The sampler s0, the static constant PI, the struct
    // and the functions do not count as parameters and are absent from the list.
    EXPECT_EQ(source.parameters,
              (std::vector<std::string>{"matViewProj", "bones", "tex0", "colorTint", "colorOther", "useIt", "matExtra",
                                        "sharedToo"}));
    // The word shared counts both at the start of a declaration and after uniform.
    EXPECT_EQ(source.sharedParameters, (std::vector<std::string>{"matViewProj", "sharedToo"}));

    // Two passes, because only the first technique is read: the state Whatever in Other would
    // otherwise be refused as an unknown render state. This is an ASSERT since the passes are
    // indexed below.
    ASSERT_EQ(source.passes.size(), 2u);
    const EffectPassSource& first = source.passes[0];
    EXPECT_EQ(first.name, "First");
    // The text of the common section goes ahead of the stage's own. Each begins after its header's
    // line break and keeps the line break before [/glsl], so the two join without running lines
    // together.
    EXPECT_EQ(first.vertexGlsl, "uniform mat4 matViewProj;\nvoid main() { gl_Position = vec4(0.0); }\n");
    EXPECT_EQ(first.fragmentGlsl, "uniform mat4 matViewProj;\nvoid main() {}\n");
    // Vectors are compared, so the states must come in the order written. The text spells its
    // booleans as false, FALSE, true and 1, and the VertexShader and PixelShader assignments give
    // no entry.
    const std::vector<std::pair<RenderState, std::uint32_t>> firstStates{
        {RenderState::ZEnable, 0},
        {RenderState::ZWriteEnable, 0},
        {RenderState::CullMode, value(CullMode::CounterClockwise)},
        {RenderState::AlphaBlendEnable, 1},
        {RenderState::SourceBlend, value(BlendFactor::SourceAlpha)},
        {RenderState::DestinationBlend, value(BlendFactor::InverseSourceAlpha)},
        {RenderState::ScissorTestEnable, 1},
    };
    EXPECT_EQ(first.states, firstStates);

    const EffectPassSource& second = source.passes[1];
    EXPECT_EQ(second.name, "Second");
    // This section opens with a space before [glsl and has a line break between [/glsl] and the
    // end of the comment; neither changes the text that comes out.
    EXPECT_EQ(second.vertexGlsl, "uniform mat4 matViewProj;\nsecond vertex\n");
    EXPECT_EQ(second.fragmentGlsl, "uniform mat4 matViewProj;\nsecond fragment\n");
    // Just what the pass itself sets is listed; AlphaBlendEnable, for one, does not carry over
    // from First.
    const std::vector<std::pair<RenderState, std::uint32_t>> secondStates{
        {RenderState::CullMode, value(CullMode::None)},
        {RenderState::SourceBlend, value(BlendFactor::One)},
        {RenderState::DestinationBlend, value(BlendFactor::InverseSourceColor)},
    };
    EXPECT_EQ(second.states, secondStates);
}

const char* const STAGES = "/*[glsl vertex P0]\nv\n[/glsl]*/\n/*[glsl fragment P0]\nf\n[/glsl]*/\n";

struct BadCase {
    const char* what;
    std::string text;
    // The whole error text: several errors are joined by a line break, with none after the last.
    const char* message;
};

TEST(EffectSourceTest, RefusesMalformedSectionsAndPassesWithoutGlslNamingTheLine)
{
    const std::string pass = "technique T\n{\n    pass P0 { }\n}\n"; // the pass is on line 3
    const std::vector<BadCase> cases{
        {"no glsl at all", pass, "line 3: pass P0 has no glsl vertex section\nline 3: pass P0 has no glsl fragment section"},
        {"fragment missing", pass + "/*[glsl vertex P0]\nv\n[/glsl]*/\n", "line 3: pass P0 has no glsl fragment section"},
        {"section for another pass", pass + STAGES + "/*[glsl vertex P1]\nv\n[/glsl]*/\n",
         "line 11: glsl section names P1, which is no pass of the first technique"},
        {"section never closed", pass + "/*[glsl vertex P0]\nv\n*/\n" + STAGES,
         "line 5: glsl section is not closed by \"[/glsl]*/\" (its comment ends before it)"},
        {"comment ended inside the glsl", pass + "/*[glsl vertex P0]\nx = 1; // */\n[/glsl]*/\n",
         "line 5: glsl section is not closed by \"[/glsl]*/\" (its comment ends before it)\n"
         "line 7: unexpected '[' at the top level"},
        {"comment never ends", pass + "/*[glsl vertex P0]\nv\n", "line 5: glsl section is not closed by \"[/glsl]*/\" (its comment never ends before it)"},
        {"text after the close", pass + "/*[glsl vertex P0]\nv\n[/glsl] more */\n",
         "line 5: glsl section has text after \"[/glsl]\""},
        {"header without bracket", pass + "/*[glsl vertex P0\nv\n[/glsl]*/\n", "line 5: glsl section header has no closing ']'"},
        {"header not alone on its line", pass + "/*[glsl vertex P0] v\n[/glsl]*/\n",
         "line 5: glsl section header must end its line"},
        {"unknown stage", pass + "/*[glsl geometry P0]\nv\n[/glsl]*/\n",
         "line 5: glsl section header must be \"[glsl common]\", \"[glsl vertex PASS]\" or \"[glsl fragment PASS]\""},
        {"stage without pass", pass + "/*[glsl vertex]\nv\n[/glsl]*/\n",
         "line 5: glsl section header must be \"[glsl common]\", \"[glsl vertex PASS]\" or \"[glsl fragment PASS]\""},
        {"two sections in one comment", pass + "/*[glsl vertex P0]\nv\n[/glsl]\n[glsl fragment P0]\nf\n[/glsl]*/\n",
         "line 5: glsl section has text after \"[/glsl]\""},
        {"stage twice", pass + STAGES + "/*[glsl vertex P0]\nv\n[/glsl]*/\n",
         "line 11: second glsl vertex section for pass P0 (the first is on line 5)"},
        {"common twice", pass + "/*[glsl common]\n[/glsl]*/\n/*[glsl common]\n[/glsl]*/\n" + STAGES,
         "line 7: second glsl common section (the first is on line 5)"},
        {"unknown render state", "technique T\n{\n    pass P0\n    {\n        FogEnable = true;\n    }\n}\n" + std::string(STAGES),
         "line 5: render state FogEnable is not one the effects may set"},
        {"bad cull mode", "technique T {\n pass P0 {\n CullMode = Sideways; } }\n" + std::string(STAGES),
         "line 3: 'Sideways' is not a value of CullMode"},
        {"bad blend factor", "technique T { pass P0 {\n SrcBlend = 18; } }\n" + std::string(STAGES),
         "line 2: '18' is not a value of SrcBlend"},
        {"bad boolean", "technique T { pass P0 {\n ZEnable = 2; } }\n" + std::string(STAGES),
         "line 2: '2' is not a value of ZEnable"},
        {"state without ';'", "technique T { pass P0 {\n ZEnable = true } }\n" + std::string(STAGES),
         "line 2: expected ';' after the value of ZEnable"},
        {"unnamed pass", "technique T {\n pass { } }\n" + std::string(STAGES),
         "line 2: pass has no name (its GLSL sections are found by it)"},
        {"pass named twice", "technique T {\n pass P0 { }\n pass P0 { } }\n" + std::string(STAGES),
         "line 3: pass P0 is named twice in the technique"},
        {"no technique", "float4x4 m;\n" + std::string(STAGES), "line 1: the effect has no technique"},
        {"technique not closed", "technique T\n{\n pass P0 { }\n" + std::string(STAGES),
         "line 3: expected '}' closing the technique opened on line 1"},
        {"parameter declared twice", "float a;\nfloat b, a;\n" + pass + STAGES, "line 2: parameter a is declared twice"},
        {"declaration without ';'", "float a\nfloat b;\n" + pass + STAGES, "line 2: expected ';' after the declaration of a"},
        {"function body not closed", "float4 f() {\n return 0;\n" + pass + STAGES, "line 1: bracket opened here is not closed"},
    };
    for (const BadCase& bad : cases) {
        EffectSource source;
        // Filled beforehand, so that a refused parse has to clear what the caller's object held.
        // The passes start empty, so their check catches only what this parse left behind.
        source.parameters = {"left over"};
        source.sharedParameters = {"left over"};
        std::string errors;
        // EXPECT rather than ASSERT lets the remaining rows run, and the row's name tells which
        // one failed.
        EXPECT_FALSE(EffectSource::parse(bad.text, source, errors)) << bad.what;
        EXPECT_EQ(errors, bad.message) << bad.what;
        EXPECT_TRUE(source.passes.empty() && source.parameters.empty() && source.sharedParameters.empty())
            << bad.what << ": nothing half-read is handed back";
    }
}

TEST(EffectSourceTest, AnEffectWithoutCommonSectionGetsEachStageAsWritten)
{
    EffectSource source;
    std::string errors;
    // Comments without a section header are skipped, be it a line comment that mentions "[glsl" or
    // a plain block comment.
    ASSERT_TRUE(EffectSource::parse("// \"[glsl\" in a line comment is no section\ntechnique T { pass P0 { } }\n"
                                    "/* a plain comment */\n" + std::string(STAGES),
                                    source, errors))
        << errors;
    ASSERT_EQ(source.passes.size(), 1u);
    // With no common section nothing is put in front of the stage, not even an empty line.
    EXPECT_EQ(source.passes[0].vertexGlsl, "v\n");
    EXPECT_EQ(source.passes[0].fragmentGlsl, "f\n");
    EXPECT_TRUE(source.passes[0].states.empty());
    EXPECT_TRUE(source.parameters.empty());
}

} // namespace
