// ObGameSelectProc of obgameselect.h: the match browser. Its game list mirrors the mission
// client's observe table, which it asks for every 15 seconds; it observes the game the player
// picks, or in the automatic mode the next game of the rotation when the countdown runs out.
#include <algorithm>

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "client/mission/missioncliui.h"
#include "client/mission/missionobserve.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frtext.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "ui/game/observe/obgamelist.h"
#include "ui/game/observe/obgameselect.h"
#include "ui/game/observe/obgameselectint.h"
#include "ui/game/observe/obrotation.h"
#include "ui/uictlborder.h"
#include "ui/uictlbtn.h"
#include "ui/uictlskins.h"

namespace {

const int OB_WARNING = 2;
const uint32_t EXPLANATION_STYLE = 0x100;
const uint32_t EMPTY_VIEW_STYLE = 0x20000;
const uint32_t COUNTDOWN_STYLE = 0x100;
const uint32_t BUTTON_STYLE = 0x20100;
const uint32_t TEXT_EXPLANATION = 831;
const uint32_t TEXT_NO_GAMES = 832;
const uint32_t TEXT_CLOSE = 40;
const uint32_t TEXT_OBSERVE = 827;
const uint32_t REFRESH_TIMER = 0;
const float REFRESH_SECONDS = 15.0f;
const float BUTTON_MIN_WIDTH = 120;
const uint32_t PLACE_ROW = FRAME_PLACE_TOP | FRAME_PLACE_FILL_WIDTH | FRAME_PLACE_TAKE_HEIGHT;
// Set when a game is requested and cleared by UI_MSG_OBSERVE_REQUEST_ENDED; the observe button is
// disabled in between.
const uint32_t FLAG_OBSERVE_PENDING = 0x1;

// The refresh timer asks for the table, the change message leads to Rebuild, and a game picked by
// the player or by the countdown ends in Observe. The observe button depends on m_selected and the
// pending flag alone, so whatever changes either must call RefreshObserveButton afterwards.
class ObGameSelect : public CtlInstance {
public:
    void OnCreate(void*) override {
        FrameCreate(m_frameId, EXPLANATION_STYLE, OB_SELECT_CHILD_EXPLANATION, CtlTextProc,
                    const_cast<wchar_t*>(TextEncode(TEXT_EXPLANATION)), nullptr);
        // A local record handed over by address: it is gone once OnCreate returns, so the view can
        // use it only while it is being created.
        CtlViewChild empty = {0, CtlTextProc, const_cast<wchar_t*>(TextEncode(TEXT_NO_GAMES))};
        const uint32_t view = FrameCreate(m_frameId, EMPTY_VIEW_STYLE, OB_SELECT_CHILD_EMPTY, UiCtlViewProc, &empty,
                                          nullptr);
        FramePushClass(view, UiCtlBorderProc, 0);
        FrameCreate(m_frameId, COUNTDOWN_STYLE, OB_SELECT_CHILD_COUNTDOWN, ObGameSelectCountdownProc, nullptr, nullptr);
        const uint32_t list = FrameCreate(m_frameId, 0, OB_SELECT_CHILD_LIST, ObGameListProc, nullptr, nullptr);
        // Until the first Rebuild knows the number of games, the empty text stands in the list's
        // place.
        FrameShow(list, false);
        FrameCreate(m_frameId, BUTTON_STYLE, OB_SELECT_CHILD_CLOSE, UiCtlBtnProc,
                    const_cast<wchar_t*>(TextEncode(TEXT_CLOSE)), nullptr);
        const uint32_t observe = FrameCreate(m_frameId, BUTTON_STYLE, OB_SELECT_CHILD_OBSERVE, UiCtlBtnProc,
                                             const_cast<wchar_t*>(TextEncode(TEXT_OBSERVE)), nullptr);
        FrameEnable(observe, false);
        // Subscribed before the list is requested below, so that no answer can come before the
        // window listens.
        FrameSubscribe(m_frameId, UI_MSG_OBSERVE_REQUEST_ENDED);
        FrameSubscribe(m_frameId, UI_MSG_OBSERVE_LIST_CHANGED);
        FrameSetTimer(m_frameId, REFRESH_TIMER, REFRESH_SECONDS);
        MissionCliObserveRequestList();
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) override {
        switch (hdr->msgId) {
        case UI_MSG_OBSERVE_LIST_CHANGED: Rebuild(); return true;
        case UI_MSG_OBSERVE_REQUEST_ENDED:
            m_flags &= ~FLAG_OBSERVE_PENDING;
            RefreshObserveButton();
            return true;
        case FRAME_MSG_NOTIFY: OnChildNotify(*static_cast<const FrameNotifyRecord*>(data)); return false;
        case FRAME_MSG_TIMER:
            if (static_cast<const FrameMsgTimer*>(data)->code == REFRESH_TIMER) {
                MissionCliObserveRequestList();
                // The next 15 seconds count from this request, not from the arrival of its answer.
                FrameSetTimer(m_frameId, REFRESH_TIMER, REFRESH_SECONDS);
            }
            return false;
        case FRAME_MSG_LAYOUT: Layout(*static_cast<const FrameMsgLayout*>(data)); return false;
        default: return false;
        }
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }

    // Appends to the caller's array, which the list reaches through the pointer in the request;
    // the filter chooses all games or those of collapsed or expanded categories.
    void ListKeys(uint32_t filter, TArray<uint32_t>* keys) const {
        ObGameListKeys request = {filter, keys};
        FrameSendMessage(Child(OB_SELECT_CHILD_LIST), OB_GAME_LIST_MSG_GET_KEYS, &request, nullptr);
    }

    // Brings the list in line with the observe table: games gone are removed, new ones added.
    void Rebuild() {
        TArray<uint32_t> listed;
        ListKeys(OB_GAME_LIST_KEYS_ALL, &listed);
        // Both key arrays are sorted because the binary searches below need it, and because
        // sorting puts repeated keys side by side.
        std::sort(listed.begin(), listed.end());
        TArray<uint32_t> current;
        const uint32_t count = MissionCliObserveGetCount();
        for (uint32_t index = 0; index < count; ++index) {
            const MissionCliObserveEntry* game = MissionCliObserveGetEntry(index);
            ASSERT_MSG(game, "game");
            // Key 0 stands for no game in the list's selection.
            if (game->gameKey)
                current.Add(game->gameKey);
            else
                LogMsg(OB_WARNING, "ObGameSelect: a game of key 0 is not listed");
        }
        std::sort(current.begin(), current.end());
        const uint32_t list = Child(OB_SELECT_CHILD_LIST);
        // With 3, 3, 5 listed and 5, 9 current, the first 3 is removed, the second is skipped as a
        // repeat and 5 stays; the loop after this one then adds 9.
        for (uint32_t i = 0; i < listed.Count(); ++i) {
            uint32_t key = listed[i];
            if ((i && key == listed[i - 1]) || std::binary_search(current.begin(), current.end(), key))
                continue;
            // The key itself travels in the data pointer, not the address of a key; the add
            // message below passes the game's record instead.
            FrameSendMessage(list, OB_GAME_LIST_MSG_REMOVE, reinterpret_cast<void*>(uintptr_t(key)), nullptr);
        }
        for (uint32_t key : current) {
            if (std::binary_search(listed.begin(), listed.end(), key))
                continue;
            FrameSendMessage(list, OB_GAME_LIST_MSG_ADD, const_cast<MissionCliObserveEntry*>(MissionCliObserveFind(key)),
                             nullptr);
        }
        // Comes after the removals and additions, so that the rotation is offered the games the
        // list holds now.
        UpdateRotation(true);
        // A selection already made is not replaced here; only a browser without one takes the
        // list's first game. On an empty list the key stays 0 and the button stays disabled.
        if (!m_selected) {
            uint32_t key = 0;
            FrameSendMessage(list, OB_GAME_LIST_MSG_SELECT_FIRST, nullptr, &key);
            m_selected = key;
            RefreshObserveButton();
        }
        // Layout gives the list and the empty text the same rectangle, so exactly one of them may
        // be visible.
        FrameShow(list, current.Count() != 0);
        FrameShow(Child(OB_SELECT_CHILD_EMPTY), current.Count() == 0);
    }

    // The rotation skips the games of collapsed categories; with candidates it also learns the
    // games of the expanded ones.
    void UpdateRotation(bool candidates) const {
        TArray<uint32_t> excluded;
        ListKeys(OB_GAME_LIST_KEYS_COLLAPSED, &excluded);
        ObRotationSetExcluded(excluded);
        // A category collapsed or expanded by the player ends here: the exclusions change at once,
        // while the candidates wait for the next Rebuild.
        if (!candidates)
            return;
        TArray<uint32_t> offered;
        ListKeys(OB_GAME_LIST_KEYS_EXPANDED, &offered);
        ObRotationUpdate(offered);
    }

    void SetGame(uint32_t key) {
        if (key == m_selected)
            return;
        m_selected = key;
        RefreshObserveButton();
    }

    void RefreshObserveButton() const {
        // While a request is pending, picking another game changes m_selected but leaves the
        // button disabled.
        FrameEnable(Child(OB_SELECT_CHILD_OBSERVE), m_selected && !(m_flags & FLAG_OBSERVE_PENDING));
    }

    void Observe() {
        if (!m_selected)
            return;
        // The table may have changed since the list last mirrored it.
        if (!MissionCliObserveFind(m_selected)) {
            LogMsg(OB_WARNING, "ObGameSelect: game %u left the observe table before it was observed", m_selected);
            return;
        }
        // Flagged before the request is made: if its end were reported within the call, setting
        // the flag afterwards would leave the button disabled.
        m_flags |= FLAG_OBSERVE_PENDING;
        RefreshObserveButton();
        MissionCliObserveGame(m_selected);
    }

    // The countdown ran out: the next game of the rotation, or another countdown.
    void ObserveNext() {
        const uint32_t key = ObRotationNext();
        // Key 0 means the rotation has no game to give. Other keys are looked up because the
        // rotation knows only what the last update told it, and the game may have left the table
        // since.
        if (key && MissionCliObserveFind(key)) {
            SetGame(key);
            Observe();
            return;
        }
        FrameSendMessage(Child(OB_SELECT_CHILD_COUNTDOWN), OB_COUNTDOWN_MSG_RESTART, nullptr, nullptr);
    }

    void OnChildNotify(const FrameNotifyRecord& note) {
        switch (note.childCode) {
        case OB_SELECT_CHILD_LIST:
            // Activating a game presses the observe button instead of calling Observe, so it takes
            // the same path as a click, through the button's notification below.
            if (note.notifyId == OB_GAME_LIST_NOTIFY_SELECT)
                SetGame(uint32_t(note.value));
            else if (note.notifyId == OB_GAME_LIST_NOTIFY_ACTIVATE)
                FrameSendMessage(Child(OB_SELECT_CHILD_OBSERVE), CTLBTN_MSG_PRESS, nullptr, nullptr);
            else if (note.notifyId == OB_GAME_LIST_NOTIFY_COLLAPSE)
                UpdateRotation(false);
            break;
        case OB_SELECT_CHILD_OBSERVE:
            if (note.notifyId == CTLBTN_NOTIFY_CLICK)
                Observe();
            break;
        case OB_SELECT_CHILD_CLOSE:
            if (note.notifyId == CTLBTN_NOTIFY_CLICK)
                FrameClose(m_frameId);
            break;
        case OB_SELECT_CHILD_COUNTDOWN:
            if (note.notifyId == OB_COUNTDOWN_NOTIFY_ELAPSED)
                ObserveNext();
            break;
        default: break;
        }
    }

    Vec2 ButtonSize(uint32_t code, Vec2 offered) const {
        Vec2 size = {0, 0};
        FrameMeasure(&size, Child(code), offered);
        // Only the width has a minimum: a button measured 90 wide becomes 120, one of 150 keeps
        // its width, and the height stays as measured.
        size.x = std::max(size.x, BUTTON_MIN_WIDTH);
        return size;
    }

    void Layout(const FrameMsgLayout& layout) const {
        // The space still free, with y running upward. The explanation and the countdown take
        // their rows from the top, the buttons take theirs from the bottom, and the list gets what
        // remains, so the order of the steps decides the places.
        MathRect margins = {0, 0, layout.clientWidth, layout.clientHeight};
        const float gap = FrameGetFontHeight(m_frameId);
        FrameMarginsPlace(Child(OB_SELECT_CHILD_EXPLANATION), PLACE_ROW, &margins, nullptr);
        margins.y2 -= gap;
        FrameMarginsPlace(Child(OB_SELECT_CHILD_COUNTDOWN), PLACE_ROW, &margins, nullptr);
        margins.y2 -= gap;
        const Vec2 offered = {layout.clientWidth, layout.clientHeight};
        const Vec2 observe = ButtonSize(OB_SELECT_CHILD_OBSERVE, offered);
        const Vec2 close = ButtonSize(OB_SELECT_CHILD_CLOSE, offered);
        // The buttons are set from the right edge inwards: in a client 500 wide, with observe 150
        // and close 120 wide, observe starts at x 350 and close at 230.
        const float right = layout.clientWidth - observe.x;
        FrameSetRect(Child(OB_SELECT_CHILD_OBSERVE), Vec2{right, 0}, observe);
        FrameSetRect(Child(OB_SELECT_CHILD_CLOSE), Vec2{right - close.x, 0}, close);
        // The taller button sets the height of the row, so the list overlaps neither.
        margins.y1 += std::max(observe.y, close.y);
        const Vec2 rest = {margins.x1, margins.y1};
        // In a window too small for its rows the margins cross: a bottom of 40 and a top of 25
        // would give a height of -15, which becomes 0.
        const Vec2 restSize = {std::max(margins.x2 - margins.x1, 0.0f), std::max(margins.y2 - margins.y1, 0.0f)};
        FrameSetRect(Child(OB_SELECT_CHILD_LIST), rest, restSize);
        FrameSetRect(Child(OB_SELECT_CHILD_EMPTY), rest, restSize);
    }

    uint32_t m_flags = 0;
    // The key of the game the observe button asks for, 0 for none; this is why Rebuild keeps games
    // of key 0 out of the list.
    uint32_t m_selected = 0;
};

}  // namespace

uint32_t ObGameSelectProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<ObGameSelect>(hdr, data, result);
}
