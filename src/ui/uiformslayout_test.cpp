// The program's forms of the account wizards and dialogs, the creation wizard's pages, the
// reconnect question and the party's redirect offer: each gives every child a window shows at one
// time a place of its own within the window, at the designed size and when the window is larger.
#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "engine/frame/frameint.h"
#include "ui/game/gmforms_test.h"
#include "ui/uiforms.h"

namespace {

// A form and the children of one state of its window, by frame name. A border that frames the
// whole page lies under the others by design and is left out.
struct FormLayoutCase {
    const wchar_t* form;
    float width, height;
    std::vector<const char*> children;
};

const FormLayoutCase FORM_LAYOUT_CASES[] = {
    {UI_FORM_ACT_CREATE_BASE, 1024, 768, {"TopBarText", "Email", "BtnCreate", "BottomBar"}},
    {UI_FORM_ACT_EDIT_BASE, 1024, 768, {"TopBarText", "Address", "BtnPrev", "BtnChange", "BottomBar"}},
    {UI_FORM_ACT_EDIT_BASE, 1024, 768, {"TopBarText", "AccountEditWeb", "BtnPrev", "BottomBar"}},
    {UI_FORM_ACT_EDIT_BASE, 1024, 768, {"TopBarText", "PasswordReset", "BtnCancel", "BtnReset", "BottomBar"}},
    {UI_FORM_ACT_EDIT_BASE, 1024, 768, {"TopBarText", "PasswordReset", "BtnCancel", "BtnNext", "BottomBar"}},
    {UI_FORM_ACT_EDIT_TYPE_DEFAULT,
     1024,
     768,
     {"TopBarText", "TypeExplainText", "TypeAccountNameBtn", "TypePasswordBtn", "TypeAddressBtn", "OvrelExplain",
      "BtnCancel", "BtnNext", "BottomBar"}},
    {UI_FORM_ACT_EDIT_TYPE_RM_COIN,
     1024,
     768,
     {"TopBarText", "TypeExplainText", "TypePasswordBtn", "TypeAddressBtn", "OvrelExplain", "BtnCancel", "BtnNext",
      "BottomBar"}},
    {UI_FORM_ACT_EDIT_TYPE_OVREL,
     1024,
     768,
     {"TopBarText", "TypeExplainText", "OvrelExplain", "TypePasswordBtn", "TypeAddressBtn", "BtnCancel", "BtnNext",
      "BottomBar"}},
    {UI_FORM_ACT_EDIT_WEB, 520, 360, {"Title", "NameEdit"}},
    {UI_FORM_ACT_CR_EMAIL,
     520,
     360,
     {"EmailExplain", "EmailPolicyText", "EmailAgeText", "EmailText", "EmailEdit", "ErrorEmailImg", "ErrorEmail",
      "EmailVerifyText", "EmailVerifyEdit", "ErrorEmailVerifyImg", "ErrorEmailVerify", "PasswordText", "PasswordEdit",
      "ErrorPasswordImg", "ErrorPassword", "PasswordVerifyText", "PasswordVerifyEdit", "ErrorPasswordVerifyImg",
      "ErrorPasswordVerify"}},
    {UI_FORM_ACT_CR_ADDRESS,
     520,
     360,
     {"AddressExplainText", "NameFirstText", "NameFirstEdit", "NameLastText", "NameLastEdit", "Address1Text",
      "Address1Edit", "Address2Text", "Address2Edit", "CityText", "CityEdit", "PostalText", "PostalEdit", "CountryText",
      "CountryDroplist", "AddressStatus", "AddressHint"}},
    {UI_FORM_ACT_DLG_AUTH, 380, 248, {"TxtTitle", "CtlLogin", "BtnLogin", "BtnCancel"}},
    {UI_FORM_ACT_DLG_EULA, 560, 460, {"TxtTitle", "TxtEula", "BtnAccept", "BtnDecline"}},
    {UI_FORM_ACT_CTL_CHANGE_EMAIL,
     380,
     260,
     {"TxtTitle", "TxtEmail1", "EditEmail1", "TxtEmail2", "EditEmail2", "TxtPass", "EditPass", "BtnSubmit",
      "BtnCancel"}},
    {UI_FORM_CHAR_CREATE_APPEARANCE_BODY_SCALE, 360, 200, {"Label", "ScaleSlider", "SliderMarker"}},
    {UI_FORM_CHAR_CREATE_ITEM_COLOR_GROUP,
     360,
     340,
     {"HeadLabel", "Head", "TorsoLabel", "Torso", "LegsLabel", "Legs", "HandsLabel", "Hands", "FeetLabel", "Feet"}},
    {UI_FORM_CHAR_CREATE_ITEM_COLOR_GROUP_NO_HELM_COLOR,
     360,
     340,
     {"HeadLabel", "Head", "TorsoLabel", "Torso", "LegsLabel", "Legs", "HandsLabel", "Hands", "FeetLabel", "Feet"}},
    {UI_FORM_CHAR_CREATE_ITEM_COLOR_PICK, 360, 44, {"ItemIcon", "Colors"}},
    {UI_FORM_CHAR_CREATE_ITEM_COLOR_PICK_HEAD, 360, 44, {"ItemIcon", "Colors", "ShowHead"}},
    {UI_FORM_CHAR_CREATE_ITEM_COLOR_NO_HELM_COLOR, 200, 44, {"ItemIcon", "ShowHead"}},
    {UI_FORM_CHAR_CREATE_CAMERA_HELP, 200, 200, {"ImgHelp", "TxtHelp"}},
    {UI_FORM_CHAR_CREATE_DOLL, 600, 560, {"Download"}},
    {UI_FORM_DLG_RECONNECT, 360, 152, {"ImgIcon", "TxtMessage", "TxtTimer", "BtnYes", "BtnNo"}},
    {UI_FORM_PT_REDIRECT, 300, 96, {"TxtRedirect", "BtnRedirect"}},
};

// The window grown by a quarter in both directions: the children the form stretches or moves must
// still keep apart and within it.
const float FORM_LAYOUT_SCALES[] = {1.0f, 1.25f};

// What is wrong with the children of `layout` laid out by its form in a window `scale` times the
// designed size, a line each, each led by the form's name and the scale.
std::string Misplaced(const FormLayoutCase& layout, float scale) {
    const uint32_t window = FrameCreate(0, 0, 1, FrameDefProc, nullptr, nullptr);
    FrameSetRect(window, Vec2{0, 0}, Vec2{layout.width * scale, layout.height * scale});
    std::vector<std::wstring> names;
    std::vector<GmTestPlacedChild> children;
    for (uint32_t i = 0; i < layout.children.size(); ++i) {
        const std::string name = layout.children[i];
        names.emplace_back(name.begin(), name.end());
        children.push_back(GmTestPlacedChild{layout.children[i], window, i});
    }
    for (uint32_t i = 0; i < names.size(); ++i)
        FrameCreate(window, 0, i, FrameDefProc, nullptr, names[i].c_str());
    std::string wrong;
    if (!FrameLoadForm(window, layout.form))
        wrong = "no form\n";
    IFrameLayoutPass();
    wrong += GmTestMisplaced(children);
    FrameDestroy(window);
    std::string lead = std::string(layout.form, layout.form + std::wcslen(layout.form)) + " at " +
                       std::to_string(int(scale * 100)) + "%: ";
    std::string led;
    for (size_t start = 0; start < wrong.size();) {
        size_t end = wrong.find('\n', start);
        led += lead + wrong.substr(start, end + 1 - start);
        start = end + 1;
    }
    return led;
}

TEST(UiFormsLayoutTest, EachFormGivesEveryChildOfTheWindowItsOwnPlace) {
    const auto layOut = [] {
        GmTestLoadProgramForms();
        std::string wrong;
        for (const FormLayoutCase& layout : FORM_LAYOUT_CASES)
            for (float scale : FORM_LAYOUT_SCALES)
                wrong += Misplaced(layout, scale);
        GmTestEndLayoutChild(wrong);
    };
    EXPECT_EXIT(layOut(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
