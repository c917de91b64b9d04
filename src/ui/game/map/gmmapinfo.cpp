// GmMapInfoProc of gmmapinfo.h: the dialog's children, the destination the player chooses and
// what the dialog shows of it.
#include "ui/game/map/gmmapinfo.h"

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "client/guild/guildcliui.h"
#include "engine/const/constchar.h"
#include "engine/const/constmission.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/controls/ctltextsel.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frform.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "ui/game/map/gmmapcontrol.h"
#include "ui/game/map/gmmaphelpers.h"
#include "ui/game/map/gmmapinfoint.h"
#include "ui/uiapi.h"
#include "ui/uictlbase.h"
#include "ui/uictlborder.h"
#include "ui/uictlbtn.h"
#include "ui/uictldistrict.h"
#include "ui/uictldivider.h"
#include "ui/uictldlg.h"
#include "ui/uictlskins.h"
#include "ui/uiforms.h"
#include "ui/uimissionimage.h"
#include "ui/uitabard.h"

namespace {

const uint32_t MAP_INFO_DLG_FLAGS = UI_CTL_DLG_CORNER_A | UI_CTL_DLG_THIN;
// A map of this kind gets its own form and no district chooser, and it must not carry the port
// flag as well.
const uint32_t MAP_KIND_GUILD_HALL = 4;
// Set in a map's flags when the district chooser must be fed the map named by the record's
// successor field instead of the map itself.
const uint32_t INFO_FLAG_SUCCESSOR = 0x8000000;

const uint32_t TEXT_CANCEL = 24;
const uint32_t TEXT_TRAVEL = 687;
const uint32_t TEXT_PORTS = 697;
const uint32_t TEXT_CONTROLLED_BY = 692;
const uint32_t TEXT_GUILD_NAME_TAG = 510;
const uint32_t TEXT_LINE_BREAK = 2;
const uint32_t TEXT_HELD_FOR = 694;
const uint32_t TEXT_NO_FACTION = 3;
const uint32_t TEXT_PARAGRAPH = 7;
const uint32_t TEXT_UNCONTROLLED = 693;
const uint32_t TITLE_TEXT_STYLE = 8;

const uint32_t CANCEL_STYLE = 0x222000;
const uint32_t TRAVEL_STYLE = 0x224000;
const uint32_t THUMB_STYLE = UI_MISSION_IMAGE_STYLE_NO_BORDER;
const uint32_t DESCRIPTION_STYLE = 0x20000;
const uint32_t TITLE_STYLE = 0xA4000;
const uint32_t PORTS_TITLE_STYLE = CTLTEXT_STYLE_ONE_LINE;
const uint32_t PORTS_STYLE = 0x20000;
const uint32_t PORT_LIST_STYLE = CTL_FRAMELIST_STYLE_KEEP_SELECTION | CTL_FRAMELIST_STYLE_SELECT_FIRST;
const uint32_t PORT_ENTRY_STYLE = CTLTEXTSEL_STYLE_ONE_LINE;
const uint32_t BORDER_THUMB_FLAGS = 1;
// The picture, the tabard and its border get three different depths, so their stacking does not
// rest on the order in which they are created.
const int32_t THUMB_DEPTH = 0;
const int32_t TABARD_DEPTH = 1;
const int32_t BORDER_THUMB_DEPTH = 2;

// Where the dialog goes before the player chose anything.
const GmMapTravelDestination DESTINATION_NONE = {18, -1, MISSIONS, 7};

// The caller must pass an id below MISSIONS, since neither the id nor the returned pointer is
// tested here.
const ConstMissionClientData& Record(uint32_t mission) {
    return *ConstMissionGetClientData(mission);
}

// A guild's name or tag as the guild client holds it from the server: a character that a literal
// cannot carry would stop the encoder, so such a text shows empty.
const wchar_t* ShownLiteral(const wchar_t* text) {
    // Name and tag pass through here separately, so an unfit name still leaves a good tag on show.
    if (!TextLiteralUnfit(text))
        return text;
    LogMsg(1, "GmMapInfo: a controlling guild's name or tag holds a character no text can show");
    return L"";
}

// Two ids drive the dialog: m_clicked, fixed at creation, and m_destination, which follows the
// port list and the district chooser. Choose sets a whole destination and ends in Refresh, which
// rewrites what the children show from those two and the current guild data. Travel only notifies
// the parent, which then reads m_destination back through GmMapInfoProc.
class GmMapInfo : public UiCtlBase {
public:
    void OnCreate(void* data) override {
        // The message data points to the create parameter's pointer, not to the parameter itself,
        // hence the double indirection.
        const auto* create = *static_cast<const GmMapInfoCreate* const*>(data);
        ASSERT_MSG(create, "msg.createParam");
        if (!create)
            return;
        // The world map frame makes the dialog for the maps of its own tags.
        ASSERT_MSG(create->mission < MISSIONS, "m_mission < MISSIONS");
        // Tested again after the assertion: if execution continues, the dialog stays without
        // children and m_clicked stays MISSIONS, which makes Refresh return at once.
        if (create->mission >= MISSIONS)
            return;
        m_clicked = create->mission;
        const ConstMissionClientData& map = Record(m_clicked);
        const bool guildHall = map.kind == MAP_KIND_GUILD_HALL;
        const bool ports = (map.flags & GM_MAP_FLAG_PORT) != 0;
        // The two must exclude each other because one form is loaded below and the guild hall test
        // comes first there, while the port children would be created regardless.
        ASSERT_MSG(!guildHall || !ports, "!guildHall || !usingPortList");
        CreateCommonChildren(!guildHall);
        if (ports)
            CreatePortChildren(map.world);
        // The form has to match the children just made: the common ones without a chooser, those
        // plus the port group, or the common ones with a chooser.
        FrameLoadForm(ThisFrame(), guildHall ? UI_FORM_GM_MAP_INFO_GUILD_HALL
                                   : ports   ? UI_FORM_GM_MAP_INFO_USING_PORT_LIST
                                             : UI_FORM_GM_MAP_INFO);
        m_anchor = Vec2{create->anchorX, create->anchorY};
        uint32_t destination = m_clicked;
        if (ports) {
            // For a port map the destination is the selected port, not the clicked map. It is read
            // from the list directly, so it does not depend on a selection notification having
            // arrived while the list was filled.
            const CtlFrameListSelection selection = CtlFrameListGetSelection(PortList());
            destination = selection.hasSelection ? selection.code : MISSIONS;
        }
        // Both branches end in Refresh. With no port to select, m_destination keeps MISSIONS and
        // the dialog describes the clicked map: clicking map 25 without ports elsewhere shows the
        // title of 25 but offers no destination.
        if (destination < MISSIONS)
            Choose(destination);
        else
            Refresh();
        // Guild data can change while the dialog is open; GmMapInfoProc answers this message with
        // another Refresh.
        FrameSubscribe(ThisFrame(), UI_MSG_GUILD_TERRITORIES_READY);
    }

    void OnChildNotify(void* data) override {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        switch (note.childCode) {
        case GM_MAP_INFO_CHILD_CANCEL:
            // No member is used after the dialog destroys its own frame. Keep it so, because the
            // object may be gone by then.
            if (note.notifyId == CTLBTN_NOTIFY_CLICK)
                FrameDestroy(ThisFrame());
            break;
        case GM_MAP_INFO_CHILD_TRAVEL:
            if (note.notifyId == CTLBTN_NOTIFY_CLICK)
                AskToTravel();
            break;
        case GM_MAP_INFO_CHILD_DISTRICT:
            // The notification's value carries the address of the chosen key, and TakeDistrict
            // copies the fields out while the notification is being handled.
            if (note.notifyId == UI_CTL_DISTRICT_NOTIFY_CHOSEN && note.value)
                TakeDistrict(*reinterpret_cast<const UiDistrictKey*>(note.value));
            break;
        case GM_MAP_INFO_CHILD_PORTS: OnPortNotify(note); break;
        default: break;
        }
    }

    void OnAfterDraw(void* data) override {
        const auto& draw = *static_cast<const FrameMsgDraw*>(data);
        // The wedge is drawn only in passes that redraw the layer of bit 0. The anchor is handed
        // over just as the creator gave it, with no conversion here.
        if (draw.invalidLayers & 1)
            GmMapInfoDrawWedge(ThisFrame(), draw.window, m_anchor);
    }

    // Safe to repeat, as it changes no member. The destination is what is shown, with the clicked
    // map standing in while there is none.
    void Refresh() {
        const uint32_t shown = m_destination.mission < MISSIONS ? m_destination.mission : m_clicked;
        if (shown >= MISSIONS)
            return;
        const ConstMissionClientData& map = Record(shown);
        // Null when no guild holds the map. That differs from a map that cannot be held at all,
        // which GmMapHasGuildControl tells apart for Describe.
        const GuildCliTerritory* control = GmMapGetControl(shown);
        // A guild hall has no chooser, so the child id is 0, and without a destination there is no
        // key worth sending.
        if (const uint32_t district = Child(GM_MAP_INFO_CHILD_DISTRICT); district && m_destination.mission < MISSIONS)
            ShowDistrict(district, map);
        UiMissionImageSetMap(Child(GM_MAP_INFO_CHILD_THUMB), shown);
        CtlTextSetCodedText(Child(GM_MAP_INFO_CHILD_TITLE), TextEncode(map.name));
        TArray<wchar_t> description;
        Describe(map, GmMapHasGuildControl(shown), control, &description);
        // The description child is a scrolling view; the text belongs to the page frame inside it.
        CtlTextMlSetCodedText(CtlViewGetPageFrame(Child(GM_MAP_INFO_CHILD_DESCRIPTION)), description.Ptr());
        const uint32_t tabard = Child(GM_MAP_INFO_CHILD_TABARD);
        // Hidden again if the guild has lost the map since the last call; the emblem is read only
        // from an existing control record.
        FrameShow(tabard, control != nullptr);
        if (control)
            UiTabardShowEmblem(tabard, UiTabardShow{0, &control->emblem});
    }

    const GmMapTravelDestination& Destination() const { return m_destination; }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(ThisFrame(), code); }
    // Only meaningful for a port map after CreatePortChildren has made the view, since the list is
    // that view's page.
    uint32_t PortList() const { return CtlViewGetPageFrame(Child(GM_MAP_INFO_CHILD_PORTS)); }

    void CreateCommonChildren(bool district) {
        const uint32_t frameId = ThisFrame();
        const uint32_t border = FrameCreate(frameId, 0, GM_MAP_INFO_CHILD_BORDER_THUMB, UiCtlBorderProc, nullptr,
                                            L"BorderThumb");
        FrameSetClassFlags(border, UiCtlBorderProc, BORDER_THUMB_FLAGS, 0);
        FrameSetDepth(border, BORDER_THUMB_DEPTH);
        FrameCreate(frameId, CANCEL_STYLE, GM_MAP_INFO_CHILD_CANCEL, UiCtlBtnProc,
                    const_cast<wchar_t*>(TextEncode(TEXT_CANCEL)), L"BtnCancel");
        FrameCreate(frameId, TRAVEL_STYLE, GM_MAP_INFO_CHILD_TRAVEL, UiCtlBtnProc,
                    const_cast<wchar_t*>(TextEncode(TEXT_TRAVEL)), L"BtnTravel");
        if (district) {
            FrameCreate(frameId, UI_CTL_DISTRICT_STYLE_FILL_WIDTH, GM_MAP_INFO_CHILD_DISTRICT, UiCtlDistrictProc,
                        nullptr, L"District");
        }
        // MISSIONS stands for no map here; Refresh sets the real picture before OnCreate ends.
        const uint32_t none = MISSIONS;
        const uint32_t thumb = FrameCreate(frameId, THUMB_STYLE, GM_MAP_INFO_CHILD_THUMB, UiMissionImageProc,
                                           const_cast<uint32_t*>(&none), L"ImgThumb");
        FrameSetDepth(thumb, THUMB_DEPTH);
        const uint32_t tabard = FrameCreate(frameId, 0, GM_MAP_INFO_CHILD_TABARD, GmMapTabardProc, nullptr,
                                            L"TabardAlliance");
        FrameSetDepth(tabard, TABARD_DEPTH);
        // Stays hidden until Refresh finds a controlling guild.
        FrameShow(tabard, false);
        // The view makes its page from this record, so the text control is later reached through
        // CtlViewGetPageFrame.
        CtlViewChild text = {0, CtlTextMlProc, nullptr};
        FrameCreate(frameId, DESCRIPTION_STYLE, GM_MAP_INFO_CHILD_DESCRIPTION, UiCtlViewProc, &text, L"TxtDesc");
        const uint32_t title = FrameCreate(frameId, TITLE_STYLE, GM_MAP_INFO_CHILD_TITLE, CtlTextProc, nullptr,
                                           L"TxtTitle");
        CtlTextSetTextStyle(title, TITLE_TEXT_STYLE);
    }

    // The ports of other worlds than the map's own; the list selects its first entry.
    void CreatePortChildren(uint32_t world) {
        const uint32_t frameId = ThisFrame();
        FrameCreate(frameId, UI_CTL_DIVIDER_VERTICAL, GM_MAP_INFO_CHILD_GAP_PORTS, UiCtlDividerProc, nullptr,
                    L"GapPorts");
        CtlViewChild list = {PORT_LIST_STYLE, CtlFrameListSelectProc, nullptr};
        const uint32_t view = FrameCreate(frameId, PORTS_STYLE, GM_MAP_INFO_CHILD_PORTS, UiCtlViewProc, &list,
                                          L"ListPorts");
        FramePushClass(view, UiCtlBorderProc, 0);
        const uint32_t title = FrameCreate(frameId, PORTS_TITLE_STYLE, GM_MAP_INFO_CHILD_PORTS_TITLE, CtlTextProc,
                                           const_cast<wchar_t*>(TextEncode(TEXT_PORTS)), L"TxtPorts");
        CtlTextSetTextStyle(title, TITLE_TEXT_STYLE);
        TArray<uint32_t> ports;
        // A world out of range leaves the list empty, which ends in the same disabled Travel
        // button as having no port elsewhere.
        if (world < WORLDS)
            GmMapBuildPortList(world, &ports);
        const uint32_t portList = PortList();
        for (uint32_t port : ports) {
            // For a map of world 1 and ports in worlds 2, 1 and 3, the entries are those of worlds
            // 2 and 3.
            if (Record(port).world == world)
                continue;
            // The entry's code is the port's map id, so a selection code can be used as a
            // destination without any lookup.
            CtlFrameListAddItem(portList, PORT_ENTRY_STYLE, port, CtlTextSelectableProc,
                                const_cast<wchar_t*>(TextEncode(Record(port).name)));
        }
        // Which ports the character may sail to is the server's word: with none of another
        // world there is nothing to travel to.
        if (!CtlFrameListGetSelection(portList).hasSelection) {
            LogMsg(1, "GmMapInfo: map %u has no port of another world to sail to", m_clicked);
            // The button must already exist, so CreateCommonChildren runs first. Nothing in this
            // class enables it again, and AskToTravel refuses on its own while the destination is
            // MISSIONS.
            FrameEnable(Child(GM_MAP_INFO_CHILD_TRAVEL), false);
        }
    }

    // The district chooser offers the districts of the map the location stands for.
    void ShowDistrict(uint32_t district, const ConstMissionClientData& map) const {
        uint32_t mission = m_destination.mission;
        if (map.flags & INFO_FLAG_SUCCESSOR) {
            // A flagged map without a usable successor leaves the chooser as it was.
            ASSERT_MSG(map.successor != MISSIONS, "MISSIONS != testMissionData.successor");
            if (map.successor >= MISSIONS)
                return;
            // Only the key for the chooser changes. If map 22 has successor 23, the chooser gets
            // 23 while the destination the parent reads stays 22.
            mission = map.successor;
        }
        // The key orders and types its fields differently from the destination; TakeDistrict makes
        // the reverse conversion.
        UiDistrictKey key = {mission, int32_t(m_destination.territory), int32_t(m_destination.language),
                             uint32_t(m_destination.district)};
        FrameSendMessage(district, UI_CTL_DISTRICT_MSG_SET, &key, nullptr);
    }

    // Builds one coded text. A map that cannot be held gives just its description; otherwise a
    // line on who controls it comes first, then a paragraph break and the description.
    static void Describe(const ConstMissionClientData& map, bool controllable, const GuildCliTerritory* control,
                         TArray<wchar_t>* text) {
        if (!controllable) {
            TextEncodeTo(text, map.description);
            return;
        }
        if (!control) {
            TextEncodeTo(text, TEXT_UNCONTROLLED);
        } else {
            // The guild's name and tag are encoded into a text of their own, which then goes into
            // the sentence as a segment. The array has to outlive that second call.
            TArray<wchar_t> guild;
            TextEncodeArgsTo(&guild, TEXT_GUILD_NAME_TAG, TEXT_PARAM_STR1, ShownLiteral(control->name), TEXT_PARAM_STR2,
                             ShownLiteral(control->tag), TEXT_PARAM_END);
            TextEncodeArgsTo(text, TEXT_CONTROLLED_BY, TEXT_PARAM_SEG1, guild.Ptr(), TEXT_PARAM_END);
            TextAppendTo(text, TEXT_LINE_BREAK);
            // Only sides 0 and 1 are looked up as factions; a side of 2 or more, which server data
            // may hold, takes the fixed text 3.
            const uint32_t faction = control->side <= 1 ? ConstCharGetFaction(control->side) : TEXT_NO_FACTION;
            TArray<wchar_t> factionName;
            TextEncodeTo(&factionName, faction);
            TextAppendArgsTo(text, TEXT_HELD_FOR, TEXT_PARAM_SEG1, factionName.Ptr(), TEXT_PARAM_NUM1, control->value,
                             TEXT_PARAM_END);
        }
        TextAppendTo(text, TEXT_PARAGRAPH);
        TextAppendTo(text, map.description);
    }

    // Starts the destination afresh, so a district picked for the previous port is dropped and 0,
    // any district, takes its place.
    void Choose(uint32_t mission) {
        // 7 and 18 are the values meaning no territory and no language; they stand if the
        // preferences call leaves them unwritten.
        int32_t territory = 7;
        uint32_t language = 18;
        UiGetMissionDistrictPrefs(mission, &territory, &language);
        m_destination = {language, 0, mission, uint32_t(territory)};
        Refresh();
    }

    // The key's mission is ignored because it may name the successor rather than the destination.
    // No Refresh is needed: the choice came from the chooser, and nothing else shown depends on
    // these fields.
    void TakeDistrict(const UiDistrictKey& key) {
        m_destination.territory = uint32_t(key.territory);
        m_destination.language = uint32_t(key.language);
        m_destination.district = int32_t(key.instance);
    }

    // Reached from the Travel button and from a double click on a port, so the check for a
    // destination sits here for both.
    void AskToTravel() {
        if (m_destination.mission >= MISSIONS) {
            LogMsg(1, "GmMapInfo: Travel without a destination");
            return;
        }
        FrameNotify(ThisFrame(), GM_MAP_INFO_NOTIFY_TRAVEL, 0, nullptr);
    }

    void OnPortNotify(const FrameNotifyRecord& note) {
        if (note.notifyId == CTL_FRAMELIST_NOTIFY_SELECTED) {
            // For this notification the value is the entry's code, a map id, and not an address.
            const uint32_t port = uint32_t(note.value);
            if (port < MISSIONS)
                Choose(port);
            return;
        }
        // A click on an entry arrives wrapped: the list's notification holds the entry's
        // notification, which in turn holds the mouse message. Each address is tested before it is
        // followed.
        if (note.notifyId != CTL_FRAMELIST_NOTIFY_ITEM || !note.value)
            return;
        const auto& inner = *reinterpret_cast<const FrameNotifyRecord*>(note.value);
        if (inner.notifyId != CTLTEXTSEL_NOTIFY_CLICK || !inner.value)
            return;
        // Travel goes to the port last taken by Choose; the entry named in the click is not
        // consulted.
        if (reinterpret_cast<const FrameMsgMouse*>(inner.value)->doubleClick & 1)
            AskToTravel();
    }

    // Set once in OnCreate; MISSIONS until then.
    uint32_t m_clicked = MISSIONS;
    // A mission of MISSIONS means there is nowhere to go.
    GmMapTravelDestination m_destination = DESTINATION_NONE;
    Vec2 m_anchor = {0, 0};
};

}  // namespace

uint32_t GmMapInfoProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY: {
        auto* query = static_cast<FrameBaseQuery*>(data);
        query->baseProc = UiCtlDlgProc;
        // Added to the flags already in the query so that those are kept.
        query->baseFlags |= MAP_INFO_DLG_FLAGS;
        return 0;
    }
    case GM_MAP_INFO_MSG_GET_DESTINATION: {
        ASSERT_MSG(result, "travelDestination");
        if (result)
            *static_cast<GmMapTravelDestination*>(result) = UiCtlInstanceFromParam<GmMapInfo>(hdr)->Destination();
        return 1;
    }
    case UI_MSG_GUILD_TERRITORIES_READY:
        // The message may come while the frame has no instance. It still goes on to UiCtlInstance
        // afterwards, unlike the two cases above, which return.
        if (hdr->param && *hdr->param)
            UiCtlInstanceFromParam<GmMapInfo>(hdr)->Refresh();
        break;
    default: break;
    }
    return UiCtlInstance<GmMapInfo>(hdr, data, result);
}
