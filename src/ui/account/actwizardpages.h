// The page engine of the account wizards: a table of the wizard's children, each with the pages
// (interface states) it belongs to, and the step that makes the children of the current page
// exist and hides the others. The wizard keeps its page sequence (uiinterfacestate.h) and calls
// the step after every change of it.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"
#include "engine/text/text.h"
#include "ui/uiinterfacestate.h"

// Row flags.
const uint32_t ACT_PAGE_FOCUS = 0x1;      // focused when shown, unless the focus is inside already
const uint32_t ACT_PAGE_WITH_PREV = 0x2;  // shown only while the page has a way back
const uint32_t ACT_PAGE_WITH_NEXT = 0x4;  // enabled only while the page has a way forward
const uint32_t ACT_PAGE_PANEL_ART = 0x8;  // the panel art class is pushed on it

// The top bar both wizards show their page's title on: a header text until the first title.
const TextId ACT_WIZARD_TEXT_TOP_BAR = 348;
const uint32_t ACT_WIZARD_TOP_BAR_STYLE = 0x24000;

struct ActWizardRow {
    uint32_t code;
    const wchar_t* name;
    FrameProc proc;
    uint32_t states;  // bit n: shown on page n
    int32_t depth;
    uint32_t flags;
    uint32_t style;
    TextId text;  // the create parameter of a text or button: this text; 0 none
    uint32_t panelArtWord = 0;  // the panel art class's word, with ACT_PAGE_PANEL_ART
};

struct ActWizardPage {
    TextId title;
    const wchar_t* form;
};

// Shows page `states.m_current` (asserted valid) of a wizard with `rows`: its children are made
// where missing and shown, the others hidden; then the page's title goes on the top bar (child
// `topBarCode`) and its form is loaded.
void ActWizardShow(uint32_t wizard, const ActWizardRow* rows, uint32_t count, const UiInterfaceState& states,
                   const ActWizardPage& page, uint32_t topBarCode);

// Enables or disables every child the table names that exists; rows with ACT_PAGE_WITH_NEXT come
// back enabled only while the current page has a way forward.
void ActWizardEnable(uint32_t wizard, const ActWizardRow* rows, uint32_t count, const UiInterfaceState& states,
                     bool enable);

// Fades the wizard out over a quarter second, destroying it at the end, and tells its parent it
// is closed.
void ActWizardClose(uint32_t wizard);
