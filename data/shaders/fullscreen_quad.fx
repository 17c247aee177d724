// Lays the 2-D layer (menus, HUD, popups) over the 3-D picture: the quad covers the screen in clip
// space, the layer is sampled texel-centred and blended by its own alpha; gammaCorrect lifts the
// layer's colours to the display's gamma, and applicationTime lets the layer shimmer faintly.

texture tex0;
float2 texelOffset;
float applicationTime;
bool gammaCorrect = true;

technique Composite
{
    pass P0
    {
        AlphaBlendEnable = true;
        SrcBlend = SrcAlpha;
        DestBlend = InvSrcAlpha;
        ZEnable = false;
        ZWriteEnable = false;
    }
}

/*[glsl common]
uniform sampler2D tex0;
uniform vec2 texelOffset;
uniform float applicationTime;
uniform bool gammaCorrect = true;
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
    vec4 layer = texture(tex0, vUv);
    if (gammaCorrect)
        layer.rgb = pow(layer.rgb, vec3(1.0 / 2.2));
    layer.rgb *= 0.98 + 0.02 * sin(applicationTime);
    fragColor = layer;
}
[/glsl]*/
