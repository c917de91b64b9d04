// The PvP equipment creation window of pvpitem.h.
#include "ui/game/dialog/pvpitem.h"

#include <algorithm>

#include "base/rtl/log.h"
#include "client/account/accountcli.h"
#include "client/char/cli/chcliapi.h"
#include "client/item/itemcli.h"
#include "client/item/itemcliui.h"
#include "engine/const/constitem.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctldlgmsg.h"
#include "engine/controls/ctlpage.h"
#include "engine/controls/ctltext.h"
#include "engine/text/text.h"
#include "ui/game/dialog/gmdlglayout.h"
#include "ui/game/dialog/pvpitemint.h"
#include "ui/game/gmposseroster.h"
#include "ui/uictlbtn.h"
#include "ui/uictldlg.h"
#include "ui/uictlskins.h"

namespace pvpitem {

// Runs a window where a roster picks a character, tabbed pages pick an item with its upgrades and
// colour, and a button sends the creation request. Notifications arrive in OnNotify, which passes
// a new agent or colour on to the pages; the choice itself stays in the pages, and Request fetches
// it from the current one by message when needed. Creation waits for two things that may arrive in
// either order, the account's unlocks and the agent's equipment data, and the handler of each
// checks for the other. Until OnCreate has finished, m_built holds back the normal handling of
// notifications.
const int PVP_WARNING = 2;
const uint32_t SIZED_CHILD = FRAME_STYLE_PARENT_RELAYOUT;
const uint32_t ROSTER_STYLE = FRAME_STYLE_PARENT_RELAYOUT | FRAME_STYLE_PARENT_UPDATE;
const uint32_t CREATE_STYLE = UI_CTL_BTN_STYLE_ART | SIZED_CHILD;
const uint32_t EQUIP_STYLE = CTLBTN_STYLE_CHECKBOX | SIZED_CHILD;
// Starts hidden; RefreshChecks decides whether it or the equip choice is shown.
const uint32_t NOTICE_STYLE = SIZED_CHILD | FRAME_STYLE_HIDDEN;
// Button 6 is the one that creates and button 4 declines. OnNotify acts on button 6 only.
const uint32_t CONFIRM_STYLE =
    DLG_MSG_STYLE_BTN_6 | DLG_MSG_STYLE_BTN_4 | DLG_MSG_STYLE_ICON_2 | FRAME_STYLE_MODAL | FRAME_STYLE_POPUP;
const uint32_t SLOT_NOTICE_STYLE = DLG_MSG_STYLE_BTN_5 | DLG_MSG_STYLE_ICON_3 | FRAME_STYLE_MODAL | FRAME_STYLE_POPUP;

const uint32_t TEXT_CREATE = 50505;
const uint32_t TEXT_EQUIP = 50504;
const uint32_t TEXT_NOTICE = 70165;
const uint32_t TEXT_REPLACE_ITEM = 55532;
const uint32_t TEXT_NO = 26;
const uint32_t TEXT_SLOT_HOLDS_MADE = 70164;
const uint32_t TEXT_OK = 23;
// Indexed by page number, the same number that PvpItemCategorySlot and PvpItemTypeInCategory take,
// so the order must agree with theirs. Pages 0 to 2 are the weapons, 3 to 7 the rest.
const uint32_t PAGE_CAPTIONS[PVP_ITEM_PAGES] = {54107, 54108, 50509, 54109, 54110, 54111, 54112, 54113};
// Looked at in this order by ChooseWeaponPage: the first slot that holds an item decides.
const uint32_t WEAPON_SLOTS[] = {0, 1};
const uint32_t WEAPON_PAGES = 3;
const uint32_t FIRST_ARMOUR_PAGE = 3;
// The last argument of a creation: into the page's slot, or into none.
const uint32_t INTO_SLOT = 0;
// Goes with PVP_ITEM_NO_SLOT as the slot; Create chooses the two together.
const uint32_t INTO_NO_SLOT = 255;
const float CREATE_MIN_WIDTH = 120;

// Keeps only the agent and two progress flags. Which page is open, what is selected and whether
// the equip box is checked are asked of the children each time.
class Window : public CtlInstance {
public:
    // Either early return leaves a window with no children, no subscriptions and m_built false.
    // LayOut has to cope with that state.
    void OnCreate(void*) override {
        if (!CharCliLocalPlayerIsPvp())
            return;
        if (!CharCliAgentGetControlled()) {
            LogMsg(PVP_WARNING, "PvP items: no controlled character to create items for");
            return;
        }
        // The roster comes first because its selection names the agent that the equipment request
        // and each page start from.
        const uint32_t roster = FrameCreate(m_frameId, ROSTER_STYLE, PVP_ITEM_CHILD_ROSTER, GmPosseRosterProc,
                                            nullptr, nullptr);
        FrameSetDepth(roster, 1);
        m_agent = RosterAgent();
        RequestEquipment();
        const uint32_t pages = FrameCreate(m_frameId, SIZED_CHILD, PVP_ITEM_CHILD_PAGES, UiCtlPagesProc, nullptr,
                                           nullptr);
        for (uint32_t page = 0; page < PVP_ITEM_PAGES; ++page) {
            // Every page starts with the agent already known; a later change reaches it through
            // PVP_ITEM_PAGE_MSG_SET_AGENT.
            PvpItemPageCreate create = {m_agent, page};
            CtlPageAddPage(pages, CtlPageAdd{TextEncode(PAGE_CAPTIONS[page]), 0, page, PvpItemCategoryProc, &create});
        }
        const uint32_t create = FrameCreate(m_frameId, CREATE_STYLE, PVP_ITEM_CHILD_CREATE, UiCtlBtnProc,
                                            const_cast<wchar_t*>(TextEncode(TEXT_CREATE)), nullptr);
        // Stays off until both the unlocks and the equipment data are there.
        FrameEnable(create, false);
        const uint32_t equip = FrameCreate(m_frameId, EQUIP_STYLE, PVP_ITEM_CHILD_EQUIP, UiCtlBtnProc,
                                           const_cast<wchar_t*>(TextEncode(TEXT_EQUIP)), nullptr);
        CtlBtnSetChecked(equip, true);
        FrameCreate(m_frameId, NOTICE_STYLE, PVP_ITEM_CHILD_NOTICE, CtlTextProc,
                    const_cast<wchar_t*>(TextEncode(TEXT_NOTICE)), nullptr);
        FrameSubscribe(m_frameId, PVP_ITEM_UI_MSG_UNLOCKS_LOADED);
        FrameSubscribe(m_frameId, UI_MSG_ITEM_EQUIP_SPEC_CHANGED);
        // The unlocks may have come before the window opened, and then the message subscribed to
        // above cannot be counted on, so the state is asked for once here.
        if (AccountCliUnlockIsReceived())
            OnUnlocksLoaded();
        // Must precede RefreshChecks, which asks the current page for its item.
        ChooseWeaponPage();
        RefreshChecks();
        // Set last: from here on notifications may reach children that now all exist.
        m_built = true;
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) override {
        switch (hdr->msgId) {
        case PVP_ITEM_UI_MSG_UNLOCKS_LOADED: OnUnlocksLoaded(); return false;
        case UI_MSG_ITEM_EQUIP_SPEC_CHANGED: OnEquipmentArrived(); return false;
        case FRAME_MSG_NOTIFY: OnNotify(*static_cast<const FrameNotifyRecord*>(data)); return false;
        case FRAME_MSG_LAYOUT: LayOut(*static_cast<const FrameMsgLayout*>(data)); return false;
        default: return false;
        }
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }
    uint32_t Pages() const { return Child(PVP_ITEM_CHILD_PAGES); }
    uint32_t PageFrame(uint32_t page) const { return CtlPageGetPageFrame(Pages(), page); }
    // The control's answer is signed and may name no page; anything outside 0 to 7 is taken as
    // page 0, so callers can use the result as an index.
    uint32_t CurrentPage() const {
        const int32_t page = CtlPageGetCurrent(Pages());
        return page >= 0 && uint32_t(page) < PVP_ITEM_PAGES ? uint32_t(page) : 0;
    }
    uint32_t Inventory() const { return PvpItemAgentInventory(m_agent); }

    uint32_t RosterAgent() const {
        uint32_t agent = 0;
        FrameSendMessage(Child(PVP_ITEM_CHILD_ROSTER), POSSE_ROSTER_MSG_GET_SELECTED, nullptr, &agent);
        return agent;
    }

    // An agent without an inventory is skipped, as there is nothing to ask for.
    void RequestEquipment() const {
        if (const uint32_t inventory = Inventory())
            ItemCliRequestEquipSpec(inventory);
    }

    bool EquipmentReady() const { return ItemCliHasEquipSpec(Inventory()) != 0; }

    // Zeroed before the message is sent, so a page that writes nothing yields item 0 and no
    // upgrades.
    PvpItemRequest Request() const {
        PvpItemRequest request = {};
        FrameSendMessage(PageFrame(CurrentPage()), PVP_ITEM_PAGE_MSG_GET_REQUEST, nullptr, &request);
        return request;
    }

    void RefreshPages() const {
        for (uint32_t page = 0; page < PVP_ITEM_PAGES; ++page)
            FrameSendMessage(PageFrame(page), PVP_ITEM_PAGE_MSG_REFRESH, nullptr, nullptr);
    }

    // Sets the button both ways, so it also turns it off after a change to an agent whose
    // equipment has not arrived.
    void UpdateCreate() const { FrameEnable(Child(PVP_ITEM_CHILD_CREATE), EquipmentReady() && m_unlocksLoaded); }

    // The equip choice is the controlled character's only, and only for an item.
    void RefreshChecks() const {
        const bool offered = m_agent == CharCliAgentGetControlled() && Request().item;
        // Exactly one of the two is visible, which lets LayOut give them the same place.
        FrameShow(Child(PVP_ITEM_CHILD_EQUIP), offered);
        FrameShow(Child(PVP_ITEM_CHILD_NOTICE), !offered);
    }

    // The flag is set before the equipment test: if the equipment is still missing,
    // OnEquipmentArrived finds the flag later and finishes the work.
    void OnUnlocksLoaded() {
        m_unlocksLoaded = true;
        if (!EquipmentReady())
            return;
        RefreshPages();
        FrameEnable(Child(PVP_ITEM_CHILD_CREATE), true);
    }

    // The counterpart of OnUnlocksLoaded. It also turns the create button back on after Create has
    // switched it off, once the equipment data is there.
    void OnEquipmentArrived() const {
        if (!m_unlocksLoaded || !EquipmentReady())
            return;
        RefreshPages();
        // Both conditions were tested above, so the button can be enabled without UpdateCreate.
        FrameEnable(Child(PVP_ITEM_CHILD_CREATE), true);
        RefreshChecks();
    }

    // The page of the weapon worn, else the first armour page.
    void ChooseWeaponPage() const {
        uint32_t chosen = FIRST_ARMOUR_PAGE;
        for (uint32_t slot : WEAPON_SLOTS) {
            uint32_t flags = 0;
            const uint32_t item = PvpItemEquipped(m_agent, slot, &flags);
            if (!item)
                continue;
            ItemCliData data = {};
            ItemCliGetData(item, &data);
            const uint32_t type = data.type;
            // The loop runs on after a match, so if two pages took the type the later one would
            // win. If none does, the first armour page stays chosen.
            for (uint32_t page = 0; page < WEAPON_PAGES; ++page) {
                if (PvpItemTypeInCategory(page, type))
                    chosen = page;
            }
            // Only the first filled slot counts; the second is looked at when the first is empty.
            break;
        }
        CtlPageShowPage(Pages(), chosen);
    }

    // The agent is stored first because all the steps below read it. The create button is settled
    // last and stays off if the new agent's equipment is still on its way.
    void OnRosterChanged(uint32_t agent) {
        m_agent = agent;
        RequestEquipment();
        for (uint32_t page = 0; page < PVP_ITEM_PAGES; ++page)
            FrameSendMessage(PageFrame(page), PVP_ITEM_PAGE_MSG_SET_AGENT, &agent, nullptr);
        RefreshChecks();
        ChooseWeaponPage();
        UpdateCreate();
    }

    // Skips the page the colour came from: a colour set on page 2 goes to pages 0, 1 and 3 to 7.
    void ShareColor(uint32_t from, uint32_t color) const {
        for (uint32_t page = 0; page < PVP_ITEM_PAGES; ++page) {
            if (page != from)
                FrameSendMessage(PageFrame(page), PVP_ITEM_PAGE_MSG_SET_COLOR, &color, nullptr);
        }
    }

    // Opens a message box as a child under the given code, with one or two buttons; a second
    // message of 0 means one button. The answer comes back to OnNotify under that same code.
    void Ask(uint32_t code, uint32_t style, uint32_t text, uint32_t buttonMsg, uint32_t caption,
             uint32_t secondButtonMsg, uint32_t secondCaption) {
        // A box still open under this code goes first, so two boxes never share a code.
        if (const uint32_t open = Child(code))
            FrameDestroy(open);
        DlgMsgCreate create = {TextEncode(text)};
        const uint32_t box = FrameCreate(m_frameId, style, code, UiCtlMsgBoxProc, &create, nullptr);
        FramePushClass(box, UiCtlDlgProc, 0);
        FrameSendMessage(box, buttonMsg, const_cast<wchar_t*>(TextEncode(caption)), nullptr);
        if (secondButtonMsg)
            FrameSendMessage(box, secondButtonMsg, const_cast<wchar_t*>(TextEncode(secondCaption)), nullptr);
    }

    // Called with false from the create button and with true from the confirmation. The second
    // call starts over, reading the page and the equip box again, so nothing has to be remembered
    // while the box is open.
    void Create(bool confirmed) {
        const PvpItemRequest request = Request();
        const uint32_t inventory = Inventory();
        if (!inventory) {
            LogMsg(PVP_WARNING, "PvP items: agent %u has no inventory to create into", m_agent);
            return;
        }
        const uint32_t equip = Child(PVP_ITEM_CHILD_EQUIP);
        // A hidden equip box counts as yes: the player has no choice then, and the item goes into
        // the slot. Only a visible, unchecked box means no slot.
        const bool intoSlot = !FrameIsShown(equip) || CtlBtnIsChecked(equip);
        const uint32_t slot = intoSlot ? PvpItemCategorySlot(CurrentPage()) : PVP_ITEM_NO_SLOT;
        // After a confirmation neither check on the worn item is repeated; otherwise the same
        // question would come up again.
        if (intoSlot && !confirmed) {
            uint32_t flags = 0;
            if (PvpItemEquipped(m_agent, slot, &flags)) {
                // A worn item without the created flag is replaced only after the player agrees.
                if (!(flags & PVP_ITEM_DATA_CREATED)) {
                    Ask(PVP_ITEM_CHILD_CONFIRM, CONFIRM_STYLE, TEXT_REPLACE_ITEM, DLGMSG_MSG_SET_BUTTON_6, TEXT_CREATE,
                        DLGMSG_MSG_SET_BUTTON_4, TEXT_NO);
                    return;
                }
                // This case ends in a notice and no request. It applies only when the page names
                // an item; with item 0 the request goes on.
                if ((flags & PVP_ITEM_DATA_MADE) && request.item) {
                    Ask(PVP_ITEM_CHILD_SLOT_NOTICE, SLOT_NOTICE_STYLE, TEXT_SLOT_HOLDS_MADE, DLGMSG_MSG_SET_BUTTON_5,
                        TEXT_OK, 0, 0);
                    return;
                }
            }
        }
        // Closes the gaps of empty places, keeping the order: upgrades 0, 7, 0, 9 are sent as 7, 9
        // with a count of 2. The array is large enough even if none is empty.
        uint32_t upgrades[PVP_ITEM_UPGRADES];
        const uint32_t* end = std::copy_if(std::begin(request.upgrades), std::end(request.upgrades), upgrades,
                                           [](uint32_t upgrade) { return upgrade != 0; });
        ItemCliPvpEquipRequest(inventory, request.item, uint32_t(end - upgrades), upgrades, request.color, slot,
                               intoSlot ? INTO_SLOT : INTO_NO_SLOT);
        // Keeps a second click from sending the request twice. The button comes back through
        // OnEquipmentArrived or through UpdateCreate after a change of selection, page, agent or
        // equip box.
        FrameEnable(Child(PVP_ITEM_CHILD_CREATE), false);
    }

    // Handles what a page itself reports, unwrapped from the page control's notification by
    // OnNotify.
    void OnPageNotify(const CtlPageNotify& note) {
        if (note.notifyId == PVP_ITEM_PAGE_NOTIFY_COLOR) {
            ShareColor(note.code, uint32_t(note.value));
            return;
        }
        if (note.notifyId == PVP_ITEM_PAGE_NOTIFY_SELECTION) {
            RefreshChecks();
            UpdateCreate();
        }
    }

    void OnNotify(const FrameNotifyRecord& note) {
        // The roster and the pages tell their first state while the window is being built.
        if (!m_built) {
            // During the build only the agent is taken over: OnRosterChanged would message pages
            // that may not exist yet.
            if (note.childCode == PVP_ITEM_CHILD_ROSTER && note.notifyId == POSSE_ROSTER_NOTIFY_SELECTED)
                m_agent = uint32_t(note.value);
            return;
        }
        switch (note.childCode) {
        case PVP_ITEM_CHILD_ROSTER:
            if (note.notifyId == POSSE_ROSTER_NOTIFY_SELECTED)
                OnRosterChanged(uint32_t(note.value));
            return;
        case PVP_ITEM_CHILD_EQUIP: UpdateCreate(); return;
        case PVP_ITEM_CHILD_CREATE:
            if (note.notifyId == CTLBTN_NOTIFY_CLICK)
                Create(false);
            return;
        case PVP_ITEM_CHILD_CONFIRM:
            if (note.notifyId == DLGMSG_NOTIFY_BUTTON_6)
                Create(true);
            return;
        case PVP_ITEM_CHILD_PAGES:
            // The value is a pointer to the page's own notification here, hence the test for null
            // before it is read.
            if (note.notifyId == CTL_PAGE_NOTIFY_PAGE && note.value)
                OnPageNotify(*reinterpret_cast<const CtlPageNotify*>(note.value));
            else if (note.notifyId == CTL_PAGE_NOTIFY_CHANGED) {
                RefreshChecks();
                UpdateCreate();
            }
            return;
        default: return;
        }
    }

    Vec2 Measured(uint32_t code, float width) const { return GmDlgMeasureChild(m_frameId, code, width); }

    // The roster on top, the create button at the bottom with the equip choice or the notice
    // beside it, the pages between.
    void LayOut(const FrameMsgLayout& layout) const {
        // OnCreate may have returned early without making any children to place.
        if (!Child(PVP_ITEM_CHILD_PAGES))
            return;
        const float height = layout.clientHeight;
        const float roster = Measured(PVP_ITEM_CHILD_ROSTER, layout.clientWidth).y;
        GmDlgPlaceFromTop(Child(PVP_ITEM_CHILD_ROSTER), height, 0, 0, Vec2{layout.clientWidth, roster});
        const Vec2 create = Measured(PVP_ITEM_CHILD_CREATE, layout.clientWidth);
        // In a client area 600 wide, a button measured at 90 is widened to 120 and placed at 480,
        // which leaves 480 for the text beside it.
        const float createWidth = std::max(create.x, CREATE_MIN_WIDTH);
        // The clamps here and below keep sizes from going negative in a window too small for its
        // parts.
        const float bottom = std::max(0.0f, height - create.y);
        GmDlgPlaceFromTop(Child(PVP_ITEM_CHILD_CREATE), height, layout.clientWidth - createWidth, bottom,
                          Vec2{createWidth, create.y});
        const float side = std::max(0.0f, layout.clientWidth - createWidth);
        for (uint32_t code : {PVP_ITEM_CHILD_EQUIP, PVP_ITEM_CHILD_NOTICE})
            GmDlgPlaceFromTop(Child(code), height, 0, bottom, Vec2{side, create.y});
        // The pages get what is left: with a height of 400, a roster of 60 and a button of 30,
        // bottom is 370 and the pages are 310 high.
        GmDlgPlaceFromTop(Pages(), height, 0, roster, Vec2{layout.clientWidth, std::max(0.0f, bottom - roster)});
    }

    // The agent whose equipment is shown and created for. It follows the roster's selection, so it
    // need not be the controlled character.
    uint32_t m_agent = 0;
    // Goes from false to true once and is not reset when the agent changes, since the unlocks do
    // not depend on the agent.
    bool m_unlocksLoaded = false;
    bool m_built = false;
};

}  // namespace pvpitem

uint32_t PvpItemCreateProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<pvpitem::Window>(hdr, data, result);
}
