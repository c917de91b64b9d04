// The health bar drawn over a wounded, highlighted or targeted character and the spinning marker
// over its target: one dynamic quad strip per character view, sharing the bar's material and the
// marker's model between all of them. Main thread only.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/math.h"
#include "engine/gr/grdynamic.h"
#include "engine/gr/grmodel.h"

// Vertices of the bar: four quads (left cap, middle, right cap, the empty rest), seven floats each
// {0, along, across, u, v, second u, second v}.
const uint32_t CHAR_BAR_VERTICES = 16;
const uint32_t CHAR_BAR_VERTEX_FLOATS = 7;
// Modes: the plain bar and the bar of a highlighted or targeted character.
const uint32_t CHAR_BAR_PLAIN = 0;
const uint32_t CHAR_BAR_SELECTED = 1;

class CharHealthBar {
public:
    // Needs the shared objects (AvCharBarStartup).
    CharHealthBar();
    ~CharHealthBar();
    CharHealthBar(const CharHealthBar&) = delete;
    CharHealthBar& operator=(const CharHealthBar&) = delete;

    // Tints the bar and the marker.
    void SetColor(uint32_t argb);
    // Follows the health fraction `gauge` (0..1): the bar is rebuilt when it moved by 0.005 or
    // more, or reached 0; a gauge that is no number is ignored.
    void Follow(float gauge);
    // Adds the bar at `top` (the top of the character) to `models`, facing the camera's horizontal
    // forward `forward`; `selectBits` are the view's highlight and target bits, and a targeted view
    // adds the marker over it too.
    void Draw(const Vec3& top, const Vec2& forward, uint32_t selectBits, TArray<HGrModel>* models);

    float Value() const { return m_value; }
    uint32_t Mode() const { return m_mode; }
    const float (&Vertices() const)[CHAR_BAR_VERTICES][CHAR_BAR_VERTEX_FLOATS] { return m_vertices; }

private:
    void Build();

    HGrDynaset m_geometry;
    HGrModel m_bar;
    HGrModel m_marker;
    float m_value = 1;
    uint32_t m_mode = CHAR_BAR_PLAIN;
    float m_vertices[CHAR_BAR_VERTICES][CHAR_BAR_VERTEX_FLOATS] = {};
};

// The bar's material and the marker's model, made once for all views and freed after them.
void AvCharBarStartup();
void AvCharBarShutdown();
// Turns the marker's bob by `elapsed` seconds; once per frame.
void AvCharSpinMarker(float elapsed);
// For tests: the bob angle (radians, 0..2 pi).
float AvCharMarkerAngle();
