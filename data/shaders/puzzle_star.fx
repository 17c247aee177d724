// The star over a block that is a star: the texture as it stands, unlit, blended over its block by its
// alpha, like the other marks on the board (neither face culled, no depth written). In the
// dead-puzzler look the star is see-through, so the dead puzzler's block shows under it.

// What the engine hands every model's effect. The star is drawn unlit, so it reads the same wherever
// the sun stands: of the material it takes the diffuse colour's alpha only.
float4x4 matWorld;
float4x4 matView;
float4x4 matViewProjection;
float4x4 matWorldViewProj;
float3 vecEye;
bool useSkinning;
float4x4 skinnedMatricesVS20[55];
float4 colorAmbient;
float4 colorDiffuse;
float4 colorSpecular;
float shininess;
texture tex0;

// What a block hands the star over it before each draw. Only the stars draw with this effect, and each
// sets these values first, so none is left behind by another; the star draws with DPCStarAlpha alone.
bool DPCStarAlpha = false;
bool inCombo = false;
float DPCPoisonHighlight = 0.0f;
float3 colorTint = float3(0.2f, 1.0f, 0.2f);

technique Star
{
    pass P0
    {
        CullMode = None;
        AlphaBlendEnable = true;
        SrcBlend = SrcAlpha;
        DestBlend = InvSrcAlpha;
        ZWriteEnable = false;
    }
}

/*[glsl common]
uniform mat4 matWorldViewProj;
uniform bool useSkinning;
uniform mat4 skinnedMatricesVS20[55];
uniform vec4 colorDiffuse;
uniform sampler2D tex0;
uniform bool DPCStarAlpha = false;
[/glsl]*/
/*[glsl vertex P0]
layout(location = 0) in vec4 position;
layout(location = 1) in vec4 blendWeights;
layout(location = 2) in vec4 blendIndices;
layout(location = 7) in vec2 uv;
out vec2 vUv;

// The point where the skeleton's pose puts it; the weights sum to 1.
vec4 skinned(vec4 point)
{
    if (!useSkinning)
        return point;
    vec4 result = vec4(0.0);
    for (int i = 0; i < 4; ++i)
        result += blendWeights[i] * (skinnedMatricesVS20[clamp(int(blendIndices[i]), 0, 54)] * point);
    return result;
}

void main()
{
    vUv = uv;
    gl_Position = matWorldViewProj * skinned(position);
    gl_Position = qvClipFromD3D(gl_Position);
}
[/glsl]*/
/*[glsl fragment P0]
in vec2 vUv;
layout(location = 0) out vec4 fragColor;

// How much of the star a dead puzzler sees.
const float DPC_STAR_OPACITY = 0.45;

void main()
{
    vec4 colour = texture(tex0, vUv);
    float opacity = colour.a * colorDiffuse.a;
    if (DPCStarAlpha)
        opacity *= DPC_STAR_OPACITY;
    fragColor = vec4(colour.rgb, opacity);
}
[/glsl]*/
