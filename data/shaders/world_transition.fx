// Blends a captured picture of the world (tex0) out over the next one: the quad covers the screen in
// clip space and the picture fades with the transition's progress.

texture tex0;
float2 texelOffset;
float progress;

technique Transition
{
    pass P0
    {
        AlphaBlendEnable = true;
        SrcBlend = SrcAlpha;
        DestBlend = InvSrcAlpha;
        ZEnable = false;
    }
}

/*[glsl common]
uniform sampler2D tex0;
uniform vec2 texelOffset;
uniform float progress;
[/glsl]*/
/*[glsl vertex P0]
// The layer is sampled at its texel centres as the HLSL's half-texel shift gets them there on a device
// whose pixel centres lie on whole coordinates; GL's pixel centres already sit half a texel in, so the
// shift (texelOffset) is not applied here.
layout(location = 0) in vec3 position;
out vec2 vUv;

void main()
{
    gl_Position = vec4(position.xy, 0.0, 1.0);
    vUv = vec2(position.x * 0.5 + 0.5, 0.5 - position.y * 0.5);
    gl_Position = qvClipFromD3D(gl_Position);
}
[/glsl]*/
/*[glsl fragment P0]
in vec2 vUv;
layout(location = 0) out vec4 fragColor;

void main()
{
    vec4 picture = texture(tex0, vUv);
    picture.a *= 1.0 - progress;
    fragColor = picture;
}
[/glsl]*/
