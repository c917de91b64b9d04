// The download indicator of the pre-game screens, used before it is built. Interim: its switch is
// logged; nothing shows downloads yet.
#pragma once

// Turns the download indicator on or off (on at start).
void UiDnStatSetEnabled(bool enabled);
