// A score box of scorebox.h: its icon, label, text and clock, and where they stand.
#include <algorithm>

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "client/mission/missionscore.h"
#include "engine/const/constcolor.h"
#include "engine/const/consttime.h"
#include "engine/controls/ctlimg.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frimglist.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtext.h"
#include "engine/frame/frtimer.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grtexture.h"
#include "engine/text/text.h"
#include "ui/game/compass/compassquesteffect.h"
#include "ui/game/score/scorebox.h"
#include "ui/uictlbase.h"
#include "ui/uictltip.h"

namespace {

// The record's flags besides the timed bit.
const uint32_t SCORE_FLAG_LABEL_LOOK = 0x1;
// Update turns this bit into the tip look, which pushes a second class on the frame and changes
// the widths in Arrange.
const uint32_t SCORE_FLAG_TIP_LOOK = 0x4;

const uint32_t ICON_ART = 332780;
const Coord2u ICON_ART_DIMS(512, 128);
const uint32_t ICON_IMAGES = 18;
const uint32_t ICON_TEX_OP = 7;
const uint32_t ICON_LAYER_FLAGS = 0;
// The art's images 11, 12, 13 and 15 are not score icons; 18 means none.
const bool ICON_SHOWN[ICON_IMAGES] = {true, true, true, true, true,  true, true,  true, true,
                                      true, true, false, false, false, true, false, true, true};

const uint32_t EFFECT_STYLE = 256;
const int32_t EFFECT_DEPTH = 1;
const uint32_t ICON_STYLE = 0x300;
const uint32_t TIMER_STYLE = 0x80300;
const uint32_t LABEL_STYLE = 0x20300;
const uint32_t TEXT_STYLE = 0x4300;
const uint32_t PLAIN_LOOK = 8;
const uint32_t LABEL_LOOK = 10;
const uint32_t TICK_TIMER = 0;
// Each tick sets the next one, so a running clock is checked twice a second and its text trails a
// new whole second by about half a second.
const float TICK_SECONDS = 0.5f;
const float TEXT_GAP = 4;

// One list serves all boxes. ScoreBoxItemProc makes it on class init and closes it on class
// shutdown; while it is null, SetIcon shows no icon.
HFrameImageList s_iconImageList = nullptr;

// Null, empty and malformed coded text all count as no text, and the callers then remove the
// child. The pointer is tested before its first character is read.
bool HasCodedText(const wchar_t* text) {
    return text && text[0] && TextValidateCoded(text);
}

// One box, driven by score records. Creation and every later update run through Update, which
// creates, changes or destroys the child frames. The children themselves are the state: Arrange
// looks each one up by its code, and a missing child means that its piece is not shown. Measuring
// and layout share Arrange, so the size asked for and the places given come from the same sums.
class ScoreBoxItem : public UiCtlBase {
public:
    void OnCreate(void* data) override;
    void OnLayout(void* data) override;
    void OnMeasure(void* data) override;
    void OnTimer(void* data) override;

    void Update(const MissionCliScore& score, bool effect);

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(ThisFrame(), code); }
    void DestroyChild(uint32_t code) const;
    uint32_t EnsureText(uint32_t code, uint32_t style) const;
    void SetTipLook(bool on);
    void SetTimer(bool on);
    void ShowSeconds();
    void SetLabel(const MissionCliScore& score, bool effect) const;
    void SetIcon(uint32_t index, uint32_t teamColor) const;
    void SetText(const MissionCliScore& score) const;
    void Flash(float size) const;
    // The box's pieces within `size`, placed or only measured.
    Vec2 Arrange(Vec2 size, bool place) const;

    uint32_t m_scoreId = 0;
    // What FramePushClass returned, needed to pop the same class again. It has a meaning only
    // while m_tipLook is true.
    uint32_t m_tipClass = 0;
    bool m_tipLook = false;
    // Wider than the 32-bit seconds it is compared with, so that -1 equals no real time and forces
    // the next ShowSeconds to write.
    int64_t m_shownSeconds = -1;
};

void ScoreBoxItem::OnCreate(void* data) {
    // On creation `data` points to the pointer to the update, one level more than in
    // SCORE_BOX_MSG_UPDATE, where it is the update itself.
    const auto* update = static_cast<const MissionCliScoreUpdate*>(*static_cast<void**>(data));
    ASSERT_MSG(update, "create.data");
    FrameSetMouseFlags(ThisFrame(), 0, ~0u);
    // The id has to stand before Update runs, since a timed score reads its time by it at once.
    m_scoreId = update->id;
    // No effect on creation: a label that appears together with its box does not flash.
    Update(*update->score, false);
}

void ScoreBoxItem::DestroyChild(uint32_t code) const {
    if (const uint32_t child = Child(code))
        FrameDestroy(child);
}

// The style and the plain look are given only to a new child; one that exists comes back
// untouched. SetLabel therefore sets its own look after this call.
uint32_t ScoreBoxItem::EnsureText(uint32_t code, uint32_t style) const {
    if (const uint32_t text = Child(code))
        return text;
    const uint32_t text = FrameCreate(ThisFrame(), style, code, CtlTextProc, nullptr, nullptr);
    CtlTextSetTextStyle(text, PLAIN_LOOK);
    return text;
}

void ScoreBoxItem::Update(const MissionCliScore& score, bool effect) {
    // The masked flag is 0 or 4 and becomes a bool as it is passed, so it compares properly with
    // m_tipLook.
    SetTipLook(score.flags & SCORE_FLAG_TIP_LOOK);
    SetTimer(score.flags & MISSION_SCORE_TIMED);
    SetLabel(score, effect);
    SetIcon(score.byte1, score.byte2);
    SetText(score);
    // Asked for after all pieces are settled, since any of them may have come, gone or changed its
    // size.
    FrameInvalidateLayout(ThisFrame());
}

void ScoreBoxItem::SetTipLook(bool on) {
    // Without this test each update would push the tip class once more and lose the id of the one
    // before.
    if (on == m_tipLook)
        return;
    if (on)
        m_tipClass = FramePushClass(ThisFrame(), UiCtlTipProc, 0);
    else
        FramePopClass(ThisFrame(), m_tipClass);
    m_tipLook = on;
}

void ScoreBoxItem::SetTimer(bool on) {
    // The pending tick goes first in both cases: a box without a clock must not tick, and a timed
    // one starts a fresh interval below.
    FrameKillTimer(ThisFrame(), TICK_TIMER);
    if (!on) {
        DestroyChild(SCORE_BOX_TIMER);
        return;
    }
    EnsureText(SCORE_BOX_TIMER, TIMER_STYLE);
    // A clock child made just now has no text yet, so the remembered seconds are dropped and
    // ShowSeconds must write.
    m_shownSeconds = -1;
    ShowSeconds();
    FrameSetTimer(ThisFrame(), TICK_TIMER, TICK_SECONDS);
}

// The clock text changes only with the whole seconds, however often the box ticks.
void ScoreBoxItem::ShowSeconds() {
    // The division drops the fraction: 61999 gives 61, and the text stays the same until the time
    // reaches 62000.
    const uint32_t seconds = MissionCliScoreGetTime(m_scoreId) / 1000;
    if (seconds == m_shownSeconds)
        return;
    m_shownSeconds = seconds;
    CtlTextSetCodedText(Child(SCORE_BOX_TIMER), ConstTimeGetDurationText(seconds));
}

void ScoreBoxItem::OnTimer(void* data) {
    // Returning here also leaves the timer unset, so the ticking ends once the clock child is
    // gone.
    if (static_cast<const FrameMsgTimer*>(data)->code != TICK_TIMER || !Child(SCORE_BOX_TIMER))
        return;
    ShowSeconds();
    FrameSetTimer(ThisFrame(), TICK_TIMER, TICK_SECONDS);
}

void ScoreBoxItem::SetLabel(const MissionCliScore& score, bool effect) const {
    if (!HasCodedText(score.text2)) {
        DestroyChild(SCORE_BOX_LABEL);
        return;
    }
    // A label that is made below counts as changed.
    bool changed = true;
    uint32_t label = Child(SCORE_BOX_LABEL);
    if (label) {
        // The old text is read before the new one replaces it below. An empty result counts as
        // changed, and its pointer is then not compared.
        TArray<wchar_t> old;
        CtlTextGetCodedText(label, &old);
        changed = !old.Count() || StrCmp(old.Ptr(), score.text2) != 0;
    } else {
        label = EnsureText(SCORE_BOX_LABEL, LABEL_STYLE);
    }
    const uint32_t look = score.flags & SCORE_FLAG_LABEL_LOOK ? LABEL_LOOK : 0;
    CtlTextSetCodedText(label, score.text2);
    CtlTextSetColor(label, score.value2);
    CtlTextSetTextStyle(label, look);
    // Only a new or different text flashes, so repeated updates with the same label stay quiet.
    // The size follows the look just chosen: a font height of 12 gives 24.
    if (effect && changed)
        Flash(2 * FrameGetStyleFontHeight(int32_t(look)));
}

void ScoreBoxItem::Flash(float size) const {
    // A flash still running is replaced, so that the effect starts again and its child code is
    // free.
    DestroyChild(SCORE_BOX_EFFECT);
    // The create parameter is the address of a local, valid only until Flash returns.
    const uint32_t flash = FrameCreate(ThisFrame(), EFFECT_STYLE, SCORE_BOX_EFFECT, CompassQuestEffectProc, &size,
                                       nullptr);
    FrameSetDepth(flash, EFFECT_DEPTH);
}

// Team colour 0 is no colour: such an icon keeps the art's own colours.
void ScoreBoxItem::SetIcon(uint32_t index, uint32_t teamColor) const {
    // The range test must come before the table lookup: 18 stops at the first test, 12 at the
    // second.
    if (index >= ICON_IMAGES || !ICON_SHOWN[index] || !s_iconImageList) {
        DestroyChild(SCORE_BOX_ICON);
        return;
    }
    Vec2 texDims = {0, 0};
    Vec2 texPos = {0, 0};
    HGrTexture image = FrameImageListCopyImage(s_iconImageList, index, &texDims, &texPos);
    if (image && teamColor) {
        const ConstColorInfo* color = ConstColorGetInfo(teamColor);
        GrTextureAdjustColor(image, color->brightness, color->contrast, color->hue, color->saturation, color->value);
    }
    // Without an image the material is null, but the icon child is still made or kept and so holds
    // its place in the row.
    HGrMaterial material =
        image ? GrMaterialCreate(1, &image, &ICON_TEX_OP, &ICON_LAYER_FLAGS, nullptr, nullptr, 0, 0) : nullptr;
    // The local handles are closed as soon as each has been handed on: the image after the
    // material is made, the material after the control has it.
    HandleCloseSafe(image);
    uint32_t icon = Child(SCORE_BOX_ICON);
    if (!icon)
        icon = FrameCreate(ThisFrame(), ICON_STYLE, SCORE_BOX_ICON, CtlImgProc, nullptr, nullptr);
    CtlImgSetImage(icon, material, Vec2{SCORE_BOX_ICON_SIDE, SCORE_BOX_ICON_SIDE}, texDims, texPos);
    HandleCloseSafe(material);
}

void ScoreBoxItem::SetText(const MissionCliScore& score) const {
    if (!HasCodedText(score.text1)) {
        DestroyChild(SCORE_BOX_TEXT);
        return;
    }
    const uint32_t text = EnsureText(SCORE_BOX_TEXT, TEXT_STYLE);
    CtlTextSetCodedText(text, score.text1);
    CtlTextSetColor(text, score.value1);
}

// The text on top; under it the label over the clock at the left of the icon, the row centred.
// A tooltip box's frame takes the icon's width of the label and half of it of the row's place.
Vec2 ScoreBoxItem::Arrange(Vec2 size, bool place) const {
    // Heights count from the bottom. In a box 100 high, a text 20 high fills 80 to 100 and, with
    // the gap of 4, leaves 76 as the top of the row.
    float top = size.y;
    Vec2 used = {0, 0};
    if (const uint32_t text = Child(SCORE_BOX_TEXT)) {
        Vec2 measured = {0, 0};
        FrameMeasure(&measured, text, size);
        if (place)
            FrameSetRect(text, Vec2{0, top - measured.y}, Vec2{size.x, measured.y});
        top -= measured.y + TEXT_GAP;
        used = Vec2{measured.x, measured.y + TEXT_GAP};
    }
    const uint32_t icon = Child(SCORE_BOX_ICON);
    const float iconWidth = icon ? SCORE_BOX_ICON_SIDE : 0;
    // The clamp keeps a narrow tooltip box from measuring its column with a negative width.
    const float columnLimit = std::max(0.0f, m_tipLook ? size.x - SCORE_BOX_ICON_SIDE : size.x);
    Vec2 column = {0, 0};
    Vec2 pieces[2] = {};
    // The order is the stacking order, label above clock; the flash below relies on the label
    // being at index 0.
    const uint32_t columnChildren[2] = {Child(SCORE_BOX_LABEL), Child(SCORE_BOX_TIMER)};
    for (uint32_t i = 0; i < 2; ++i) {
        if (!columnChildren[i])
            continue;
        FrameMeasure(&pieces[i], columnChildren[i], Vec2{columnLimit, size.y});
        pieces[i].x = std::min(pieces[i].x, columnLimit);
        column = Vec2{std::max(column.x, pieces[i].x), column.y + pieces[i].y};
    }
    // The row is at least as high as an icon, even when the box has none.
    const float rowHeight = std::max(SCORE_BOX_ICON_SIDE, column.y);
    used = Vec2{std::max(used.x, column.x + iconWidth), used.y + rowHeight};
    // Up to here nothing has been moved when only measuring.
    if (!place)
        return used;
    // With a width of 200, a column of 80 and an icon side of, say, 32, the row starts at 44, or
    // at 28 with the tip look.
    const float left = (size.x - column.x - iconWidth) / 2 - (m_tipLook ? SCORE_BOX_ICON_SIDE / 2 : 0);
    const float rowBottom = top - rowHeight;
    // The top of the centred column. With the row from 44 to 76 and a column 20 high this is 70,
    // which leaves 6 free above and below.
    float pieceTop = rowBottom + (rowHeight + column.y) / 2;
    for (uint32_t i = 0; i < 2; ++i) {
        if (!columnChildren[i])
            continue;
        pieceTop -= pieces[i].y;
        FrameSetRect(columnChildren[i], Vec2{left, pieceTop}, Vec2{column.x, pieces[i].y});
    }
    if (icon) {
        const Vec2 iconAt = {left + column.x, rowBottom + (rowHeight - SCORE_BOX_ICON_SIDE) / 2};
        FrameSetRect(icon, iconAt, Vec2{SCORE_BOX_ICON_SIDE, SCORE_BOX_ICON_SIDE});
    }
    const uint32_t flash = Child(SCORE_BOX_EFFECT);
    if (flash && columnChildren[0]) {
        // Worked out again because pieceTop has moved on past the clock. A label 12 high in the
        // example above starts at 58, the same place the loop gave it.
        const Vec2 labelAt = {left, rowBottom + (rowHeight + column.y) / 2 - pieces[0].y};
        FrameSetRect(flash, labelAt, Vec2{column.x, pieces[0].y});
    }
    return used;
}

void ScoreBoxItem::OnLayout(void* data) {
    const auto& layout = *static_cast<const FrameMsgLayout*>(data);
    Arrange(Vec2{layout.clientWidth, layout.clientHeight}, true);
}

void ScoreBoxItem::OnMeasure(void* data) {
    const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
    *measure.result = Arrange(Vec2{measure.availWidth, measure.availHeight}, false);
}

void MakeIconList() {
    ASSERT_MSG(!s_iconImageList, "!s_iconImageList");
    wchar_t art[FILE_ID_NAME_CHARS];
    FileMakeIdName(ICON_ART, art);
    s_iconImageList = FrameImageListCreate(0, ICON_TEX_OP, ICON_LAYER_FLAGS,
                                           Coord2u(uint32_t(SCORE_BOX_ICON_SIDE), uint32_t(SCORE_BOX_ICON_SIDE)),
                                           ICON_ART_DIMS, art, ICON_IMAGES);
}

}  // namespace

uint32_t ScoreBoxItemProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_CLASS_INIT:
        MakeIconList();
        return 0;
    case FRAME_MSG_CLASS_SHUTDOWN:
        // Cleared after closing, so that a later class init passes the assertion in MakeIconList.
        HandleCloseSafe(s_iconImageList);
        s_iconImageList = nullptr;
        return 0;
    case SCORE_BOX_MSG_UPDATE: {
        const auto& update = *static_cast<const MissionCliScoreUpdate*>(data);
        // Only this path allows the flash. The id in the update is not read here; the box keeps
        // the one from its creation.
        UiCtlInstanceFromParam<ScoreBoxItem>(hdr)->Update(*update.score, true);
        return 0;
    }
    default:
        return UiCtlInstance<ScoreBoxItem>(hdr, data, result);
    }
}
