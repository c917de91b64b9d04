// Impostors: distant instances drawn as one textured quad showing an image of their model from the
// nearest of eight camera angles. Images are rendered on demand into rectangles of shared
// render-target sheets, shared by every instance of one model facing one way, crossfaded with the
// real model as the viewer crosses the instance's impostor distance, and evicted by use when the
// sheets run out. One manager for the program; instances hold an impostor id (0: none). Models'
// thread only.
#pragma once

#include <cstdint>

#include "engine/gr/grmatrix.h"
#include "engine/model/mdlinst.h"

const uint32_t MODEL_IMPOSTOR_ANGLES = 8;
// Model time the crossfade between an instance and its billboard takes.
const int32_t MDL_IMPOSTOR_FADE = 150000;

// The camera angle whose image faces a viewer looking along (x, y).
uint32_t IMdlImpostorSector(float x, float y);

// The texel size of the images of a model with bounding cylinder radius `radius` from `top` to
// `bottom`.
void IMdlImpostorTargetSize(float radius, float top, float bottom, uint32_t* width, uint32_t* height);

// An impostor of `angles` angles for an instance of the records at a placement; its id (never 0).
uint32_t IMdlImpostorCreate(const CMdlSkel* skel, const CMdlGeom* geom, uint32_t angles, const float position[3],
                            const float forward[3], const float up[3], uint32_t buildFlag);
// Id 0 does nothing.
void IMdlImpostorRelease(uint32_t id);
void IMdlImpostorMove(uint32_t id, const float position[3], const float forward[3], const float up[3]);

// Whether the billboard of `id` may be drawn for a viewer at `view` (impostor distance squared
// `distance2`, model clock `clock`, ModelAnimate flags); `*considered` tells whether the decision
// counted, the fade level moves toward the side the instance is on.
bool IMdlImpostorDecide(uint32_t id, const float view[3], float distance2, int32_t clock, uint32_t flags,
                        bool* considered);
int32_t IMdlImpostorFade(uint32_t id);

// The instance's impostor step of ModelAnimate: true when only the billboard was drawn.
bool IMdlAnimImpostor(CMdlInstance* instance, TArray<HGrModel>* queue, uint32_t flags);

// The frame step of ModelTick, with the clock before the tick.
void IMdlImpostorFrame(int32_t clock);
// Makes the sheets on the default device (when it offers render-target sheets), respectively gives
// back every image, billboard and sheet.
void IMdlImpostorStartup();
void IMdlImpostorShutdown();
bool IMdlImpostorAvailable();

// For tests: the billboard render model of `id`, its material, and the image of its target.
HGrModel IMdlImpostorTestBillboard(uint32_t id);
HGrTexture IMdlImpostorTestImage(uint32_t id);
