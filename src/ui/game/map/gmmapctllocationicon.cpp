// GmMapLocationIconProc of gmmapctllocationtag.h: the icon as a stack of image children that
// follows its image set, the hover and click, and the pulse of the images still to be done.
#include <algorithm>
#include <cmath>

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "base/rtl/random.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "client/guild/guildcliui.h"
#include "client/mission/missioncli.h"
#include "client/party/partycliui.h"
#include "engine/const/constmission.h"
#include "engine/controls/ctlimg.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtimer.h"
#include "ui/game/gmapi.h"
#include "ui/game/map/gmmapcontrol.h"
#include "ui/game/map/gmmapctllocationtagint.h"
#include "ui/game/map/gmmaphelpers.h"

namespace {

// An icon shows a mission's list of image tokens as stacked child frames, one child per token.
// Creation, mouse-over, a new look and the subscribed notices lead to Build, which asks for the
// token set that fits the present state; Apply then changes only the children whose tokens differ.
// Tokens marked as pulsing are faded up and down by two timers that start each other in turn. The
// record hangs on the frame's parameter word, is made on the create message and is deleted on the
// destroy message.
const uint32_t IMAGE_STYLE = 0x300;
const uint32_t TRAVEL_CURSOR_ART = 36880;

// The pulse: up over 0.2 s, down over 1.1 s; the first one after a random part of the cycle, so
// that neighbouring tags do not pulse in step.
const float PULSE_LOW = 0.2f;
const float PULSE_HIGH = 0.5f;
const float PULSE_RISE_SECONDS = 0.2f;
const float PULSE_FALL_SECONDS = 1.1f;
const float PULSE_CYCLE_SECONDS = PULSE_RISE_SECONDS + PULSE_FALL_SECONDS;
const uint32_t PULSE_TIMER_RISE = 0;
const uint32_t PULSE_TIMER_FALL = 1;

// OnNotice needs a case for each entry here, since it ignores notices it does not know.
const uint32_t ICON_NOTICES[] = {UI_MSG_GUILD_TERRITORIES_READY, UI_MSG_PARTY_MODE_CHANGED, UI_MSG_CHALLENGE_REMOVED,
                                 UI_MSG_QUEST_COMPLETE_MISSION_MEDAL, UI_MSG_QUEST_COMPLETE_MISSION_NON_MEDAL};

// The pulse mark counts as a difference too, because SetImage sets the child's opacity by it.
bool SameToken(const GmMapImageToken& a, const GmMapImageToken& b) {
    return a.imageTokenType == b.imageTokenType && a.imageListIndex == b.imageListIndex &&
           a.imageIndex == b.imageIndex && a.pulse == b.pulse;
}

struct GmMapLocationIcon {
    uint32_t frameId = 0;
    uint32_t m_mission = MISSIONS;
    // Entry i describes the child with code CHILD_IMAGE_FIRST + i. Apply and Rebuild must keep the
    // list and the children in step, as layout and pulse reach the children by index.
    TArray<GmMapImageToken> m_currentImages{16};
    uint32_t state = GM_MAP_LOCATION_LOOK_NORMAL;

    uint32_t ImageChild(uint32_t index) const { return FrameGetChild(frameId, CHILD_IMAGE_FIRST + index); }

    bool AnyPulse() const {
        for (const GmMapImageToken& token : m_currentImages) {
            if (token.pulse)
                return true;
        }
        return false;
    }

    Vec2 Measured() const {
        Vec2 size = {0, 0};
        FrameMeasure(&size, frameId, Vec2{0, 0});
        return size;
    }

    void SetImage(uint32_t child, const GmMapImageToken& token) const {
        GmMapLocationImage image;
        // This call asks for the material as well and the handle is closed below; Layout and
        // Measure pass false and read only the sizes and offsets.
        GmMapLocationImageProps(m_mission, token, true, &image);
        CtlImgImage shown = {image.material, image.texScale, image.texOffset,
                             Vec2{float(image.width), float(image.height)}};
        FrameSendMessage(child, CTLIMG_MSG_SET_IMAGE, &shown, nullptr);
        HandleCloseSafe(image.material);
        CtlImgPartTransforms transforms = {image.extra.Count(), image.extra.Ptr()};
        FrameSendMessage(child, CTLIMG_MSG_SET_PART_TRANSFORMS, &transforms, nullptr);
        // A pulsing image starts at the level from which the rise begins. Any other is set to full
        // opacity over zero seconds, which also brings back a child that pulsed before.
        if (token.pulse)
            FrameSetOpacity(child, PULSE_LOW);
        else
            FrameFadeOpacity(child, 1.0f, 1.0f, 0, FRAME_FADE_FROM_SOURCE);
    }

    // Works through three ranges: indices in both sets are compared and updated in place, extra
    // new ones get a child, and extra old ones lose theirs. Going from three images to two
    // compares 0 and 1 and destroys child 2. The pulse state and size are taken before and after,
    // so timers and layout are touched only on a change.
    void Apply(const TArray<GmMapImageToken>& imageSet) {
        ASSERT_MSG(imageSet.Count() <= CHILD_IMAGE_TERM - CHILD_IMAGE_FIRST,
                   "imageSet.Count() <= (CHILD_IMAGE_TERM - CHILD_IMAGE_FIRST)");
        const bool pulsedBefore = AnyPulse();
        const Vec2 before = Measured();
        const uint32_t kept = std::min(m_currentImages.Count(), imageSet.Count());
        for (uint32_t i = 0; i < kept; ++i) {
            if (SameToken(m_currentImages[i], imageSet[i]))
                continue;
            SetImage(ImageChild(i), imageSet[i]);
            m_currentImages[i] = imageSet[i];
        }
        for (uint32_t i = m_currentImages.Count(); i < imageSet.Count(); ++i) {
            ASSERT_MSG(!ImageChild(i), "!FrameGetChild(m_frameId, imageChildCode)");
            const uint32_t child = FrameCreate(frameId, IMAGE_STYLE, CHILD_IMAGE_FIRST + i, CtlImgProc, nullptr, nullptr);
            // Depth follows the index, so the order of the set decides how the images are stacked.
            FrameSetDepth(child, int32_t(i));
            SetImage(child, imageSet[i]);
            m_currentImages.Add(imageSet[i]);
        }
        for (uint32_t i = imageSet.Count(); i < m_currentImages.Count(); ++i) {
            const uint32_t child = ImageChild(i);
            ASSERT_MSG(child, "imageFrameId");
            if (child)
                FrameDestroy(child);
        }
        // The count shrinks only now, because the loop above needs the old one to find the surplus
        // children.
        m_currentImages.SetCount(imageSet.Count());
        const bool pulsesNow = AnyPulse();
        // Only a change between pulsing and not pulsing touches the timers. Otherwise each
        // rebuild, such as one on mouse-over, would restart a running pulse.
        if (pulsedBefore && !pulsesNow) {
            FrameKillTimer(frameId, PULSE_TIMER_RISE);
            FrameKillTimer(frameId, PULSE_TIMER_FALL);
        } else if (!pulsedBefore && pulsesNow) {
            // The first rise comes after a delay of up to 1.3 s, the length of a full cycle.
            FrameSetTimer(frameId, PULSE_TIMER_RISE, RandomFloat() * PULSE_CYCLE_SECONDS);
        }
        const Vec2 after = Measured();
        // The tolerance of 0.01 keeps rounding differences from causing a new layout.
        if (std::fabs(after.x - before.x) > 0.01f || std::fabs(after.y - before.y) > 0.01f)
            FrameUpdateLayout(frameId);
    }

    // Can be called at any time after creation: the set is worked out afresh from the mission, the
    // look and the mouse, and an unchanged set leaves the children alone.
    void Build() {
        TArray<GmMapImageToken> imageSet;
        GmMapLocationIconBuildSet(m_mission, state, FrameIsMouseOver(frameId), &imageSet);
        Apply(imageSet);
    }

    // A new guild may hold the place: its emblem is loaded anew.
    void Rebuild() {
        // The tokens may be the same for the new guild, and Apply would then keep the old
        // children. Destroying them and clearing the list makes Build create each one again.
        for (uint32_t i = 0; i < m_currentImages.Count(); ++i) {
            const uint32_t child = ImageChild(i);
            ASSERT_MSG(child, "imageFrameId");
            if (child)
                FrameDestroy(child);
        }
        m_currentImages.Clear();
        Build();
    }

    // Runs one leg of the pulse. The fade and the timer last equally long, so the leg named by
    // `next` starts as this one ends.
    void Pulse(float from, float to, float seconds, uint32_t next) const {
        for (uint32_t i = 0; i < m_currentImages.Count(); ++i) {
            if (m_currentImages[i].pulse)
                FrameFadeOpacity(ImageChild(i), from, to, seconds, FRAME_FADE_FROM_SOURCE);
        }
        FrameSetTimer(frameId, next, seconds);
    }

    void OnTimer(uint32_t code) const {
        if (code == PULSE_TIMER_RISE)
            Pulse(PULSE_LOW, PULSE_HIGH, PULSE_RISE_SECONDS, PULSE_TIMER_FALL);
        else if (code == PULSE_TIMER_FALL)
            Pulse(PULSE_HIGH, PULSE_LOW, PULSE_FALL_SECONDS, PULSE_TIMER_RISE);
    }

    // Puts each image's anchor point at the centre of the client area. With a width of 40 and an
    // anchorX of 16 the image starts at 20 - 16 = 4. Images may reach outside the area, as their
    // size is not clipped here.
    void Layout(const FrameMsgLayout& layout) const {
        for (uint32_t i = 0; i < m_currentImages.Count(); ++i) {
            GmMapLocationImage image;
            GmMapLocationImageProps(m_mission, m_currentImages[i], false, &image);
            FrameSetRect(ImageChild(i),
                         Vec2{layout.clientWidth / 2 - float(image.anchorX), layout.clientHeight / 2 - float(image.anchorY)},
                         Vec2{float(image.width), float(image.height)});
        }
    }

    // The icon is as large as its largest image in each direction, less that image's margins: a
    // width of 64 with 8 on the left and 8 on the right counts as 48. Width and height may come
    // from different images, and an empty set gives zero.
    void Measure(const FrameMsgMeasure& measure) const {
        Vec2 size = {0, 0};
        for (const GmMapImageToken& token : m_currentImages) {
            GmMapLocationImage image;
            GmMapLocationImageProps(m_mission, token, false, &image);
            size.x = std::max(size.x, float(image.width) - float(image.left) - float(image.right));
            size.y = std::max(size.y, float(image.height) - float(image.top) - float(image.bottom));
        }
        *measure.result = size;
    }

    // Tells whether the mouse should pass the icon by: for missions of the no-hit type in each
    // look, and in the zoomed-out look for those with neither the successor nor the port flag.
    bool HitsNothing() const {
        const uint32_t flags = ConstMissionGetClientData(m_mission)->flags;
        return GmGetMissionIconType(m_mission) == GM_MAP_ICON_TYPE_NO_HIT ||
               (state == GM_MAP_LOCATION_LOOK_ZOOMED_OUT && !(flags & (GM_MAP_FLAG_SUCCESSOR | GM_MAP_FLAG_PORT)));
    }

    void OnCreate(uint32_t mission) {
        // The mission must be stored before Build, which picks the images by it.
        m_mission = mission;
        ASSERT_MSG(GmMapLocationImageListsCount() == LOCATION_IMAGE_LISTS,
                   "LOCATION_IMAGE_LISTS == sm_locationImageLists.Count()");
        if (GmMapGetMissionTravelFlags(mission) & GM_MAP_TRAVEL) {
            wchar_t cursor[FILE_ID_NAME_CHARS];
            FileMakeIdName(TRAVEL_CURSOR_ART, cursor);
            FrameSetCursorArt(frameId, cursor, FrameCursorHotspot{0, 0});
        }
        Build();
        for (uint32_t notice : ICON_NOTICES)
            FrameSubscribe(frameId, notice);
    }

    // A notice's value is the broadcaster's word.
    void OnNotice(uint32_t msgId, uint32_t value) {
        switch (msgId) {
        case UI_MSG_GUILD_TERRITORIES_READY:
            // Other maps show no guild's emblem, so they are spared the full rebuild.
            if (GmMapHasGuildControl(m_mission))
                Rebuild();
            break;
        case UI_MSG_PARTY_MODE_CHANGED: Build(); break;
        case UI_MSG_CHALLENGE_REMOVED: {
            const uint32_t requirement = ConstMissionGetClientData(m_mission)->small[6];
            // The notice matters only if it names this mission's own requirement and that
            // requirement is in the reachable set; other values leave the images as they are.
            if (value == requirement &&
                CharCliMissionCompleteIsSet(GM_MAP_REACHABLE_SET, requirement))
                Build();
            break;
        }
        case UI_MSG_QUEST_COMPLETE_MISSION_MEDAL:
        case UI_MSG_QUEST_COMPLETE_MISSION_NON_MEDAL:
            // The medal notices concern the map being played, so the icons of other missions do
            // nothing.
            if (MissionCliGetMapId() == m_mission)
                Build();
            break;
        default: break;
        }
    }
};

// Gives null while the parameter word is empty, which holds before the create message and after
// the destroy message.
GmMapLocationIcon* IconOf(const FrameMsgHdr* hdr) {
    return hdr->param && *hdr->param ? static_cast<GmMapLocationIcon*>(*hdr->param) : nullptr;
}

}  // namespace

// Class and create messages are handled first because they need no record. Most of the others act
// on the record and then go on to the default procedure; those that return at once have given
// their full answer.
uint32_t GmMapLocationIconProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    // The image lists belong to the class and not to one icon: they are made before the first icon
    // exists and released when the class shuts down.
    case FRAME_MSG_CLASS_INIT: GmMapLocationImageListsCreate(); return FrameDefProc(hdr, data, result);
    case FRAME_MSG_CLASS_SHUTDOWN: GmMapLocationImageListsRelease(); return FrameDefProc(hdr, data, result);
    case FRAME_MSG_CREATE: {
        const auto* mission = *static_cast<const uint32_t* const*>(data);
        ASSERT_MSG(mission && *mission < MISSIONS, "m_mission < MISSIONS");
        auto* icon = MemNewObject<GmMapLocationIcon>(__FILE__, __LINE__);
        icon->frameId = hdr->frameId;
        *hdr->param = icon;
        if (mission && *mission < MISSIONS)
            icon->OnCreate(*mission);
        return FrameDefProc(hdr, data, result);
    }
    default: break;
    }
    GmMapLocationIcon* icon = IconOf(hdr);
    if (!icon || icon->m_mission >= MISSIONS)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    case FRAME_MSG_DESTROY: {
        // The default procedure runs while the record still exists. The word is cleared after the
        // deletion, so that a later message finds no record instead of a freed one.
        const uint32_t answer = FrameDefProc(hdr, data, result);
        MemDeleteObject(icon);
        *hdr->param = nullptr;
        return answer;
    }
    case FRAME_MSG_HIT_CLIENT:
        if (icon->HitsNothing())
            *static_cast<FrameMsgHitTest*>(data)->result = 0;
        break;
    case FRAME_MSG_MOUSE_DOWN: {
        const auto& mouse = *static_cast<const FrameMsgMouse*>(data);
        if (mouse.button == 0) {
            // The lowest bit of doubleClick chooses between travelling and opening; presses of
            // other buttons send no notification.
            FrameNotify(hdr->frameId, mouse.doubleClick & 1 ? GM_MAP_LOCATION_NOTIFY_TRAVEL : GM_MAP_LOCATION_NOTIFY_OPEN,
                        0, nullptr);
        }
        break;
    }
    // Entering and leaving need no separate handling, as Build asks for itself whether the mouse
    // is over the frame.
    case FRAME_MSG_MOUSE_OVER: icon->Build(); break;
    case FRAME_MSG_LAYOUT: icon->Layout(*static_cast<const FrameMsgLayout*>(data)); break;
    // Returns without the default procedure, so the size just written stands as the answer.
    case FRAME_MSG_MEASURE: icon->Measure(*static_cast<const FrameMsgMeasure*>(data)); return 0;
    case FRAME_MSG_TIMER: icon->OnTimer(static_cast<const FrameMsgTimer*>(data)->code); break;
    case GM_MAP_LOCATION_MSG_GET_MISSION:
        ASSERT_MSG(result, "mission");
        if (result)
            *static_cast<uint32_t*>(result) = icon->m_mission;
        return 1;
    case GM_MAP_LOCATION_MSG_SET_LOOK: {
        // The look is carried in the pointer value itself, so `data` must not be dereferenced
        // here.
        const uint32_t look = uint32_t(reinterpret_cast<uintptr_t>(data));
        if (look != icon->state) {
            icon->state = look;
            icon->Build();
            // Apply asks for a layout only when the measured size changes, but the images of a new
            // look can have other anchors at the same size.
            FrameInvalidateLayout(hdr->frameId);
        }
        return 1;
    }
    // A notice's value comes in the `result` pointer itself. Messages that are not notices also
    // pass through here and fall to the default case of OnNotice.
    default: icon->OnNotice(hdr->msgId, uint32_t(reinterpret_cast<uintptr_t>(result))); break;
    }
    return FrameDefProc(hdr, data, result);
}
