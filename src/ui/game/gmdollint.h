// Inside the character doll of gmdoll.h: its record and the work its files share (composites and
// slots in gmdoll.cpp, views and zoom in gmdollview.cpp, the frame's render in gmdollrender.cpp,
// the background ring in gmdollring.cpp).
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/math.h"
#include "client/composite/composite.h"
#include "engine/gr/grlight.h"
#include "engine/gr/grmodel.h"
#include "engine/model/model.h"
#include "ui/game/gmdoll.h"

const uint32_t DOLL_LIGHTS = 2;

// The background ring: a scrolling two-layer ring whose colour is smoothed toward its target.
struct GmDollRing {
    float smoothTime;
    float color[4];
    float colorTarget[4];
    float colorVelocity[4];
    HGrModel model;
    float opacity;
    float scroll;
};

struct GmDollRecord {
    uint32_t appearance;
    GmDollRing* ring;
    MathSmoothCd3Record lookAt;
    HComposite m_compositeBasic;
    int32_t partMask;
    HCompositePlayer m_compositePlayer;
    float size[2];
    MathSmoothCdRecord fov;
    uint32_t m_frame;
    uint32_t slotItems[DOLL_SLOTS];
    uint32_t slotDyes[DOLL_SLOTS];
    HGrLight lights[DOLL_LIGHTS];
    HGrLightZone lightZone;
    HModel m_model;
    uint32_t built;
    uint32_t rotatable;
    MathSmoothCdRecord zoom;
    uint32_t zoomView;
    TArray<HGrModel> drawList{64};  // rebuilt each frame
    MathSmoothCdRecord yaw;
    float pause;
    DollEmblem* emblem;
    uint32_t lookValue;
    float heightOffset;
    uint32_t currentView;
    uint32_t pendingView;  // DOLL_VIEWS: none
    uint32_t pendingAtOnce;
    uint32_t preview;
    uint32_t flags;
};

// The whole-figure camera: looking at a point 34 units up, 52 degrees wide.
const float DOLL_LOOK_AT_Z = -34.0f;
const float DOLL_FOV_STANDARD = 0.90757126f;
// No view is narrower than 10 degrees; preview composites use exactly that.
const float DOLL_FOV_MIN = 0.17453294f;

// --- Composites and slots (gmdoll.cpp) ---

// Dresses `slot` with `item` and `dye`, at once (no blending of the weapon animation) or not.
void GmDollApplySlot(GmDollRecord* doll, uint32_t slot, uint32_t item, uint32_t dye, bool atOnce);

// --- Views and zoom (gmdollview.cpp) ---

// A view's camera: look-at point, field of view, and a yaw when the view turns the model.
struct GmDollViewGoal {
    Vec3 point;
    float fov;
    bool hasYaw;
    float yaw;
};
// Computes view `view` of the model; false while the model is not built yet.
bool GmDollComputeView(GmDollRecord* doll, uint32_t view, GmDollViewGoal* goal);
// Makes `view` the camera's goal, or keeps it pending until the model is built.
void GmDollSetView(GmDollRecord* doll, uint32_t view, bool atOnce);
// Moves the zoom by `amount` (clamped to 0..1) and the camera with it at once.
void GmDollZoom(GmDollRecord* doll, float amount);
// Puts the look-at point and field of view between the whole figure and the zoom view by the zoom.
void GmDollUpdateZoomGoal(GmDollRecord* doll);

// --- Render (gmdollrender.cpp) ---

// Creates the two lights in a light zone of their own.
void GmDollLightsCreate(GmDollRecord* doll);
// Advances the camera, the ring and the animation by `seconds` and draws the model into the frame.
void GmDollRender(GmDollRecord* doll, float seconds);

// --- Background ring (gmdollring.cpp) ---

// A ring; its model is null when its art or geometry cannot be made.
GmDollRing* GmDollRingCreate();
void GmDollRingDestroy(GmDollRing* ring);
// The colour goal from four bytes; with `atOnce` the colour is there at once.
void GmDollRingSetColor(GmDollRing* ring, const uint8_t color[4], bool atOnce);
// Smooths the colour, scrolls the texture layers and colours the ring for this frame.
void GmDollRingAdvance(GmDollRing* ring, float seconds);
// Draws the ring alone through its own camera into the frame.
void GmDollRingDraw(GmDollRing* ring, uint32_t frameId);
