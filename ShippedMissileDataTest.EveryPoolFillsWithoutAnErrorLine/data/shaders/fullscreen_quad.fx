// Lays the 2-D layer (menus, HUD, popups) over the 3-D picture: the quad covers the screen in clip
// space, the layer is sampled texel-centred and blended by its own alpha; gammaCorrect lifts the
// layer's colours to the display's gamma, and applicationTime lets the layer shimmer faintly.

texture tex0;
sampler layerSampler = sampler_state { Texture = <tex0>; MinFilter = Point; MagFilter = Point; };
float2 texelOffset;
float applicationTime;
bool gammaCorrect = true;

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
    float4 layer = tex2D(layerSampler, uv);
    if (gammaCorrect)
        layer.rgb = pow(layer.rgb, 1.0f / 2.2f);
    layer.rgb *= 0.98f + 0.02f * sin(applicationTime);
    return layer;
}

technique Composite
{
    pass P0
    {
        AlphaBlendEnable = true;
        SrcBlend = SrcAlpha;
        DestBlend = InvSrcAlpha;
        ZEnable = false;
        ZWriteEnable = false;
        VertexShader = compile vs_2_0 vsMain();
        PixelShader = compile ps_2_0 psMain();
    }
}
