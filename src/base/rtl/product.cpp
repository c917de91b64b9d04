/*
 * Answers identity queries with constants; the strings are literals, so callers don't free them.
 */
#include "base/rtl/product.h"

uint32_t ProductGetProgramId() {
    return 1;
}

uint32_t ProductGetBuild() {
    return 37367;
}

const wchar_t* ProductGetAbbrev() {
    return L"Kv";
}

const wchar_t* ProductGetName() {
    return L"Kestravel";
}

const wchar_t* ProductGetGameCode() {
    return L"kv1";
}
