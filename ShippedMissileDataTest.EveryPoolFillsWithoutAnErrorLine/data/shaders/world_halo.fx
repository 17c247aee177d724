// The halo over a dead city.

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


float4 psMain(float2 uv : TEXCOORD0) : COLOR
{
    return tex2D(diffuseSampler, uv);
}

technique Halo
{
    pass P0
    {
        VertexShader = compile vs_2_0 vsMain();
        PixelShader = compile ps_2_0 psMain();
    }
}
