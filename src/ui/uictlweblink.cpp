// The web link of uictlweblink.h.
#include "ui/uictlweblink.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "base/rtl/url.h"
#include "engine/const/constmission.h"
#include "engine/const/constskill.h"
#include "engine/controls/ctltextbtn.h"
#include "engine/frame/frtext.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "ui/uiapi.h"
#include "ui/uictltip.h"
#include "ui/uiint.h"

namespace {

// LINK_TYPES also marks a link that has no target yet. PageName has no case for it, so SetLink
// must run before an address is asked for.
enum LinkType : uint32_t { LINK_URL, LINK_QUEST, LINK_GUILD, LINK_MISSION, LINK_SKILL, LINK_PROFESSION, LINK_TYPES };

const uint32_t CHALLENGES = 1440;
const uint32_t MISSION_MAPS = 2;
const uint32_t MISSION_KIND_EXPLORABLE = 2;
const uint32_t CAPTION_STYLE = 0x300;
const uint32_t LINK_CAPTION_TEXT = 3;
const uint32_t TOOLTIP_FLAGS = 0x2000;
const float TALL_EXTRA_HEIGHT = 8;
// The site and the wiki's path before a page name fit in this, as every fixed address does.
const size_t ADDRESS_WITHOUT_PAGE_CHARS = 256;

// The state of one link frame, allocated on create, reached through the frame's parameter and
// deleted on destroy. What m_id holds depends on m_linkType: a URL, quest, mission, skill or
// profession id, and 0 for a guild. Only guild links use m_guildName, and only mission links use
// m_map.
struct WebLink {
    uint32_t m_frameId = 0;
    bool m_pageIsAvailable = true;
    LinkType m_linkType = LINK_TYPES;
    std::wstring m_guildName;
    uint32_t m_id = 0;
    uint32_t m_map = 0;
};

WebLink* LinkFrom(const FrameMsgHdr* hdr) {
    return static_cast<WebLink*>(*hdr->param);
}

uint32_t LinkCaption(const WebLink& link) {
    return FrameGetChild(link.m_frameId, 0);
}

uint32_t IdOf(const void* data) {
    return uint32_t(reinterpret_cast<uintptr_t>(data));
}

// The guild's page: spaces become underscores, the name is sent as UTF-8 with everything but
// letters, digits and '_' escaped, so that no name can change the path or add a query.
std::string GuildPageName(const std::wstring& guildName) {
    std::wstring name = guildName;
    for (wchar_t& c : name)
        if (c == L' ')
            c = L'_';
    // Both buffers are measured before they are filled, so a long name is not cut. 31 characters
    // of three bytes each make 93 bytes, and 279 characters once escaped.
    std::vector<char> utf8(StrUtf8Size(name.c_str()) + 1);
    StrToUtf8(utf8.data(), name.c_str(), utf8.size());
    std::vector<char> escaped(UrlEncodeSize(utf8.data()));
    UrlEncode(escaped.data(), utf8.data(), escaped.size());
    // The prefix is added after the escaping, so its colon stays as it is.
    return std::string("Guild:") + escaped.data();
}

std::string PageName(const WebLink& link) {
    // The longest fixed form is the profession's: 32 characters, at most 10 digits and the
    // terminator, 43 in all. Guild names have no such bound and so return early with a string of
    // their own.
    char page[64];
    switch (link.m_linkType) {
    case LINK_QUEST: StrPrintfA(page, std::size(page), "Game_link:Quest_%u", link.m_id); break;
    case LINK_GUILD: return GuildPageName(link.m_guildName);
    case LINK_MISSION: {
        const char* format = "Game_link:Outpost_%u";
        // Map 0 is the outpost page whatever the mission's kind; otherwise the kind decides.
        // Mission 5 of kind 2 gives Outpost_5 for map 0 and Explorable_5 for map 1.
        if (link.m_map != 0)
            format = ConstMissionGetClientData(link.m_id)->kind == MISSION_KIND_EXPLORABLE ? "Game_link:Explorable_%u"
                                                                                            : "Game_link:Mission_%u";
        StrPrintfA(page, std::size(page), format, link.m_id);
        break;
    }
    case LINK_SKILL: StrPrintfA(page, std::size(page), "Game_link:Skill_%u", link.m_id); break;
    case LINK_PROFESSION: StrPrintfA(page, std::size(page), "Game_link:Skills_for_profession_%u", link.m_id); break;
    // Plain URL links have no page name and would end here too; Address keeps them away.
    default: ASSERT_NO_SWITCH_CASE(link.m_linkType);
    }
    return page;
}

std::string Address(const WebLink& link) {
    std::string page = link.m_linkType == LINK_URL ? std::string() : PageName(link);
    // The buffer grows with the page name. An escaped guild name of 279 characters makes a page of
    // 285, so the buffer is 541 bytes.
    std::vector<char> address(page.size() + ADDRESS_WITHOUT_PAGE_CHARS);
    if (link.m_linkType == LINK_URL)
        UrlGet(link.m_id, address.size(), address.data());
    else
        UrlBuild(URL_ID_WIKI, page.c_str(), address.size(), address.data());
    ASSERT_MSG(address[0], "urlText[0]");
    return address.data();
}

// The tooltip names the target without its scheme; for a wiki page, only the wiki's site.
void SetTooltip(const WebLink& link) {
    // This starts from the same address that a click opens, so tooltip and target cannot disagree.
    std::string address = Address(link);
    for (const char* scheme : {"http://", "https://"})
        if (address.compare(0, std::strlen(scheme), scheme) == 0) {
            address.erase(0, std::strlen(scheme));
            break;
        }
    if (UiUrlIsWiki(address.c_str()))
        address = address.substr(0, address.find('/'));
    // UTF-8 never takes fewer bytes than the text has wide characters, so the byte count plus a
    // terminator is enough room.
    std::vector<wchar_t> wide(address.size() + 1);
    StrFromUtf8(wide.data(), address.c_str(), wide.size());
    const wchar_t* tip = IUiLiteralText(wide.data());
    // The size is given in bytes and includes the terminator: with two-byte characters, a tip of
    // 10 characters counts as 22.
    FrameSetTooltip(LinkCaption(link), TOOLTIP_FLAGS, UiTipProc, tip, uint32_t((StrLen(tip) + 1) * sizeof(wchar_t)));
}

// Every field is set: a new link keeps nothing of the last.
void SetLink(WebLink* link, LinkType type, uint32_t id, uint32_t map = 0, const wchar_t* guildName = L"") {
    link->m_linkType = type;
    link->m_id = id;
    link->m_map = map;
    // The name is copied into the link, so the sender's buffer need not outlive the message.
    link->m_guildName = guildName;
    // This comes last because the tooltip is built from the fields just set. It hangs on the
    // caption button, which must therefore already exist.
    SetTooltip(*link);
}

// Unpacks each message's data, asserts its range and hands it to SetLink, so PageName and Address
// work from ids already checked. The limits are exclusive: quest 1439 is accepted, 1440 is not.
void OnSetLink(WebLink* link, uint32_t msgId, const void* data) {
    switch (msgId) {
    case UI_CTL_WEB_LINK_MSG_SET_URL: {
        uint32_t urlId = IdOf(data);
        ASSERT_MSG(urlId != URL_ID_NONE, "urlId != URL_ID_NONE");
        ASSERT_MSG(urlId < URL_IDS, "urlId < URL_IDS");
        SetLink(link, LINK_URL, urlId);
        break;
    }
    case UI_CTL_WEB_LINK_MSG_SET_QUEST:
        ASSERT_MSG(IdOf(data) < CHALLENGES, "challengeId < CHALLENGES");
        SetLink(link, LINK_QUEST, IdOf(data));
        break;
    case UI_CTL_WEB_LINK_MSG_SET_GUILD: {
        const auto* guildName = static_cast<const wchar_t*>(data);
        ASSERT_MSG(guildName, "guildName");
        ASSERT_MSG(guildName[0], "guildName[0]");
        // A guild link is found by name alone, so id and map are 0.
        SetLink(link, LINK_GUILD, 0, 0, guildName);
        break;
    }
    case UI_CTL_WEB_LINK_MSG_SET_MISSION: {
        const auto& mission = *static_cast<const UiCtlWebLinkMission*>(data);
        ASSERT_MSG(mission.missionId < MISSIONS, "missionId < MISSIONS");
        ASSERT_MSG(mission.map < MISSION_MAPS, "map < MISSION_MAPS");
        SetLink(link, LINK_MISSION, mission.missionId, mission.map);
        break;
    }
    case UI_CTL_WEB_LINK_MSG_SET_SKILL:
        ASSERT_MSG(IdOf(data) < CONST_SKILLS, "skillId < SKILLS");
        SetLink(link, LINK_SKILL, IdOf(data));
        break;
    case UI_CTL_WEB_LINK_MSG_SET_PROFESSION:
        ASSERT_MSG(IdOf(data) < CHAR_PROFESSIONS, "profession < CHAR_PROFESSIONS");
        SetLink(link, LINK_PROFESSION, IdOf(data));
        break;
    default: break;
    }
}

void LinkCreate(const FrameMsgHdr* hdr) {
    // The order matters: the record needs its frame id and the caption button must exist before
    // SetLink can attach a tooltip. The support page is the target until a message sets another.
    auto* link = MemNewObject<WebLink>(__FILE__, __LINE__);
    link->m_frameId = hdr->frameId;
    *hdr->param = link;
    FrameCreate(hdr->frameId, CAPTION_STYLE, 0, CtlTextBtnProc, const_cast<wchar_t*>(TextEncode(LINK_CAPTION_TEXT)),
                nullptr);
    SetLink(link, LINK_URL, URL_ID_SUPPORT);
    FrameSubscribe(hdr->frameId, FRAME_MSG_TEXT_LANGUAGE);
}

void OnChild(const WebLink& link, const FrameNotifyRecord& note) {
    if (note.childId != LinkCaption(link))
        return;
    // The address is worked out at the click, from the link's current fields. The temporary string
    // lasts until UiOpenUrl returns.
    if (note.notifyId == CTLTEXTBTN_NOTIFY_CLICK) {
        ASSERT_MSG(link.m_pageIsAvailable, "m_pageIsAvailable");
        UiOpenUrl(Address(link).c_str());
    } else if (note.notifyId == CTLTEXTBTN_NOTIFY_DECODED) {
        // The button's notification goes on to the link's own parent under the link's id, with its
        // value unchanged.
        FrameNotify(link.m_frameId, UI_CTL_WEB_LINK_NOTIFY_DECODED, note.value, nullptr);
    }
}

void GetCaption(const WebLink& link, const UiCtlWebLinkCaption& caption) {
    ASSERT(caption.text && caption.chars);
    CtlTextBtnGetText(LinkCaption(link), caption.text, caption.chars);
}

}  // namespace

uint32_t UiCtlWebLinkProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
        LinkCreate(hdr);
        return 0;
    case FRAME_MSG_DESTROY:
        // The record lives exactly from create to destroy; the other handlers dereference it
        // without a check, so they rely on being called in between.
        MemDeleteObject(LinkFrom(hdr));
        *hdr->param = nullptr;
        return 0;
    case FRAME_MSG_NOTIFY: OnChild(*LinkFrom(hdr), *static_cast<const FrameNotifyRecord*>(data)); return 0;
    case FRAME_MSG_LAYOUT: {
        const auto& layout = *static_cast<const FrameMsgLayout*>(data);
        FrameSetRect(LinkCaption(*LinkFrom(hdr)), {0, 0}, {layout.clientWidth, layout.clientHeight});
        return 0;
    }
    case FRAME_MSG_MEASURE: {
        const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
        FrameMeasure(measure.result, LinkCaption(*LinkFrom(hdr)), {measure.availWidth, measure.availHeight});
        // The extra height is added to what the caption measured: a caption 20 high gives a link
        // 28 high.
        if (hdr->style & UI_CTL_WEB_LINK_STYLE_TALL)
            measure.result->y += TALL_EXTRA_HEIGHT;
        return 0;
    }
    // The target stays as it is; the address and the tip's text are made anew.
    case FRAME_MSG_TEXT_LANGUAGE: SetTooltip(*LinkFrom(hdr)); return 0;
    case UI_CTL_WEB_LINK_MSG_SET_URL:
    case UI_CTL_WEB_LINK_MSG_SET_QUEST:
    case UI_CTL_WEB_LINK_MSG_SET_GUILD:
    case UI_CTL_WEB_LINK_MSG_SET_MISSION:
    case UI_CTL_WEB_LINK_MSG_SET_SKILL:
    case UI_CTL_WEB_LINK_MSG_SET_PROFESSION: OnSetLink(LinkFrom(hdr), hdr->msgId, data); return 0;
    case UI_CTL_WEB_LINK_MSG_GET_CAPTION:
        GetCaption(*LinkFrom(hdr), *static_cast<const UiCtlWebLinkCaption*>(data));
        return 0;
    // Answers the same flag that a click asserts.
    case UI_CTL_WEB_LINK_MSG_IS_AVAILABLE: *static_cast<uint32_t*>(result) = LinkFrom(hdr)->m_pageIsAvailable; return 0;
    case UI_CTL_WEB_LINK_MSG_SET_CAPTION:
        // Only the shown text changes; the target and the tooltip keep following the last link
        // set.
        CtlTextBtnSetCodedText(LinkCaption(*LinkFrom(hdr)), static_cast<const wchar_t*>(data));
        return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
