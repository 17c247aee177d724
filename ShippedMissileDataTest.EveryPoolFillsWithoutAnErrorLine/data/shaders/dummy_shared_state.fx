// Holds the parameters every effect of the game shares (the effect pool's shared state); it draws
// nothing itself.

shared float4x4 matView;
shared float4x4 matProj;
shared float4x4 matViewProj;
shared float3 vecEye;
shared float fTime;

technique Dummy
{
    pass P0
    {
    }
}
