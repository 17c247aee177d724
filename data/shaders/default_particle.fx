// The default particle material effect: every particle is one camera-facing quad, expanded here from
// its centre, quad corner, angle and half size, tinted by the particle colour and the texture.

float4x4 matViewProj;
float3 vecEye;
texture tex0;

technique Particle
{
    pass P0
    {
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
