// The puzzle blocks: the block texture, brightened while the block is in a combo, a poison block's
// highlight tinted and pulsing with DPCPoisonHighlight. A block is solid in every look; the star over
// it is the one that turns see-through in the dead-puzzler look (puzzle_star.fx).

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

// The sun and the light around (from the effects' shared state).
shared float3 lightDirection = float3(-0.3f, -0.5f, -0.81f);
shared float4 lightColor = float4(0.65f, 0.65f, 0.65f, 1.0f);
shared float4 ambientLight = float4(0.45f, 0.45f, 0.45f, 1.0f);

bool DPCStarAlpha = false;
bool inCombo = false;
float DPCPoisonHighlight = 0.0f;
float3 colorTint = float3(0.2f, 1.0f, 0.2f);

technique Block
{
    pass P0
    {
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

uniform vec3 lightDirection = vec3(-0.3, -0.5, -0.81);
uniform vec4 lightColor = vec4(0.65, 0.65, 0.65, 1.0);
uniform vec4 ambientLight = vec4(0.45, 0.45, 0.45, 1.0);

uniform bool inCombo = false;
uniform float DPCPoisonHighlight = 0.0;
uniform vec3 colorTint = vec3(0.2, 1.0, 0.2);
[/glsl]*/
/*[glsl vertex P0]
layout(location = 0) in vec4 position;
layout(location = 1) in vec4 blendWeights;
layout(location = 2) in vec4 blendIndices;
layout(location = 3) in vec3 normal;
layout(location = 7) in vec2 uv;
out vec2 vUv;
out vec3 vNormal;
out vec3 vWorld;

// A point (w 1) or a direction (w 0) where the skeleton's pose puts it, in model space; the weights sum
// to 1.
vec4 skinned(vec4 value)
{
    if (!useSkinning)
        return value;
    vec4 result = vec4(0.0);
    for (int i = 0; i < 4; ++i)
        result += blendWeights[i] * (skinnedMatricesVS20[clamp(int(blendIndices[i]), 0, 54)] * value);
    return result;
}

void main()
{
    vec4 posed = skinned(position);
    gl_Position = matWorldViewProj * posed;
    vUv = uv;
    vNormal = (matWorld * skinned(vec4(normal, 0.0))).xyz;
    vWorld = (matWorld * posed).xyz;
    gl_Position = qvClipFromD3D(gl_Position);
}
[/glsl]*/
/*[glsl fragment P0]
in vec2 vUv;
in vec3 vNormal;
in vec3 vWorld;
layout(location = 0) out vec4 fragColor;

// The texel in the sun and the ambient light, by the material's colours; the alpha is the texel's times
// the diffuse colour's.
vec4 lit(vec4 texel)
{
    vec3 n = normalize(vNormal);
    vec3 toLight = -normalize(lightDirection);
    vec3 light = colorAmbient.rgb * ambientLight.rgb + colorDiffuse.rgb * lightColor.rgb * max(dot(n, toLight), 0.0);
    vec3 specular = vec3(0.0);
    if (shininess > 0.0) {
        vec3 halfway = normalize(toLight + normalize(vecEye - vWorld));
        specular = colorSpecular.rgb * lightColor.rgb * pow(max(dot(n, halfway), 0.0), shininess);
    }
    return vec4(texel.rgb * min(light, vec3(1.0)) + specular, texel.a * colorDiffuse.a);
}

void main()
{
    vec4 colour = lit(texture(tex0, vUv));
    if (inCombo)
        colour.rgb *= 1.25;
    colour.rgb = mix(colour.rgb, colorTint, DPCPoisonHighlight * 0.5);
    fragColor = colour;
}
[/glsl]*/
