// The default particle material effect: every particle is one camera-facing quad, expanded here from
// its centre, quad corner, angle and half size, tinted by the particle colour and the texture.

float4x4 matViewProj;
float3 vecEye;
texture tex0;

sampler particleSampler = sampler_state
{
    Texture = <tex0>;
    MinFilter = Linear;
    MagFilter = Linear;
    MipFilter = Linear;
};

struct VertexIn
{
    float3 position : POSITION;
    float4 color : COLOR0;
    float2 corner : TEXCOORD0;
    float2 angleAndHalfSize : TEXCOORD1;
};

struct VertexOut
{
    float4 position : POSITION;
    float4 color : COLOR0;
    float2 uv : TEXCOORD0;
};

VertexOut vsMain(VertexIn input)
{
    // Billboard axes from the direction to the eye.
    float3 toEye = normalize(vecEye - input.position);
    float3 right = normalize(cross(float3(0.0f, 1.0f, 0.0f), toEye));
    float3 up = cross(toEye, right);

    float2 offset = (input.corner * 2.0f - 1.0f) * input.angleAndHalfSize.y;
    float s = sin(input.angleAndHalfSize.x);
    float c = cos(input.angleAndHalfSize.x);
    float2 turned = float2(offset.x * c - offset.y * s, offset.x * s + offset.y * c);

    VertexOut output;
    float3 world = input.position + right * turned.x + up * turned.y;
    output.position = mul(float4(world, 1.0f), matViewProj);
    output.color = input.color;
    output.uv = input.corner;
    return output;
}

float4 psMain(float4 color : COLOR0, float2 uv : TEXCOORD0) : COLOR
{
    return tex2D(particleSampler, uv) * color;
}

technique Particle
{
    pass P0
    {
        VertexShader = compile vs_2_0 vsMain();
        PixelShader = compile ps_2_0 psMain();
    }
}

/*[glsl common]
uniform mat4 matViewProj;
uniform vec3 vecEye;
uniform sampler2D tex0;
[/glsl]*/
/*[glsl vertex P0]
layout(location = 0) in vec3 position;
layout(location = 5) in vec4 color;
layout(location = 7) in vec2 corner;
layout(location = 8) in vec2 angleAndHalfSize;
out vec4 vColor;
out vec2 vUv;

void main()
{
    // Billboard axes from the direction to the eye.
    vec3 toEye = normalize(vecEye - position);
    vec3 right = normalize(cross(vec3(0.0, 1.0, 0.0), toEye));
    vec3 up = cross(toEye, right);

    vec2 offset = (corner * 2.0 - 1.0) * angleAndHalfSize.y;
    float s = sin(angleAndHalfSize.x);
    float c = cos(angleAndHalfSize.x);
    vec2 turned = vec2(offset.x * c - offset.y * s, offset.x * s + offset.y * c);

    vec3 world = position + right * turned.x + up * turned.y;
    gl_Position = matViewProj * vec4(world, 1.0);
    vColor = color;
    vUv = corner;
    gl_Position = qvClipFromD3D(gl_Position);
}
[/glsl]*/
/*[glsl fragment P0]
in vec4 vColor;
in vec2 vUv;
layout(location = 0) out vec4 fragColor;

void main()
{
    fragColor = texture(tex0, vUv) * vColor;
}
[/glsl]*/
