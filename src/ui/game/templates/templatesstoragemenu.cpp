// The storage menu of templatesstoragemenu.h.
#include "ui/game/templates/templatesstoragemenu.h"

#include "base/rtl/assertion.h"
#include "client/account/accountcli.h"
#include "client/mission/missioncli.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frcontent.h"
#include "engine/text/text.h"
#include "ui/game/templates/templates.h"
#include "ui/uictldropmenu.h"
#include "ui/uiimagelists.h"

namespace {

// Runs a control that hosts one drop-down child and fills it on demand with the template actions
// open to a character and type. The owner sends the agent and the type; a change of either asks
// the drop-down to refill, and the drop-down answers with a fill notification, upon which the
// entries are added anew. Choosing an entry broadcasts a request for a dialog. Broadcasts about
// dialogs opening and closing lead back to a refill, so the disabled entries follow the dialogs.
// One item procedure draws both the button and the entries' icons.
const uint32_t TEXT_LOAD = 54455;
const uint32_t TEXT_MANAGE = 54456;
const uint32_t TEXT_SAVE = 54457;
const uint32_t TEXT_CODE = 59953;

// The messages that may change which actions are open.
const uint32_t STORAGE_MENU_HEARD[] = {UI_MSG_TEMPLATES_LOAD_OPEN, UI_MSG_TEMPLATES_SAVE_OPEN,
                                       UI_MSG_TEMPLATES_CODE_OPEN, UI_MSG_TEMPLATES_MANAGE_OPEN,
                                       UI_MSG_TEMPLATES_DIALOG_CLOSE};

// --- The art of the button and the entries ---

HFrameImageList sm_backgroundImageList;
HFrameImageList sm_iconImageList;
HFrameImageList sm_highlightImageList;
// StorageDraw picks images by fixed index: 0 and 1 of the background, 0 to 9 of the icons and 0 of
// the highlight. The art has to keep that order.
const UiImageListArt STORAGE_ART[] = {
    {&sm_backgroundImageList, "sm_backgroundImageList", 2, Coord2u(24, 24), Coord2u(64, 32), 410111, 19, 7, 18},
    {&sm_iconImageList, "sm_iconImageList", 10, Coord2u(24, 24), Coord2u(128, 64), 410112, 19, 7, 18},
    {&sm_highlightImageList, "sm_highlightImageList", 1, Coord2u(32, 32), Coord2u(32, 32), 410113, 21, 14, 0x100000},
};
// Icons, two images each (closed, open): the four actions by their values, then the menu's own.
const uint32_t STORAGE_ICONS = 5;
// Follows directly on the action values 0 to 3, so a further action needs this icon and its art
// moved up by one.
const uint32_t STORAGE_ICON_MENU = 4;
const float STORAGE_ENTRY_SIDE = 23;

// value1 names the part being drawn. For the two label parts value2 is the icon index that was
// handed over when the button or entry was created.
void StorageDraw(uint32_t frameId, const FrameMsgDrawLayer& draw) {
    switch (draw.value1) {
    case UI_CTL_DROP_MENU_PART_HOVER:
        FrameContentAddImageListImage(frameId, draw.rect, sm_highlightImageList, 0, draw.layer, draw.outModel);
        return;
    case UI_CTL_DROP_MENU_PART_CLOSED:
    case UI_CTL_DROP_MENU_PART_OPEN:
        FrameContentAddImageListImage(frameId, draw.rect, sm_backgroundImageList,
                                      draw.value1 == UI_CTL_DROP_MENU_PART_OPEN ? 1 : 0, draw.layer, draw.outModel);
        return;
    case UI_CTL_DROP_MENU_PART_LABEL_CLOSED:
    case UI_CTL_DROP_MENU_PART_LABEL_OPEN:
        // The icon list holds ten images, two for each index from 0 to 4; index 5 would ask for
        // image 10, past the end.
        if (draw.value2 >= STORAGE_ICONS) {
            ASSERT_NO_SWITCH_CASE(storageIcon);
            return;
        }
        // Closed and open images alternate: save (3) when open gives 3 * 2 + 1 = 7, the menu's own
        // icon (4) when closed gives 8.
        FrameContentAddImageListImage(frameId, draw.rect, sm_iconImageList,
                                      draw.value2 * 2 + (draw.value1 == UI_CTL_DROP_MENU_PART_LABEL_OPEN ? 1 : 0),
                                      draw.layer, draw.outModel);
        return;
    default:
        return;
    }
}

// The menu's button and the icon of each entry, drawn from the three image lists.
uint32_t StorageItemProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY:
        static_cast<FrameBaseQuery*>(data)->baseProc = UiCtlDropMenuButtonProc;
        return 0;
    case FRAME_MSG_CLASS_INIT:
        // The lists belong to the class, not to one frame: the button and the entries share them
        // until the class shuts down.
        UiImageListsOpen(STORAGE_ART);
        return 0;
    case FRAME_MSG_CLASS_SHUTDOWN:
        UiImageListsClose(STORAGE_ART);
        return 0;
    case FRAME_MSG_MEASURE:
        *static_cast<FrameMsgMeasure*>(data)->result = Vec2{STORAGE_ENTRY_SIDE, STORAGE_ENTRY_SIDE};
        return 0;
    case FRAME_MSG_DRAW:
        StorageDraw(hdr->frameId, *static_cast<const FrameMsgDrawLayer*>(data));
        return 0;
    default:
        return FrameDefProc(hdr, data, result);
    }
}

// Asks by broadcast and reads the answer from a local as soon as the broadcast returns. When no
// listener writes to it, it stays 0 and the dialog counts as closed.
bool DialogIsShown(uint32_t dialog) {
    uint32_t shown = 0;
    TemplatesShownQuery query = {dialog, &shown};
    FrameBroadcast(UI_MSG_TEMPLATES_DIALOG_IS_SHOWN, &query, 0);
    return shown == 1;
}

// The manage dialog belongs to neither type, and ACCOUNT_TEMPLATE_TYPES matches no dialog at all,
// so callers test for manage separately.
bool IsDialogOfType(uint32_t dialog, uint32_t type) {
    if (type == ACCOUNT_TEMPLATE_TYPE_SKILL)
        return dialog == TEMPLATES_DIALOG_CODE_SKILL || dialog == TEMPLATES_DIALOG_LOAD_SKILL ||
               dialog == TEMPLATES_DIALOG_SAVE_SKILL;
    if (type == ACCOUNT_TEMPLATE_TYPE_EQUIP)
        return dialog == TEMPLATES_DIALOG_CODE_EQUIP || dialog == TEMPLATES_DIALOG_LOAD_EQUIP ||
               dialog == TEMPLATES_DIALOG_SAVE_EQUIP;
    return false;
}

// The agent and the type are the only state kept here. The entries are never stored; Fill works
// them out again each time from these two, the map and the open dialogs.
class StorageMenu : public CtlInstance {
public:
    void OnCreate(void*) override {
        const uint32_t icon = STORAGE_ICON_MENU;
        // The icon index is passed by address, and that address is good only until OnCreate
        // returns.
        UiCtlDropMenuCreate create = {StorageItemProc, const_cast<uint32_t*>(&icon)};
        FrameCreate(m_frameId, 0, TEMPLATES_STORAGE_MENU_CHILD_DROP, UiCtlDropMenuProc, &create, nullptr);
        // The UI_MSG cases in OnMessage depend on these subscriptions; a new case needs its
        // message in the array too.
        for (uint32_t msgId : STORAGE_MENU_HEARD)
            FrameSubscribe(m_frameId, msgId);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) override {
        switch (hdr->msgId) {
        case TEMPLATES_STORAGE_MENU_MSG_SET_AGENT:
            // The value is the pointer itself, so it must not be dereferenced.
            Change(&m_agent, uint32_t(reinterpret_cast<uintptr_t>(data)));
            return true;
        case TEMPLATES_STORAGE_MENU_MSG_SET_TYPE: {
            const uint32_t type = uint32_t(reinterpret_cast<uintptr_t>(data));
            // The bound is inclusive because ACCOUNT_TEMPLATE_TYPES itself is a valid value here,
            // meaning no type.
            ASSERT_MSG(type <= ACCOUNT_TEMPLATE_TYPES, "templateType <= ACCOUNT_TEMPLATE_TYPES");
            Change(&m_type, type);
            return true;
        }
        case UI_MSG_TEMPLATES_LOAD_OPEN:
        case UI_MSG_TEMPLATES_SAVE_OPEN:
        case UI_MSG_TEMPLATES_CODE_OPEN:
            OnOpened(hdr->msgId, data);
            return false;
        case UI_MSG_TEMPLATES_MANAGE_OPEN:
            // The manage entry is offered whatever the type, so this message needs no type check.
            Refill();
            return false;
        case UI_MSG_TEMPLATES_DIALOG_CLOSE: {
            const uint32_t dialog = *static_cast<const uint32_t*>(data);
            if (dialog == TEMPLATES_DIALOG_MANAGE || IsDialogOfType(dialog, m_type))
                Refill();
            return false;
        }
        case FRAME_MSG_LAYOUT: {
            // The drop-down fills the menu's place.
            const auto& layout = *static_cast<const FrameMsgLayout*>(data);
            FrameSetRect(Drop(), Vec2{0, 0}, Vec2{layout.clientWidth, layout.clientHeight});
            return false;
        }
        case FRAME_MSG_NOTIFY:
            OnNotify(*static_cast<const FrameNotifyRecord*>(data));
            return true;
        default:
            return false;
        }
    }

private:
    uint32_t Drop() const { return FrameGetChild(m_frameId, TEMPLATES_STORAGE_MENU_CHILD_DROP); }
    void Refill() const { FrameSendMessage(Drop(), UI_CTL_DROP_MENU_MSG_REFILL, nullptr, nullptr); }

    // Setting the same value again causes no refill. The new value is stored before the refill
    // because Fill reads the fields.
    void Change(uint32_t* field, uint32_t value) {
        if (*field == value)
            return;
        *field = value;
        Refill();
    }

    // The opening messages carry their type first; the code dialog's after a word.
    void OnOpened(uint32_t msgId, void* data) const {
        const uint32_t type = msgId == UI_MSG_TEMPLATES_CODE_OPEN
                                  ? static_cast<const TemplatesCodeOpen*>(data)->templateType
                                  : *static_cast<const uint32_t*>(data);
        if (type == m_type)
            Refill();
    }

    // For a fill, childId is the drop-down that wants its entries; for a choice, value is the
    // action that Add gave the entry.
    void OnNotify(const FrameNotifyRecord& note) const {
        if (note.notifyId == UI_CTL_DROP_MENU_NOTIFY_FILL)
            Fill(note.childId);
        else if (note.notifyId == UI_CTL_DROP_MENU_NOTIFY_CHOSEN)
            Choose(uint32_t(note.value));
    }

    void Add(uint32_t drop, uint32_t action, uint32_t text, uint32_t dialog) const {
        bool disabled = DialogIsShown(dialog);
        // Loading is also barred on a MISSION_MAP_GAME map, whether or not the load dialog is
        // open.
        if (action == TEMPLATES_STORAGE_LOAD && MissionCliGetMap() == MISSION_MAP_GAME)
            disabled = true;
        // The action serves twice: as the entry's value, which comes back to Choose, and through
        // its address as the icon index for StorageItemProc. This is why the action values and the
        // icon order must agree. The address points at this call's parameter and ends with it.
        UiCtlDropMenuAdd add = {action, {nullptr, StorageItemProc, &action, TextEncode(text)}};
        FrameSendMessage(drop, disabled ? UI_CTL_DROP_MENU_MSG_ADD_DISABLED : UI_CTL_DROP_MENU_MSG_ADD, &add, nullptr);
    }

    void Fill(uint32_t drop) const {
        // Without a type, manage is the only entry, even when an agent is set.
        if (m_type == ACCOUNT_TEMPLATE_TYPES) {
            Add(drop, TEMPLATES_STORAGE_MANAGE, TEXT_MANAGE, TEMPLATES_DIALOG_MANAGE);
            return;
        }
        // Runs at each fill that has a type, refills included, so the type's templates are asked
        // for once the list is wanted and not when the type is set.
        AccountCliTemplateLoad(m_type);
        const bool skills = m_type == ACCOUNT_TEMPLATE_TYPE_SKILL;
        // Load and save act on a character; with agent 0 the list shrinks to manage and code. The
        // order of the calls is not that of the action values: load comes first but has value 1.
        if (m_agent) {
            Add(drop, TEMPLATES_STORAGE_LOAD, TEXT_LOAD,
                skills ? TEMPLATES_DIALOG_LOAD_SKILL : TEMPLATES_DIALOG_LOAD_EQUIP);
            Add(drop, TEMPLATES_STORAGE_SAVE, TEXT_SAVE,
                skills ? TEMPLATES_DIALOG_SAVE_SKILL : TEMPLATES_DIALOG_SAVE_EQUIP);
        }
        Add(drop, TEMPLATES_STORAGE_MANAGE, TEXT_MANAGE, TEMPLATES_DIALOG_MANAGE);
        // The code dialogs of both types are one window to the player.
        Add(drop, TEMPLATES_STORAGE_CODE, TEXT_CODE, TEMPLATES_DIALOG_CODE_EQUIP);
    }

    // Opens no dialog itself. The request structures are locals, so a listener has to copy
    // whatever it keeps beyond the broadcast.
    void Choose(uint32_t action) const {
        switch (action) {
        case TEMPLATES_STORAGE_CODE: {
            TemplatesCodeOpen open = {m_agent, m_type, L"", nullptr};
            FrameBroadcast(UI_MSG_TEMPLATES_CODE_OPEN, &open, 0);
            return;
        }
        case TEMPLATES_STORAGE_LOAD: {
            TemplatesLoadOpen open = {m_type, m_agent};
            FrameBroadcast(UI_MSG_TEMPLATES_LOAD_OPEN, &open, 0);
            return;
        }
        case TEMPLATES_STORAGE_MANAGE: {
            uint32_t type = m_type;
            FrameBroadcast(UI_MSG_TEMPLATES_MANAGE_OPEN, &type, 0);
            return;
        }
        case TEMPLATES_STORAGE_SAVE: {
            // Starts out zeroed, so for equipment the skill part goes out empty instead of holding
            // stray values.
            TemplatesSaveOpen open = {};
            open.type = m_type;
            open.sourceAgent = m_agent;
            // Equipment comes with the server's description of what the character wears, which
            // the save dialog waits for.
            if (m_type == ACCOUNT_TEMPLATE_TYPE_SKILL)
                TemplatesSkillsFromAgent(m_agent, &open.skill);
            FrameBroadcast(UI_MSG_TEMPLATES_SAVE_OPEN, &open, 0);
            return;
        }
        default:
            ASSERT_MSG(false, "No valid case for switch variable 'action'");
        }
    }

    // With these starting values a list opened before either setter message offers manage alone.
    uint32_t m_agent = 0;
    uint32_t m_type = ACCOUNT_TEMPLATE_TYPES;
};

}  // namespace

uint32_t TemplatesStorageMenuProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<StorageMenu>(hdr, data, result);
}
