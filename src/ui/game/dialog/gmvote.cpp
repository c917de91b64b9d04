// The party vote dialog of gmvote.h.
#include "ui/game/dialog/gmvote.h"

#include <algorithm>

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "client/char/cli/chcliapi.h"
#include "client/pref/pref.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlimg.h"
#include "engine/controls/ctllayout.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frimglist.h"
#include "engine/frame/frtext.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "ui/game/dialog/gmdlglayout.h"
#include "ui/uictlbtn.h"
#include "ui/uictltip.h"

namespace {

// Turns one stored preference into a checked reason button with its description, and the vote
// button into a CharCliVote call. A click on a reason goes through OnNotify into the preference,
// and RefreshSelection then redraws the buttons from there, so the object itself keeps no copy of
// the choice. OnCreate builds the children in an order RefreshSelection depends on, and
// BuildLayout places them from their measured sizes. The icon list is shared by the dialogs of the
// class and lives from the class init message to the class shutdown message, which GmVoteProc
// passes to ClassIcons.
const int VOTE_WARNING = 2;

// The reason buttons in their order on the dialog, each with its caption and description.
struct ReasonButton {
    // The value kept in the preference, which is not the button's index: button 0 carries reason
    // 2.
    uint32_t reason;
    uint32_t caption;
    uint32_t description;
};
// An entry's index is its button's offset from GM_VOTE_CHILD_REASON_FIRST, so entry 3 is child 3
// and stands for reason 0. Reordering moves the buttons without changing what a stored preference
// means.
const ReasonButton REASON_BUTTONS[] = {
    {2, 77613, 77614}, {1, 77610, 77611}, {4, 77617, 77618},
    {0, 77608, 77609}, {5, 83740, 83741}, {CHAR_VOTE_LEECH, 77615, 77616},
};
static_assert(sizeof(REASON_BUTTONS) / sizeof(REASON_BUTTONS[0]) == GM_VOTE_REASON_BUTTONS, "one per reason");
// ButtonOf needs each reason below CHAR_VOTES to be in the table. This compares counts only: a
// reason listed twice would still compile and leave another one out.
static_assert(GM_VOTE_REASON_BUTTONS == CHAR_VOTES, "one button per reason");
// Where the stored reason has no button, or the leech reason may not be chosen.
const uint32_t REASON_FALLBACK = 2;

// Every child lays the dialog out again when its size changes.
const uint32_t SIZED_CHILD = FRAME_STYLE_PARENT_RELAYOUT | FRAME_STYLE_PARENT_UPDATE;
const uint32_t REASON_STYLE = CTLBTN_STYLE_RADIO | SIZED_CHILD;
const uint32_t CANCEL_STYLE = UI_CTL_BTN_STYLE_ART | CTLBTN_STYLE_ESCAPE | SIZED_CHILD;
const uint32_t VOTE_STYLE = UI_CTL_BTN_STYLE_ART | SIZED_CHILD;
const uint32_t TEXT_STYLE = SIZED_CHILD;

const uint32_t TEXT_CANCEL = 24;
const uint32_t TEXT_VOTE = 77606;
const uint32_t TEXT_HEADING = 77607;
const uint32_t TEXT_LEECH_NOT_ALLOWED = 77612;

// The leech button's tooltip hangs from its upper left corner by its own lower right one.
const uint32_t TIP_ANCHOR = FRAME_TIP_LEFT | FRAME_TIP_UPPER;
const uint32_t TIP_ALIGN = FRAME_TIP_LOWER | FRAME_TIP_RIGHT;

// The class's icons: three of 64 x 64 in art of 256 x 64; the dialog shows the second.
const uint32_t ICON_ART_FILE = 144535;
const uint32_t ICON_IMAGES = 3;
const uint32_t ICON_IMAGE = 1;
// Smaller than the 64 of the art: CtlImgSetImage takes the drawn size and the size within the art
// separately.
const float ICON_SIDE = 56;

const float CONTENT_MIN_WIDTH = 450;
const float DESCRIPTION_MIN_HEIGHT = 80;
const uint32_t VOTE_NAME_GROWTH = 128;

// Null outside the span between class init and class shutdown.
HFrameImageList s_icons;

// Checks the preference before it is used to find a button: 5 is returned as it is, 6 or
// 0xFFFFFFFF gives 2. The preference is not rewritten, so the warning comes again at each read.
uint32_t StoredReason() {
    const uint32_t reason = PrefGetValue(PREF_VALUE_VOTE);
    if (reason < CHAR_VOTES)
        return reason;
    LogMsg(VOTE_WARNING, "GmVote: the stored reason %u has no button; reason %u is chosen", reason, REASON_FALLBACK);
    return REASON_FALLBACK;
}

// Searches the table without an end test, so the reason must be in it; the assertion and the
// table's contents see to that. Reason 2 gives button 0, reason 0 gives button 3.
uint32_t ButtonOf(uint32_t reason) {
    ASSERT(reason < CHAR_VOTES);
    uint32_t button = 0;
    while (REASON_BUTTONS[button].reason != reason)
        ++button;
    return button;
}

// One object per dialog frame, destroyed with it. The checked and enabled states live in the
// button controls and are read back from there.
class Vote : public CtlInstance {
public:
    Vote() { m_name.SetChunk(VOTE_NAME_GROWTH); }

    void OnCreate(void* createParam) override {
        const GmVoteCreate* create = static_cast<const GmVoteCreate*>(createParam);
        ASSERT_MSG(create && create->name, "create.name");
        // The count takes in the terminator, so that m_name.Ptr() can be used as a plain string:
        // "Kest" makes 5 elements.
        m_name.Set(create->name, uint32_t(StrLen(create->name)) + 1);
        m_layout.SetFrame(m_frameId);
        CreateIcon();
        FrameCreate(m_frameId, TEXT_STYLE, GM_VOTE_CHILD_HEADING, CtlTextMlProc,
                    const_cast<wchar_t*>(TextEncodeArgs(TEXT_HEADING, TEXT_PARAM_STR1, m_name.Ptr(), TEXT_PARAM_END)),
                    nullptr);
        for (uint32_t button = 0; button < GM_VOTE_REASON_BUTTONS; ++button)
            CreateButton(GM_VOTE_CHILD_REASON_FIRST + button, REASON_STYLE, REASON_BUTTONS[button].caption);
        // Must come before RefreshSelection, which learns from the button's enabled state whether
        // the leech reason may be shown as chosen.
        if (!create->leechAllowed)
            DisableLeech();
        // Created without text; RefreshSelection fills it in.
        FrameCreate(m_frameId, TEXT_STYLE, GM_VOTE_CHILD_DESCRIPTION, CtlTextMlProc, nullptr, nullptr);
        // Needs all six reason buttons and the description to exist. The two buttons made after it
        // play no part in the selection.
        RefreshSelection();
        CreateButton(GM_VOTE_CHILD_CANCEL, CANCEL_STYLE, TEXT_CANCEL);
        CreateButton(GM_VOTE_CHILD_VOTE, VOTE_STYLE, TEXT_VOTE);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t* answer) override {
        switch (hdr->msgId) {
        case FRAME_MSG_NOTIFY:
            return OnNotify(*static_cast<const FrameNotifyRecord*>(data));
        default:
            // The layout helper gets BuildLayout as a callback, so the node tree is built when the
            // helper asks for it.
            return GmDlgLayoutAnswer(m_layout, hdr, data, answer, [this] { BuildLayout(); });
        }
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }

    // The icon's frame is made even when there is no image list, because BuildLayout names it
    // either way.
    void CreateIcon() {
        const uint32_t icon = FrameCreate(m_frameId, 0, GM_VOTE_CHILD_ICON, CtlImgProc, nullptr, nullptr);
        if (!s_icons)
            return;
        Vec2 texDims, texPos;
        HGrMaterial material = FrameImageListGetImage(s_icons, ICON_IMAGE, &texDims, &texPos);
        CtlImgSetImage(icon, material, Vec2{ICON_SIDE, ICON_SIDE}, texDims, texPos);
        // The handle got from the list is this function's to close, once the control has been
        // given the material.
        HandleCloseSafe(material);
    }

    void CreateButton(uint32_t code, uint32_t style, uint32_t caption) {
        const uint32_t button =
            FrameCreate(m_frameId, style, code, UiCtlBtnProc, const_cast<wchar_t*>(TextEncode(caption)), nullptr);
        // Relies on the order of the codes: the reasons are 0 to 5, so only Cancel (6) and Vote
        // (7) get the flag.
        if (code >= GM_VOTE_CHILD_CANCEL)
            FrameSetClassFlags(button, UiCtlBtnProc, UI_CTL_BTN_MIN_100, 0);
    }

    // Finds the button by its reason, not by a fixed position, so it follows the table if that is
    // reordered.
    void DisableLeech() {
        const uint32_t leech = Child(GM_VOTE_CHILD_REASON_FIRST + ButtonOf(CHAR_VOTE_LEECH));
        FrameEnable(leech, false);
        const wchar_t* tip = TextEncode(TEXT_LEECH_NOT_ALLOWED);
        // The size is in bytes and includes the terminator: a text of 10 characters gives 11 *
        // sizeof(wchar_t).
        FrameSetTooltip(leech, 0, UiTipProc, tip, uint32_t((StrLen(tip) + 1) * sizeof(wchar_t)));
        FrameUpdateTooltip(leech, TIP_ANCHOR, TIP_ALIGN, Vec2{0, 0});
    }

    // The stored reason is switched on; the leech reason, where it may not be chosen, gives way to
    // the fallback without the stored choice changing.
    void RefreshSelection() {
        uint32_t reason = StoredReason();
        uint32_t chosen = ButtonOf(reason);
        // DisableLeech is the one place that disables a reason button, so a disabled button with
        // another reason is a programming error.
        if (!FrameIsEnabled(Child(GM_VOTE_CHILD_REASON_FIRST + chosen))) {
            ASSERT_MSG(reason == CHAR_VOTE_LEECH, "reason == CHAR_VOTE_LEECH");
            reason = REASON_FALLBACK;
            chosen = ButtonOf(reason);
        }
        // Sets every button, not just the new one, so exactly one ends up on: reason 5 checks
        // button 4 and clears the other five.
        for (uint32_t button = 0; button < GM_VOTE_REASON_BUTTONS; ++button)
            CtlBtnSetChecked(Child(GM_VOTE_CHILD_REASON_FIRST + button), button == chosen);
        CtlTextMlSetCodedText(Child(GM_VOTE_CHILD_DESCRIPTION), TextEncode(REASON_BUTTONS[chosen].description));
    }

    bool OnNotify(const FrameNotifyRecord& note) {
        if (note.notifyId != CTLBTN_NOTIFY_CLICK)
            return false;
        // The reason codes are the lowest, so one bound tells them from Cancel and Vote.
        if (note.childCode < GM_VOTE_CHILD_REASON_FIRST + GM_VOTE_REASON_BUTTONS) {
            // Stored at the click and not at the vote, so cancelling keeps the choice. It must
            // precede RefreshSelection, which reads the preference again.
            PrefSetValue(PREF_VALUE_VOTE, REASON_BUTTONS[note.childCode - GM_VOTE_CHILD_REASON_FIRST].reason);
            RefreshSelection();
            return false;
        }
        // Must run before the frame is destroyed, since the name belongs to this object.
        if (note.childCode == GM_VOTE_CHILD_VOTE)
            CharCliVote(m_name.Ptr(), StoredReason());
        // The object goes with the frame: nothing of it may be touched after this.
        if (note.childCode == GM_VOTE_CHILD_VOTE || note.childCode == GM_VOTE_CHILD_CANCEL)
            FrameDestroy(m_frameId);
        return false;
    }

    float MeasuredWidth(uint32_t code) const {
        Vec2 size = {0, 0};
        FrameMeasure(&size, Child(code), {0, 0});
        return size.x;
    }

    // Rebuilt for each pass: the gaps follow the font and the column the buttons' captions.
    void BuildLayout() {
        const float line = FrameGetFontHeight(m_frameId);
        const float half = line / 2;
        float widestReason = 0;
        for (uint32_t button = 0; button < GM_VOTE_REASON_BUTTONS; ++button)
            widestReason = std::max(widestReason, MeasuredWidth(GM_VOTE_CHILD_REASON_FIRST + button));
        const float bottomRow = MeasuredWidth(GM_VOTE_CHILD_CANCEL) + half + MeasuredWidth(GM_VOTE_CHILD_VOTE);
        // The column takes the largest of three needs. With a line of 16, a widest reason of 500
        // and a narrower bottom row it is max(450, 500 + 32) = 532.
        const float content = std::max({CONTENT_MIN_WIDTH, widestReason + 2 * line, bottomRow});

        // Without this the nodes of the pass before would still be in the tree.
        m_layout.Clear();
        m_layout.BeginRow(3, 0, false);
        // The gap to the content is part of this fixed width: with a line of 16 the column is 56 +
        // 8 = 64 wide.
        m_layout.BeginColumn(0, 0, true)->SetMaxDims({ICON_SIDE + half, 0}, Ui::CLayout::DIMS_FIXED);
        m_layout.AddFrameNode(GM_VOTE_CHILD_ICON, Ui::CLayout::LEFT | Ui::CLayout::TOP | Ui::CLayout::FLOW_V,
                              {ICON_SIDE, ICON_SIDE}, Ui::CLayout::DIMS_FIXED);
        m_layout.EndGroup();
        m_layout.AddMargin(line, 0, 0);
        m_layout.BeginColumn(3, 0, true)->SetMaxDims({content, 0}, Ui::CLayout::DIMS_MIN);
        m_layout.AddFrame(GM_VOTE_CHILD_HEADING, 3, 0, true);
        m_layout.AddMargin(half, 0, 0);
        for (uint32_t button = 0; button < GM_VOTE_REASON_BUTTONS; ++button) {
            m_layout.AddFrame(GM_VOTE_CHILD_REASON_FIRST + button, 0, 0, true);
            m_layout.AddMargin(half, 0, 0);
        }
        m_layout.AddFrame(GM_VOTE_CHILD_DESCRIPTION, 3, 0, true)
            ->SetMaxDims({0, DESCRIPTION_MIN_HEIGHT}, Ui::CLayout::DIMS_MIN);
        m_layout.AddMargin(half, 0, 0);
        m_layout.BeginRow(2, 0, true);
        m_layout.AddFrame(GM_VOTE_CHILD_CANCEL, 0, 0, true);
        m_layout.AddMargin(half, 0, 0);
        m_layout.AddFrame(GM_VOTE_CHILD_VOTE, 0, 0, true);
        // The three calls close the button row, the content column and the outer row, in that
        // order.
        m_layout.EndGroup();
        m_layout.EndGroup();
        m_layout.EndGroup();
    }

    Ui::CLayout m_layout;
    TArray<wchar_t> m_name;
};

// GmVoteProc calls it for class init and class shutdown alone, so the else branch is the shutdown.
void ClassIcons(uint32_t msgId) {
    if (msgId == FRAME_MSG_CLASS_INIT) {
        // A second init without a shutdown between would overwrite the handle and leak the first
        // list.
        ASSERT_MSG(!s_icons, "!s_icons");
        wchar_t art[FILE_ID_NAME_CHARS];
        FileMakeIdName(ICON_ART_FILE, art);
        // The art is wide enough for 256 / 64 = 4 images, so the count of three is passed
        // explicitly.
        s_icons = FrameImageListCreate(0, 7, 0, Coord2u(64, 64), Coord2u(256, 64), art, ICON_IMAGES);
    } else {
        HandleCloseSafe(s_icons);
        // Lets a later class init pass its assertion, and makes CreateIcon stop early instead of
        // using a closed handle.
        s_icons = nullptr;
    }
}

}  // namespace

// The class messages are handled here because they concern the shared icons and no single dialog;
// they are still passed on to CtlInstanceProc afterwards.
uint32_t GmVoteProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_CLASS_INIT || hdr->msgId == FRAME_MSG_CLASS_SHUTDOWN)
        ClassIcons(hdr->msgId);
    return CtlInstanceProc<Vote, CtlDefDlgProc>(hdr, data, result);
}
