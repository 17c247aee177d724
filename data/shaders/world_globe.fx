// The globe and its island ring: the cloud texture scrolls with the globe time.

float4x4 matWorldViewProj;
float4x4 matWorld;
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

float time;
float speedX;
float speedY;

float4 psMain(float2 uv : TEXCOORD0) : COLOR
{
    float2 scrolled = uv + float2(speedX, speedY) * time;
    return tex2D(diffuseSampler, scrolled);
}

technique Globe
{
    pass P0
    {
        VertexShader = compile vs_2_0 vsMain();
        PixelShader = compile ps_2_0 psMain();
    }
}

/*[glsl common]
uniform mat4 matWorldViewProj;
uniform mat4 matWorld;
uniform sampler2D texDiffuse;
uniform float time;
uniform float speedX;
uniform float speedY;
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
    vec2 scrolled = vUv + vec2(speedX, speedY) * time;
    fragColor = texture(texDiffuse, scrolled);
}
[/glsl]*/
