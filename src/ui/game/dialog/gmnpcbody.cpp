// The body of the interaction dialog of gmnpc.h: the server's text, the answer rows, and the one
// answer that goes back.
#include <algorithm>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/url.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "ui/game/dialog/gmnpc.h"
#include "ui/game/dialog/gmnpcint.h"
#include "ui/uiapi.h"

namespace {

// Builds the page inside the dialog's view: the text control on top and the answer rows below it.
// Rows come from two sources, button records from the server and links found in the text, and both
// report a choice through the same notification. OnNotify leads the choice to OnChosen, which
// closes the dialog, waits for the web page question or goes on to Answer. Bottom buttons are not
// kept here: their records go up to the dialog, and the clicked value comes back as a message.
// Answer lets one value out, however many choices arrive.
const uint32_t BODY_TEXT_STYLE = CTLTEXTML_STYLE_HIDE_ANCHORS | GM_NPC_SIZED_STYLE;
const uint32_t BODY_TEXT_COLOR = 0xFFF0F0F0;
const uint32_t TEXT_LITERAL = 8;

const float ROW_MAX_WIDTH = 250;
const float ROW_GAP = 4;

// The kind of a body not set up yet.
const uint32_t KIND_NONE = 2;

// The rows of the body text's links: their type by the link's value.
struct LinkType {
    uint32_t value;
    uint32_t type;
};
const LinkType LINK_TYPES[] = {{127, 26}, {GM_NPC_VALUE_CLOSE, 15}, {130, 21}};
const uint32_t LINK_TYPE_OTHER = 11;

// A link with value 130 becomes a row of type 21; a value without an entry becomes type 11.
uint32_t LinkTypeOf(uint32_t value) {
    for (const LinkType& link : LINK_TYPES) {
        if (link.value == value)
            return link.type;
    }
    return LINK_TYPE_OTHER;
}

// Measure, Layout and OnNotify all tell rows from other children by this test, so a further kind
// of row has to be added here.
bool IsRow(uint32_t frame) {
    const uint32_t code = FrameGetChildCode(frame);
    return code == GM_NPC_BODY_CHILD_SERVER_ROW || code == GM_NPC_BODY_CHILD_LINK_ROW;
}

class Body : public CGmNpcPanel {
public:
    void OnCreate(void* createParam) override {
        const GmNpcInteractRecord* record = static_cast<const GmNpcInteractRecord*>(createParam);
        ASSERT_MSG(record, "msg.createParam");
        ASSERT_MSG(record->codedText && record->codedText[0], "interactMsg.codedText && interactMsg.codedText[0]");
        // Kept because Answer needs it to pick the client call, after the record was read.
        m_kind = record->kind;
        const uint32_t text = FrameCreate(m_frameId, BODY_TEXT_STYLE, GM_NPC_BODY_CHILD_TEXT, CtlTextMlProc,
                                          const_cast<wchar_t*>(record->codedText), nullptr);
        CtlTextMlSetTextColor(text, BODY_TEXT_COLOR);
        FrameSubscribe(m_frameId, UI_MSG_NPC_INTERACT);
        // Without these two messages an answer held in m_linkValue would never be sent.
        FrameSubscribe(m_frameId, UI_MSG_URL_DECLINED);
        FrameSubscribe(m_frameId, UI_MSG_URL_OPENED);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t* answer) override {
        switch (hdr->msgId) {
        case UI_MSG_NPC_INTERACT:
            OnButton(*static_cast<const CharCliNpcButton*>(data));
            return false;
        case UI_MSG_URL_DECLINED:
        case UI_MSG_URL_OPENED:
            // Whatever page it was: the player has seen the question, the answer may go.
            if (m_linkPending) {
                // Cleared first, so a further page message finds nothing pending.
                m_linkPending = false;
                Answer(m_linkValue);
            }
            return false;
        case GM_NPC_BODY_MSG_ANSWER:
            // The value itself travels in the data pointer; nothing is dereferenced.
            Answer(uint32_t(reinterpret_cast<uintptr_t>(data)));
            *answer = 0;
            return true;
        case FRAME_MSG_NOTIFY:
            return OnNotify(*static_cast<const FrameNotifyRecord*>(data));
        default:
            return OnSizeMessage(hdr, data, answer);
        }
    }

private:
    void OnButton(const CharCliNpcButton& button) {
        // Checked before the split by type, so neither a row nor a bottom button is made from a
        // label that fails.
        if (!button.label || !TextValidateCoded(button.label)) {
            LogMsg(GM_NPC_WARNING, "GmNpcInteract: the label of answer %u cannot be shown: left out", button.value);
            return;
        }
        if (button.type == GM_NPC_TYPE_BOTTOM_BUTTON) {
            // The record goes up by address; the dialog reads it while handling the notification.
            FrameNotify(m_frameId, GM_NPC_BODY_NOTIFY_BUTTON, uintptr_t(&button), nullptr);
            return;
        }
        const uint32_t row = CreateRow(GM_NPC_BODY_CHILD_SERVER_ROW, button);
        FrameMoveRelative(row, 1, 0);
        if (m_firstRow)
            return;
        // Only the first server row takes the gamepad focus; later ones must not pull it away from
        // the player's position.
        m_firstRow = row;
        FrameGamepadFocusInto(m_frameId);
    }

    uint32_t CreateRow(uint32_t code, const CharCliNpcButton& button) {
        // Row::OnCreate copies type, value and extra, so the caller's record may be a local, as it
        // is in OnLinks.
        const uint32_t row = FrameCreate(m_frameId, GM_NPC_SIZED_STYLE, code, GmNpcInteractRowProc,
                                         const_cast<CharCliNpcButton*>(&button), nullptr);
        FrameSetUserData(row, button.value);
        return row;
    }

    // A new text brings its own links: the rows of the earlier ones go, the server's stay.
    void OnLinks(const CtlTextMlAnchorList& links) {
        for (uint32_t child = FrameGetRelative(m_frameId, FRAME_REL_FIRST_CHILD, 0); child;) {
            // Read before the destroy, since a destroyed child can no longer lead to its sibling.
            const uint32_t next = FrameGetRelative(m_frameId, FRAME_REL_NEXT_SIBLING, child);
            if (FrameGetChildCode(child) == GM_NPC_BODY_CHILD_LINK_ROW)
                FrameDestroy(child);
            child = next;
        }
        // A list without texts adds no rows, but the old link rows are already gone by then.
        for (uint32_t index = 0; links.texts && index < links.count; ++index) {
            const CtlTextMlAnchorText& link = links.texts[index];
            const wchar_t* text = link.text ? link.text : L"";
            if (TextLiteralUnfit(text)) {
                LogMsg(GM_NPC_WARNING, "GmNpcInteract: the text of link %u cannot be shown: left out", link.anchorId);
                continue;
            }
            // Row labels are coded text, so the link's plain text is wrapped as an argument of a
            // coded string.
            const wchar_t* label = TextEncodeArgs(TEXT_LITERAL, TEXT_PARAM_STR1, text, TEXT_PARAM_END);
            // The last field, extra, is 0, so choosing a link row never enters the web page branch
            // of OnChosen.
            const CharCliNpcButton button = {LinkTypeOf(link.anchorId), label, link.anchorId, 0};
            // Placed relative to the first server row; while there is none, m_firstRow is 0 and
            // the call equals the one in OnButton.
            FrameMoveRelative(CreateRow(GM_NPC_BODY_CHILD_LINK_ROW, button), 1, m_firstRow);
        }
    }

    bool OnNotify(const FrameNotifyRecord& note) {
        if (note.childCode == GM_NPC_BODY_CHILD_TEXT) {
            if (note.notifyId == CTLTEXTML_NOTIFY_ANCHORS && note.value)
                OnLinks(*reinterpret_cast<const CtlTextMlAnchorList*>(note.value));
            return false;
        }
        if (!IsRow(note.childId) || note.notifyId != GM_NPC_ROW_NOTIFY_CHOSEN)
            return false;
        OnChosen(*reinterpret_cast<const GmNpcAnswer*>(note.value));
        return true;
    }

    // Closing sends nothing to the server. A web link with extra 0 is answered at once, like an
    // ordinary row.
    void OnChosen(const GmNpcAnswer& chosen) {
        if (chosen.value == GM_NPC_VALUE_CLOSE) {
            // The dialog goes, and this body with it.
            FrameNotify(m_frameId, GM_NPC_BODY_NOTIFY_CLOSE, 0, nullptr);
            return;
        }
        if (chosen.type == GM_NPC_TYPE_WEB_LINK && chosen.extra) {
            // The page id is the server's; one we cannot open must not hold the answer back.
            if (chosen.extra < URL_IDS) {
                // Set before the page is opened, so that a page message raised during the call
                // already finds the answer waiting. If another row is chosen meanwhile, its answer
                // goes out first and m_answered drops this one.
                m_linkPending = true;
                m_linkValue = chosen.value;
                UiOpenUrlId(chosen.extra);
                return;
            }
            LogMsg(GM_NPC_WARNING, "GmNpcInteract: an answer opens web page %u, which is unknown: answered at once",
                   chosen.extra);
        }
        Answer(chosen.value);
    }

    void Answer(uint32_t value) {
        if (m_answered)
            return;
        // Set before the client call, so a choice that arrives during it is ignored as well.
        m_answered = true;
        if (m_kind == GM_NPC_KIND_GADGET)
            CharCliNpcInteract(value);
        else
            CharCliDialogAnswer(value);
    }

    Vec2 Measured(uint32_t frame, float width) const {
        Vec2 size = {0, 0};
        FrameMeasure(&size, frame, Vec2{std::max(width, 0.0f), 0});
        return size;
    }

    // Must add up the same heights as Layout. With a font height of 12, a text 60 high and two
    // rows of 24, the result is 60 + 12 + 24 + 4 + 24 = 124.
    Vec2 Measure(float width, float) const override {
        Vec2 size = Measured(FrameGetChild(m_frameId, GM_NPC_BODY_CHILD_TEXT), width);
        bool first = true;
        for (uint32_t child = FrameGetRelative(m_frameId, FRAME_REL_FIRST_CHILD, 0); child;
             child = FrameGetRelative(m_frameId, FRAME_REL_NEXT_SIBLING, child)) {
            if (!IsRow(child))
                continue;
            // A width of 0 means no limit was given; the rows then measure at their full 250.
            const Vec2 row = Measured(child, width > 0 ? std::min(width, ROW_MAX_WIDTH) : ROW_MAX_WIDTH);
            size.x = std::max(size.x, row.x);
            size.y += row.y + (first ? FrameGetFontHeight(m_frameId) : ROW_GAP);
            first = false;
        }
        return size;
    }

    // The text at the top, a line below it the rows in child order, centred.
    void Layout(float width, float height) override {
        const uint32_t text = FrameGetChild(m_frameId, GM_NPC_BODY_CHILD_TEXT);
        const Vec2 textSize = Measured(text, width);
        FrameSetRect(text, Vec2{0, height - textSize.y}, Vec2{width, textSize.y});
        // Heights count upwards from the bottom edge: in a body 124 high, with a text of 60 and a
        // font height of 12, the first row's top is at 52.
        float top = height - textSize.y - FrameGetFontHeight(m_frameId);
        const float rowWidth = std::min(width, ROW_MAX_WIDTH);
        for (uint32_t child = FrameGetRelative(m_frameId, FRAME_REL_FIRST_CHILD, 0); child;
             child = FrameGetRelative(m_frameId, FRAME_REL_NEXT_SIBLING, child)) {
            if (!IsRow(child))
                continue;
            const Vec2 row = Measured(child, rowWidth);
            // Each row gets the full row width, not its measured one, so the borders line up. At
            // width 300 they start at (300 - 250) / 2 = 25.
            FrameSetRect(child, Vec2{(width - rowWidth) / 2, top - row.y}, Vec2{rowWidth, row.y});
            top -= row.y + ROW_GAP;
        }
    }

    // Server rows are not destroyed by OnLinks, so this stays usable as the anchor for new link
    // rows.
    uint32_t m_firstRow = 0;
    // Never cleared again: one body sends at most one answer.
    bool m_answered = false;
    uint32_t m_kind = KIND_NONE;
    // The answer of a web-link row, held while the player is asked about the page.
    bool m_linkPending = false;
    // Has a meaning only while m_linkPending is set.
    uint32_t m_linkValue = 0;
};

}  // namespace

uint32_t GmNpcInteractBodyProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<Body>(hdr, data, result);
}
