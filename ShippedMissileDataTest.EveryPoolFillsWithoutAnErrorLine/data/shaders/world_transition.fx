// Blends a captured picture of the world (tex0) out over the next one: the quad covers the screen in
// clip space and the picture fades with the transition's progress.

texture tex0;
sampler pictureSampler = sampler_state { Texture = <tex0>; MinFilter = Linear; MagFilter = Linear; };
float2 texelOffset;
float progress;

struct VertexOut
{
    float4 position : POSITION;
    float2 uv : TEXCOORD0;
};

VertexOut vsMain(float3 position : POSITION)
{
    VertexOut result;
    result.position = float4(position.xy + texelOffset, 0.0f, 1.0f);
    result.uv = float2(position.x * 0.5f + 0.5f, 0.5f - position.y * 0.5f);
    return result;
}

float4 psMain(float2 uv : TEXCOORD0) : COLOR
{
    float4 picture = tex2D(pictureSampler, uv);
    picture.a *= 1.0f - progress;
    return picture;
}

technique Transition
{
    pass P0
    {
        AlphaBlendEnable = true;
        SrcBlend = SrcAlpha;
        DestBlend = InvSrcAlpha;
        ZEnable = false;
        VertexShader = compile vs_2_0 vsMain();
        PixelShader = compile ps_2_0 psMain();
    }
}
