// Model numbers and model texts: floating texts drawn as content models of the 3D view that grow,
// fade and rise along fixed curves (amounts of damage or healing, short texts). The in-game view
// creates them as its children 0x1000000 + the floater id; each goes once its curves end. This is
// their shared base: the curves, the base scale and the resources the layer makes for them.
#pragma once

#include <cstdint>

#include "engine/gr/grmaterial.h"
#include "engine/gr/grmodel.h"
#include "engine/frame/frimglist.h"
#include "ui/game/agenttext/atfloat.h"

// A key of a curve: a time in seconds and the value there.
struct AtCurveKey {
    float time;
    float value;
};
// Keys in time order, joined by straight lines or by a uniform Catmull-Rom spline whose end keys
// are repeated; before the first key the curve holds the first value, after the last the last.
struct AtCurve {
    const AtCurveKey* keys;
    uint32_t count;
    bool cubic;
};
// The value of `curve` at `time`.
float AtCurveEvaluate(const AtCurve& curve, float time);

// A spline: the scale factor, opacity and rise curves of a kind of floater and the time when the
// last of them ends.
struct AtFloaterSpline {
    AtCurve scale;
    AtCurve opacity;
    AtCurve rise;
    float endTime;
};
enum AtFloaterSplineIndex : uint32_t {
    AT_SPLINE_NUMBER_POSITIVE,
    AT_SPLINE_NUMBER_NOT_POSITIVE,
    AT_SPLINE_TEXT,
    FLOATER_SPLINES
};
const AtFloaterSpline& AtGetFloaterSpline(uint32_t spline);

// The scale a floater starts from: against the interface's font scale `fontScale`, the player's
// `FloaterScale` preference (0..100) and, for a floater over an agent in view, its `distance`
// from the camera (null without one); never below 0.5.
float AtModelFloatBaseScale(float fontScale, uint32_t floaterScale, const float* distance);

// The glyphs of the numbers: the ten digits, minus and plus, each a quarter of the atlas texture.
const uint32_t FLOATER_CHARACTERS = 12;
const uint32_t AT_GLYPH_MINUS = 10;
const uint32_t AT_GLYPH_PLUS = 11;

// The digit materials by use (AtDigitMaterial of atmodelnumber.h) and the skill icons a number
// shows beside it.
HGrMaterial AtGetDigitMaterial(uint32_t index);
HFrameImageList AtGetSkillIconList();

class CAtModelFloat : public CAtFloat {
public:
    CAtModelFloat(uint32_t frameId, AgentId agent, AgentId source, uint32_t spline);
    ~CAtModelFloat() override;

    // Projects the agent and centres the scaled nominal size on it.
    bool UpdatePosition() override;
    // Moves the floater along its curves; destroys the frame once they end or show nothing.
    void Tick(float seconds) override;
    Vec2 Measure() const override;
    // Once the model exists: the base scale, the first placement beside the other floating texts,
    // and the start of the floater's life.
    void Launch();

    HGrModel m_model = nullptr;
    Vec2 m_baseOffset = {0, 0};
    Vec2 m_nominal = {0, 0};
    float m_opacity = 1;
    AgentId m_source;
    uint32_t m_spline;
    float m_elapsed = 0;
    float m_baseScale = 1;
};

// The procedure the model numbers and texts pass the messages they leave to: it puts the model on
// the frame's content layer 8 after drawing and passes the rest to AtFloatProc.
uint32_t AtModelFloatProc(const FrameMsgHdr* hdr, void* data, void* result);
