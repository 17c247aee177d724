// City models, tombstones and emblems: spawn and ghost ramps, the late joiner's blink and the tombstone fade.

float4x4 matWorldViewProj;
float4x4 matWorld;
texture texDiffuse;
sampler diffuseSampler = sampler_state { Texture = <texDiffuse>; };

struct VertexOut
{
    float4 position : POSITION;
    float2 uv : TEXCOORD0;
};

VertexOut vsMain(float4 position : POSITION, float2 uv : TEXCOORD0)
{
    VertexOut result;
    result.position = mul(position, matWorldViewProj);
    result.uv = uv;
    return result;
}

float time;
bool latePlayer;
float lockFactor;
float spawnAmount;
float ghostAmount;
float blinkAmount;
float tombstoneAlphaAmount;

float4 psMain(float2 uv : TEXCOORD0) : COLOR
{
    float4 colour = tex2D(diffuseSampler, uv);
    colour.rgb = lerp(colour.rgb, float3(0.6f, 0.8f, 1.0f), ghostAmount);
    colour.rgb += max(blinkAmount, 0.0f) * 0.3f;
    if (latePlayer)
        colour.rgb *= 0.7f;
    colour.a *= spawnAmount * tombstoneAlphaAmount * (1.0f - 0.5f * ghostAmount);
    return colour;
}

technique City
{
    pass P0
    {
        VertexShader = compile vs_2_0 vsMain();
        PixelShader = compile ps_2_0 psMain();
    }
}

/*[glsl common]
uniform mat4 matWorldViewProj;
uniform mat4 matWorld;
uniform sampler2D texDiffuse;
uniform float time;
uniform bool latePlayer;
uniform float lockFactor;
uniform float spawnAmount;
uniform float ghostAmount;
uniform float blinkAmount;
uniform float tombstoneAlphaAmount;
[/glsl]*/
/*[glsl vertex P0]
layout(location = 0) in vec4 position;
layout(location = 7) in vec2 uv;
out vec2 vUv;

void main()
{
    gl_Position = matWorldViewProj * position;
    vUv = uv;
    gl_Position = qvClipFromD3D(gl_Position);
}
[/glsl]*/
/*[glsl fragment P0]
in vec2 vUv;
layout(location = 0) out vec4 fragColor;

void main()
{
    vec4 colour = texture(texDiffuse, vUv);
    colour.rgb = mix(colour.rgb, vec3(0.6, 0.8, 1.0), ghostAmount);
    colour.rgb += max(blinkAmount, 0.0) * 0.3;
    if (latePlayer)
        colour.rgb *= 0.7;
    colour.a *= spawnAmount * tombstoneAlphaAmount * (1.0 - 0.5 * ghostAmount);
    fragColor = colour;
}
[/glsl]*/
