// The account client's template-code operations (accountcli.h), over the codec.
#include "base/rtl/assertion.h"
#include "client/account/accountcli.h"

// Passes template codes and template data through to the codec, adding checks on some required
// pointers and letting callers leave the error pointer null.
void AccountCliTemplateEncodeSkill(const AccountTemplateDataSkill& data, TArray<wchar_t>* code) {
    TemplateEncodeSkill(data, code);
}

bool AccountCliTemplateEncodeEquip(const AccountTemplateDataEquip& data, TArray<wchar_t>* code, uint32_t* error) {
    // The codec is given somewhere to write its error in any case; when the caller passes null,
    // the value lands here and is dropped.
    uint32_t local;
    return TemplateEncodeEquip(data, code, error ? error : &local);
}

bool AccountCliTemplateDecodeSkill(const wchar_t* code, AccountTemplateDataSkill* data, uint32_t* error) {
    ASSERT_MSG(data, "skillData");
    uint32_t local;
    return TemplateDecodeSkill(code, data, error ? error : &local);
}

bool AccountCliTemplateDecodeEquip(const wchar_t* code, AccountTemplateDataEquip* data, uint32_t* error) {
    ASSERT_MSG(data, "equipData");
    uint32_t local;
    return TemplateDecodeEquip(code, data, error ? error : &local);
}

uint32_t AccountCliTemplateCodeGetType(const wchar_t* code) {
    ASSERT_MSG(code, "code");
    TArray<uint8_t> bytes;
    TemplateTextToBits(code, &bytes);
    // The classifier needs a record of each kind to fill. Both are local and discarded, so the
    // caller learns the type but gets none of the decoded data.
    AccountTemplateDataSkill skill = {};
    AccountTemplateDataEquip equip = {};
    return TemplateCodeClassify(bytes, &skill, &equip);
}

void AccountCliTemplateClearUnusedSecondary(AccountTemplateDataSkill* data) {
    TemplateClearUnusedSecondary(data);
}

uint32_t AccountCliTemplateUsesSecondary(const AccountTemplateDataSkill& data) {
    return TemplateUsesSecondary(data);
}
