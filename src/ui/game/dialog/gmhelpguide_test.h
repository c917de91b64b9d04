// For the help guide's tests: the guide opened in the in-game view over map records the test
// chooses, the pages its entries open and the texts they show.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "base/rtl/url.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliint.h"
#include "client/guild/guildcliint.h"
#include "client/mission/missioncliint.h"
#include "engine/const/constmission.h"
#include "engine/const/constskill.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltextbtn.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "ui/game/dialog/dlgview_test.h"
#include "ui/game/dialog/gmhelpguide.h"
#include "ui/game/dialog/gmhelpguideint.h"
#include "ui/uiapi.h"
#include "ui/uictlweblink.h"

namespace helpguidetest {

inline std::vector<std::string> s_opened;
inline uint32_t s_mapsChanged, s_skillsChanged;

inline uint32_t ListenerProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case UI_MSG_OPEN_URL: s_opened.push_back(static_cast<const char*>(data)); return 0;
    case UI_MSG_HELP_GUIDE_MAPS_CHANGED: ++s_mapsChanged; return 0;
    case UI_MSG_HELP_GUIDE_SKILLS_CHANGED: ++s_skillsChanged; return 0;
    default: return FrameDefProc(hdr, data, result);
    }
}

// Where the page lists each group type: the list and the item code.
struct GroupPlace {
    uint32_t list;
    uint32_t code;
};
inline GroupPlace PlaceOf(uint32_t groupType) {
    const GroupPlace places[HELP_ENTRY_GROUP_TYPES] = {
        {GM_HELP_GUIDE_PAGE_CHILD_GROUPS, 1}, {GM_HELP_GUIDE_PAGE_CHILD_GROUPS, 5},
        {GM_HELP_GUIDE_PAGE_CHILD_GROUPS, 4}, {GM_HELP_GUIDE_PAGE_CHILD_GROUPS, 3},
        {GM_HELP_GUIDE_PAGE_CHILD_GROUPS, 2}, {GM_HELP_GUIDE_PAGE_CHILD_GENERAL, 0},
    };
    return places[groupType];
}

inline std::string Wiki(const std::string& page) {
    char address[512];
    UrlBuild(URL_ID_WIKI, page.c_str(), sizeof(address), address);
    return address;
}

inline std::string Fixed(uint32_t urlId) {
    char address[256];
    UrlGet(urlId, sizeof(address), address);
    return address;
}

// The item frames of frame list `list`, in order.
inline std::vector<uint32_t> Items(uint32_t list) {
    std::vector<uint32_t> items;
    uint32_t frame = 0, code = 0;
    CtlFrameListGetItemRelative(list, CTL_FRAMELIST_FIRST, 0, &frame, &code);
    while (frame) {
        items.push_back(frame);
        CtlFrameListGetItemRelative(list, CTL_FRAMELIST_NEXT, code, &frame, &code);
    }
    return items;
}

}  // namespace helpguidetest

class HelpGuideTest : public DlgViewTest {
protected:
    void SetUp() override {
        DlgViewTest::SetUp();
        helpguidetest::s_opened.clear();
        helpguidetest::s_mapsChanged = helpguidetest::s_skillsChanged = 0;
        m_listener = FrameCreate(0, 0, LISTENER_CODE, helpguidetest::ListenerProc, nullptr, nullptr);
        for (uint32_t msgId : {UI_MSG_OPEN_URL, UI_MSG_HELP_GUIDE_MAPS_CHANGED, UI_MSG_HELP_GUIDE_SKILLS_CHANGED})
            FrameSubscribe(m_listener, msgId);
        m_maps.resize(MISSIONS);
        for (uint32_t map = 0; map < MISSIONS; ++map)
            m_maps[map] = *ConstMissionGetClientData(map);
        ConstMissionTestSetClientData(m_maps.data());
        // Each test lists the maps and skills it saw itself, not those of entering the map.
        HelpGuideContextReset();
    }
    void TearDown() override {
        if (Guide())
            GmDialogShow(m_view, DLG_HELP_GUIDE, false, nullptr);
        uint32_t index = 0;
        std::vector<uint32_t> held;
        for (int32_t id = CharCliChallengeEnum(&index); id >= 0; id = CharCliChallengeEnum(&index))
            held.push_back(uint32_t(id));
        for (uint32_t id : held)
            CharCliChallengeRemove(id);
        ICharCliClearTexts(ICharCliGetContext(), true);
        IGuildAllianceEmpty();
        IGuildEmptyRegistry();
        FrameDestroy(m_listener);
        ConstMissionTestSetClientData(nullptr);
        DlgViewTest::TearDown();
    }

    uint32_t Guide() const { return Dialog(DLG_HELP_GUIDE); }
    uint32_t Open() { return GmDialogShow(m_view, DLG_HELP_GUIDE, true, nullptr); }
    uint32_t Page() const { return CtlViewGetPageFrame(FrameGetChild(Guide(), GM_HELP_GUIDE_CHILD_VIEW)); }
    uint32_t GroupList(uint32_t groupType) const {
        return FrameGetChild(Page(), helpguidetest::PlaceOf(groupType).list);
    }
    uint32_t Group(uint32_t groupType) const {
        return CtlFrameListGetItemFrameId(GroupList(groupType), helpguidetest::PlaceOf(groupType).code);
    }
    bool GroupShown(uint32_t groupType) const {
        return CtlFrameListIsItemShown(GroupList(groupType), helpguidetest::PlaceOf(groupType).code);
    }
    std::vector<uint32_t> Entries(uint32_t groupType) const {
        return helpguidetest::Items(FrameGetChild(Group(groupType), HELP_ENTRY_GROUP_CHILD_ENTRIES));
    }
    // The page a click on `entry` opens.
    static std::string PageOf(uint32_t entry) {
        helpguidetest::s_opened.clear();
        FrameNotify(FrameGetChild(entry, 0), CTLTEXTBTN_NOTIFY_CLICK, 0, nullptr);
        return helpguidetest::s_opened.size() == 1 ? helpguidetest::s_opened[0] : "?";
    }
    // The page each entry of the group opens, in the group's order.
    std::vector<std::string> Pages(uint32_t groupType) const {
        std::vector<std::string> pages;
        for (uint32_t entry : Entries(groupType))
            pages.push_back(PageOf(entry));
        return pages;
    }
    // Hands each entry of the group the decoded text of its caption, found by the page it opens,
    // as the text system does once it has the strings (these tests have no string files).
    void Decode(uint32_t groupType, const std::map<std::string, std::wstring>& texts) const {
        for (uint32_t entry : Entries(groupType)) {
            const auto text = texts.find(PageOf(entry));
            ASSERT_NE(text, texts.end()) << PageOf(entry);
            FrameMsgTextDecoded record = {0, text->second.c_str()};
            IFrameSend(IFrameGet(FrameGetChild(entry, 0)), FRAME_MSG_TEXT_DECODED, &record, nullptr);
        }
    }
    // The entries' shown texts in the group's order.
    std::vector<std::wstring> Captions(uint32_t groupType) const {
        std::vector<std::wstring> captions;
        for (uint32_t entry : Entries(groupType)) {
            wchar_t text[128] = {};
            UiCtlWebLinkCaption caption = {text, 128};
            FrameSendMessage(entry, UI_CTL_WEB_LINK_MSG_GET_CAPTION, &caption, nullptr);
            captions.push_back(text);
        }
        return captions;
    }

    // A guild of the alliance named `name`, its guid's words all `guidWord`.
    static void AlliedGuild(uint32_t guild, uint8_t guidByte, const wchar_t* name) {
        uint8_t guid[GUILD_GUID_BYTES];
        std::fill(std::begin(guid), std::end(guid), guidByte);
        GuildRecordFields fields = {};
        fields.guildIndex = guild;
        fields.guid = guid;
        fields.name = name;
        fields.tag = L"TAG";
        IGuildStore(fields);
        IGuildAllianceSet(guild, guid, 2, 0);
    }

    static const uint32_t LISTENER_CODE = 78;
    std::vector<ConstMissionClientData> m_maps;
    uint32_t m_listener = 0;
};
