// The halo over a dead city.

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


float4 psMain(float2 uv : TEXCOORD0) : COLOR
{
    return tex2D(diffuseSampler, uv);
}

technique Halo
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
    fragColor = texture(texDiffuse, vUv);
}
[/glsl]*/
