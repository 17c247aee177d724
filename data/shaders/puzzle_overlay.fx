// Flat marks laid over the puzzle board: the texture as it stands, unlit, blended over the blocks by its
// alpha. A mark is a single quad with no back to hide, so neither of its faces is culled, and it writes
// no depth, so whatever is drawn after it still shows.

// What the engine hands every model's effect. A mark is drawn unlit, so it reads the same wherever the
// sun stands: of the material it takes the diffuse colour's alpha only.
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

technique Overlay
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

void main()
{
    vec4 colour = texture(tex0, vUv);
    fragColor = vec4(colour.rgb, colour.a * colorDiffuse.a);
}
[/glsl]*/
