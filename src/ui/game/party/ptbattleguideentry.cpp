// PtBattleGuideEntryProc of ptbattleguide.h and the listing rule of ptbattleguideint.h: a battle of
// the guide's list with its icon, title and description.
#include <cmath>

#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/const/constmisc.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlimg.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frimglist.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "ui/game/controls/gmctlselection.h"
#include "ui/game/party/ptbattleguide.h"
#include "ui/game/party/ptbattleguideint.h"
#include "ui/game/party/ptutil.h"
#include "ui/uiimagelists.h"

namespace ptbattleguideentry {

const uint32_t ICON_STYLE = FRAME_STYLE_PARENT_RELAYOUT | FRAME_STYLE_PARENT_UPDATE;
const uint32_t DESCRIPTION_STYLE = FRAME_STYLE_PARENT_RELAYOUT | FRAME_STYLE_PARENT_UPDATE;
const uint32_t TITLE_STYLE = 0x80000 | FRAME_STYLE_PARENT_RELAYOUT | FRAME_STYLE_PARENT_UPDATE;
const int32_t TITLE_TEXT_STYLE = 8;
const int32_t SELECTION_DEPTH = -1;

// The icons, one art file of four 64x64 images shared by every entry.
const uint32_t ICON_ART_FILE = 283989;
const float ICON_SIDE = 64;
const uint32_t ICON_IMAGES = 4;
HFrameImageList s_icons = nullptr;
const UiImageListArt ICON_ART[] = {
    {&s_icons, "sm_iconImageList", ICON_IMAGES, Coord2u(64, 64), Coord2u(128, 128), ICON_ART_FILE, 19, 7, 18},
};

// What a text takes: the battle's name, its name and count, the tournament's name, or the
// tournament's entry fee (its second number, the ticket's name, its first number).
enum Params : uint8_t { PARAMS_NONE, PARAMS_NAME, PARAMS_NAME_COUNT, PARAMS_TOURNAMENT, PARAMS_FEE };

// Texts of a kind, first for map type 4, then for map type 15; 0 where the kind shows nothing.
struct KindTexts {
    uint32_t kind;
    uint32_t title[2];
    Params titleParams;
    uint32_t description[2];
    Params descriptionParams;
    uint32_t icon;
};

const KindTexts KIND_TEXTS[] = {
    {0, {59785, 59787}, PARAMS_NONE, {59786, 59788}, PARAMS_NONE, 1},
    {1, {0, 59892}, PARAMS_NONE, {0, 59893}, PARAMS_NONE, 0},
    {2, {59807, 59811}, PARAMS_NAME, {59808, 59812}, PARAMS_NAME, 0},
    {3, {59805, 59809}, PARAMS_NONE, {59806, 59810}, PARAMS_NONE, 0},
    {4, {59791, 59874}, PARAMS_NAME, {59792, 59875}, PARAMS_NAME_COUNT, 0},
    {5, {59789, 59872}, PARAMS_NONE, {59790, 59873}, PARAMS_NONE, 0},
    {6, {59795, 59801}, PARAMS_TOURNAMENT, {59796, 59802}, PARAMS_FEE, 2},
    {7, {59797, 59803}, PARAMS_TOURNAMENT, {59798, 59804}, PARAMS_NONE, 3},
    {10, {63135, 63137}, PARAMS_NONE, {63136, 63138}, PARAMS_NONE, 2},
};

// The column of the current map's type in the text table.
uint32_t MapColumn() {
    return PtIsMapType(PT_BATTLE_MAP_TYPE_A) ? 0 : 1;
}

const KindTexts* TextsOf(uint32_t kind) {
    for (const KindTexts& texts : KIND_TEXTS) {
        if (texts.kind == kind)
            return &texts;
    }
    return nullptr;
}

// The battle's name as a literal parameter; a name that a literal cannot carry is left out.
const wchar_t* LiteralName(const PartyCliBattle& battle) {
    if (!TextLiteralUnfit(battle.name))
        return battle.name;
    LogMsg(2, "PtBattleGuideEntry: the name of battle %u cannot be shown; left out", battle.battleId);
    return L"";
}

// The coded text `text` with the parameters `params` asks of the battle, into `out`.
const wchar_t* EncodeText(uint32_t text, Params params, const PartyCliBattle& battle, TArray<wchar_t>* out) {
    const MissionCliTournament* tournament = IPtBattleGetTournament(battle);
    TArray<wchar_t> nested;
    switch (params) {
    case PARAMS_NAME: return TextEncodeArgsTo(out, text, TEXT_PARAM_STR1, LiteralName(battle), TEXT_PARAM_END);
    case PARAMS_NAME_COUNT:
        return TextEncodeArgsTo(out, text, TEXT_PARAM_STR1, LiteralName(battle), TEXT_PARAM_NUM1, battle.value,
                                TEXT_PARAM_END);
    case PARAMS_TOURNAMENT:
        if (!tournament)
            break;
        return TextEncodeArgsTo(out, text, TEXT_PARAM_SEG1, TextEncodeTo(&nested, tournament->name), TEXT_PARAM_END);
    case PARAMS_FEE: {
        if (!tournament)
            break;
        const uint32_t ticket = IPtTournamentGetTicketType(*tournament);
        // Ticket types from the table's end on name no ticket.
        if (ticket >= CONST_TICKETS)
            return TextEncodeArgsTo(out, text, TEXT_PARAM_NUM1, IPtTournamentGetSecondNumber(*tournament),
                                    TEXT_PARAM_STR1, L"", TEXT_PARAM_NUM2, IPtTournamentGetFirstNumber(*tournament),
                                    TEXT_PARAM_END);
        return TextEncodeArgsTo(out, text, TEXT_PARAM_NUM1, IPtTournamentGetSecondNumber(*tournament),
                                TEXT_PARAM_SEG1, TextEncodeTo(&nested, ConstTournamentGetTicketName(ticket)),
                                TEXT_PARAM_NUM2, IPtTournamentGetFirstNumber(*tournament), TEXT_PARAM_END);
    }
    case PARAMS_NONE: break;
    }
    return TextEncodeTo(out, text);
}

class BattleEntry : public CtlInstance {
public:
    void OnCreate(void* createParam) override {
        m_battleId = uint32_t(uintptr_t(createParam));
        ASSERT_MSG(m_battleId, "m_battleId");
        FrameCreate(m_frameId, ICON_STYLE, PT_BATTLE_ENTRY_CHILD_ICON, CtlImgProc, nullptr, nullptr);
        const uint32_t selection =
            FrameCreate(m_frameId, 0, PT_BATTLE_ENTRY_CHILD_SELECTION, GmCtlSelectionProc, nullptr, nullptr);
        FrameSetDepth(selection, SELECTION_DEPTH);
        FrameCreate(m_frameId, DESCRIPTION_STYLE, PT_BATTLE_ENTRY_CHILD_DESCRIPTION, CtlTextMlProc, nullptr, nullptr);
        const uint32_t title =
            FrameCreate(m_frameId, TITLE_STYLE, PT_BATTLE_ENTRY_CHILD_TITLE, CtlTextMlProc, nullptr, nullptr);
        FrameSetTextStyle(title, TITLE_TEXT_STYLE);
        // The entry alone takes the mouse, so that a press anywhere on it selects it.
        for (uint32_t code : {PT_BATTLE_ENTRY_CHILD_ICON, PT_BATTLE_ENTRY_CHILD_SELECTION,
                              PT_BATTLE_ENTRY_CHILD_DESCRIPTION, PT_BATTLE_ENTRY_CHILD_TITLE})
            FrameSetMouseFlags(Child(code), 0, ~0u);
        Fill();
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t* answer) override {
        switch (hdr->msgId) {
        case FRAME_MSG_MOUSE_DOWN: OnMouseDown(*static_cast<const FrameMsgMouse*>(data)); return false;
        case FRAME_MSG_MOUSE_OVER: SendSelection(GM_CTL_SELECTION_MSG_HIGHLIGHT, data); return false;
        case CTL_FRAMELIST_ITEM_DESELECTED:
            SendSelection(GM_CTL_SELECTION_MSG_PRESSED, nullptr);
            return true;
        case CTL_FRAMELIST_ITEM_SELECTED:
            SendSelection(GM_CTL_SELECTION_MSG_PRESSED, reinterpret_cast<void*>(uintptr_t(1)));
            return true;
        case FRAME_MSG_LAYOUT: Place(*static_cast<const FrameMsgLayout*>(data)); return false;
        case FRAME_MSG_MEASURE: {
            const FrameMsgMeasure& measure = *static_cast<const FrameMsgMeasure*>(data);
            *measure.result = Vec2{measure.availWidth, Place(measure.availWidth, 0, false)};
            *answer = 0;
            return true;
        }
        default: return false;
        }
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }

    void SendSelection(uint32_t msgId, void* flag) const {
        FrameSendMessage(Child(PT_BATTLE_ENTRY_CHILD_SELECTION), msgId, flag, nullptr);
    }

    void Fill() const {
        const PartyCliBattle* battle = PartyCliBattleGet(m_battleId);
        const KindTexts* texts = battle ? TextsOf(battle->type) : nullptr;
        if (!texts)
            return;
        const uint32_t column = MapColumn();
        TArray<wchar_t> coded;
        CtlTextMlSetCodedText(Child(PT_BATTLE_ENTRY_CHILD_TITLE),
                              EncodeText(texts->title[column], texts->titleParams, *battle, &coded));
        CtlTextMlSetCodedText(Child(PT_BATTLE_ENTRY_CHILD_DESCRIPTION),
                              EncodeText(texts->description[column], texts->descriptionParams, *battle, &coded));
        if (!s_icons)
            return;
        Vec2 texDims, texPos;
        HGrMaterial material = FrameImageListGetImage(s_icons, texts->icon, &texDims, &texPos);
        CtlImgSetImage(Child(PT_BATTLE_ENTRY_CHILD_ICON), material, Vec2{ICON_SIDE, ICON_SIDE}, texDims, texPos);
        HandleCloseSafe(material);
    }

    void OnMouseDown(const FrameMsgMouse& mouse) const {
        if (mouse.button != 0)
            return;
        // Being selected may rebuild the list: the entry is looked at again before it goes on.
        const uint32_t frameId = m_frameId;
        FrameNotify(frameId, CTL_FRAMELIST_ITEM_NOTIFY_SELECT_ME, 0, nullptr);
        if (FrameIsValid(frameId) && (mouse.doubleClick & 1))
            FrameNotify(frameId, PT_BATTLE_ENTRY_NOTIFY_DOUBLE_CLICK, 0, nullptr);
    }

    void Place(const FrameMsgLayout& layout) const {
        FrameSetRect(Child(PT_BATTLE_ENTRY_CHILD_SELECTION), Vec2{0, 0},
                     Vec2{layout.clientWidth, layout.clientHeight});
        Place(layout.clientWidth, layout.clientHeight, true);
    }

    // The icon at the left, the title at the top right and the description under it, all within
    // margins of half the font's height; answers the height they need.
    float Place(float width, float height, bool place) const {
        const float margin = std::ceil(FrameGetFontHeight(m_frameId) / 2);
        const float textLeft = margin + ICON_SIDE + margin;
        const float textWidth = width > textLeft + margin ? width - textLeft - margin : 0;
        Vec2 title = {0, 0}, description = {0, 0};
        FrameMeasure(&title, Child(PT_BATTLE_ENTRY_CHILD_TITLE), Vec2{textWidth, 0});
        FrameMeasure(&description, Child(PT_BATTLE_ENTRY_CHILD_DESCRIPTION), Vec2{textWidth, 0});
        const float texts = title.y + description.y;
        const float needed = (texts > ICON_SIDE ? texts : ICON_SIDE) + 2 * margin;
        if (!place)
            return needed;
        // Frame coordinates grow upwards: the top is at the height.
        const float top = height - margin;
        FrameSetRect(Child(PT_BATTLE_ENTRY_CHILD_ICON), Vec2{margin, top - ICON_SIDE}, Vec2{ICON_SIDE, ICON_SIDE});
        FrameSetRect(Child(PT_BATTLE_ENTRY_CHILD_TITLE), Vec2{textLeft, top - title.y}, Vec2{textWidth, title.y});
        FrameSetRect(Child(PT_BATTLE_ENTRY_CHILD_DESCRIPTION), Vec2{textLeft, top - texts},
                     Vec2{textWidth, description.y});
        return needed;
    }

    uint32_t m_battleId = 0;
};

}  // namespace ptbattleguideentry

bool IPtBattleIsListed(const PartyCliBattle& battle) {
    const ptbattleguideentry::KindTexts* texts = ptbattleguideentry::TextsOf(battle.type);
    return battle.battleId && texts && texts->title[ptbattleguideentry::MapColumn()];
}

uint32_t PtBattleGuideEntryProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_CLASS_INIT)
        UiImageListsOpen(ptbattleguideentry::ICON_ART);
    else if (hdr->msgId == FRAME_MSG_CLASS_SHUTDOWN)
        UiImageListsClose(ptbattleguideentry::ICON_ART);
    return CtlInstanceProc<ptbattleguideentry::BattleEntry>(hdr, data, result);
}
