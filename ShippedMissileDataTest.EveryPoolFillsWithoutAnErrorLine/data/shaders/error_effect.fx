// Drawn in place of an effect file that could not be loaded: plain magenta, so the gap shows on screen.

float4x4 matWorldViewProj;

float4 vsMain(float4 position : POSITION) : POSITION
{
    return mul(position, matWorldViewProj);
}

float4 psMain() : COLOR
{
    return float4(1.0f, 0.0f, 1.0f, 1.0f);
}

technique Error
{
    pass P0
    {
        VertexShader = compile vs_2_0 vsMain();
        PixelShader = compile ps_2_0 psMain();
    }
}
