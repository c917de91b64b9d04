// The monologue bubbles of atmonolog.h.
#include "ui/game/agenttext/atmonolog.h"

#include <algorithm>
#include <string>

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "client/chat/chatcli.h"
#include "client/pref/pref.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frtimer.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtransform.h"
#include "ui/game/agenttext/atbase.h"
#include "ui/game/gmapi.h"
#include "ui/game/gmchatlog.h"

namespace {

const uint32_t MONOLOG_CHILD_TEXT = 3;
const uint32_t MONOLOG_TEXT_STYLE = 0x100001;
const uint32_t MONOLOG_TIMER_SHOWN = 0;
const float MONOLOG_FADE_SECONDS = 1.0f;

// The display time was given by the sender: the decoded text does not restart it.
const uint32_t MONOLOG_FLAG_SHORTEN = 0x8;
const uint32_t MONOLOG_FLAG_TIME_GIVEN = 0x80;

// A shortened text keeps this many units and the ellipsis.
const size_t MONOLOG_SHORT_KEEP = 28;

// The bubble's text is laid out at most this wide. A bubble is at least this wide inside its
// margins, so that the tail's range (4 to the width - 12) is never empty.
const float MONOLOG_TEXT_WIDTH_MAX = 256.0f;
const float MONOLOG_WIDTH_MIN = 8.0f;
const MathRect MONOLOG_MARGINS = {4, 10, 4, 4};

// The balloon art: a 3 x 4 grid of columns and rows whose middle column of the bottom band holds
// the tail.
const uint32_t MONOLOG_ART_FILE = 144538;
const uint32_t MONOLOG_ART_TEXTURE_FLAGS = 48;
const uint32_t MONOLOG_ART_TEX_OP = 7;
const uint32_t MONOLOG_ART_TEX_FLAGS = 402;
const uint32_t MONOLOG_ART_MATERIAL_FLAGS = 992;
const uint32_t MONOLOG_VERTEX_FORMAT = 257;
const uint32_t MONOLOG_COLUMNS = 6;
const uint32_t MONOLOG_ROWS = 4;
// Six edges bound five columns. The tail's column runs from 7/16 to 9/16; it and the two outer
// columns keep a fixed width on screen, while the two between them stretch with the bubble.
const float MONOLOG_COLUMN_U[MONOLOG_COLUMNS] = {0, 1.0f / 16, 7.0f / 16, 9.0f / 16, 15.0f / 16, 1};
// From the top down: the upper edge, the stretching body, and the bottom band that holds the tail.
// The order matches rowY in AtMonologDrawBalloon.
const float MONOLOG_ROW_V[MONOLOG_ROWS] = {0, 1.0f / 16, 27.0f / 32, 1};
const float MONOLOG_EDGE = 4.0f;
const float MONOLOG_TAIL_WIDTH = 8.0f;
const float MONOLOG_TAIL_HEIGHT = 10.0f;
const uint32_t MONOLOG_TEXT_COLOR = 0xFFFFFFFF;

// The MONOLOG_FLAG_ bits share m_flags with the AT_FLAG_ bits of the base, so a new flag needs a
// bit that is free in both sets.
class CAtMonolog : public CAtAvoid {
public:
    CAtMonolog(uint32_t frameId, AgentId agent) : CAtAvoid(frameId, agent) {}
    ~CAtMonolog() override { HandleCloseSafe(m_material); }

    // m_unfiltered holds the decoded text as it came and m_shown what is drawn. Both are kept so
    // that a new filter level can be applied to the full text, which m_shown may no longer
    // contain.
    TArray<wchar_t> m_shown{128};
    TArray<wchar_t> m_unfiltered{128};
    HGrMaterial m_material = nullptr;
};

// The vertices go to GrGeosetCreate as raw memory described by MONOLOG_VERTEX_FORMAT, so the
// fields and that format have to change together.
struct AtMonologVertex {
    float x;
    float y;
    float z;
    float u;
    float v;
};

// Drops the data after the semicolon of every "[name;data]" from the start; the first "[" that
// does not open one ends the step.
void AtMonologDropLinkData(std::wstring* text) {
    size_t from = 0;
    for (;;) {
        const size_t open = text->find(L'[', from);
        if (open == std::wstring::npos)
            return;
        // The search does not stop at a "]", so a plain bracket may pair with a later semicolon:
        // "[A] [B;2]" finds the one after B and still becomes "[A] [B]".
        const size_t semicolon = text->find(L';', open + 1);
        if (semicolon == std::wstring::npos || semicolon == open + 1)
            return;
        const size_t close = text->find(L']', semicolon + 1);
        if (close == std::wstring::npos || close == semicolon + 1)
            return;
        // In "[Name;12]" the semicolon is at 5 and the bracket at 8: three units go, the bracket
        // moves to 5 and the search resumes behind it at 6.
        text->erase(semicolon, close - semicolon);
        from = semicolon + 1;
    }
}

// Removes every "<p>" from the start; the first "<" that does not open one ends the step.
void AtMonologDropParagraphs(std::wstring* text) {
    size_t from = 0;
    for (;;) {
        const size_t open = text->find(L'<', from);
        // compare takes at most what is left of the string, so a text ending in "<p" just differs
        // and ends the step.
        if (open == std::wstring::npos || text->compare(open, 3, L"<p>") != 0)
            return;
        text->erase(open, 3);
        // The search resumes where the mark stood, since another may have moved there, as in
        // "<p><p>".
        from = open;
    }
}

// True for the first unit of a UTF-16 surrogate pair, the one that must not end a cut text.
bool AtMonologIsHighSurrogate(wchar_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

CAtMonolog* AtMonologOf(const FrameMsgHdr* hdr) {
    return static_cast<CAtMonolog*>(*hdr->param);
}

void AtMonologCreate(uint32_t frame, void** param, const AtMonologInfo& info) {
    ASSERT_MSG(!*param, "!*hdr.param");
    CAtMonolog* bubble =
        MemNewObject<CAtMonolog>(__FILE__, __LINE__, frame, AtCheckAgent(info.agent, "AtMonologCreate"));
    *param = bubble;
    bubble->SetFlags(MONOLOG_FLAG_SHORTEN, info.shorten != 0);
    // A given time runs from creation, 2500 giving 2.5 seconds. For 0 the timer waits for
    // AtMonologPrepareText, since the length of the text is not known yet.
    if (info.displayMs) {
        FrameSetTimer(frame, MONOLOG_TIMER_SHOWN, float(info.displayMs) / 1000);
        bubble->SetFlags(MONOLOG_FLAG_TIME_GIVEN, true);
    }
    // The child decodes the coded text. Its CTLTEXT_NOTIFY_DECODED leads to AtMonologPrepareText,
    // which reads the text back; the bubble then draws its own cleaned copy.
    const uint32_t child = FrameCreate(frame, MONOLOG_TEXT_STYLE, MONOLOG_CHILD_TEXT, CtlTextProc,
                                       const_cast<wchar_t*>(info.text), nullptr);
    CtlTextSetModelColor(child, MONOLOG_TEXT_COLOR);
    FrameSubscribe(frame, UI_MSG_CHAT_FILTER_LEVEL_CHANGED);
    FrameEnable(frame, false);
    bubble->SetFlags(AT_FLAG_ANCHOR_HEAD, true);
    wchar_t art[FILE_ID_NAME_CHARS];
    FileMakeIdName(MONOLOG_ART_FILE, art);
    HGrTexture texture = GrTextureCreateFromFile(art, MONOLOG_ART_TEXTURE_FLAGS);
    bubble->m_material = GrMaterialCreate(1, &texture, &MONOLOG_ART_TEX_OP, &MONOLOG_ART_TEX_FLAGS, nullptr, nullptr,
                                          MONOLOG_ART_MATERIAL_FLAGS, 0);
    // Gives up the local texture handle; the bubble keeps just the material, which its destructor
    // closes.
    HandleCloseSafe(texture);
}

// Starts from m_unfiltered each time, so a lower filter level can bring back words that a higher
// one had hidden.
void AtMonologRefilter(CAtMonolog* bubble) {
    AtMonologClean(bubble->m_unfiltered.Ptr(), PrefGetChatFilterLevel(), bubble->m_flags & MONOLOG_FLAG_SHORTEN,
                   &bubble->m_shown);
}

void AtMonologPrepareText(CAtMonolog* bubble) {
    // The order matters: the text is fetched, then cleaned, and only then timed, because the
    // display time comes from the shown form, after filtering and shortening.
    CtlTextGetDecodedText(FrameGetChild(bubble->m_frameId, MONOLOG_CHILD_TEXT), &bubble->m_unfiltered);
    AtMonologRefilter(bubble);
    if (!(bubble->m_flags & MONOLOG_FLAG_TIME_GIVEN))
        FrameSetTimer(bubble->m_frameId, MONOLOG_TIMER_SHOWN, GmGetTextDisplayTime(bubble->m_shown.Ptr()));
    // The frame is created hidden (FRAME_MSG_BASE_QUERY), so no empty balloon appears before the
    // text is there.
    FrameShow(bubble->m_frameId, true);
    FrameInvalidate(bubble->m_frameId);
}

// The count is 0 until the first cleaning, which guards the index. A text cleaned to nothing still
// counts 1, its terminator, so the first unit is tested too.
bool AtMonologHasText(const CAtMonolog& bubble) {
    return bubble.m_shown.Count() && bubble.m_shown[0];
}

// Gives the size inside the margins: the text plus 2 units each way, and at least
// MONOLOG_WIDTH_MIN wide. Without text that is 8 by 2.
void AtMonologMeasure(const CAtMonolog& bubble, const FrameMsgMeasure& measure) {
    Vec2 size = {0, 0};
    if (AtMonologHasText(bubble)) {
        const FrameTextLayout layout = {
            0xFFFFFFFF, {0, 0, MathMinF(measure.availWidth, MONOLOG_TEXT_WIDTH_MAX), measure.availHeight},
            0,          FRAME_TEXT_STYLE_DEFAULT,
            0,          0};
        FrameMeasureText(&size, bubble.m_frameId, bubble.m_shown.Ptr(), layout, nullptr);
    }
    *measure.result = {MathMaxF(size.x + 2, MONOLOG_WIDTH_MIN), size.y + 2};
}

void AtMonologDrawBalloon(const CAtMonolog& bubble, const MathRect& rect) {
    const float width = rect.x2 - rect.x1;
    const float anchor = std::clamp(bubble.m_anchor.x - bubble.m_position.x, 0.0f, bubble.m_rect.x2 - bubble.m_rect.x1);
    // Taking 4 off the anchor centres the 8 wide tail on it: in a bubble 100 wide, anchor 50 gives
    // 46 to 54 and anchor 100 is held at 88 to 96. At the least width, 16, both limits are 4; a
    // narrower one would hand clamp a lower limit above its upper one.
    const float tail = std::clamp(anchor - MONOLOG_EDGE, MONOLOG_EDGE, width - MONOLOG_EDGE - MONOLOG_TAIL_WIDTH);
    const float columnX[MONOLOG_COLUMNS] = {
        rect.x1, rect.x1 + MONOLOG_EDGE, rect.x1 + tail, rect.x1 + tail + MONOLOG_TAIL_WIDTH, rect.x2 - MONOLOG_EDGE,
        rect.x2};
    // y grows upward, so the first row, where v is 0, lies at y2 and the tail's tip at y1.
    const float rowY[MONOLOG_ROWS] = {rect.y2, rect.y2 - MONOLOG_EDGE, rect.y1 + MONOLOG_TAIL_HEIGHT, rect.y1};
    AtMonologVertex vertices[MONOLOG_COLUMNS * MONOLOG_ROWS];
    for (uint32_t column = 0; column < MONOLOG_COLUMNS; ++column) {
        for (uint32_t row = 0; row < MONOLOG_ROWS; ++row)
            vertices[column * MONOLOG_ROWS + row] = {columnX[column], rowY[row], 0, MONOLOG_COLUMN_U[column],
                                                     MONOLOG_ROW_V[row]};
    }
    uint16_t indices[(MONOLOG_COLUMNS - 1) * (MONOLOG_ROWS - 1) * 6];
    uint32_t index = 0;
    for (uint32_t column = 0; column + 1 < MONOLOG_COLUMNS; ++column) {
        for (uint32_t row = 0; row + 1 < MONOLOG_ROWS; ++row) {
            // Vertices are stored column by column, so the neighbour to the right is MONOLOG_ROWS
            // further on. Column 1, row 2 gives 6 and 10, hence the triangles 6, 10, 7 and 7, 10,
            // 11.
            const uint16_t topLeft = uint16_t(column * MONOLOG_ROWS + row);
            const uint16_t topRight = uint16_t(topLeft + MONOLOG_ROWS);
            const uint16_t quad[6] = {
                topLeft, topRight, uint16_t(topLeft + 1), uint16_t(topLeft + 1), topRight, uint16_t(topRight + 1)};
            for (uint16_t corner : quad)
                indices[index++] = corner;
        }
    }
    HGrGeoset geoset =
        GrGeosetCreate(MONOLOG_COLUMNS * MONOLOG_ROWS, MONOLOG_VERTEX_FORMAT, vertices, index, indices, 0);
    HGrModel model = nullptr;
    // Without art or geometry no model is made and the balloon is skipped; AtMonologDrawn still
    // adds the text.
    if (geoset && bubble.m_material)
        model = GrModelCreate(1, &geoset, &bubble.m_material, nullptr, nullptr);
    HandleCloseSafe(geoset);
    if (!model)
        return;
    // The frame's opacity becomes the alpha byte over white: 0.5 gives 127, so 0x7FFFFFFF.
    const uint32_t color = 0x00FFFFFF | uint32_t(FrameGetOpacity(bubble.m_frameId) * 255) << 24;
    GrModelSetColor(model, &color);
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrModelSetTransform(model, 0);
    FrameContentAddModels(bubble.m_frameId, 1, &model, 0, true);
}

void AtMonologDrawn(const CAtMonolog& bubble, const FrameMsgDraw& draw) {
    if (!(draw.invalidLayers & 1))
        return;
    // The balloon fills the whole window, margins included, while the text keeps to the client
    // area, clear of the edges and the tail.
    AtMonologDrawBalloon(bubble, draw.window);
    if (!AtMonologHasText(bubble))
        return;
    const FrameTextLayout layout = {0xFFFFFFFF, draw.client, 0, FRAME_TEXT_STYLE_DEFAULT, 0, MONOLOG_TEXT_COLOR};
    FrameContentAddText(bubble.m_frameId, bubble.m_shown.Ptr(), layout, nullptr, nullptr, FRAME_CONTENT_LAYER_TEXT);
}

// Before the text is decoded there is nothing to filter. The timer is left alone, so a changed
// text does not prolong the bubble.
void AtMonologFilterChanged(CAtMonolog* bubble) {
    if (!AtMonologHasText(*bubble) || !bubble->m_unfiltered.Count())
        return;
    AtMonologRefilter(bubble);
    FrameInvalidate(bubble->m_frameId);
}

}  // namespace

void AtMonologClean(const wchar_t* text, uint32_t filterLevel, bool shorten, TArray<wchar_t>* out) {
    std::wstring clean(text);
    AtMonologDropLinkData(&clean);
    AtMonologDropParagraphs(&clean);
    // Makes the terminator part of the string. The find below looks no further than size();
    // without a zero in there it would return npos and resize would throw.
    clean.push_back(0);
    ChatCliFilterText(clean.data(), filterLevel);
    clean.resize(clean.find(L'\0'));
    // Checked after filtering, on the length that would be shown. More than 31 units also
    // guarantees that the unit read at index 27 exists.
    if (shorten && clean.size() > AT_MONOLOG_SHORT_CHARS) {
        // A cut inside a surrogate pair would leave half a character.
        const size_t keep =
            AtMonologIsHighSurrogate(clean[MONOLOG_SHORT_KEEP - 1]) ? MONOLOG_SHORT_KEEP - 1 : MONOLOG_SHORT_KEEP;
        clean.resize(keep);
        // 28 units and three dots make 31, just the limit; a cut before a surrogate pair gives 30.
        clean += L"...";
    }
    out->Clear();
    // The terminator is counted, so `out` holds at least one unit even for an empty text.
    out->AddRange(clean.c_str(), uint32_t(clean.size() + 1));
}

uint32_t AtMonologProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY:
        *static_cast<FrameBaseQuery*>(data)->style |= FRAME_STYLE_HIDDEN;
        return 0;
    case FRAME_MSG_CREATE:
        AtMonologCreate(hdr->frameId, hdr->param, **static_cast<const AtMonologInfo* const*>(data));
        return 0;
    case FRAME_MSG_DESTROY:
        MemDeleteObject(AtMonologOf(hdr));
        *hdr->param = nullptr;
        return 0;
    case FRAME_MSG_DRAWN:
        AtMonologDrawn(*AtMonologOf(hdr), *static_cast<const FrameMsgDraw*>(data));
        return 0;
    case FRAME_MSG_NC_MARGINS:
        *static_cast<MathRect*>(result) = MONOLOG_MARGINS;
        return 0;
    case FRAME_MSG_NOTIFY: {
        const FrameNotifyRecord& notify = *static_cast<const FrameNotifyRecord*>(data);
        if (notify.childCode == MONOLOG_CHILD_TEXT && notify.notifyId == CTLTEXT_NOTIFY_DECODED)
            AtMonologPrepareText(AtMonologOf(hdr));
        return 0;
    }
    case FRAME_MSG_MEASURE:
        AtMonologMeasure(*AtMonologOf(hdr), *static_cast<const FrameMsgMeasure*>(data));
        return 0;
    // The timer does not remove the bubble at once: it starts the fade, and FRAME_FADE_DESTROY has
    // the frame destroyed when that ends.
    case FRAME_MSG_TIMER:
        if (static_cast<const FrameMsgTimer*>(data)->code == MONOLOG_TIMER_SHOWN)
            FrameFadeOpacity(hdr->frameId, 1, 0, MONOLOG_FADE_SECONDS, FRAME_FADE_DESTROY);
        return 0;
    case UI_MSG_CHAT_FILTER_LEVEL_CHANGED:
        AtMonologFilterChanged(AtMonologOf(hdr));
        return 0;
    default:
        // Messages not handled above go to the shared agent text procedure. The cases above return
        // 0 without calling it.
        return AtDefProc(hdr, data, result);
    }
}
