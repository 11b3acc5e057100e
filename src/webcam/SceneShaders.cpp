#include "webcam/SceneShaders.h"

// GLSL does not allow a sampler array to be indexed by anything but a
// constant, so every lookup into u_shadowMap and u_envMap names its element
// by a constant: one filter call per shadow map (run for no tap at all unless
// the fragment uses that map) and a chain of constant-index reads per probe.

namespace SceneShaders {

const char* const shadowVertex = R"(#version 150
in vec3 a_position;
uniform mat4 u_lightMVP;
uniform mat4 u_model;
void main() { gl_Position = u_lightMVP * u_model * vec4(a_position, 1.0); }
)";

const char* const shadowFragment = R"(#version 150
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

const char* const cubeShadowVertex = R"(#version 150
in vec3 a_position;
uniform mat4 u_lightMVP;
uniform mat4 u_model;
out vec3 v_world;
void main()
{
    vec4 world = u_model * vec4(a_position, 1.0);
    v_world = world.xyz;
    gl_Position = u_lightMVP * world;
}
)";

const char* const cubeShadowFragment = R"(#version 150
in vec3 v_world;
uniform vec3 u_lightWorldPos;
uniform float u_farPlane;
out vec4 fragColor;
void main()
{
    float d = length(v_world - u_lightWorldPos) / u_farPlane;
    fragColor = vec4(d, d, d, 1.0);
}
)";

const char* const sceneVertex = R"(#version 150
in vec3 a_position;
in vec3 a_normal;
in vec3 a_color;
in vec3 a_emissive;
in vec2 a_uv;
in vec2 a_uv2;
in float a_refractiveIndex;
in float a_metallic;
in float a_roughness;
uniform mat4 u_mvp;
uniform mat4 u_model;
out vec3 v_world;
out vec3 v_normal;
out vec3 v_color;
out vec3 v_emissive;
out vec2 v_uv;
out vec2 v_uv2;
out float v_refractiveIndex;
out float v_metallic;
out float v_roughness;
void main()
{
    vec4 world = u_model * vec4(a_position, 1.0);
    v_world = world.xyz;
    gl_Position = u_mvp * world;
    v_normal = mat3(u_model) * a_normal;
    v_color = a_color;
    v_emissive = a_emissive;
    v_uv = a_uv;
    v_uv2 = a_uv2;
    v_refractiveIndex = a_refractiveIndex;
    v_metallic = a_metallic;
    v_roughness = a_roughness;
}
)";

const char* const sceneFragment = R"(#version 150
in vec3 v_world;
in vec3 v_normal;
in vec3 v_color;
in vec3 v_emissive;
in vec2 v_uv;
in vec2 v_uv2;
in float v_refractiveIndex;
in float v_metallic;
in float v_roughness;

uniform vec3 u_ambient;
uniform float u_clipY;
uniform float u_reflAlpha;
uniform int u_atmosphere;
uniform vec3 u_atmosColor;
uniform float u_atmosBase;
uniform float u_atmosPower;
uniform vec3 u_cameraPos;
uniform mat4 u_viewMat;

uniform samplerCube u_envMap[8];
uniform int u_numProbes;
uniform vec3 u_probePos[8];
uniform vec3 u_probeBoxMin[8];
uniform vec3 u_probeBoxMax[8];

uniform int u_useTexture;
uniform sampler2D u_texture0;
uniform int u_useTexture2;
uniform sampler2D u_texture1;
uniform int u_useTexturePBR;
uniform sampler2D u_texturePBR;
uniform int u_useTextureEmissive;
uniform sampler2D u_textureEmissive;

uniform int u_numLights;
uniform vec3 u_lightPos[8];
uniform vec3 u_lightColor[8];
uniform vec3 u_lightDir[8];
uniform vec4 u_lightParams[8];
uniform mat4 u_lightMVP[8];
uniform float u_lightFarPlane[8];
// First shadow-map slot of light i; -1 when it has none.
uniform int u_lightShadowSlot[8];
uniform mat4 u_cascadeMVP[3];
uniform vec3 u_cascadeSplits;
uniform int u_cascadeLightIdx;
uniform sampler2D u_shadowMap[8];
uniform samplerCube u_shadowCube[8];
// Always 9 (the 3x3 filter); a uniform so that the filter loop is not unrolled.
uniform int u_shadowTaps;

out vec4 fragColor;

const float PI = 3.14159265;

// 3x3 percentage-closer filter over one map, for the fragments whose slot it
// is: the loop runs no step at all for the others, so a software rasteriser
// skips it instead of reading every map.
float pcf(sampler2D map, int taps, vec2 uv, float depth, float bias, float stride)
{
    float count = 0.0;
    for (int tap = 0; tap < taps; ++tap) {
        vec2 offset = vec2(float(tap % 3 - 1), float(tap / 3 - 1));
        if (depth - bias <= texture(map, uv + offset * stride / 2048.0).r) count += 1.0;
    }
    return count;
}

float shadowMapLookup(int slot, vec2 uv, float depth, float bias, float stride)
{
    float count = 0.0;
    count += pcf(u_shadowMap[0], slot == 0 ? u_shadowTaps : 0, uv, depth, bias, stride);
    count += pcf(u_shadowMap[1], slot == 1 ? u_shadowTaps : 0, uv, depth, bias, stride);
    count += pcf(u_shadowMap[2], slot == 2 ? u_shadowTaps : 0, uv, depth, bias, stride);
    count += pcf(u_shadowMap[3], slot == 3 ? u_shadowTaps : 0, uv, depth, bias, stride);
    count += pcf(u_shadowMap[4], slot == 4 ? u_shadowTaps : 0, uv, depth, bias, stride);
    count += pcf(u_shadowMap[5], slot == 5 ? u_shadowTaps : 0, uv, depth, bias, stride);
    count += pcf(u_shadowMap[6], slot == 6 ? u_shadowTaps : 0, uv, depth, bias, stride);
    count += pcf(u_shadowMap[7], slot == 7 ? u_shadowTaps : 0, uv, depth, bias, stride);
    return mix(0.3, 1.0, count / 9.0);
}

float shadow2D(int slot, mat4 lightMVP, vec3 point, float NdotL, float biasScale, float stride)
{
    vec4 clip = lightMVP * vec4(point, 1.0);
    vec3 p = clip.xyz / clip.w * 0.5 + 0.5;
    if (p.x < 0.0 || p.x > 1.0 || p.y < 0.0 || p.y > 1.0 || p.z > 1.0) return 1.0;
    float bias = mix(0.002, 0.0004, NdotL) * biasScale * stride;
    return shadowMapLookup(slot, p.xy, p.z, bias, stride);
}

vec3 envLookup(int probe, vec3 dir, float lod)
{
    if (probe == 0) return textureLod(u_envMap[0], dir, lod).rgb;
    if (probe == 1) return textureLod(u_envMap[1], dir, lod).rgb;
    if (probe == 2) return textureLod(u_envMap[2], dir, lod).rgb;
    if (probe == 3) return textureLod(u_envMap[3], dir, lod).rgb;
    if (probe == 4) return textureLod(u_envMap[4], dir, lod).rgb;
    if (probe == 5) return textureLod(u_envMap[5], dir, lod).rgb;
    if (probe == 6) return textureLod(u_envMap[6], dir, lod).rgb;
    if (probe == 7) return textureLod(u_envMap[7], dir, lod).rgb;
    return vec3(0.0);
}

vec3 boxCorrected(int probe, vec3 dir)
{
    vec3 bmin = u_probeBoxMin[probe];
    vec3 bmax = u_probeBoxMax[probe];
    if (!(bmax.x > bmin.x)) return dir;
    vec3 t1 = (bmax - v_world) / dir;
    vec3 t2 = (bmin - v_world) / dir;
    vec3 tfar = max(t1, t2);
    float hit = min(min(tfar.x, tfar.y), tfar.z);
    return v_world + dir * hit - u_probePos[probe];
}

void main()
{
    if (v_world.y > u_clipY + 0.01) discard;
    vec3 N = normalize(v_normal);
    vec3 V = normalize(u_cameraPos - v_world);
    int numLights = min(u_numLights, 8);

    if (u_atmosphere > 0) {
        float rim = 1.0 - max(dot(N, V), 0.0);
        float glow = smoothstep(1.0 - 1.0 / u_atmosPower, 1.0, rim);
        float lighting = 0.0;
        for (int i = 0; i < numLights; ++i) {
            vec3 L = u_lightParams[i].x < 0.5 ? normalize(u_lightPos[i] - v_world) : -u_lightDir[i];
            lighting += smoothstep(-0.1, 0.3, dot(N, L));
        }
        lighting = clamp(lighting, 0.0, 1.0);
        fragColor = vec4(u_atmosColor * glow * lighting, 1.0);
        return;
    }

    vec3 baseColor = v_color;
    vec4 baseTex = vec4(1.0);
    if (u_useTexture > 0) {
        baseTex = texture(u_texture0, v_uv);
        baseColor *= baseTex.rgb;
    }
    if (u_useTexture2 > 0) baseColor *= texture(u_texture1, v_uv2).rgb;

    float metallic = v_metallic;
    float roughness = v_roughness;
    if (u_useTexturePBR > 0) {
        vec4 pbr = texture(u_texturePBR, v_uv);
        metallic = pbr.r;
        roughness = pbr.g;
    }
    roughness = max(roughness, 0.04);

    vec3 F0 = mix(vec3(0.04), baseColor, metallic);
    float NdotVa = max(dot(N, V), 0.0);
    vec3 kS = F0 + (max(vec3(1.0 - roughness), F0) - F0) * pow(1.0 - NdotVa, 5.0);
    vec3 kD = (1.0 - kS) * (1.0 - metallic);
    vec3 result = kD * baseColor * u_ambient;

    for (int i = 0; i < numLights; ++i) {
        vec4 params = u_lightParams[i];
        vec3 L;
        float attenuation = 1.0;
        if (params.x < 0.5) {
            vec3 toLight = u_lightPos[i] - v_world;
            L = normalize(toLight);
            attenuation = 1.0 / (4.0 * PI * max(dot(toLight, toLight), 0.01));
        } else if (params.x < 1.5) {
            L = -u_lightDir[i];
        } else {
            vec3 toLight = u_lightPos[i] - v_world;
            L = normalize(toLight);
            attenuation = 1.0 / (4.0 * PI * max(dot(toLight, toLight), 0.01));
            attenuation *= smoothstep(params.w, params.z, dot(-L, u_lightDir[i]));
        }
        vec3 H = normalize(V + L);
        float NdotL = max(dot(N, L), 0.0);
        float NdotV = max(dot(N, V), 0.001);
        float NdotH = max(dot(N, H), 0.0);
        float HdotV = max(dot(H, V), 0.0);

        float a = roughness * roughness;
        float a2 = a * a;
        float d = NdotH * NdotH * (a2 - 1.0) + 1.0;
        float D = a2 / (PI * d * d + 0.0001);
        float k = (roughness + 1.0) * (roughness + 1.0) / 8.0;
        float G = (NdotV / (NdotV * (1.0 - k) + k)) * (NdotL / (NdotL * (1.0 - k) + k));
        vec3 F = F0 + (1.0 - F0) * pow(max(1.0 - HdotV, 0.0), 5.0);
        vec3 specular = D * G * F / (4.0 * NdotV * NdotL + 0.0001);
        vec3 diffuse = (1.0 - F) * (1.0 - metallic) * baseColor / PI;

        // Point lights cast no shadow. One lookup site keeps the program
        // small: the cascade or the light's own map is chosen first.
        float s = 1.0;
        int slot = u_lightShadowSlot[i];
        if (params.x >= 0.5 && slot >= 0) {
            vec3 lookup = v_world + N * (1.0 - NdotL) * 0.05;
            mat4 m = u_lightMVP[i];
            float scale = 1.0;
            float stride = 1.0;
            if (params.x < 1.5 && i == u_cascadeLightIdx) {
                float z = -(u_viewMat * vec4(v_world, 1.0)).z;
                int c = 0;
                if (z > u_cascadeSplits.x) c = 1;
                if (z > u_cascadeSplits.y) c = 2;
                scale = 1.0 + float(c);
                stride = 1.0 + 2.0 * float(c);
                m = u_cascadeMVP[c];
                slot += c;
            }
            s = shadow2D(slot, m, lookup, NdotL, scale, stride);
        }
        result += (diffuse + specular) * u_lightColor[i] * params.y * attenuation * s * NdotL;
    }

    vec3 e = v_emissive;
    if (u_useTextureEmissive > 0) {
        vec3 tex = texture(u_textureEmissive, v_uv).rgb;
        float m = max(max(e.r, e.g), e.b);
        e = m > 0.001 ? e * tex : tex;
    }
    result += e;

    float n = v_refractiveIndex;
    if (u_numProbes > 0 && (roughness < 1.0 || n > 0.0)) {
        vec3 viewDir = normalize(v_world - u_cameraPos);
        vec3 R = reflect(viewDir, N);
        float lod = roughness * 7.0;
        int nearest = 0;
        int second = -1;
        float nearestDist = 1e20;
        float secondDist = 1e20;
        int numProbes = min(u_numProbes, 8);
        for (int j = 0; j < numProbes; ++j) {
            float dist = length(u_probePos[j] - v_world);
            if (dist < nearestDist) {
                second = nearest;
                secondDist = nearestDist;
                nearest = j;
                nearestDist = dist;
            } else if (dist < secondDist) {
                second = j;
                secondDist = dist;
            }
        }
        // The first probe always takes the nearest place, so a "second" made
        // from the initial placeholder is no real probe.
        if (secondDist >= 1e20) second = -1;
        float w0 = 1.0 / max(nearestDist, 0.001);
        vec3 reflection = envLookup(nearest, boxCorrected(nearest, R), lod) * w0;
        float weights = w0;
        if (second >= 0) {
            float w1 = 1.0 / max(secondDist, 0.001);
            reflection += envLookup(second, boxCorrected(second, R), lod) * w1;
            weights += w1;
        }
        reflection /= weights;

        bool refracted = false;
        if (n > 0.0) {
            float eta = 1.0 / n;
            vec3 T = refract(viewDir, N, eta);
            if (length(T) >= 0.001) {
                vec3 refraction = envLookup(nearest, boxCorrected(nearest, T), lod);
                float cosI = max(dot(-viewDir, N), 0.0);
                float r0 = (1.0 - eta) / (1.0 + eta);
                r0 *= r0;
                float fresnel = r0 + (1.0 - r0) * pow(1.0 - cosI, 5.0);
                vec3 env = mix(refraction, reflection, fresnel);
                result = mix(result, env, min(n / 2.0, 1.0));
                refracted = true;
            }
        }
        if (!refracted && roughness < 1.0) {
            vec3 Fe = F0 + (max(vec3(1.0 - roughness), F0) - F0) * pow(1.0 - max(dot(N, V), 0.0), 5.0);
            result += reflection * Fe * (1.0 - 0.7 * roughness);
        }
    }

    float alpha = u_reflAlpha > 0.0 ? u_reflAlpha : 1.0;
    if (u_useTexture > 0) alpha *= baseTex.a;
    fragColor = vec4(result, alpha);
}
)";

const char* const skyboxVertex = R"(#version 150
in vec3 a_position;
uniform mat4 u_invViewProj;
out vec3 v_point;
void main()
{
    gl_Position = vec4(a_position.xy, 0.9999, 1.0);
    vec4 p = u_invViewProj * vec4(a_position.xy, 1.0, 1.0);
    v_point = p.xyz / p.w;
}
)";

const char* const skyboxFragment = R"(#version 150
in vec3 v_point;
uniform samplerCube u_skybox;
uniform vec3 u_cameraPos;
out vec4 fragColor;
void main() { fragColor = vec4(texture(u_skybox, normalize(v_point - u_cameraPos)).rgb, 1.0); }
)";

const char* const fullscreenVertex = R"(#version 150
in vec3 a_position;
uniform vec2 u_uvScale;
out vec2 v_uv;
void main()
{
    gl_Position = vec4(a_position.xy, 0.0, 1.0);
    v_uv = (a_position.xy * 0.5 + 0.5) * u_uvScale;
}
)";

const char* const brightFragment = R"(#version 150
in vec2 v_uv;
uniform sampler2D u_hdrTex;
uniform float u_threshold;
out vec4 fragColor;
void main()
{
    vec3 c = texture(u_hdrTex, v_uv).rgb;
    float brightness = dot(c, vec3(0.2126, 0.7152, 0.0722));
    fragColor = vec4(c * max(brightness - u_threshold, 0.0) / max(brightness, 0.001), 1.0);
}
)";

const char* const blurFragment = R"(#version 150
in vec2 v_uv;
uniform sampler2D u_tex;
uniform vec2 u_dir;
out vec4 fragColor;
void main()
{
    float w[4] = float[](0.1945945, 0.1216216, 0.0540540, 0.0162162);
    vec3 c = texture(u_tex, v_uv).rgb * 0.2270270;
    for (int i = 1; i <= 4; ++i) {
        vec2 off = float(i) * u_dir;
        c += (texture(u_tex, v_uv + off).rgb + texture(u_tex, v_uv - off).rgb) * w[i - 1];
    }
    fragColor = vec4(c, 1.0);
}
)";

const char* const compositeFragment = R"(#version 150
in vec2 v_uv;
uniform sampler2D u_hdrTex;
uniform sampler2D u_bloomTex;
uniform float u_bloomStrength;
uniform float u_exposure;
uniform vec2 u_bloomUvScale;
out vec4 fragColor;
void main()
{
    vec3 hdr = texture(u_hdrTex, v_uv).rgb;
    vec3 bloom = texture(u_bloomTex, clamp(v_uv * u_bloomUvScale, 0.0, 1.0)).rgb;
    vec3 x = (hdr + bloom * u_bloomStrength) * u_exposure;
    mat3 inset = mat3(vec3(0.842479062253094, 0.0423282422610123, 0.0423756549057051),
                      vec3(0.0784335999999992, 0.878468636469772, 0.0784336),
                      vec3(0.0792237451477643, 0.0791661274605434, 0.879142973793104));
    mat3 outset = mat3(vec3(1.19687900512017, -0.0528968517574562, -0.0529716355144438),
                       vec3(-0.0980208811401368, 1.15190312990417, -0.0980434066481051),
                       vec3(-0.0990297440797205, -0.0989611768448433, 1.15107367264116));
    x = inset * x;
    vec3 v = clamp((log2(max(x, vec3(1e-10))) + 12.47393) / (4.026069 + 12.47393), 0.0, 1.0);
    vec3 v2 = v * v;
    vec3 v4 = v2 * v2;
    v = 15.5 * v4 * v2 - 40.14 * v4 * v + 31.96 * v4 - 6.868 * v2 * v + 0.4298 * v2 + 0.1191 * v - 0.00232;
    vec3 y = outset * v;
    y = pow(max(y, vec3(0.0)), vec3(1.1));
    fragColor = vec4(clamp(y, 0.0, 1.0), 1.0);
}
)";

}  // namespace SceneShaders
