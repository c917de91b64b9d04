// GmUnlockBlurbProc of gmunlockblurb.h.
#include "ui/game/gmunlockblurb.h"

#include <algorithm>

#include "base/rtl/array.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "client/comm/commcli.h"
#include "client/composite/composite.h"
#include "engine/const/constmisc.h"
#include "engine/const/constmission.h"
#include "engine/const/constskill.h"
#include "engine/controls/ctlimg.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "ui/game/controls/gmctlskimage.h"
#include "ui/game/gmapi.h"
#include "ui/game/gmdoll.h"
#include "ui/game/gmint.h"
#include "ui/game/gmqueueitem.h"
#include "ui/game/gmskhelpers.h"
#include "ui/uiart.h"
#include "ui/uictlborder.h"
#include "ui/uictltip.h"
#include "ui/uiframequeue.h"
#include "ui/uimissionimage.h"

namespace {

const uint32_t UNLOCK_CLASS_FLAGS = 0x20;
const int32_t TITLE_TEXT_STYLE = 9;
const int32_t NAME_TEXT_STYLE = 8;
const int32_t DESCRIPTION_TEXT_STYLE = 0;
const uint32_t NAME_COLOR = 0xFFFFEAB8;
// A text arrives after the card has been measured: its size tells the card and the queue again.
const uint32_t BLURB_TEXT_STYLE = FRAME_STYLE_PARENT_RELAYOUT | FRAME_STYLE_PARENT_UPDATE;
const uint32_t CHANNEL_UNLOCKS = 10;

// The whole showing time of a card without a description, and the minimum handed to
// TakeReadingTime for one that has it.
const float MIN_SECONDS = 6;

// Fixed sizes used by both OnMeasure and OnLayout through IconSize, so the room reserved for a
// picture matches the room it is given.
const Vec2 ITEM_ICON_SIZE = {52, 64};
const Vec2 PICTURE_SIZE = {64, 64};
const uint32_t ICON_TEXTURE_FLAGS = 16;

// The hero's figure: a framed doll on a white ring, seen whole at once, not to be turned.
const uint32_t BLURB_DOLL_STYLE = DOLL_STYLE_BACKGROUND | DOLL_STYLE_FIT_HEIGHT | DOLL_STYLE_OWN_BACKGROUND;
const DollBackgroundColor DOLL_RING = {{255, 255, 255, 255}, 1};
const DollInteraction DOLL_STILL = {0, 0, DOLL_VIEWS};
const DollView DOLL_WHOLE = {DOLL_VIEW_WHOLE, 1};

// The texts under the icon's right side: title, a small gap, name, a line, description. A short
// description still gets a column this wide.
const float TEXT_GAP = 2;
const float ICON_GAP = 8;
const float DESCRIPTION_MIN_WIDTH = 200;
const uint32_t ICON_PLACE = FRAME_PLACE_TAKE_WIDTH | FRAME_PLACE_TOP | FRAME_PLACE_LEFT;
const uint32_t LINE_PLACE = FRAME_PLACE_TAKE_HEIGHT | FRAME_PLACE_FILL_WIDTH | FRAME_PLACE_TOP;
const uint32_t DESCRIPTION_PLACE = FRAME_PLACE_FILL_WIDTH | FRAME_PLACE_FILL_HEIGHT;

struct UnlockTexts {
    uint32_t title;
    uint32_t chat;  // with the name as parameter 10
};

// Indexed by unlock type, so the rows must stay in the order of the GM_UNLOCK_ values, and a new
// type needs its row here. OnCreate uses a type as index only after ContentOf has accepted it.
const UnlockTexts TEXTS[GM_UNLOCK_TYPES] = {{55785, 55786}, {1154, 1157}, {1155, 1158}, {1156, 1159}};

// A card creates at most one of these children, so the order of the list does not affect what Icon
// finds.
const uint32_t ICONS[] = {GM_UNLOCK_BLURB_CHILD_ITEM_ICON, GM_UNLOCK_BLURB_CHILD_HERO_DOLL,
                          GM_UNLOCK_BLURB_CHILD_SKILL_IMAGE, GM_UNLOCK_BLURB_CHILD_MAP_IMAGE};

// What a card shows, gathered from its record; null texts when the record cannot be shown.
struct UnlockContent {
    // Null is the sign that the card cannot be shown. The text is not owned: for an item it is the
    // message's own, so whoever needs it later has to copy it, as m_name does.
    const wchar_t* name = nullptr;
    const wchar_t* description = nullptr;
};

// Null, empty and malformed texts all fail. The order matters: the first character is read only
// once the pointer is known to be set.
bool IsShowable(const wchar_t* coded) {
    return coded && coded[0] && TextValidateCoded(coded);
}

// The server chooses every id: each is checked against its table before it is looked up.
UnlockContent ContentOf(const GmUnlockBlurbRecord& record) {
    UnlockContent content;
    switch (record.type) {
    case GM_UNLOCK_HERO: {
        const uint32_t hero = static_cast<const GmUnlockHeroMsg*>(record.data)->hero;
        // The count itself is already out of range, hence >=. Leaving the switch here keeps the
        // name null, which is how OnCreate learns of the refusal; the other cases refuse in the
        // same way.
        if (hero >= CONST_HEROES) {
            LogMsg(GM_LOG_WARNING, "GmUnlockBlurb: hero %u is past the heroes; not shown", hero);
            break;
        }
        const ConstHero* entry = ConstHeroGetClientData(hero);
        content.name = TextEncode(entry->text[0]);
        content.description = TextEncode(entry->text[1]);
        break;
    }
    case GM_UNLOCK_ITEM: {
        const GmUnlockItemMsg& item = *static_cast<const GmUnlockItemMsg*>(record.data);
        // An item brings its texts with it instead of an id into a table, so the texts are what is
        // checked. A bad name refuses the card, while a bad description only leaves the
        // description out.
        if (!IsShowable(item.name)) {
            LogMsg(GM_LOG_WARNING, "GmUnlockBlurb: item unlock %u without a name; not shown", item.unlockIndex);
            break;
        }
        content.name = item.name;
        content.description = IsShowable(item.description) ? item.description : nullptr;
        break;
    }
    case GM_UNLOCK_MAP: {
        const uint32_t map = static_cast<const GmUnlockMapMsg*>(record.data)->map;
        if (map >= MISSIONS) {
            LogMsg(GM_LOG_WARNING, "GmUnlockBlurb: map %u is past the maps; not shown", map);
            break;
        }
        const ConstMissionClientData* entry = ConstMissionGetClientData(map);
        content.name = TextEncode(entry->name);
        content.description = TextEncode(entry->description);
        break;
    }
    case GM_UNLOCK_SKILL: {
        const uint32_t skill = static_cast<const GmUnlockSkillMsg*>(record.data)->skill;
        if (skill >= CONST_SKILLS) {
            LogMsg(GM_LOG_WARNING, "GmUnlockBlurb: skill %u is past the skills; not shown", skill);
            break;
        }
        content.name = TextEncode(ConstSkillGet(skill)->name);
        content.description = GmSkGetDescription(skill);
        break;
    }
    // An unknown type also leaves the name null and so never reaches TEXTS as an index.
    default:
        LogMsg(GM_LOG_WARNING, "GmUnlockBlurb: unlock type %u; not shown", record.type);
        break;
    }
    return content;
}

// One card of the unlock queue. OnCreate turns the record into texts and one picture, or takes the
// card out of the queue when there is nothing to show. OnStart prints the chat line, OnChildNotify
// settles the showing time from the description, and OnTime serves only the hero's doll. Child
// frames are not stored but looked up by their code each time, so a picture that was never made is
// simply not found.
class GmUnlockBlurb : public GmQueueItem {
public:
    void OnCreate(void* data) override;
    void OnTime(void*) override;
    void OnChildNotify(void* data) override;
    void OnMouseDown(void* data) override;
    void OnLayout(void* data) override;
    void OnMeasure(void* data) override;

private:
    uint32_t CreateText(uint32_t code, FrameProc proc, int32_t textStyle, const wchar_t* coded) const;
    void CreateIcon(const GmUnlockBlurbRecord& record);
    void CreateHeroDoll(const GmUnlockHeroMsg& hero);
    void CreateItemIcon(uint32_t fileId);
    uint32_t Icon() const;
    void OnStart() override;

    // One past the last type until OnCreate accepts a record; it must not index TEXTS before that.
    uint32_t m_type = GM_UNLOCK_TYPES;
    // A copy, because OnStart needs the name after OnCreate has returned, when the record can no
    // longer be counted on.
    TArray<wchar_t> m_name;
};

void GmUnlockBlurb::OnCreate(void* data) {
    const uint32_t frame = ThisFrame();
    // Invisible from the start, so a refused card goes away without having been seen.
    FrameSetOpacity(frame, 0);
    // data points at the creation parameter, which is itself a pointer to the record, hence the
    // two levels.
    const GmUnlockBlurbRecord* record = *static_cast<const GmUnlockBlurbRecord* const*>(data);
    const UnlockContent content = record && record->data ? ContentOf(*record) : UnlockContent();
    // ContentOf has logged its own reason for a refusal, so only a missing record or missing data
    // is reported here.
    if (!content.name) {
        if (!record || !record->data)
            LogMsg(GM_LOG_WARNING, "GmUnlockBlurb: no unlock to show");
        // Out of the queue, and gone with the next pass.
        FrameSetUserData(frame, UI_FRAME_QUEUE_NOT_QUEUED);
        FrameFadeOpacity(frame, 0, 0, 0, FRAME_FADE_DESTROY);
        return;
    }
    m_type = record->type;
    TextAppendCodedTo(&m_name, content.name);
    CreateText(GM_UNLOCK_BLURB_CHILD_TITLE, CtlTextProc, TITLE_TEXT_STYLE, TextEncode(TEXTS[m_type].title));
    const uint32_t name = CreateText(GM_UNLOCK_BLURB_CHILD_NAME, CtlTextProc, NAME_TEXT_STYLE, content.name);
    CtlTextSetColor(name, NAME_COLOR);
    FrameSetUserData(name, m_type);
    // Texts from the hero, map and skill tables have not been through IsShowable yet. One that
    // fails becomes null, which also selects the fixed showing time below.
    const wchar_t* description = IsShowable(content.description) ? content.description : nullptr;
    CreateText(GM_UNLOCK_BLURB_CHILD_DESCRIPTION, CtlTextMlProc, DESCRIPTION_TEXT_STYLE, description);
    // Without a description nothing would ever tell the card's time.
    if (!description)
        SetSeconds(MIN_SECONDS);
    CreateIcon(*record);
}

// The two kinds of control take their text differently: the markup one as its creation parameter,
// the plain one by a call once it exists. A null description still gets its child frame, only
// without text.
uint32_t GmUnlockBlurb::CreateText(uint32_t code, FrameProc proc, int32_t textStyle, const wchar_t* coded) const {
    const bool markup = proc == CtlTextMlProc;
    void* param = markup ? const_cast<wchar_t*>(coded) : nullptr;
    const uint32_t child = FrameCreate(ThisFrame(), BLURB_TEXT_STYLE, code, proc, param, nullptr);
    // Sets no mouse flag and clears them all, so the text does not take the double click that
    // closes the card. The pictures are treated the same way.
    FrameSetMouseFlags(child, 0, ~0u);
    FrameSetTextStyle(child, textStyle);
    if (!markup)
        CtlTextSetCodedText(child, coded);
    return child;
}

void GmUnlockBlurb::CreateIcon(const GmUnlockBlurbRecord& record) {
    const uint32_t frame = ThisFrame();
    switch (record.type) {
    case GM_UNLOCK_HERO: CreateHeroDoll(*static_cast<const GmUnlockHeroMsg*>(record.data)); break;
    case GM_UNLOCK_ITEM: CreateItemIcon(static_cast<const GmUnlockItemMsg*>(record.data)->iconFileId); break;
    case GM_UNLOCK_MAP: {
        // The mission image takes its id by address while it is being created, so a local variable
        // is enough.
        uint32_t map = static_cast<const GmUnlockMapMsg*>(record.data)->map;
        const uint32_t image =
            FrameCreate(frame, 0, GM_UNLOCK_BLURB_CHILD_MAP_IMAGE, UiMissionImageProc, &map, nullptr);
        FrameSetMouseFlags(image, 0, ~0u);
        break;
    }
    case GM_UNLOCK_SKILL: {
        // Widened to pointer size because the id itself travels in the message's pointer
        // parameter; it is not an address.
        const uintptr_t skill = static_cast<const GmUnlockSkillMsg*>(record.data)->skill;
        const uint32_t image =
            FrameCreate(frame, 0, GM_UNLOCK_BLURB_CHILD_SKILL_IMAGE, GmCtlSkImageProc, nullptr, nullptr);
        FrameSetMouseFlags(image, 0, ~0u);
        FrameSendMessage(image, GM_CTL_SKILL_IMAGE_MSG_SET_SKILL, reinterpret_cast<void*>(skill), nullptr);
        break;
    }
    default: break;
    }
}

// A doll draws in 3D, past the card's fades: it is told the card's opacity as it changes.
void GmUnlockBlurb::CreateHeroDoll(const GmUnlockHeroMsg& hero) {
    const uint32_t doll =
        FrameCreate(ThisFrame(), BLURB_DOLL_STYLE, GM_UNLOCK_BLURB_CHILD_HERO_DOLL, GmDollProc, nullptr, nullptr);
    FramePushClass(doll, UiCtlBorderProc, 0);
    FrameSetMouseFlags(doll, 0, ~0u);
    // Without a composite the doll stays without a figure but still gets its ring and settings.
    // The card's own handle is closed as soon as the doll has been given the composite, so no path
    // out of here keeps it open.
    if (HCompositePlayer composite = CompositeCreateFromTemplate(hero.look1, hero.look2, nullptr, nullptr)) {
        DollComposite figure = {composite};
        FrameSendMessage(doll, DOLL_MSG_SET_COMPOSITE, &figure, nullptr);
        HandleClose(composite);
    }
    // During OnCreate this is the 0 set at its top, so the doll starts as invisible as its card.
    float opacity = FrameGetOpacity(ThisFrame());
    FrameSendMessage(doll, DOLL_MSG_SET_OPACITY, &opacity, nullptr);
    FrameSendMessage(doll, DOLL_MSG_SET_BACKGROUND_COLOR, const_cast<DollBackgroundColor*>(&DOLL_RING), nullptr);
    FrameSendMessage(doll, DOLL_MSG_SET_INTERACTION, const_cast<DollInteraction*>(&DOLL_STILL), nullptr);
    FrameSendMessage(doll, DOLL_MSG_SET_VIEW, const_cast<DollView*>(&DOLL_WHOLE), nullptr);
    // Asked for only by hero cards. Without it OnTime would not be called to pass on later
    // opacities, and the doll would keep the one sent above.
    FrameSubscribe(ThisFrame(), FRAME_MSG_TIME);
}

// An unlock without an icon, or one not downloaded yet, leaves the card without it.
void GmUnlockBlurb::CreateItemIcon(uint32_t fileId) {
    // Zero means an unlock without an icon and is not logged. Each early return leaves the child
    // uncreated, so Icon finds nothing and OnLayout leaves the full width to the texts.
    if (!fileId)
        return;
    if (fileId > FILE_ID_NAME_LAST) {
        LogMsg(GM_LOG_WARNING, "GmUnlockBlurb: icon file %u is past the archive's ids; shown without it", fileId);
        return;
    }
    HGrMaterial material = UiArtMaterial(fileId, ICON_TEXTURE_FLAGS, 0, 0, 0, 0);
    if (!material) {
        LogMsg(1, "GmUnlockBlurb: icon file %u is not here; shown without it", fileId);
        return;
    }
    const uint32_t icon = FrameCreate(ThisFrame(), 0, GM_UNLOCK_BLURB_CHILD_ITEM_ICON, CtlImgProc, nullptr, nullptr);
    FrameSetMouseFlags(icon, 0, ~0u);
    CtlImgSetImage(icon, material, ITEM_ICON_SIZE, {1, 1}, {0, 0});
    HandleClose(material);
}

// Sends the opacity at every time message, changed or not, which keeps the doll in step with a
// fade whoever runs it.
void GmUnlockBlurb::OnTime(void*) {
    if (uint32_t doll = FrameGetChild(ThisFrame(), GM_UNLOCK_BLURB_CHILD_HERO_DOLL)) {
        float opacity = FrameGetOpacity(ThisFrame());
        FrameSendMessage(doll, DOLL_MSG_SET_OPACITY, &opacity, nullptr);
    }
}

// Its reading time is known once the description is decoded; the queue may have shown it before.
void GmUnlockBlurb::OnChildNotify(void* data) {
    TakeReadingTime(data, GM_UNLOCK_BLURB_CHILD_DESCRIPTION, MIN_SECONDS);
}

void GmUnlockBlurb::OnStart() {
    // The chat text takes the name as its first segment. TEXT_PARAM_END has to close the argument
    // list, since the call cannot otherwise tell where it stops.
    CommCliPrint(CHANNEL_UNLOCKS, TextEncodeArgs(TEXTS[m_type].chat, TEXT_PARAM_SEG1, m_name.Ptr(), TEXT_PARAM_END));
}

void GmUnlockBlurb::OnMouseDown(void* data) {
    const FrameMsgMouse& mouse = *static_cast<const FrameMsgMouse*>(data);
    // A single click or another button does nothing; destroying the frame ends the card before its
    // time is up.
    if (mouse.button == GM_MOUSE_BUTTON_LEFT && (mouse.doubleClick & 1))
        FrameDestroy(ThisFrame());
}

uint32_t GmUnlockBlurb::Icon() const {
    for (uint32_t code : ICONS) {
        if (uint32_t icon = FrameGetChild(ThisFrame(), code))
            return icon;
    }
    return 0;
}

// Goes by the child's code instead of measuring it: 52 by 64 for an item icon, 64 by 64 for the
// doll, skill and map pictures, nothing without a picture.
Vec2 IconSize(uint32_t icon) {
    if (!icon)
        return {0, 0};
    return FrameGetChildCode(icon) == GM_UNLOCK_BLURB_CHILD_ITEM_ICON ? ITEM_ICON_SIZE : PICTURE_SIZE;
}

// A missing child counts as 0 by 0, so callers need no test of their own.
Vec2 MeasureChild(uint32_t card, uint32_t code, float width) {
    Vec2 size = {0, 0};
    if (uint32_t child = FrameGetChild(card, code))
        FrameMeasure(&size, child, Vec2{width, 0});
    return size;
}

void GmUnlockBlurb::OnMeasure(void* data) {
    const FrameMsgMeasure& measure = *static_cast<const FrameMsgMeasure*>(data);
    const uint32_t card = ThisFrame();
    const Vec2 title = MeasureChild(card, GM_UNLOCK_BLURB_CHILD_TITLE, 0);
    const Vec2 name = MeasureChild(card, GM_UNLOCK_BLURB_CHILD_NAME, 0);
    float width = std::max(title.x, name.x);
    float height = title.y + TEXT_GAP + TEXT_GAP + name.y;
    // Measured after title and name because its width depends on theirs. With a title of 120 and a
    // name of 150 the description is measured at 200; if it needs only 180, the column becomes 180
    // wide.
    const Vec2 description =
        MeasureChild(card, GM_UNLOCK_BLURB_CHILD_DESCRIPTION, std::max(width, DESCRIPTION_MIN_WIDTH));
    width = std::max(width, description.x);
    height += FrameGetFontHeight(card) + description.y;
    // The picture stands beside the texts, so widths add up and the taller side sets the height. A
    // column 200 wide and 50 high with an item icon gives 200 + 52 + 8 = 260 by 64.
    const Vec2 icon = IconSize(Icon());
    *measure.result = Vec2{width + icon.x + ICON_GAP, std::max(height, icon.y)};
}

// Each placed child takes its share out of margins and the next one gets what is left, so the
// order of the calls is the layout: picture on the left, then title, name and description
// downwards.
void GmUnlockBlurb::OnLayout(void* data) {
    const FrameMsgLayout& layout = *static_cast<const FrameMsgLayout*>(data);
    const uint32_t card = ThisFrame();
    MathRect margins = {0, 0, layout.clientWidth, layout.clientHeight};
    if (uint32_t icon = Icon()) {
        const Vec2 size = IconSize(icon);
        FrameMarginsParams params = {};
        params.inputMask = FRAME_MARGINS_WIDTH | FRAME_MARGINS_HEIGHT;
        params.width = size.x;
        params.height = size.y;
        FrameMarginsPlace(icon, ICON_PLACE, &margins, &params);
        // Moves the texts clear of the picture: beside an item icon 52 wide they start at 52 + 8 =
        // 60. Without a picture they start at the left edge.
        FrameMarginsAdjust(ICON_GAP, FRAME_EDGE_LEFT, &margins);
    }
    if (uint32_t title = FrameGetChild(card, GM_UNLOCK_BLURB_CHILD_TITLE))
        FrameMarginsPlace(title, LINE_PLACE, &margins, nullptr);
    FrameMarginsAdjust(TEXT_GAP, FRAME_EDGE_TOP, &margins);
    if (uint32_t name = FrameGetChild(card, GM_UNLOCK_BLURB_CHILD_NAME))
        FrameMarginsPlace(name, LINE_PLACE, &margins, nullptr);
    // The same blank line of the card's font that OnMeasure adds to the height; the two must
    // change together, or the description gets more or less room than was measured.
    FrameMarginsAdjust(FrameGetFontHeight(card), FRAME_EDGE_TOP, &margins);
    if (uint32_t description = FrameGetChild(card, GM_UNLOCK_BLURB_CHILD_DESCRIPTION))
        FrameMarginsPlace(description, DESCRIPTION_PLACE, &margins, nullptr);
}

}  // namespace

// Puts the card on top of UiCtlTipProc. The base query breaks instead of returning, so
// GmQueueItemProc still receives it, like every other message, with the base already filled in.
uint32_t GmUnlockBlurbProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY: {
        FrameBaseQuery* query = static_cast<FrameBaseQuery*>(data);
        query->baseProc = UiCtlTipProc;
        query->baseFlags = UNLOCK_CLASS_FLAGS;
        break;
    }
    default: break;
    }
    return GmQueueItemProc<GmUnlockBlurb>(hdr, data, result);
}
