// Holds the parameters every effect of the game shares (the effect pool's shared state); it draws
// nothing itself.

shared float4x4 matView;
shared float4x4 matProj;
shared float4x4 matViewProj;
shared float3 vecEye;
shared float fTime;
// The world's desaturation while the local player is out (0: full colour, 1: grey); the world's effects
// read it.
shared float Desat = 0.0f;
// The sun (the direction its light travels in world space, and its colour) and the light around; the
// lit model effects read them.
shared float3 lightDirection = float3(-0.3f, -0.5f, -0.81f);
shared float4 lightColor = float4(0.65f, 0.65f, 0.65f, 1.0f);
shared float4 ambientLight = float4(0.45f, 0.45f, 0.45f, 1.0f);

technique Dummy
{
    pass P0
    {
    }
}

/*[glsl common]
uniform mat4 matView;
uniform mat4 matProj;
uniform mat4 matViewProj;
uniform vec3 vecEye;
uniform float fTime;
uniform float Desat = 0.0;
uniform vec3 lightDirection = vec3(-0.3, -0.5, -0.81);
uniform vec4 lightColor = vec4(0.65, 0.65, 0.65, 1.0);
uniform vec4 ambientLight = vec4(0.45, 0.45, 0.45, 1.0);
[/glsl]*/
/*[glsl vertex P0]
// Draws nothing: every vertex lands on one point.
void main()
{
    gl_Position = vec4(0.0, 0.0, 0.0, 1.0);
    gl_Position = qvClipFromD3D(gl_Position);
}
[/glsl]*/
/*[glsl fragment P0]
layout(location = 0) out vec4 fragColor;

void main()
{
    fragColor = vec4(0.0);
}
[/glsl]*/
