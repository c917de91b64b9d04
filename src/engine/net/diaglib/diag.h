// The network diagnostic utility: started with the command-line option `diag`, the program runs a
// self-contained network diagnosis instead of the game. A small native dialog shows six test
// rows while a worker thread gathers the adapter settings and connections, the external address,
// connections to the game's servers, traced routes and a DirectX diagnostic into one text log,
// which the player can open when the tests are done. Nothing here speaks the game's protocols.
//
// The hosts the tests reach are settings: a profile beside the log with the log's name and the
// extension ".ini", section "Hosts", keys "Address" (a web page that shows the caller's external
// address), "Servers" (servers to connect to) and "Route" (a host to trace), each a list of host
// names with optional ":port"; keys that are missing keep the maker's hosts.
#pragma once

#include <cstdint>

// The wide file name of the log, "NetworkDiag.log"; the caller builds its path from it.
const wchar_t* DiagGetLogName();

// Runs the utility modally and returns when its dialog closes; the log goes to `logPath` (at most
// 260 characters). When the player chooses to view the results, the log is opened with the shell.
void DiagRunDialog(const wchar_t* logPath);

// --- Hooks for tests ---

// Replaces opening the log with the shell by `viewer` (null restores the shell).
void DiagTestSetViewer(void (*viewer)(const wchar_t* logPath));
