// The reflector's shield: the first texture, faded by the opacity the game sets per mesh.

float4x4 matWorldViewProj;
texture diffuseTexture;
float reflectorAlphaAmount = 1.0;

sampler diffuseSampler = sampler_state { Texture = <diffuseTexture>; };

struct VertexOut {
    float4 position : POSITION;
    float2 uv : TEXCOORD0;
};

VertexOut vsMain(float4 position : POSITION, float2 uv : TEXCOORD0)
{
    VertexOut output;
    output.position = mul(position, matWorldViewProj);
    output.uv = uv;
    return output;
}

float4 psMain(float2 uv : TEXCOORD0) : COLOR
{
    float4 colour = tex2D(diffuseSampler, uv);
    colour.a *= reflectorAlphaAmount;
    return colour;
}

technique Textured
{
    pass P0
    {
        AlphaBlendEnable = true;
        SrcBlend = SrcAlpha;
        DestBlend = InvSrcAlpha;
        VertexShader = compile vs_2_0 vsMain();
        PixelShader = compile ps_2_0 psMain();
    }
}

/*[glsl common]
uniform mat4 matWorldViewProj;
uniform sampler2D diffuseTexture;
uniform float reflectorAlphaAmount = 1.0;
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
    vec4 colour = texture(diffuseTexture, vUv);
    colour.a *= reflectorAlphaAmount;
    fragColor = colour;
}
[/glsl]*/
