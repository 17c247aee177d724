// Draws one sprite: a textured quad whose corners the backend computes in clip space, tinted by
// spriteColor. The backend sets its own render states for sprites (no depth, no culling, blending as the
// sprite asks), so the pass sets none. The GLSL of pass P0 is built into the GL backend when the game is
// compiled (sprites draw before any data folder is known), not loaded from the data folder at run time;
// the build takes no common section.

texture spriteTexture;
float4 spriteColor;

technique Sprite
{
    pass P0
    {
    }
}

/*[glsl vertex P0]
layout(location = 0) in vec2 qvPosition;
layout(location = 7) in vec2 qvTexCoord;
out vec2 uv;

void main()
{
    uv = qvTexCoord;
    gl_Position = vec4(qvPosition, 0.0, 1.0);
    gl_Position = qvClipFromD3D(gl_Position);
}
[/glsl]*/
/*[glsl fragment P0]
uniform sampler2D spriteTexture;
uniform vec4 spriteColor;
in vec2 uv;
out vec4 colour;

void main()
{
    colour = texture(spriteTexture, uv) * spriteColor;
}
[/glsl]*/
