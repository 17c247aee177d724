// Missiles, their shields and zapper flashes: darkened when the flight is none of the local player's
// business, or hidden from him by a radar jam or a Sly Sub launch.

float4x4 matWorldViewProj;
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

float darkenAmount;

float4 psMain(float2 uv : TEXCOORD0) : COLOR
{
    float4 colour = tex2D(diffuseSampler, uv);
    colour.rgb *= 1.0f - 0.75f * saturate(darkenAmount);
    return colour;
}

technique Missile
{
    pass P0
    {
        VertexShader = compile vs_2_0 vsMain();
        PixelShader = compile ps_2_0 psMain();
    }
}

/*[glsl common]
uniform mat4 matWorldViewProj;
uniform sampler2D texDiffuse;
uniform float darkenAmount;
[/glsl]*/
/*[glsl vertex P0]
layout(location = 0) in vec4 position;
layout(location = 7) in vec2 uv;
out vec2 vUv;

void main()
{
    gl_Position = matWorldViewProj * position;
    vUv = uv;
    gl_Position = qvClipFromD3D(gl_Position);
}
[/glsl]*/
/*[glsl fragment P0]
in vec2 vUv;
layout(location = 0) out vec4 fragColor;

void main()
{
    vec4 colour = texture(texDiffuse, vUv);
    colour.rgb *= 1.0 - 0.75 * clamp(darkenAmount, 0.0, 1.0);
    fragColor = colour;
}
[/glsl]*/
