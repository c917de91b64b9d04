// For the frame toolkit's drawing tests only: the fonts every test shares, registered once (the
// registry is never cleared), text helpers, and a graphics device on the recording back end whose
// draw queue shows what the toolkit drew.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "base/rtl/file.h"
#include "engine/frame/frfont.h"
#include "engine/frame/frtext.h"
#include "engine/gr/fnt/fnttool_test.h"
#include "engine/gr/grfrustum.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmaterialint.h"
#include "engine/gr/grmodelint.h"
#include "engine/gr/grtestddi_test.h"
#include "engine/gr/grtextureint.h"

// Language 0, size 0: font 0 without glyph files (the built-in font, 16 pixels high); font 1
// undefined; font 2 two glyph files (archive files FRAME_TEST_LATIN_FILE and FRAME_TEST_KANA_FILE,
// a slot without a name between them), 24 x 20 cells, layout flags 4. Language 0, size 1: font 0
// 24 pixels high. Language 3, size 0: font 0 18 pixels high. Style 0 uses font 0.
const uint32_t FRAME_TEST_LATIN_FILE = 0x7101;
const uint32_t FRAME_TEST_KANA_FILE = 0x7102;

inline void FrameTestRegisterFonts() {
    static bool s_done;
    if (s_done)
        return;
    s_done = true;
    FrameFontRegister(0, 0, 0, 0, Coord2u(10, 16), 0, nullptr, nullptr);
    wchar_t latin[FILE_ID_NAME_CHARS];
    wchar_t kana[FILE_ID_NAME_CHARS];
    FileMakeIdName(FRAME_TEST_LATIN_FILE, latin);
    FileMakeIdName(FRAME_TEST_KANA_FILE, kana);
    const wchar_t* names[] = {latin, nullptr, kana};
    const FrameFontRange ranges[] = {{0x20, 0x24F}, {0x300, 0x3FF}, {0x3000, 0x30FF}};
    FrameFontRegister(0, 0, 2, 4, Coord2u(24, 20), 3, names, ranges);
    // The Latin file holds FreeType's glyphs of DejaVu Sans; the kana file is missing, so its
    // characters show as spaces.
    GrTestPutArchiveFile(FRAME_TEST_LATIN_FILE, TestFontTool("records", 20, 0x20, 0x250));
    FrameFontRegister(0, 1, 0, 0, Coord2u(14, 24), 1, names, ranges);
    FrameFontRegister(3, 0, 0, 0, Coord2u(9, 18), 1, names, ranges);
    FrameTextStyleRegister(0, 0, 0, 0xFFC0C0C0, L"body");
    FrameTextStyleRegister(2, 2, 0x100, 0xFF00FF00, L"Title");
}

// The width of `text` in style 0's font, as the layout measures it.
inline float FrameTestTextWidth(const std::wstring& text) {
    HGrFont font = nullptr;
    float height = 0;
    FrameFontGet(0, &font, &height, nullptr);
    float width = 0;
    GrFontMeasure(font, text.c_str(), int32_t(text.size()), 1e9f, height, 0, nullptr, &width);
    HandleClose(font);
    return width;
}

// The id the back end knows `model` by.
inline uint32_t FrameTestModelId(HGrModel model) {
    return IGrModelGet(model)->GetId();
}

// Part 0 of `model` as the core keeps it: colour, visibility, material.
inline const GrSubmodel& FrameTestPart(HGrModel model) {
    return IGrModelGet(model)->m_submodel[0];
}

// The geometry of part 0 of `model`, a geoset.
inline const CIGrGeosetData* FrameTestGeoset(HGrModel model) {
    return static_cast<CIGrGeoset*>(IGrModelGetPartGeometry(IGrModelGet(model), 0))->m_data;
}

// Vertex `i` of part 0 of `model` {x, y, z, u, v}.
inline const float* FrameTestVertex(HGrModel model, uint32_t i) {
    const CIGrGeosetData* data = FrameTestGeoset(model);
    return reinterpret_cast<const float*>(data->m_vertices + i * data->m_vertexStride);
}

// The id of the first texture of part 0's material.
inline uint32_t FrameTestTextureId(HGrModel model) {
    return IGrTextureGetId(FrameTestPart(model).material->m_collage->m_textures[0]);
}

// What one frame sent the back end: the ids of the models drawn, call by call in order, and the
// viewports set, in fractions.
struct FrameTestDraws {
    std::vector<uint32_t> models;
    std::vector<GrViewport> viewports;
    bool endsWithViewport = false;
};

// The default graphics device on the recording back end for a test's lifetime.
class CFrameTestDevice {
public:
    CFrameTestDevice() : m_device(m_ddi.CreateDevice()) {}
    ~CFrameTestDevice() {
        GrDeviceEndFrame(m_device);
        IGrFrustumCacheDestroy();
        HandleClose(m_device);
    }
    CFrameTestDevice(const CFrameTestDevice&) = delete;
    CFrameTestDevice& operator=(const CFrameTestDevice&) = delete;

    // What the frame queued so far; then ends it, letting go of the models it queued.
    FrameTestDraws EndFrame() {
        std::vector<uint32_t> words = GrTestPeekQueue(m_device, GR_DRAW_QUEUE);
        FrameTestDraws draws;
        for (size_t at = 0; at + 1 < words.size();) {
            uint32_t code = words[at + 1];
            size_t end = at + (code == DDI_CMD_DRAW_BATCH ? words[at + 3] : words[at]) / 4;
            draws.endsWithViewport = code == DDI_CMD_SET_VIEWPORT;
            if (code == DDI_CMD_SET_VIEWPORT) {
                GrViewport viewport;
                std::memcpy(&viewport, &words[at + 2], sizeof(viewport));
                draws.viewports.push_back(viewport);
            }
            for (size_t sub = at + 4; code == DDI_CMD_DRAW_BATCH && sub < end; sub += words[sub] / 4) {
                if (words[sub + 1] == DDI_CMD_DRAW_GEOSET || words[sub + 1] == DDI_CMD_DRAW_DYNASET)
                    draws.models.push_back(words[sub + 2]);
            }
            at = end;
        }
        GrDeviceEndFrame(m_device);
        return draws;
    }

private:
    static const uint32_t GR_DRAW_QUEUE = 2;
    CGrTestDdi m_ddi;
    HGrDevice m_device;
};
