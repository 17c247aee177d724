// The backdrop's nebula and its dust: soft clouds that add their light to the stars behind them by
// their alpha and hide nothing. A cloud is flat, with no back to hide, so neither face is culled; its
// picture fades out before its edges and stays where it is, while the cloud's clips move it.

// What the engine hands every model's effect: the transforms, the eye, the skeleton's matrices (bone
// offset times pose, one per bone, 55 at most), the mesh's material and its first texture.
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

// The world's desaturation while the local player is out (0: full colour, 1: grey).
shared float Desat = 0.0f;

// The space's time, which it sets on every mesh it draws; a cloud does not drift by it.
float time;

technique Nebula
{
    pass P0
    {
        CullMode = None;
        AlphaBlendEnable = true;
        SrcBlend = SrcAlpha;
        DestBlend = One;
        ZWriteEnable = false;
    }
}

/*[glsl common]
uniform mat4 matWorld;
uniform mat4 matView;
uniform mat4 matViewProjection;
uniform mat4 matWorldViewProj;
uniform vec3 vecEye;
uniform bool useSkinning;
uniform mat4 skinnedMatricesVS20[55];
uniform vec4 colorAmbient;
uniform vec4 colorDiffuse;
uniform vec4 colorSpecular;
uniform float shininess;
uniform sampler2D tex0;

uniform float Desat = 0.0;

vec3 desaturated(vec3 rgb)
{
    return mix(rgb, vec3(dot(rgb, vec3(0.299, 0.587, 0.114))), clamp(Desat, 0.0, 1.0));
}
[/glsl]*/
/*[glsl vertex P0]
layout(location = 0) in vec4 position;
layout(location = 1) in vec4 blendWeights;
layout(location = 2) in vec4 blendIndices;
layout(location = 7) in vec2 uv;
out vec2 vUv;

// The position the skeleton's pose puts the vertex at, in model space; the weights sum to 1.
vec4 skinnedPosition()
{
    if (!useSkinning)
        return position;
    vec4 result = vec4(0.0);
    for (int i = 0; i < 4; ++i)
        result += blendWeights[i] * (skinnedMatricesVS20[clamp(int(blendIndices[i]), 0, 54)] * position);
    return result;
}

void main()
{
    gl_Position = matWorldViewProj * skinnedPosition();
    vUv = uv;
    gl_Position = qvClipFromD3D(gl_Position);
}
[/glsl]*/
/*[glsl fragment P0]
in vec2 vUv;
layout(location = 0) out vec4 fragColor;

void main()
{
    vec4 colour = texture(tex0, vUv) * colorDiffuse;
    colour.rgb = desaturated(colour.rgb);
    fragColor = colour;
}
[/glsl]*/
