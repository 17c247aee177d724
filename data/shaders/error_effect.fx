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

/*[glsl common]
uniform mat4 matWorldViewProj;
[/glsl]*/
/*[glsl vertex P0]
layout(location = 0) in vec4 position;

void main()
{
    gl_Position = matWorldViewProj * position;
    gl_Position = qvClipFromD3D(gl_Position);
}
[/glsl]*/
/*[glsl fragment P0]
layout(location = 0) out vec4 fragColor;

void main()
{
    fragColor = vec4(1.0, 0.0, 1.0, 1.0);
}
[/glsl]*/
