// The puzzle blocks and their star: the block texture, brightened while the block is in a combo, a
// poison block's highlight tinted and pulsing with DPCPoisonHighlight, and the star see-through in
// the dead-puzzler look.

float4x4 matWorldViewProj;
texture diffuseTexture;
bool DPCStarAlpha = false;
bool inCombo = false;
float DPCPoisonHighlight = 0.0f;
float3 colorTint = float3(0.2f, 1.0f, 0.2f);

sampler diffuseSampler = sampler_state { Texture = <diffuseTexture>; };

struct VertexOut {
    float4 position : POSITION;
    float2 uv : TEXCOORD0;
};

VertexOut vsMain(float4 position : POSITION, float2 uv : TEXCOORD0)
{
    VertexOut output;
    output.position = mul(position, matWorldViewProj);
    output.uv = uv;
    return output;
}

float4 psMain(float2 uv : TEXCOORD0) : COLOR
{
    float4 colour = tex2D(diffuseSampler, uv);
    if (inCombo)
        colour.rgb *= 1.25f;
    colour.rgb = lerp(colour.rgb, colorTint, DPCPoisonHighlight * 0.5f);
    if (DPCStarAlpha)
        colour.a *= 0.5f;
    return colour;
}

technique Block
{
    pass P0
    {
        VertexShader = compile vs_2_0 vsMain();
        PixelShader = compile ps_2_0 psMain();
    }
}

/*[glsl common]
uniform mat4 matWorldViewProj;
uniform sampler2D diffuseTexture;
uniform bool DPCStarAlpha = false;
uniform bool inCombo = false;
uniform float DPCPoisonHighlight = 0.0;
uniform vec3 colorTint = vec3(0.2, 1.0, 0.2);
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
    vec4 colour = texture(diffuseTexture, vUv);
    if (inCombo)
        colour.rgb *= 1.25;
    colour.rgb = mix(colour.rgb, colorTint, DPCPoisonHighlight * 0.5);
    if (DPCStarAlpha)
        colour.a *= 0.5;
    fragColor = colour;
}
[/glsl]*/
