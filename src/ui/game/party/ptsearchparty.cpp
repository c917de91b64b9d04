// A party search entry drawn as a row of the parties page, or as that row's tooltip
// (ptsearchint.h): the leader, the party's size against the map's, the district and the
// description, with the request marks.
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "client/chat/chatcli.h"
#include "client/mission/missioncli.h"
#include "client/party/partycli.h"
#include "client/pref/pref.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlimglist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtext.h"
#include "engine/frame/frtimer.h"
#include "engine/lang/lang.h"
#include "engine/text/text.h"
#include "ui/game/controls/gmctlselection.h"
#include "ui/game/gmagentdoll.h"
#include "ui/game/gmchatlog.h"
#include "ui/game/party/ptart.h"
#include "ui/game/party/ptsearchint.h"
#include "ui/game/party/ptutil.h"
#include "ui/uictltip.h"

namespace {

// The order of these codes matters: OnCreate walks them from LEADER to DESCRIPTION and treats
// those from SIZE upwards as the markup texts. A row has no REQUESTS child, and a tooltip has
// neither ICON nor SELECTION. Child() answers 0 for an absent one, which the methods below test
// for.
const uint32_t ENTRY_CHILD_ICON = 0;
const uint32_t ENTRY_CHILD_LEADER = 1;
const uint32_t ENTRY_CHILD_REQUESTS = 2;
const uint32_t ENTRY_CHILD_SIZE = 3;
const uint32_t ENTRY_CHILD_DISTRICT = 4;
const uint32_t ENTRY_CHILD_DESCRIPTION = 5;
const uint32_t ENTRY_CHILD_SELECTION = 6;

const uint32_t ENTRY_LEADER_STYLE = 0x80300;
const uint32_t ENTRY_TIP_TEXT_STYLE = 768;
const uint32_t ENTRY_RICH_STYLE = 8960;
const int32_t ENTRY_TIP_LEADER_FONT = 8;

const uint32_t TEXT_LEADER_LINE = 1222;
const uint32_t TEXT_REQUEST_BOTH = 57772;
const uint32_t TEXT_REQUEST_IN = 57770;
const uint32_t TEXT_REQUEST_OUT = 57771;
const uint32_t TEXT_DISTRICT_HERE_2 = 57762;
const uint32_t TEXT_DISTRICT_HERE = 52270;
const uint32_t TEXT_DISTRICT_2 = 57761;
const uint32_t TEXT_DISTRICT = 52269;
const uint32_t TEXT_TIP_DISTRICT = 57776;
const uint32_t TEXT_TIP_SIZE = 57778;
const uint32_t TEXT_TIP_DESCRIPTION = 57775;
const uint32_t TEXT_DESCRIPTION = 57736;
const uint32_t TEXT_OWN_OPTION = 64898;
const uint32_t TEXT_OTHER_OPTION = 64056;
const uint32_t TEXT_PLAIN = 8;
// Size texts by fit (fits, exactly full, too large) and column (no second count, tooltip, row).
const uint32_t TEXT_SIZES[3][3] = {{52271, 57787, 57788}, {52272, 57789, 57790}, {52273, 57791, 57792}};

const uint32_t OPTION_SHOWN = 0x1;
const uint32_t ENTRY_STATE_SELECTED = 0x1;

const float ENTRY_HEIGHT = 24;
const float ENTRY_MARGIN_X = 4;
const float ENTRY_MARGIN_Y = 2;
const float ENTRY_GAP = 2;
const float ENTRY_ICON_COLUMN = 38;
const float ENTRY_LEADER_WIDTH = 200;
const float ENTRY_SIZE_WIDTH = 50;
const float ENTRY_DISTRICT_WIDTH = 60;
const float TIP_MAX_WIDTH = 400;

HFrameImageList s_requestImages;
// The image list is static, so all rows draw from the same one. PtSearchPartyProc offers messages
// to this table before the row's instance sees them.
const PtArtClassList REQUEST_LISTS[] = {{&s_requestImages, &PT_ART_SEARCH_REQUESTS, "!s_imageList", "s_imageList"}};

// The text children's margins above and below.
uint32_t PtSearchPartyMarginProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // Without a result to fill, the message falls through to the default procedure like any other.
    if (hdr->msgId == FRAME_MSG_NC_MARGINS && result) {
        *static_cast<MathRect*>(result) = MathRect{0, ENTRY_MARGIN_Y, 0, ENTRY_MARGIN_Y};
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

// One class serves both forms, and the tooltip style bit tells them apart. An instance keeps the
// search id rather than a pointer to the entry, and looks the entry up again for each update, so
// an entry removed in the meantime is noticed instead of read. Messages from the category change
// the row piece by piece through the Update methods, while Refresh runs all of them.
class PtSearchParty : public CtlInstance {
public:
    void OnCreate(void* createParam) override {
        ASSERT_MSG(createParam, "msg.createParam");
        m_searchId = *static_cast<const uint32_t*>(createParam);
        // Has to be set before Refresh below, since UpdateIcon and UpdateRequestText draw from
        // this member and do not ask the party client.
        m_requests = IPtSearchRequestBits(m_searchId);
        if (!Tooltip()) {
            // The icon starts hidden with image 0. UpdateIcon shows it and picks the image once
            // there is a request to mark.
            CtlImageListImage none = {s_requestImages, 0};
            FrameShow(FrameCreate(m_frameId, 0, ENTRY_CHILD_ICON, CtlImageListProc, &none, nullptr), false);
            uint32_t selection = FrameCreate(m_frameId, 0, ENTRY_CHILD_SELECTION, GmCtlSelectionProc, nullptr, nullptr);
            // PlaceRow stretches the selection over the whole row, where it overlaps the texts, so
            // it is given a depth of its own.
            FrameSetDepth(selection, -1);
        }
        uint32_t leader = FrameCreate(m_frameId, ENTRY_LEADER_STYLE, ENTRY_CHILD_LEADER, CtlTextProc, nullptr, nullptr);
        if (Tooltip()) {
            FrameSetTextStyle(leader, ENTRY_TIP_LEADER_FONT);
            FrameCreate(m_frameId, ENTRY_TIP_TEXT_STYLE, ENTRY_CHILD_REQUESTS, CtlTextProc, nullptr, nullptr);
        }
        FrameCreate(m_frameId, ENTRY_RICH_STYLE, ENTRY_CHILD_SIZE, CtlTextMlProc, nullptr, nullptr);
        FrameCreate(m_frameId, ENTRY_RICH_STYLE, ENTRY_CHILD_DISTRICT, CtlTextMlProc, nullptr, nullptr);
        FrameCreate(m_frameId, Tooltip() ? ENTRY_TIP_TEXT_STYLE : ENTRY_RICH_STYLE, ENTRY_CHILD_DESCRIPTION, CtlTextMlProc,
                    nullptr, nullptr);
        for (uint32_t code = ENTRY_CHILD_LEADER; code <= ENTRY_CHILD_DESCRIPTION; ++code) {
            // In a row the REQUESTS code has no child, and the loop passes over it.
            if (uint32_t child = Child(code)) {
                FramePushClass(child, PtSearchPartyMarginProc, 0);
                if (code >= ENTRY_CHILD_SIZE)
                    FrameSetMouseFlags(child, 0, ~0u);
            }
        }
        // The description comes from other players: it passes the chat filter at every decode.
        CtlTextMlSetRewrite(Child(ENTRY_CHILD_DESCRIPTION), true);
        // Comes after the rewrite is switched on, so that the first description is filtered too.
        // In a row this also attaches the tooltip, unless the entry is already gone.
        Refresh(true);
        if (Tooltip())
            FramePushClass(m_frameId, UiCtlTipProc, 0);
        // The filter level is read while the text is decoded, so a new level shows only after the
        // description is decoded again. The subscription brings the message that starts this.
        FrameSubscribe(m_frameId, UI_MSG_CHAT_FILTER_LEVEL_CHANGED);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) override {
        switch (hdr->msgId) {
        case FRAME_MSG_MOUSE_DOWN: {
            const auto& mouse = *static_cast<const FrameMsgMouse*>(data);
            // The row does not mark itself as selected. It asks its parent with its search id and
            // changes its look when CTL_FRAMELIST_ITEM_SELECTED comes back. A double click asks
            // for activation instead, and a tooltip asks for nothing.
            if (!Tooltip() && mouse.button == 0)
                FrameNotify(m_frameId, mouse.doubleClick ? PT_SEARCH_ENTRY_NOTIFY_ACTIVATE : CTL_FRAMELIST_ITEM_NOTIFY_SELECT_ME,
                            m_searchId, nullptr);
            return false;
        }
        case FRAME_MSG_MOUSE_OVER:
            if (uint32_t selection = Child(ENTRY_CHILD_SELECTION))
                FrameSendMessage(selection, GM_CTL_SELECTION_MSG_HIGHLIGHT, data, nullptr);
            return false;
        case FRAME_MSG_NOTIFY: {
            const auto& note = *static_cast<const FrameNotifyRecord*>(data);
            // Here value2 carries the address of the decoded text. The filter changes the
            // characters in place, so nothing is handed back, and an empty text is left alone.
            if (note.childCode == ENTRY_CHILD_DESCRIPTION && note.notifyId == CTLTEXTML_NOTIFY_REWRITE && note.value2) {
                auto& text = *reinterpret_cast<TArray<wchar_t>*>(note.value2);
                if (text.Count())
                    ChatCliFilterText(text.Ptr(), PrefGetChatFilterLevel());
            }
            return false;
        }
        case FRAME_MSG_MOVED:
            if (!Tooltip())
                IPtSearchPlaceTooltip(m_frameId);
            return false;
        case FRAME_MSG_LAYOUT: {
            const auto& layout = *static_cast<const FrameMsgLayout*>(data);
            // A tooltip stacks its lines down from the client height, whereas a row sets out fixed
            // columns.
            Tooltip() ? (void)Stack(layout.clientWidth, layout.clientHeight, true) : PlaceRow(layout);
            return true;
        }
        // The tooltip is measured by the same walk that lays it out, with top 0 and nothing
        // placed, so both agree on the size. A row takes the width on offer and a fixed height of
        // 24.
        case FRAME_MSG_MEASURE: {
            const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
            *measure.result = Tooltip() ? Stack(measure.availWidth, 0, false) : Vec2{measure.availWidth, ENTRY_HEIGHT};
            return true;
        }
        case CTL_FRAMELIST_ITEM_DESELECTED:
        case CTL_FRAMELIST_ITEM_SELECTED:
            // Just the selected bit changes, and SetColors then carries it to the selection frame
            // and the texts.
            m_state = hdr->msgId == CTL_FRAMELIST_ITEM_SELECTED ? m_state | ENTRY_STATE_SELECTED : m_state & ~ENTRY_STATE_SELECTED;
            SetColors();
            return true;
        case PT_SEARCH_PARTY_MSG_REFRESH_SIZE: UpdateSize(); return true;
        case PT_SEARCH_PARTY_MSG_REFRESH: Refresh(true); return true;
        case PT_SEARCH_PARTY_MSG_SET_REQUESTS: {
            const auto& bits = *static_cast<const PtSearchRequestBits*>(data);
            // The bits under the mask are cleared before the new value goes in. With both requests
            // set, a mask of OUT and a value of 0 leave IN. A mask of ALL with a value of 0 clears
            // both.
            uint32_t requests = (m_requests & ~bits.mask) | bits.value;
            if (requests != m_requests) {
                m_requests = requests;
                UpdateIcon();
                // A tooltip reads the request bits when it is created, so the row attaches it anew
                // after they change.
                SetTooltip();
            }
            return true;
        }
        case PT_SEARCH_PARTY_MSG_CHANGED: {
            // The flags travel in the pointer value itself; there is nothing behind it to read.
            // Size and options can both be set, and each then updates its own text. Flags with
            // neither of them lead to a full refresh.
            uint32_t flags = uint32_t(uintptr_t(data));
            if (flags & PT_SEARCH_CHANGED_SIZE)
                UpdateSize();
            if (flags & PT_SEARCH_CHANGED_OPTIONS)
                UpdateDescription();
            if (!(flags & (PT_SEARCH_CHANGED_SIZE | PT_SEARCH_CHANGED_OPTIONS)))
                Refresh(false);
            // Runs in all three cases, which is why the full refresh above is called with false:
            // the tooltip would otherwise be attached twice.
            SetTooltip();
            return true;
        }
        case UI_MSG_CHAT_FILTER_LEVEL_CHANGED: CtlTextMlRefresh(Child(ENTRY_CHILD_DESCRIPTION)); return false;
        default: return false;
        }
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }
    // SetTooltip passes this style when it attaches the tooltip.
    bool Tooltip() const { return FrameTestStyles(m_frameId, PT_SEARCH_PARTY_STYLE_TOOLTIP) != 0; }
    bool Own() const { return m_searchId == PartyCliSearchGetOwnId(); }

    // The entry as the party client keeps it; the server may have removed it since the row was
    // made (a tooltip outlives its row's refresh), which leaves the texts as they were.
    const PartyCliSearchEntry* Entry() const {
        const PartyCliSearchEntry* entry = PartyCliSearchGetEntry(m_searchId);
        if (!entry)
            LogMsg(2, "PtSearchParty: search entry %u is gone; not refreshed", m_searchId);
        return entry;
    }

    // Rewrites all the texts, the colors and the icon from the entry. The request bits are not
    // read again: m_requests is drawn as it stands. Pass false for withTooltip when the caller
    // attaches the tooltip itself.
    void Refresh(bool withTooltip) {
        const PartyCliSearchEntry* entry = Entry();
        if (!entry)
            return;
        SetColors();
        UpdateSize();
        UpdateDescription();
        UpdateDistrict(*entry);
        UpdateIcon();
        // The professions' text lives only until the next encoding.
        TArray<wchar_t> professions;
        TextAppendCodedTo(&professions,
                          GmFormatProfessionText(entry->primaryProfession, entry->secondaryProfession, int32_t(entry->level)));
        CtlTextSetCodedText(Child(ENTRY_CHILD_LEADER), TextEncodeArgs(TEXT_LEADER_LINE, TEXT_PARAM_SEG1, professions.Ptr(),
                                                                      TEXT_PARAM_STR2, entry->leaderName, TEXT_PARAM_END));
        // The request line exists in the tooltip alone; a row shows the same bits as its icon.
        if (Tooltip())
            UpdateRequestText(*entry);
        else if (withTooltip)
            SetTooltip();
    }

    void UpdateRequestText(const PartyCliSearchEntry& entry) const {
        // The comparisons are for exact values, so both directions together have a text of their
        // own. With no request the text is 0 and the child is hidden, and Stack then leaves no
        // room for it.
        uint32_t text = m_requests == PT_SEARCH_REQUEST_ALL ? TEXT_REQUEST_BOTH
                        : m_requests == PT_SEARCH_REQUEST_IN ? TEXT_REQUEST_IN
                        : m_requests == PT_SEARCH_REQUEST_OUT ? TEXT_REQUEST_OUT
                                                              : 0;
        uint32_t child = Child(ENTRY_CHILD_REQUESTS);
        FrameShow(child, text != 0);
        if (text)
            CtlTextSetCodedText(child, TextEncodeArgs(text, TEXT_PARAM_STR1, entry.leaderName, TEXT_PARAM_END));
    }

    void UpdateDistrict(const PartyCliSearchEntry& entry) const {
        // Number and language must both match: for a player in district 2, an entry in district 2
        // of another language is not "here". The own entry never gets the "here" text.
        bool here = !Own() && int32_t(entry.district) == MissionCliGetDistrict() &&
                    entry.districtLanguage == MissionCliGetDistrictLanguage();
        bool territory = PtIsTerritoryTwo();
        uint32_t textId = here ? (territory ? TEXT_DISTRICT_HERE_2 : TEXT_DISTRICT_HERE)
                               : (territory ? TEXT_DISTRICT_2 : TEXT_DISTRICT);
        uint32_t language = Tooltip() ? LangGetName(entry.districtLanguage) : LangGetAltName(entry.districtLanguage);
        // The name is copied into an array of its own because encoded text lasts only until the
        // next encoding, and the line below encodes again.
        TArray<wchar_t> name;
        TextAppendTo(&name, language);
        const wchar_t* text =
            TextEncodeArgs(textId, TEXT_PARAM_SEG1, name.Ptr(), TEXT_PARAM_NUM1, entry.district, TEXT_PARAM_END);
        if (Tooltip())
            text = TextEncodeArgs(TEXT_TIP_DISTRICT, TEXT_PARAM_SEG1, text, TEXT_PARAM_END);
        CtlTextMlSetCodedText(Child(ENTRY_CHILD_DISTRICT), text);
    }

    void UpdateSize() const {
        const PartyCliSearchEntry* entry = Entry();
        if (!entry)
            return;
        uint32_t mission = PtGetMissionPartySize();
        // The sum is made in 64 bits so that it cannot wrap around.
        uint64_t total = uint64_t(PtGetPartySize(0)) + entry->partySize;
        // Tells whether both parties together fit the map. With a map size of 8 and an own party
        // of 3, an entry of 4 gives 7 and fits (0), one of 5 fills it exactly (1) and one of 6 is
        // too large (2). The own entry is always 0, as adding the party to itself would mean
        // nothing.
        uint32_t fit = Own() || total < mission ? 0 : total == mission ? 1 : 2;
        // An entry without a second count uses the first column in both forms. A row whose entry
        // has one and fills the map exactly takes TEXT_SIZES[1][2], which is 57790.
        uint32_t column = entry->secondCount == 0 ? 0 : Tooltip() ? 1 : 2;
        const wchar_t* text = TextEncodeArgs(TEXT_SIZES[fit][column], TEXT_PARAM_NUM1, entry->partySize, TEXT_PARAM_NUM2,
                                             mission, TEXT_PARAM_NUM3, entry->secondCount, TEXT_PARAM_END);
        if (Tooltip())
            text = TextEncodeArgs(TEXT_TIP_SIZE, TEXT_PARAM_SEG1, text, TEXT_PARAM_END);
        CtlTextMlSetCodedText(Child(ENTRY_CHILD_SIZE), text);
    }

    void UpdateDescription() const {
        const PartyCliSearchEntry* entry = Entry();
        if (!entry)
            return;
        bool option = (entry->flags & OPTION_SHOWN) != 0;
        uint32_t child = Child(ENTRY_CHILD_DESCRIPTION);
        // With neither a description nor the option there is nothing to show, and the hidden child
        // takes no line in the tooltip.
        FrameShow(child, entry->description[0] || option);
        // For another party's option the mode flag is added to the text id, so 0 gives 64056 and 1
        // gives 64057. These texts must keep neighbouring ids.
        uint32_t textId = !option ? TEXT_PLAIN : Own() ? TEXT_OWN_OPTION : TEXT_OTHER_OPTION + PartyCliGetModeFlag();
        // The option's text stands alone here. Without the option the child is hidden already, so
        // the plain text set on it is not seen.
        if (!entry->description[0]) {
            CtlTextMlSetCodedText(child, TextEncode(textId));
            return;
        }
        TArray<wchar_t> description;
        // The description is wrapped first, and the result then goes into the outer text as a
        // segment. The player's words are passed as a STR parameter, like the leader's name,
        // whereas text that is already encoded goes in as SEG.
        TextAppendArgsTo(&description, Tooltip() ? TEXT_TIP_DESCRIPTION : TEXT_DESCRIPTION, TEXT_PARAM_STR1,
                         entry->description, TEXT_PARAM_END);
        CtlTextMlSetCodedText(child, TextEncodeArgs(textId, TEXT_PARAM_SEG1, description.Ptr(), TEXT_PARAM_END));
    }

    void UpdateIcon() const {
        uint32_t icon = Child(ENTRY_CHILD_ICON);
        // A tooltip has no icon.
        if (!icon)
            return;
        FrameShow(icon, m_requests != 0);
        // Image 0 marks an incoming request, 1 an outgoing one and 2 both. With no request the
        // icon is hidden and its index stays as it was.
        if (m_requests)
            CtlImageListSetImageIndex(icon, m_requests & PT_SEARCH_REQUEST_IN ? (m_requests & PT_SEARCH_REQUEST_OUT ? 2 : 0) : 1);
    }

    void SetColors() const {
        uint32_t selection = Child(ENTRY_CHILD_SELECTION);
        // A tooltip has no selection child, so this return leaves its texts in their own colors.
        if (!selection)
            return;
        bool selected = (m_state & ENTRY_STATE_SELECTED) != 0;
        FrameSendMessage(selection, GM_CTL_SELECTION_MSG_PRESSED, reinterpret_cast<void*>(uintptr_t(selected)), nullptr);
        uint32_t color = IPtSearchEntryColor(selected, Own());
        CtlTextSetColor(Child(ENTRY_CHILD_LEADER), color);
        for (uint32_t code : {ENTRY_CHILD_SIZE, ENTRY_CHILD_DISTRICT, ENTRY_CHILD_DESCRIPTION})
            CtlTextMlSetTextColor(Child(code), color);
    }

    void SetTooltip() const {
        // The tooltip is a second instance of this class, made from the same search id with the
        // tooltip style. The test keeps a tooltip from being given one itself.
        if (!Tooltip())
            FrameSetTooltip(m_frameId, PT_SEARCH_PARTY_STYLE_TOOLTIP, PtSearchPartyProc, &m_searchId, sizeof(m_searchId));
    }

    // The icon at the left, then the leader, size, district and description columns.
    void PlaceRow(const FrameMsgLayout& layout) const {
        // For the measured height of 24 this leaves 20 for the texts.
        float height = layout.clientHeight - 2 * ENTRY_MARGIN_Y;
        FrameSetRect(Child(ENTRY_CHILD_SELECTION), Vec2{0, 0}, Vec2{layout.clientWidth, layout.clientHeight});
        Vec2 icon = {float(PT_ART_SEARCH_REQUESTS.image.x), float(PT_ART_SEARCH_REQUESTS.image.y)};
        FrameSetRect(Child(ENTRY_CHILD_ICON), Vec2{ENTRY_MARGIN_X, (layout.clientHeight - icon.y) / 2}, icon);
        float x = ENTRY_ICON_COLUMN;
        // Places one column and moves x past it. A column is cut to the room that is left, down to
        // 0. In a row 200 wide the leader gets 158 instead of 200, after which x is 198 and the
        // size column has no room at all.
        auto column = [&](uint32_t code, float width) {
            float room = layout.clientWidth - ENTRY_MARGIN_X - x;
            width = width < room ? width : room > 0 ? room : 0;
            FrameSetRect(Child(code), Vec2{x, ENTRY_MARGIN_Y}, Vec2{width, height});
            x += width + ENTRY_GAP;
        };
        column(ENTRY_CHILD_LEADER, ENTRY_LEADER_WIDTH);
        column(ENTRY_CHILD_SIZE, ENTRY_SIZE_WIDTH);
        column(ENTRY_CHILD_DISTRICT, ENTRY_DISTRICT_WIDTH);
        // Asks for the full width so that the cut above gives it whatever remains. In a row 400
        // wide the earlier columns end with x at 354, which leaves 42.
        column(ENTRY_CHILD_DESCRIPTION, layout.clientWidth);
    }

    // The tooltip's lines from the top: leader and requests, a line of space, size, district and
    // description. Answers the size they take; places them when `place`.
    Vec2 Stack(float width, float top, bool place) const {
        // A width of 0 or less counts as no limit given and becomes the maximum of 400.
        width = width > 0 && width < TIP_MAX_WIDTH ? width : TIP_MAX_WIDTH;
        float y = top, widest = 0;
        auto line = [&](uint32_t code) {
            uint32_t child = Child(code);
            // Absent and hidden children take no space, so the lines below them move up.
            if (!child || !FrameIsShown(child))
                return;
            Vec2 size;
            FrameMeasure(&size, child, Vec2{width, 0});
            y -= size.y;
            widest = size.x > widest ? size.x : widest;
            if (place)
                FrameSetRect(child, Vec2{0, y}, Vec2{width, size.y});
        };
        line(ENTRY_CHILD_LEADER);
        line(ENTRY_CHILD_REQUESTS);
        // The space is left whether or not the request line is shown.
        y -= FrameGetFontHeight(m_frameId);
        for (uint32_t code : {ENTRY_CHILD_SIZE, ENTRY_CHILD_DISTRICT, ENTRY_CHILD_DESCRIPTION})
            line(code);
        // The width is that of the widest line, which may be less than the width offered.
        return Vec2{widest, top - y};
    }

    uint32_t m_searchId = 0;
    // PT_SEARCH_REQUEST_IN and OUT bits, read from the party client at creation. Later changes
    // arrive through PT_SEARCH_PARTY_MSG_SET_REQUESTS, so a change in the client alone does not
    // alter the icon.
    uint32_t m_requests = 0;
    uint32_t m_state = 0;
};

}  // namespace

// Asks the party client afresh on each call. The category ranks and filters by this, while a row
// draws the copy it holds.
uint32_t IPtSearchRequestBits(uint32_t searchId) {
    return (PartyCliSearchHasIncoming(searchId) ? PT_SEARCH_REQUEST_IN : 0) |
           (PartyCliSearchHasOutgoing(searchId) ? PT_SEARCH_REQUEST_OUT : 0);
}

uint32_t PtSearchPartyProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // Messages that PtArtClassMessage takes for the image list end here and do not reach an
    // instance.
    if (PtArtClassMessage(hdr->msgId, REQUEST_LISTS))
        return 0;
    return CtlInstanceProc<PtSearchParty>(hdr, data, result);
}
