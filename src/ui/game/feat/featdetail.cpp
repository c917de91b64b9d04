// FeatDetailProc of featint.h: an entry's medal, the map, its rank and score and the names of
// its players flowing in rows with a bullet between two names.
#include <algorithm>

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "client/mission/missioncli.h"
#include "engine/const/constmission.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlimglist.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "ui/game/feat/featboard.h"
#include "ui/game/feat/featentryfields.h"
#include "ui/game/feat/featint.h"
#include "ui/uictlgroupheader.h"
#include "ui/uictltip.h"

namespace {

// Builds and lays out the tooltip of one feat entry. OnCreate looks the entry up by feat, period
// and rank, makes a child frame for each part and keeps only the number of names; later messages
// find the children again by their codes. Flow holds the layout rules once: Measure runs it
// without placing to learn the height and a layout message runs it with placing, so the two agree.
// The medal child doubles as the sign that an entry was found. The medal images are shared between
// details and live from the class's init message to its shutdown.
const uint32_t MEDAL_ART_FILE = 193163;
const uint32_t MEDAL_IMAGES = 4;
const float MEDAL_WIDTH = 64;
const float MEDAL_HEIGHT = 96;
// The texts start at 68: the medal's 64 and a gap of 4.
const float TEXT_LEFT = MEDAL_WIDTH + 4;
const float MIN_TEXT_WIDTH = 224;
const float LINE_GAP = 2;
const float BULLET_SIDE = 7;
const float BULLET_GAP = 2;
const float NAME_GAP = 9;
const uint32_t TEXT_RANK_LINE = 34034;
const uint32_t MAP_TEXT_STYLE = 8;
const uint32_t RANK_TEXT_STYLE = 7;
const MathRect NAME_MARGINS = {2, 4, 2, 4};

HFrameImageList s_medalImageList;

uint32_t NameCode(uint32_t name) {
    return FEAT_DETAIL_CHILD_NAME_BASE + name;
}
uint32_t BulletCode(uint32_t name) {
    return FEAT_DETAIL_CHILD_BULLET_BASE + name;
}

// A name of the detail: a text control with its own margins.
uint32_t FeatNameProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    // Naming CtlTextProc as the base leaves only the margins to handle here; the other messages go
    // to FrameDefProc.
    case FRAME_MSG_BASE_QUERY: static_cast<FrameBaseQuery*>(data)->baseProc = CtlTextProc; return 0;
    case FRAME_MSG_NC_MARGINS: *static_cast<MathRect*>(result) = NAME_MARGINS; return 0;
    default: return FrameDefProc(hdr, data, result);
    }
}

// The bullet between two names.
uint32_t FeatBulletProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_BASE_QUERY) {
        static_cast<FrameBaseQuery*>(data)->baseProc = UiCtlBulletProc;
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

class FeatDetail : public CtlInstance {
public:
    void OnCreate(void* createParam) override {
        ASSERT_MSG(createParam, "msg.createParam");
        const auto& create = *static_cast<const FeatDetailCreate*>(createParam);
        // The pointer is used only inside this method, so a later change of the list cannot leave
        // the detail holding an old entry.
        const MissionCliFeatEntry* entry = MissionCliFeatGetEntry(create.feat, create.period, create.rank);
        // The board may show an entry a newer list no longer holds: the detail stays empty.
        if (!entry)
            return;
        m_names = FeatEntryNameCount(*entry);
        // Ranks 0, 1 and 2 have an image each and later ones share the last: rank 7 gives min(7,
        // 3) = image 3.
        CtlImageListImage medal = {s_medalImageList, std::min(create.rank, MEDAL_IMAGES - 1)};
        FrameCreate(m_frameId, 0, FEAT_DETAIL_CHILD_MEDAL, CtlImageListProc, &medal, nullptr);
        const uint32_t map = CreateText(FEAT_DETAIL_CHILD_MAP, MAP_TEXT_STYLE);
        const uint32_t mapId = MissionCliGetMapId();
        // The id is checked before it picks a map's data. Without a valid one the control stays
        // without text but still exists, since Flow and Measure use it unchecked.
        if (mapId < MISSIONS)
            CtlTextSetCodedText(map, TextEncode(ConstMissionGetClientData(mapId)->name));
        const uint32_t rank = CreateText(FEAT_DETAIL_CHILD_RANK, RANK_TEXT_STYLE);
        // Ranks count from 0 in the data and from 1 on the screen. The finished rank text then
        // enters the line as a segment of its own.
        const wchar_t* rankText = TextEncodeArgs(FEAT_TEXT_RANK, TEXT_PARAM_NUM1, create.rank + 1, TEXT_PARAM_END);
        CtlTextSetCodedText(rank, TextEncodeArgs(TEXT_RANK_LINE, TEXT_PARAM_SEG1, TextEncode(FeatPeriodText(create.period)),
                                                 TEXT_PARAM_SEG2, rankText, TEXT_PARAM_NUM1, FeatEntryScore(*entry),
                                                 TEXT_PARAM_END));
        // Names count from 1 for the child codes but from 0 in the entry, hence name - 1 below.
        // The first name gets no bullet, so Flow has to test whether a bullet exists.
        for (uint32_t name = 1; name <= m_names; ++name) {
            const uint32_t text = FrameCreate(m_frameId, 0, NameCode(name), FeatNameProc, nullptr, nullptr);
            CtlTextSetCodedText(text, FeatLiteralName(FeatEntryName(*entry, name - 1)));
            if (name > 1) {
                const uint32_t bullet = FrameCreate(m_frameId, 0, BulletCode(name), FeatBulletProc, nullptr, nullptr);
                FrameSendMessage(bullet, UI_CTL_BULLET_MSG_SET_STATE, reinterpret_cast<void*>(uintptr_t(1)), nullptr);
            }
        }
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) override {
        switch (hdr->msgId) {
        case FRAME_MSG_LAYOUT: {
            const auto& layout = *static_cast<const FrameMsgLayout*>(data);
            Flow(layout.clientWidth, layout.clientHeight, true);
            return false;
        }
        case FRAME_MSG_MEASURE: Measure(*static_cast<const FrameMsgMeasure*>(data)); return true;
        default: return false;
        }
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }

    uint32_t CreateText(uint32_t code, uint32_t style) const {
        const uint32_t text = FrameCreate(m_frameId, 0, code, CtlTextProc, nullptr, nullptr);
        CtlTextSetTextStyle(text, style);
        return text;
    }

    static Vec2 SizeOf(uint32_t frame, float width) {
        Vec2 size = {0, 0};
        FrameMeasure(&size, frame, Vec2{width, 0});
        return size;
    }

    // Lays the texts out from the top of a detail `width` wide (placing them when asked) and
    // answers the height they take.
    float Flow(float width, float height, bool place) const {
        // Without a medal OnCreate stopped early and there is no text child to measure.
        if (!Child(FEAT_DETAIL_CHILD_MEDAL))
            return 0;
        // A rectangle is given by its lower left corner with y growing upwards, so a distance d
        // from the top becomes height - d.
        if (place)
            FrameSetRect(Child(FEAT_DETAIL_CHILD_MEDAL), Vec2{0, height - MEDAL_HEIGHT}, Vec2{MEDAL_WIDTH, MEDAL_HEIGHT});
        const float textWidth = std::max(width - TEXT_LEFT, 0.0f);
        float used = 0;
        for (uint32_t code : {FEAT_DETAIL_CHILD_MAP, FEAT_DETAIL_CHILD_RANK}) {
            const Vec2 size = SizeOf(Child(code), textWidth);
            used += size.y;
            if (place)
                FrameSetRect(Child(code), Vec2{TEXT_LEFT, height - used}, Vec2{textWidth, size.y});
            // A small gap follows the map, a blank line of the rank's font the rank. With a map 20
            // high, a rank 16 high and a font height of 14, the names start at 20 + 2 + 16 + 14 =
            // 52 below the top.
            used += code == FEAT_DETAIL_CHILD_MAP ? LINE_GAP : FrameGetFontHeight(Child(code));
        }
        // x is the right end of the last name, rowTop the distance from the top to the current row
        // and rowHeight the tallest name in that row so far.
        float x = TEXT_LEFT, rowTop = used, rowHeight = 0;
        for (uint32_t name = 1; name <= m_names; ++name) {
            const uint32_t text = Child(NameCode(name));
            const Vec2 size = SizeOf(text, textWidth);
            const float after = x + BULLET_GAP + BULLET_SIDE + NAME_GAP;
            // In a detail 292 wide with names 60 wide, the first ends at 128. The second would
            // start at 128 + 2 + 7 + 9 = 146 and end at 206, within 283, and stays in the row; the
            // third would end at 284 and wraps.
            const bool sameRow = name > 1 && after + size.x <= width - NAME_GAP;
            if (name > 1 && !sameRow) {
                rowTop += rowHeight;
                rowHeight = 0;
            }
            const float nameX = sameRow ? after : TEXT_LEFT;
            rowHeight = std::max(rowHeight, size.y);
            if (place) {
                FrameSetRect(text, Vec2{nameX, height - rowTop - size.y}, size);
                if (const uint32_t bullet = Child(BulletCode(name))) {
                    // The bullet before a wrapped name is hidden, not destroyed: a layout at
                    // another width may bring the name back into the row.
                    FrameShow(bullet, sameRow);
                    FrameSetRect(bullet, Vec2{x + BULLET_GAP, height - rowTop - (size.y + BULLET_SIDE) / 2},
                                 Vec2{BULLET_SIDE, BULLET_SIDE});
                }
            }
            x = nameX + size.x;
        }
        // The last row is still open after the loop, so its height is added here. The medal sets
        // the least height, 96, even when there are no names.
        return std::max(rowTop + rowHeight, MEDAL_HEIGHT);
    }

    // Only the map and rank lines can widen the detail; the names wrap within the width these two
    // settle. An empty detail leaves the result untouched.
    void Measure(const FrameMsgMeasure& measure) const {
        if (!Child(FEAT_DETAIL_CHILD_MEDAL))
            return;
        // With 1000 available the lines are offered 932; with 200 they still get 224, so the
        // detail is never narrower than 224 + 68 = 292.
        const float offered = std::max(measure.availWidth - TEXT_LEFT, MIN_TEXT_WIDTH);
        float textWidth = MIN_TEXT_WIDTH;
        for (uint32_t code : {FEAT_DETAIL_CHILD_MAP, FEAT_DETAIL_CHILD_RANK})
            textWidth = std::max(textWidth, SizeOf(Child(code), offered).x);
        const float width = textWidth + TEXT_LEFT;
        *measure.result = Vec2{width, Flow(width, 0, false)};
    }

    uint32_t m_names = 0;
};

void ClassMedals(uint32_t msgId) {
    if (msgId == FRAME_MSG_CLASS_INIT) {
        // Shutdown sets the handle back to null, so a later init passes this check.
        ASSERT_MSG(!s_medalImageList, "!s_medalImageList");
        wchar_t art[FILE_ID_NAME_CHARS];
        FileMakeIdName(MEDAL_ART_FILE, art);
        s_medalImageList = FrameImageListCreate(0, 7, 0, Coord2u(uint32_t(MEDAL_WIDTH), uint32_t(MEDAL_HEIGHT)),
                                                Coord2u(256, 128), art, MEDAL_IMAGES);
    } else {
        HandleCloseSafe(s_medalImageList);
        s_medalImageList = nullptr;
    }
}

}  // namespace

uint32_t FeatDetailProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // The image list has to exist before a detail is created and go only at shutdown; both
    // messages still continue to the class procedure below.
    if (hdr->msgId == FRAME_MSG_CLASS_INIT || hdr->msgId == FRAME_MSG_CLASS_SHUTDOWN)
        ClassMedals(hdr->msgId);
    return CtlInstanceProc<FeatDetail, UiCtlTipProc>(hdr, data, result);
}
