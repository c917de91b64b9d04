// GmMapLocationTagProc of gmmapctllocationtag.h: the map's name beside the icon, the icon made and
// dropped with the travel flags, the name's colour for the current quest's map, and the look.
#include "ui/game/map/gmmapctllocationtag.h"
#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "client/char/cli/chcliui.h"
#include "client/party/partycli.h"
#include "client/party/partycliui.h"
#include "engine/const/constmission.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "ui/game/gmapi.h"
#include "ui/game/map/gmmapctllocationtagint.h"
#include "ui/game/map/gmmaphelpers.h"
#include "ui/uictltip.h"

namespace {

const uint32_t TAG_CHILD_STYLE = 0x300;
const uint32_t NAME_TEXT_STYLE_PLACE = 8;
const uint32_t NAME_TEXT_STYLE = 7;
const int32_t ICON_DEPTH = 0;
const int32_t NAME_DEPTH = 1;
const uint32_t TAG_PLACE_FLAGS = FRAME_EDGE_BOTTOM | 0x02 | 0x100;  // at the bottom, centred, height taken
const uint32_t MAP_FLAG_TAGGED = 0x10000000;

// The current quest's map shows its name in green; one map's quests lead to another's tag.
const uint32_t QUEST_MAP_COLOR = 0xFF00FF00;
const uint32_t QUEST_MAP_ALIAS_TAG = 17;
const uint32_t QUEST_MAP_ALIAS_TARGET = 837;

// Each notice here needs its case in GmMapLocationTagProc: the first rechecks the icon, the other
// two recolour the name.
const uint32_t TAG_NOTICES[] = {UI_MSG_PARTY_MODE_CHANGED, UI_MSG_CHALLENGE_CURRENT_SET, UI_MSG_CHALLENGE_CLEARED};

// State of one tag frame, kept in the frame's parameter. The children are looked up by their code
// each time and not stored, because the icon can come and go while the tag lives. A mission equal
// to MISSIONS means that no valid map was given.
struct GmMapLocationTag {
    uint32_t frameId = 0;
    uint32_t mission = MISSIONS;

    uint32_t Icon() const { return FrameGetChild(frameId, GM_MAP_LOCATION_TAG_CHILD_ICON); }
    uint32_t Name() const { return FrameGetChild(frameId, GM_MAP_LOCATION_TAG_CHILD_NAME); }

    // A map that is no place to travel to gets an icon only if its icon type is the no-hit one,
    // its record has the flag and the party's mode is on. That last condition can change while the
    // tag is open.
    bool WantsIcon() const {
        if (GmMapGetMissionTravelFlags(mission) & GM_MAP_PLACE)
            return true;
        return GmGetMissionIconType(mission) == GM_MAP_ICON_TYPE_NO_HIT &&
               (ConstMissionGetClientData(mission)->flags & MAP_FLAG_TAGGED) && PartyCliGetModeFlag();
    }

    // Acts only when the wanted state differs from the present one, so it can be called on any
    // notice without making a second icon.
    void UpdateIcon() const {
        const uint32_t icon = Icon();
        const bool wanted = WantsIcon();
        if (wanted && !icon) {
            const uint32_t created = FrameCreate(frameId, TAG_CHILD_STYLE, GM_MAP_LOCATION_TAG_CHILD_ICON,
                                                 GmMapLocationIconProc, const_cast<uint32_t*>(&mission), nullptr);
            FrameSetDepth(created, ICON_DEPTH);
            // Without a name beside it the icon names its map when pointed at.
            if ((GmMapGetMissionTravelFlags(mission) & (GM_MAP_PLACE | GM_MAP_TAG)) == GM_MAP_PLACE) {
                const wchar_t* name = TextEncode(ConstMissionGetClientData(mission)->name);
                // The size is in bytes and includes the terminator: a name of 5 characters passes
                // 6 * sizeof(wchar_t).
                FrameSetTooltip(created, 0, UiTipProc, name, uint32_t((StrLen(name) + 1) * sizeof(wchar_t)));
            }
        } else if (!wanted && icon) {
            FrameDestroy(icon);
        }
    }

    void ColourName() const {
        const uint32_t name = Name();
        if (!name)
            return;
        const uint32_t quest = GmMapGetChallengeMission();
        // With the quest at map 837, both the tag of 837 and the tag of 17 turn green. Other tags
        // go back to colour 0, which is what clears the green when the quest changes.
        const bool questMap =
            mission == quest || (mission == QUEST_MAP_ALIAS_TAG && quest == QUEST_MAP_ALIAS_TARGET);
        CtlTextSetColor(name, questMap ? QUEST_MAP_COLOR : 0);
    }

    // The map id has to be stored first, because UpdateIcon and ColourName read it, and the name
    // has to exist before ColourName, which does nothing without one.
    void OnCreate(uint32_t map) {
        mission = map;
        // The tag takes no mouse input for itself; clicks land on the icon and reach the tag as
        // notifications.
        FrameSetMouseFlags(frameId, 0, ~0u);
        const uint32_t travel = GmMapGetMissionTravelFlags(mission);
        if (travel & GM_MAP_TAG) {
            const uint32_t name = FrameCreate(frameId, TAG_CHILD_STYLE, GM_MAP_LOCATION_TAG_CHILD_NAME, CtlTextProc,
                                              const_cast<wchar_t*>(TextEncode(ConstMissionGetClientData(mission)->name)),
                                              nullptr);
            FrameSetDepth(name, NAME_DEPTH);
            CtlTextSetTextStyle(name, travel & GM_MAP_PLACE ? NAME_TEXT_STYLE_PLACE : NAME_TEXT_STYLE);
        }
        UpdateIcon();
        ColourName();
        for (uint32_t notice : TAG_NOTICES)
            FrameSubscribe(frameId, notice);
    }

    void Layout(const FrameMsgLayout& layout) const {
        if (!layout.clientWidth || !layout.clientHeight)
            return;
        // Each placement takes its height from these margins, so the order matters: the name goes
        // to the bottom edge and the icon on top of it. In a tag 160 high, a name 20 high leaves
        // 140 for the icon.
        MathRect margins = {0, 0, layout.clientWidth, layout.clientHeight};
        if (const uint32_t name = Name())
            FrameMarginsPlace(name, TAG_PLACE_FLAGS, &margins, nullptr);
        if (const uint32_t icon = Icon())
            FrameMarginsPlace(icon, TAG_PLACE_FLAGS, &margins, nullptr);
    }

    void Measure(const FrameMsgMeasure& measure) const {
        Vec2 name = {0, 0}, icon = {0, 0};
        if (Name())
            FrameMeasure(&name, Name(), Vec2{measure.availWidth, measure.availHeight});
        // With no icon the tag is as large as its name, or zero by zero if it has no name either.
        if (!Icon()) {
            *measure.result = name;
            return;
        }
        // The name's height counts twice, once for the name below the icon and once for equal room
        // above, so the icon sits at the tag's middle. A name of 80 by 12 and an icon of 64 by 64
        // give 80 by 88, with the icon from 12 to 76.
        FrameMeasure(&icon, Icon(), Vec2{measure.availWidth, measure.availHeight});
        *measure.result = Vec2{name.x > icon.x ? name.x : icon.x, 2 * name.y + icon.y};
    }

    // The name is shown only in the normal look, while the icon is told the look and changes its
    // own images. An unknown look changes neither.
    void SetLook(uint32_t look) const {
        switch (look) {
        case GM_MAP_LOCATION_LOOK_NORMAL:
        case GM_MAP_LOCATION_LOOK_ZOOMED_OUT:
            if (const uint32_t name = Name())
                FrameShow(name, look == GM_MAP_LOCATION_LOOK_NORMAL);
            break;
        default: ASSERT_FAIL("No valid case for switch variable 'msg'"); return;
        }
        if (const uint32_t icon = Icon())
            FrameSendMessage(icon, GM_MAP_LOCATION_MSG_SET_LOOK, reinterpret_cast<void*>(uintptr_t(look)), nullptr);
    }
};

// Gives null before the state is stored and after it is dropped, and the procedure then leaves the
// message to FrameDefProc.
GmMapLocationTag* TagOf(const FrameMsgHdr* hdr) {
    return hdr->param && *hdr->param ? static_cast<GmMapLocationTag*>(*hdr->param) : nullptr;
}

}  // namespace

uint32_t GmMapLocationTagProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_CREATE) {
        // The message data points to the create parameter, which is itself a pointer to the map
        // id, hence the two levels.
        const auto* mission = *static_cast<const uint32_t* const*>(data);
        ASSERT_MSG(mission && *mission < MISSIONS, "m_mission < MISSIONS");
        auto* tag = MemNewObject<GmMapLocationTag>(__FILE__, __LINE__);
        // The state is filled in and stored before OnCreate makes the children, so a message that
        // arrives meanwhile already finds it.
        tag->frameId = hdr->frameId;
        *hdr->param = tag;
        if (mission && *mission < MISSIONS)
            tag->OnCreate(*mission);
        return FrameDefProc(hdr, data, result);
    }
    GmMapLocationTag* tag = TagOf(hdr);
    // A tag created with an invalid map id has no children and answers like a plain frame.
    if (!tag || tag->mission >= MISSIONS)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    case FRAME_MSG_DESTROY: {
        // The default handling runs while the state still exists; only then is it deleted and the
        // parameter cleared, so that TagOf finds nothing afterwards.
        const uint32_t answer = FrameDefProc(hdr, data, result);
        MemDeleteObject(tag);
        *hdr->param = nullptr;
        return answer;
    }
    case FRAME_MSG_NOTIFY: {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        // Sent on from the tag's own frame, so the parent sees the tag's child code and not the
        // icon's. Other notifications are not passed on here.
        if (note.childCode == GM_MAP_LOCATION_TAG_CHILD_ICON &&
            (note.notifyId == GM_MAP_LOCATION_NOTIFY_OPEN || note.notifyId == GM_MAP_LOCATION_NOTIFY_TRAVEL))
            FrameNotify(hdr->frameId, note.notifyId, 0, nullptr);
        break;
    }
    case FRAME_MSG_LAYOUT: tag->Layout(*static_cast<const FrameMsgLayout*>(data)); break;
    // Returns at once so that the default handling cannot replace the measured size.
    case FRAME_MSG_MEASURE: tag->Measure(*static_cast<const FrameMsgMeasure*>(data)); return 0;
    case GM_MAP_LOCATION_MSG_GET_MISSION:
        ASSERT_MSG(result, "mission");
        if (result)
            *static_cast<uint32_t*>(result) = tag->mission;
        return 1;
    // The look is the pointer value itself, not something it points to.
    case GM_MAP_LOCATION_MSG_SET_LOOK: tag->SetLook(uint32_t(reinterpret_cast<uintptr_t>(data))); return 1;
    // Only the icon depends on the party's mode; the name is decided once, in OnCreate.
    case UI_MSG_PARTY_MODE_CHANGED: tag->UpdateIcon(); break;
    case UI_MSG_CHALLENGE_CURRENT_SET:
    case UI_MSG_CHALLENGE_CLEARED: tag->ColourName(); break;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
