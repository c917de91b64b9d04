// The artwork of the dialog windows: the logo, the banner of the folder choice, the folder icon
// and the emblem, and the background every download window starts with.
#pragma once

#include <cstdint>

#include "client/download/dnctl.h"

// The logo: 460 x 136, or a whole 512 x 360 picture for the systems whose texts need it.
const DlgImage& DlgArtLogo();
const DlgImage& DlgArtBanner();  // 512 x 84, multiplied over the background
const DlgImage& DlgArtFolder();  // 16 x 16
const DlgImage& DlgArtEmblem();  // 80 x 64

// Where the logo lies in a window of `windowWidth` x `windowHeight`: centred in the logo area of
// a 512 x 360 window, then pushed back inside the window.
DlgRect DlgLogoRect(const DlgImage& logo, int32_t windowWidth, int32_t windowHeight);

// The title of the download windows, the product's name.
const char* DlgWindowTitle();

// The failure box drawn over a download window: a dark red panel with `message` in `textRect` and
// an OK button of `key` labelled `okText`.
void DlgAddFailureBox(NativeDialog* dialog, const char* message, uint32_t key, const DlgRect& textRect,
                      const char* okText);

// The grey stripes over `rect`.
DialogControl* DlgNewBackground(const DlgRect& rect);
// The stripes over the whole window and the logo on them: the start of every download window.
void DlgAddBackgroundAndLogo(NativeDialog* dialog, int32_t windowWidth, int32_t windowHeight);
