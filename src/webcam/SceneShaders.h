#pragma once

// GLSL 1.50 sources of the webcam renderer's seven programs: depth-only
// shadow, cube shadow, the lit scene program, skybox, and the bright, blur and
// composite (AgX tone mapping) programs of the bloom chain, which share the
// fullscreen vertex stage.
namespace SceneShaders {
extern const char* const shadowVertex;
extern const char* const shadowFragment;
extern const char* const cubeShadowVertex;
extern const char* const cubeShadowFragment;
extern const char* const sceneVertex;
extern const char* const sceneFragment;
extern const char* const skyboxVertex;
extern const char* const skyboxFragment;
extern const char* const fullscreenVertex;
extern const char* const brightFragment;
extern const char* const blurFragment;
extern const char* const compositeFragment;
}
