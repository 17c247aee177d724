// Drawn in place of an effect file that could not be loaded: plain magenta, so the gap shows on screen.

float4x4 matWorldViewProj;

technique Error
{
    pass P0
    {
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
