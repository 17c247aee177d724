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
