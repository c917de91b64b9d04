// Web addresses handed to the system browser: the URL table's pages and the installer's web
// shortcuts. Only web pages leave the program this way; an address of any other scheme (a file,
// a program, a script) could make the shell run something instead of showing a page.
#pragma once

// True for an address that the system browser may be handed: "http://" or "https://" (letters in
// any case) followed by something.
bool OsIsWebAddress(const wchar_t* address);

// Hands `address` to the system's default browser (the shell's "open" verb) without waiting for
// it. An address that OsIsWebAddress refuses is logged and not opened. Answers whether the shell
// took the address; its failures are logged too.
bool OsOpenWebAddress(const wchar_t* address);
