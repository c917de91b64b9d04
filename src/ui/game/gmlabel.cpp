// The map label of gmlabel.h.
#include "ui/game/gmlabel.h"

#include <algorithm>
#include <cmath>

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "client/guild/guildcli.h"
#include "client/mission/missioncli.h"
#include "engine/const/constmission.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "ui/game/gmapi.h"

namespace {

// Shows a title and a subtitle that fade in one after the other, stay for a while and then fade
// out and destroy themselves. Both public creators fill a LabelRecord and pass it to CreateLabel,
// which closes the listed labels before making the new frame. The record is read only during
// creation; what the timers need later is packed into the frame's parameter. From then on
// LabelOnTimer drives the label, unless GmLabelCloseAll cuts it short. The list s_labels is shared
// by all of them and holds the labels that can still be closed early.
const uint32_t LABEL_TEXT_STYLE = 0x24100;
const int32_t LABEL_TITLE_STYLE = 10;
const int32_t LABEL_SUBTITLE_STYLE_SMALL = 8;
const int32_t LABEL_SUBTITLE_STYLE = 9;
const float TITLE_GAP = 12;
const float LABEL_DEFAULT_SECONDS = 4;
// The class parameter packs whole display seconds into 16 bits.
const float LABEL_MAX_SECONDS = 0xFFFF;
const float LABEL_FADE_SECONDS = 2;
const float LABEL_CLOSE_SECONDS = 1;
// The subtitle follows the title in by this much.
const float LABEL_SUBTITLE_DELAY = 1;

// The values double as timer codes, and LABEL_TIMERS must stay last because GmLabelCloseAll counts
// up to it when it kills them.
enum LabelTimer : uint32_t { TIMER_TITLE, TIMER_SUBTITLE, TIMER_FADE_OUT, LABEL_TIMERS };

// The create parameter of a label frame.
struct LabelRecord {
    const wchar_t* title;
    const wchar_t* subtitle;
    int32_t subtitleStyle;
    uint32_t color;
    float delay;
    float display;
    float fade;
};

// The map-name label.
const uint32_t MAP_NO_NAME_LABEL = 646;
const float MAP_NAME_DELAY = 3;
const float MAP_NAME_SECONDS = 6;
const uint32_t TEXT_GUILD_NAME_AND_TAG = 510;

// The subtitle that says what kind of place a map of an icon type is.
struct MapKindText {
    uint32_t iconType;
    uint32_t text;
};
// Icon type 4 must stay out of this table: GmLabelShowMapName searches it after setting the guild
// hall's subtitle, and a match would overwrite that.
const MapKindText MAP_KIND_TEXTS[] = {{0, 819},    {1, 23682},  {12, 23682}, {15, 23682}, {2, 23681},
                                      {14, 23681}, {5, 31435},  {6, 31435},  {7, 818},    {8, 1213},
                                      {9, 820},    {10, 32240}, {11, 31434}, {13, 32241}, {18, 71287},
                                      {19, 77605}};
const uint32_t ICON_GUILD_HALL = 4;

// Every label that lives, sorted by frame id.
TArray<uint32_t> s_labels;

// Display and fade seconds, whole, as the label's class parameter keeps them.
void* PackSeconds(float display, float fade) {
    // Display goes in the high 16 bits and fade in the low 16, so 6 and 2 seconds become 6 * 65536
    // + 2 = 393218. Fractions are rounded: 3.5 seconds is kept as 4, and 0.4 as 0.
    return reinterpret_cast<void*>(uintptr_t(uint32_t(std::lround(display)) << 16 | uint32_t(std::lround(fade))));
}
float DisplaySeconds(const FrameMsgHdr* hdr) {
    return float(uint32_t(reinterpret_cast<uintptr_t>(*hdr->param)) >> 16);
}
float FadeSeconds(const FrameMsgHdr* hdr) {
    return float(uint32_t(reinterpret_cast<uintptr_t>(*hdr->param)) & 0xFFFF);
}

uint32_t LabelCreateText(uint32_t label, uint32_t code, const wchar_t* text, int32_t style, uint32_t color) {
    const uint32_t frame = FrameCreate(label, LABEL_TEXT_STYLE, code, CtlTextProc, nullptr, nullptr);
    FrameSetTextStyle(frame, style);
    // The frame is made even without text, so that layout and the timers find both children.
    if (text && text[0])
        CtlTextSetCodedText(frame, text);
    CtlTextSetColor(frame, color);
    // Starts invisible; the title and subtitle timers fade it in.
    FrameSetOpacity(frame, 0);
    return frame;
}

void LabelOnCreate(const FrameMsgHdr* hdr, const LabelRecord& record) {
    const uint32_t label = hdr->frameId;
    FrameSetMouseFlags(label, 0, ~0u);
    uint32_t index = 0;
    // When the label is not in the list, the search leaves `index` at the place where it belongs.
    // The list then grows by one and the tail moves up: with three entries and index 1, the count
    // becomes 4 and 4 - 1 - 1 = 2 entries move before the label is stored.
    ArraySortedFind4(s_labels, label, &index);
    s_labels.SetCount(s_labels.Count() + 1);
    s_labels.Move(index + 1, index, s_labels.Count() - 1 - index);
    s_labels[index] = label;
    LabelCreateText(label, GM_LABEL_CHILD_TITLE, record.title, LABEL_TITLE_STYLE, record.color);
    LabelCreateText(label, GM_LABEL_CHILD_SUBTITLE, record.subtitle, record.subtitleStyle, record.color);
    *hdr->param = PackSeconds(record.display, record.fade);
    // The delay is not packed into the parameter, so it has to be used here, while the record is
    // at hand.
    FrameSetTimer(label, TIMER_TITLE, record.delay);
}

void LabelOnDestroy(uint32_t label) {
    uint32_t index = 0;
    // A miss is normal: GmLabelCloseAll empties the list while its labels are still fading out,
    // and they get here later.
    if (ArraySortedFind4(s_labels, label, &index))
        s_labels.DeleteOrdered(index);
}

void LabelOnTimer(const FrameMsgHdr* hdr, uint32_t code) {
    const uint32_t label = hdr->frameId;
    const float fade = FadeSeconds(hdr);
    switch (code) {
    case TIMER_TITLE:
        FrameFadeOpacity(FrameGetChild(label, GM_LABEL_CHILD_TITLE), 0, 1, fade, 0);
        FrameSetTimer(label, TIMER_SUBTITLE, LABEL_SUBTITLE_DELAY);
        // The display time counts from the start of the title's fade-in, so it includes that fade.
        // A map name starts its title after 3 seconds and its subtitle after 4, begins to fade out
        // at 9 and is gone at 11.
        FrameSetTimer(label, TIMER_FADE_OUT, DisplaySeconds(hdr));
        break;
    case TIMER_SUBTITLE: FrameFadeOpacity(FrameGetChild(label, GM_LABEL_CHILD_SUBTITLE), 0, 1, fade, 0); break;
    case TIMER_FADE_OUT: FrameFadeOpacity(label, 1, 0, fade, FRAME_FADE_DESTROY); break;
    default: break;
    }
}

// The subtitle stands centred below the middle, the title 12 above it.
void LabelOnLayout(uint32_t label, const FrameMsgLayout& layout) {
    const uint32_t title = FrameGetChild(label, GM_LABEL_CHILD_TITLE);
    const uint32_t subtitle = FrameGetChild(label, GM_LABEL_CHILD_SUBTITLE);
    const Vec2 offered = {layout.clientWidth, layout.clientHeight};
    Vec2 titleSize, subtitleSize;
    FrameMeasure(&titleSize, title, offered);
    FrameMeasure(&subtitleSize, subtitle, offered);
    // The two texts and the gap are centred as one block, with y growing upwards. In a height of
    // 200 with a title of 40 and a subtitle of 20, the subtitle starts at 100 - 72 / 2 = 64 and
    // the title at 64 + 20 + 12 = 96, ending at 136.
    const float subtitleY = layout.clientHeight / 2 - (titleSize.y + subtitleSize.y + TITLE_GAP) / 2;
    FrameSetRect(subtitle, {(layout.clientWidth - subtitleSize.x) / 2, subtitleY}, subtitleSize);
    FrameSetRect(title, {(layout.clientWidth - titleSize.x) / 2, subtitleY + subtitleSize.y + TITLE_GAP}, titleSize);
}

uint32_t LabelProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY: *static_cast<FrameBaseQuery*>(data)->style |= FRAME_STYLE_FILL_PARENT; break;
    case FRAME_MSG_CREATE: {
        // The message data points to the create parameter, which is itself a pointer, hence the
        // double indirection.
        const LabelRecord* record = *static_cast<const LabelRecord* const*>(data);
        ASSERT_MSG(record, "data.createParam");
        LabelOnCreate(hdr, *record);
        break;
    }
    case FRAME_MSG_DESTROY:
        LabelOnDestroy(hdr->frameId);
        break;
    case FRAME_MSG_LAYOUT:
        LabelOnLayout(hdr->frameId, *static_cast<const FrameMsgLayout*>(data));
        break;
    case FRAME_MSG_TIMER:
        LabelOnTimer(hdr, static_cast<const FrameMsgTimer*>(data)->code);
        return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

uint32_t CreateLabel(uint32_t parent, uint32_t childCode, const LabelRecord& record) {
    // This must come before FrameCreate: the new label enters s_labels while it is being created
    // and would otherwise be closed along with the old ones.
    GmLabelCloseAll();
    return FrameCreate(parent, 0, childCode, LabelProc, const_cast<LabelRecord*>(&record), nullptr);
}

// The guild-hall subtitle names the hall's guild; without one the server has not told us yet.
const wchar_t* GuildHallSubtitle() {
    const uint32_t guild = GuildCliGetHallGuild();
    if (!guild) {
        LogMsg(1, "GmLabel: a guild hall without its guild; no map name (guildId)");
        return nullptr;
    }
    const wchar_t* name = GuildCliGuildGetName(guild);
    const wchar_t* tag = GuildCliGuildGetTag(guild);
    return TextEncodeArgs(TEXT_GUILD_NAME_AND_TAG, TEXT_PARAM_STR1, name ? name : L"", TEXT_PARAM_STR2, tag ? tag : L"",
                          TEXT_PARAM_END);
}

}  // namespace

uint32_t GmLabelCreate(uint32_t parent, uint32_t childCode, const GmLabelRequest& request) {
    const bool subtitle = request.subtitle && request.subtitle[0];
    // The smaller style needs both the flag and a non-empty subtitle. Seconds of 0 or less give 4,
    // and larger values are capped at 65535 so that they fit the packed parameter.
    const LabelRecord record = {request.title,
                                request.subtitle,
                                subtitle && request.subtitleFlag ? LABEL_SUBTITLE_STYLE_SMALL : LABEL_SUBTITLE_STYLE,
                                request.color,
                                0,
                                request.seconds > 0 ? std::min(request.seconds, LABEL_MAX_SECONDS)
                                                    : LABEL_DEFAULT_SECONDS,
                                LABEL_FADE_SECONDS};
    return CreateLabel(parent, childCode, record);
}

void GmLabelShowMapName(uint32_t parent) {
    const uint32_t map = MissionCliGetMapId();
    // The range test also guards the client data lookup below, which is indexed by map.
    if (map >= MISSIONS || map == MAP_NO_NAME_LABEL)
        return;
    const uint32_t iconType = GmGetMissionIconType(map);
    if (MissionCliGetMap() != MISSION_MAP_OUTPOST && iconType != 2 && iconType != 14 && iconType != 18)
        return;
    LabelRecord record = {TextEncode(ConstMissionGetClientData(map)->name), nullptr, LABEL_SUBTITLE_STYLE, 0,
                          MAP_NAME_DELAY, MAP_NAME_SECONDS, LABEL_FADE_SECONDS};
    if (iconType == ICON_GUILD_HALL) {
        record.subtitle = GuildHallSubtitle();
        // A guild hall whose guild is not known shows no label at all, not even its title.
        if (!record.subtitle)
            return;
        record.subtitleStyle = LABEL_SUBTITLE_STYLE_SMALL;
    }
    // An icon type without an entry leaves the subtitle as it was, which is null for maps other
    // than guild halls.
    for (const MapKindText& kind : MAP_KIND_TEXTS) {
        if (kind.iconType == iconType)
            record.subtitle = TextEncode(kind.text);
    }
    CreateLabel(parent, 0, record);
}

void GmLabelCloseAll() {
    for (uint32_t i = 0; i < s_labels.Count(); ++i) {
        const uint32_t label = s_labels[i];
        // Pending timers must go first; a fade-out timer that fired during the closing fade would
        // start another one from full opacity.
        for (uint32_t timer = 0; timer < LABEL_TIMERS; ++timer)
            FrameKillTimer(label, timer);
        FrameFadeOpacity(label, 1, 0, LABEL_CLOSE_SECONDS, FRAME_FADE_DESTROY);
    }
    // Emptying the list keeps a second call from restarting the fade of labels that are already
    // closing.
    s_labels.Clear();
}
