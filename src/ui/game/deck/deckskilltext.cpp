// The deck builder's description page of deckbuilder.h: each skill of the bar beside its name
// and description.
#include <algorithm>

#include "base/rtl/array.h"
#include "base/rtl/log.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "client/mission/missioncli.h"
#include "client/pref/pref.h"
#include "engine/const/constskill.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "ui/game/controls/gmctlskimage.h"
#include "ui/game/deck/deckbuilder.h"
#include "ui/game/deck/deckint.h"
#include "ui/game/gmskhelpers.h"

namespace {

// Shows an agent's skill bar as a page with an image child and a text child for each slot, created
// once and afterwards only refilled and moved. GM_DECK_MSG_SET_AGENT names the agent; that message
// and the subscribed changes lead to Refill, which reads the bar through SlotSkill and sends the
// children their new content. Place serves both measuring and layout, so the height answered and
// the rows placed come from one calculation. Skills are not stored but read again at each refill.
const int TEXT_WARNING = 2;
const uint32_t PAGE_CHILD_STYLE = FRAME_STYLE_PARENT_RELAYOUT | FRAME_STYLE_PARENT_UPDATE;
const uint32_t TEXT_SKILL = 58889;
const uint32_t TEXT_EMPTY_SLOT = 58888;
const uint32_t TEXT_EMPTY_SLOT_REGION5 = 78940;
// The text of a literal, which opens a line that starts with markup: a coded string begins with
// an item, never with a markup run.
const uint32_t TEXT_LITERAL = 8;
const wchar_t MARKUP_NAME[] = L"<c=@Label>";
const wchar_t MARKUP_PAGE[] = L"<c=#B0B0B0>";
const wchar_t MARKUP_END[] = L"</c>";
// A text that notifies this with value 1 asks for the skill list.
const uint32_t TEXT_NOTIFY_SHOW_LIST = 7;

// Subscribed in OnCreate; an id added here also needs its case in OnMessage, or it arrives and
// changes nothing.
const uint32_t PAGE_UI_MESSAGES[] = {UI_MSG_CHAR_ATTRIB_CHANGED, UI_MSG_SKILLBAR_CHANGED, UI_MSG_TITLE_CHANGED,
                                     PREF_MSG_FLAG_CHANGED};

// Must come first on an empty line, before any markup is appended.
void OpenLine(TArray<wchar_t>* line) {
    TextAppendArgsTo(line, TEXT_LITERAL, TEXT_PARAM_STR1, L"", TEXT_PARAM_END);
}

// Children are found by code, a first code plus the slot, so no frame ids are kept.
class SkillText : public CtlInstance {
public:
    void OnCreate(void*) override {
        for (uint32_t slot = 0; slot < CHAR_SKILL_HOTKEYS; ++slot)
            FrameCreate(m_frameId, PAGE_CHILD_STYLE, GM_DECK_TEXT_CHILD_IMAGE_FIRST + slot, GmCtlSkImageProc, nullptr,
                        nullptr);
        for (uint32_t slot = 0; slot < CHAR_SKILL_HOTKEYS; ++slot)
            FrameCreate(m_frameId, PAGE_CHILD_STYLE, GM_DECK_TEXT_CHILD_TEXT_FIRST + slot, CtlTextMlProc, nullptr,
                        nullptr);
        for (uint32_t msgId : PAGE_UI_MESSAGES)
            FrameSubscribe(m_frameId, msgId);
        // Needs the children created above. The agent is still 0 here, so the slots show the
        // empty-slot text until an agent is set.
        Refill();
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) override {
        switch (hdr->msgId) {
        case GM_DECK_MSG_SET_AGENT:
            // The id travels in the pointer value itself, not behind it; 0 empties the page.
            m_agent = uint32_t(reinterpret_cast<uintptr_t>(data));
            Refill();
            return true;
        case UI_MSG_CHAR_ATTRIB_CHANGED:
        case UI_MSG_SKILLBAR_CHANGED:
            // The payload's first word is the agent, so changes to other agents' bars cost no
            // refill.
            if (data && *static_cast<const uint32_t*>(data) == m_agent)
                Refill();
            return false;
        case UI_MSG_TITLE_CHANGED:
            // No agent is compared here: any title change rebuilds the texts.
            Refill();
            return false;
        case PREF_MSG_FLAG_CHANGED:
            // The subscription delivers changes of other flags too; only this one rebuilds the
            // texts.
            if (static_cast<const PrefChange*>(data)->pref == GM_SK_PREF_FLAG_CONCISE)
                Refill();
            return false;
        case FRAME_MSG_NOTIFY: {
            const auto& note = *static_cast<const FrameNotifyRecord*>(data);
            // The page does not replace itself. It sets the preference that decides between skill
            // list and description page.
            if (note.childCode >= GM_DECK_TEXT_CHILD_TEXT_FIRST && note.notifyId == TEXT_NOTIFY_SHOW_LIST &&
                note.value == 1)
                PrefSetFlag(GM_DECK_PREF_FLAG_LIST_MODE, 1);
            return false;
        }
        case FRAME_MSG_LAYOUT:
            Place(static_cast<const FrameMsgLayout*>(data)->clientWidth, true);
            return false;
        // Takes the whole width offered and answers the height the rows need at that width; the
        // children stay where they are.
        case FRAME_MSG_MEASURE: {
            const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
            *measure.result = {measure.availWidth, Place(measure.availWidth, false)};
            return true;
        }
        default:
            return false;
        }
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }

    // The skill in `slot` of the agent's bar; one the table does not hold shows as an empty slot.
    uint32_t SlotSkill(uint32_t slot) const {
        if (!m_agent)
            return 0;
        uint32_t skill = 0, copy = 0;
        CharCliSkillbarGetSlot(m_agent, slot, &skill, &copy);
        // An empty slot's 0 passes here as well. Whatever is returned lies inside the skill table,
        // so AppendSkillText can look it up without a check of its own.
        if (skill < CONST_SKILLS)
            return skill;
        LogMsg(TEXT_WARNING, "GmDeckSkillText: agent %u has skill %u in slot %u", m_agent, skill, slot);
        return 0;
    }

    void AppendSkillText(uint32_t skill, TArray<wchar_t>* text) const {
        if (!skill) {
            TextAppendTo(text, MissionCliIsRegion5Map() ? TEXT_EMPTY_SLOT_REGION5 : TEXT_EMPTY_SLOT);
            return;
        }
        TArray<wchar_t> name;
        // The name is a coded string of its own, put into TEXT_SKILL as its first segment, and
        // since it starts with markup it needs its own opening.
        OpenLine(&name);
        TextAppendMarkupTo(&name, MARKUP_NAME);
        TextAppendTo(&name, ConstSkillGet(skill)->name);
        TextAppendMarkupTo(&name, MARKUP_END);
        const wchar_t* description =
            m_agent ? GmSkGetDescriptionEx(skill, GmSkGetAttributeLevel(skill, m_agent)) : GmSkGetDescription(skill);
        TextAppendArgsTo(text, TEXT_SKILL, TEXT_PARAM_SEG1, name.Ptr(), TEXT_PARAM_SEG2, description, TEXT_PARAM_END);
    }

    void Refill() const {
        for (uint32_t slot = CHAR_SKILL_HOTKEYS; slot-- > 0;) {
            const uint32_t skill = SlotSkill(slot);
            const uint32_t image = Child(GM_DECK_TEXT_CHILD_IMAGE_FIRST + slot);
            FrameSendMessage(image, GM_CTL_SKILL_IMAGE_MSG_SET_AGENT, reinterpret_cast<void*>(uintptr_t(m_agent)),
                             nullptr);
            FrameSendMessage(image, GM_CTL_SKILL_IMAGE_MSG_SET_SKILL, reinterpret_cast<void*>(uintptr_t(skill)),
                             nullptr);
            // A new array for each slot, as the appends below would otherwise run on from the
            // previous slot's text.
            TArray<wchar_t> text;
            OpenLine(&text);
            TextAppendMarkupTo(&text, MARKUP_PAGE);
            AppendSkillText(skill, &text);
            // Closes the page colour around whichever text was appended, so empty slots are
            // coloured too.
            TextAppendMarkupTo(&text, MARKUP_END);
            CtlTextMlSetCodedText(Child(GM_DECK_TEXT_CHILD_TEXT_FIRST + slot), text.Ptr());
        }
    }

    // Rows of slots 0 to 7 from the top: the image, a quarter line, the text; a line between
    // rows. Answers the page's height; with `move` the children go to their places (y grows
    // upward, so the rows are placed once the height is known).
    float Place(float width, bool move) const {
        // Everything scales with the font: a height of 12 gives an image side of 40 and texts
        // starting at 43, which leaves 257 of a page 300 wide.
        const float line = FrameGetFontHeight(m_frameId);
        const float side = 3 * line + 4;
        const float textX = side + line / 4;
        // Keeps the width positive on a page narrower than the image column.
        const float textWidth = std::max(width - textX, 1.0f);
        float rows[CHAR_SKILL_HOTKEYS];
        float height = 0;
        for (uint32_t slot = 0; slot < CHAR_SKILL_HOTKEYS; ++slot) {
            Vec2 text = {0, 0};
            FrameMeasure(&text, Child(GM_DECK_TEXT_CHILD_TEXT_FIRST + slot), {textWidth, 0});
            // A row is never lower than its image, however short the text.
            rows[slot] = std::max(side, text.y);
            // The gap is added before every row but the first: eight rows of 40 with a line of 12
            // make 8 * 40 + 7 * 12 = 404.
            height += rows[slot] + (slot ? line : 0);
        }
        if (!move)
            return height;
        Vec2 client = {0, 0};
        FrameGetRects(m_frameId, nullptr, &client, nullptr, nullptr);
        // A taller client keeps the rows at its top edge: with 500 for a page of 404, the last row
        // ends at 96. In a shorter client the rows start at 404, so the last one still ends at 0.
        float top = std::max(client.y, height);
        for (uint32_t slot = 0; slot < CHAR_SKILL_HOTKEYS; ++slot) {
            // Rectangles are given by their lower corner, hence the subtraction: with top at 500
            // and a side of 40 the image starts at 460.
            FrameSetRect(Child(GM_DECK_TEXT_CHILD_IMAGE_FIRST + slot), {0, top - side}, {side, side});
            FrameSetRect(Child(GM_DECK_TEXT_CHILD_TEXT_FIRST + slot), {textX, top - rows[slot]},
                         {textWidth, rows[slot]});
            top -= rows[slot] + line;
        }
        return height;
    }

    // 0 stands for no agent, and SlotSkill then answers empty slots without asking for a bar.
    uint32_t m_agent = 0;
};

}  // namespace

uint32_t GmDeckSkillTextProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<SkillText>(hdr, data, result);
}
