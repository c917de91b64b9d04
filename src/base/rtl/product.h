// The product's identity: constant answers that the login handshake, the archive, the window
// titles, folders and registry and the crash report use.
#pragma once

#include <cstdint>

// 1: sent in the login handshake; the archive signature's first byte is '2' plus this id.
uint32_t ProductGetProgramId();

// 37367: sent in the login handshake and written into event-record files.
uint32_t ProductGetBuild();

// "Kv": the archive's file name and other short names.
const wchar_t* ProductGetAbbrev();

// "Kestravel": window titles, folders, the registry key.
const wchar_t* ProductGetName();

// "kv1": the game code handed to the login-client library.
const wchar_t* ProductGetGameCode();
