// ObGameCardProc of obgamelistint.h: the card of the selected game, its teams with their names
// and tabards, the map and how long the game has run, counted on while the card shows it.
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/time.h"
#include "engine/const/constcolor.h"
#include "engine/const/consttime.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frform.h"
#include "engine/frame/frtext.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "ui/game/observe/obgamelistint.h"
#include "ui/uiforms.h"
#include "ui/uimissionimage.h"
#include "ui/uitabard.h"

namespace {

// Fills one card with the game whose key arrives in OB_CARD_MSG_SHOW, and hides its contents for
// key 0. The children are created once, hidden, and reused from game to game, so Show sets the
// names, colours, tabards, map and time anew. The running time is copied from the game's entry at
// that moment and then counted on locally by a repeating timer, without looking the game up again.
const uint32_t NAME_STYLE = CTLTEXT_STYLE_ONE_LINE | CTLTEXT_STYLE_VCENTER;
const uint32_t VERSUS_STYLE = NAME_STYLE | CTLTEXT_STYLE_CENTER;
const int32_t NAME_FONT_STYLE = 8;
const int32_t MISSION_FONT_STYLE = 7;
const uint32_t VERSUS_DRAW_FLAGS = 64;
const int32_t TABARD1_DEPTH = -2;
const int32_t TABARD2_DEPTH = -1;

const uint32_t TEXT_VERSUS = 833;
const uint32_t TEXT_RUNNING_FOR = 829;

const uint32_t MINUTE_TIMER = 0;
const float MINUTE_TIMER_SECONDS = 30.0f;
const uint32_t MS_PER_MINUTE = 60000;

class ObGameCard : public CtlInstance {
public:
    void OnCreate(void*) override {
        CreateText(OB_CARD_CHILD_TEAM1, NAME_STYLE, NAME_FONT_STYLE, L"TxtTeam1");
        CreateText(OB_CARD_CHILD_TEAM2, NAME_STYLE, NAME_FONT_STYLE, L"TxtTeam2");
        const uint32_t versus = CreateText(OB_CARD_CHILD_VERSUS, VERSUS_STYLE, -1, L"TxtVersus");
        CtlTextSetCodedText(versus, TextEncode(TEXT_VERSUS));
        CtlTextSetTextStyle(versus, VERSUS_DRAW_FLAGS);
        FrameSetDepth(FrameCreate(m_frameId, 0, OB_CARD_CHILD_TABARD1, UiTabardProc, nullptr, L"TabardTeam1"),
                      TABARD1_DEPTH);
        FrameSetDepth(FrameCreate(m_frameId, 0, OB_CARD_CHILD_TABARD2, UiTabardProc, nullptr, L"TabardTeam2"),
                      TABARD2_DEPTH);
        CreateText(OB_CARD_CHILD_MISSION, NAME_STYLE, MISSION_FONT_STYLE, L"TxtMission");
        CreateText(OB_CARD_CHILD_TIME, NAME_STYLE, -1, L"TxtTime");
        FrameCreate(m_frameId, 0, OB_CARD_CHILD_MISSION_IMAGE, UiMissionImageProc, nullptr, L"ImgMission");
        ShowChildren(false);
        FrameLoadForm(m_frameId, UI_FORM_OB_GAME_CARD);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) override {
        switch (hdr->msgId) {
        case OB_CARD_MSG_SHOW:
            // The key travels in the data pointer itself, which is not an address to read.
            Show(uint32_t(uintptr_t(data)));
            return true;
        case FRAME_MSG_TIMER:
            if (static_cast<const FrameMsgTimer*>(data)->code == MINUTE_TIMER)
                OnMinuteTimer();
            return false;
        default:
            return false;
        }
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }

    // A negative fontStyle leaves the frame's text style as it is; the versus text uses this and
    // gets its look from CtlTextSetTextStyle.
    uint32_t CreateText(uint32_t code, uint32_t style, int32_t fontStyle, const wchar_t* name) const {
        const uint32_t text = FrameCreate(m_frameId, style, code, CtlTextProc, nullptr, name);
        if (fontStyle >= 0)
            FrameSetTextStyle(text, fontStyle);
        return text;
    }

    // Relies on the child codes running from 0 to OB_CARD_CHILDREN - 1 without a gap.
    void ShowChildren(bool show) const {
        for (uint32_t code = 0; code < OB_CARD_CHILDREN; ++code)
            FrameShow(Child(code), show);
    }

    void Show(uint32_t key) {
        if (!key) {
            ShowChildren(false);
            // Without this the timer would go on counting and setting itself again for a hidden
            // card.
            FrameKillTimer(m_frameId, MINUTE_TIMER);
            return;
        }
        const MissionCliObserveEntry* game = MissionCliObserveFind(key);
        // A key other than 0 has to name a game that MissionCliObserveFind still knows.
        ASSERT_MSG(game, "game");
        ShowChildren(true);
        // The minutes and the clock are taken together, since OnMinuteTimer measures from m_stepMs
        // how much to add to m_minutes.
        m_minutes = game->minutes;
        m_stepMs = TimeGetMs();
        ShowTime();
        FrameSetTimer(m_frameId, MINUTE_TIMER, MINUTE_TIMER_SECONDS);
        const MissionCliObserveTeam* first = ObGameGetTeam(*game, 0);
        const MissionCliObserveTeam* second = ObGameGetTeam(*game, 1);
        SetTeamName(OB_CARD_CHILD_TEAM1, first);
        SetTabard(OB_CARD_CHILD_TABARD1, first);
        SetTeamName(OB_CARD_CHILD_TEAM2, second);
        SetTabard(OB_CARD_CHILD_TABARD2, second);
        const ConstMissionClientData* map = ObGameGetMap(*game);
        // An unknown map does not stop the card: its name becomes OB_TEXT_UNKNOWN and the picture
        // gets MISSIONS instead of the map's own id.
        if (!map)
            LogMsg(OB_LIST_WARNING, "ObGameCard: game %u is played on map %u, which the client does not know", key,
                   game->mapId);
        CtlTextSetCodedText(Child(OB_CARD_CHILD_MISSION), TextEncode(map ? map->name : OB_TEXT_UNKNOWN));
        FrameSendMessage(Child(OB_CARD_CHILD_MISSION_IMAGE), UI_MISSION_IMAGE_MSG_SET_MAP,
                         reinterpret_cast<void*>(uintptr_t(map ? game->mapId : MISSIONS)), nullptr);
    }

    // ConstTimeGetElapsedText is given seconds: 95 minutes become 5700.
    void ShowTime() const {
        CtlTextSetCodedText(
            Child(OB_CARD_CHILD_TIME),
            TextEncodeArgs(TEXT_RUNNING_FOR, TEXT_PARAM_SEG1, ConstTimeGetElapsedText(m_minutes * 60), TEXT_PARAM_END));
    }

    void OnMinuteTimer() {
        const uint32_t now = TimeGetMs();
        // Unsigned subtraction stays right when the millisecond clock wraps: from 0xFFFFFF00 to
        // 0x100 is 0x200, or 512 ms.
        const uint32_t passed = now - m_stepMs;
        // The timer is set for half a minute, so a firing 30000 ms after the last step adds
        // nothing, one after 60000 ms adds 1 and a late one after 120000 ms adds 2.
        if (passed >= MS_PER_MINUTE) {
            m_minutes += passed / MS_PER_MINUTE;
            m_stepMs = now;
            ShowTime();
        }
        // Set again at each firing, which keeps the count going until Show gets key 0.
        FrameSetTimer(m_frameId, MINUTE_TIMER, MINUTE_TIMER_SECONDS);
    }

    // The name as plain text, so that nothing in it reads as markup.
    void SetTeamName(uint32_t code, const MissionCliObserveTeam* team) const {
        const uint32_t text = Child(code);
        if (!team || !team->name) {
            CtlTextSetCodedText(text, TextEncode(OB_TEXT_ONE_TEAM));
            // The colour is set on both paths because the child may still have the last game's
            // team colour.
            CtlTextSetColor(text, OB_CARD_PLAIN_COLOR);
            return;
        }
        CtlTextSetText(text, team->name);
        const uint32_t color = ObTeamGetColor(*team);
        CtlTextSetColor(text, color ? ConstColorGetArgbLight(color) : OB_CARD_PLAIN_COLOR);
    }

    void SetTabard(uint32_t code, const MissionCliObserveTeam* team) const {
        UiTabardShow show = {OB_CARD_TABARD_PLAIN, nullptr};
        // The show record holds only this emblem's address, so the emblem is declared out here to
        // outlive the branch that fills it and last until UiTabardShowEmblem has run.
        GuildCliEmblem emblem = {};
        if (team && ObTeamHasEmblem(*team)) {
            emblem = ObTeamGetEmblem(*team);
            show = {ObTeamGetColor(*team), &emblem};
        } else if (team && ObTeamGetColor(*team)) {
            // A team with a colour but no emblem gets a tabard of that colour; no team, or colour
            // 0 without an emblem, stays OB_CARD_TABARD_PLAIN.
            show.kind = ObTeamGetColor(*team);
        }
        UiTabardShowEmblem(Child(code), show);
    }

    uint32_t m_minutes = 0;
    uint32_t m_stepMs = 0;
};

}  // namespace

uint32_t ObGameCardProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<ObGameCard>(hdr, data, result);
}
