// The character client's message definitions and tables of channel 0 (chclimsg.h); hint ids of
// the client's own, source indexes and stat indexes out of range never reach the character client.
#include <cmath>
#include <cstring>
#include <iterator>

#include "client/agentview/avapi.h"
#include "client/char/chardata.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliint.h"
#include "client/char/cli/chclimsg.h"
#include "engine/text/text.h"

namespace {

// --- Client to server ---
const uint32_t s_send12[] = {12, MSG_W32_1, MSG_U32, MSG_U32};
// An array describes one message: its first element is the message id and the rest are the field
// types in the order they travel. That order is the agreement with the server, so adding, dropping
// or swapping a field shifts whatever follows it. Message 13, for example, is its id, one
// MSG_W32_1 and two MSG_U32.
const uint32_t s_send13[] = {13, MSG_W32_1, MSG_U32, MSG_U32};
const uint32_t s_send14[] = {14, MSG_W32_1, MSG_U32_ARRAY(16), MSG_U32_ARRAY(16)};
const uint32_t s_send15[] = {15, MSG_U32};
const uint32_t s_send16[] = {16, MSG_U32};
const uint32_t s_send17[] = {17};
const uint32_t s_send18[] = {18, MSG_U32, MSG_U8};
const uint32_t s_send19[] = {19, MSG_W32_1, MSG_U32};
const uint32_t s_send20[] = {20, MSG_W32_1, MSG_W32_1};
const uint32_t s_send21[] = {21, MSG_W32_1};
const uint32_t s_send22[] = {22, MSG_U32};
const uint32_t s_send23[] = {23, MSG_W32_1, MSG_U32};
// In this direction a MSG_V2_1 is followed by a MSG_U32. In the server's layouts the field after
// it is a MSG_U16, except in message 136, where it comes last. A layout therefore cannot be copied
// from one direction to the other unchanged.
const uint32_t s_send24[] = {24, MSG_W32_1, MSG_V2_1, MSG_U32};
const uint32_t s_send25[] = {25, MSG_V2_1, MSG_U32};
const uint32_t s_send26[] = {26, MSG_W32_1, MSG_U32, MSG_U32, MSG_W32_1};
const uint32_t s_send27[] = {27, MSG_W32_1, MSG_U32, MSG_U32};
const uint32_t s_send28[] = {28, MSG_U16};
const uint32_t s_send29[] = {29, MSG_U16};
const uint32_t s_send30[] = {30, MSG_U8};
const uint32_t s_send31[] = {31, MSG_W32_1, MSG_U32};
const uint32_t s_send32[] = {32, MSG_W32_1, MSG_U32};
const uint32_t s_send33[] = {33, MSG_U8, MSG_W32_1};
const uint32_t s_send34[] = {34, MSG_W32_1, MSG_U32};
const uint32_t s_send35[] = {35, MSG_W32_1, MSG_U32, MSG_U32};
const uint32_t s_send36[] = {36, MSG_W32_1, MSG_U8};
const uint32_t s_send37[] = {37, MSG_W32_1, MSG_U32, MSG_U32, MSG_U8};
const uint32_t s_send38[] = {38};
const uint32_t s_send39[] = {39, MSG_U32};
const uint32_t s_send40[] = {40, MSG_U32};
const uint32_t s_send41[] = {41, MSG_U32, MSG_U32_ARRAY(16)};
const uint32_t s_send42[] = {42, MSG_U32, MSG_U8};
// There is no message 43 in this list: the ids go from 42 to 44, and later from 96 to 190. An
// entry's place in s_sendDefs is therefore not its id.
const uint32_t s_send44[] = {44};
const uint32_t s_send45[] = {45, MSG_U32};
const uint32_t s_send46[] = {46, MSG_U32};
const uint32_t s_send47[] = {47, MSG_W32_1, MSG_U32};
const uint32_t s_send48[] = {48, MSG_U8};
const uint32_t s_send49[] = {49, MSG_W32_1};
const uint32_t s_send50[] = {50, MSG_U32, MSG_U8, MSG_U32_ARRAY(4)};
const uint32_t s_send51[] = {51, MSG_U32, MSG_U8, MSG_U32};
const uint32_t s_send52[] = {52, MSG_U32, MSG_S(32), MSG_S(6)};
const uint32_t s_send53[] = {53, MSG_U32, MSG_U32_ARRAY(4)};
const uint32_t s_send54[] = {54, MSG_U32, MSG_U8, MSG_U8, MSG_U8, MSG_U8, MSG_U8, MSG_U16, MSG_U8};
const uint32_t s_send55[] = {55, MSG_W32_1, MSG_U8};
const uint32_t s_send56[] = {56, MSG_U32, MSG_U32_ARRAY(4)};
const uint32_t s_send57[] = {57, MSG_U32};
const uint32_t s_send58[] = {58, MSG_U32};
const uint32_t s_send59[] = {59, MSG_V2_1, MSG_U32, MSG_V2_1, MSG_U32};
const uint32_t s_send60[] = {60, MSG_V2_1, MSG_U32};
const uint32_t s_send61[] = {61, MSG_W32_1, MSG_U8};
const uint32_t s_send62[] = {62, MSG_U32, MSG_U32};
const uint32_t s_send63[] = {63, MSG_W32_1, MSG_U8};
const uint32_t s_send64[] = {64, MSG_W32_1};
const uint32_t s_send65[] = {65, MSG_U8};
const uint32_t s_send66[] = {66, MSG_U32};
const uint32_t s_send67[] = {67, MSG_U8_ARRAY(256)};
const uint32_t s_send68[] = {68, MSG_U32, MSG_U32, MSG_W32_1, MSG_U8};
const uint32_t s_send69[] = {69, MSG_V2_1, MSG_U32};
const uint32_t s_send70[] = {70, MSG_V2_1, MSG_U32};
const uint32_t s_send71[] = {71, MSG_W32_1};
// Messages 72, 74 and 75 share one shape: a MSG_U32 with a 16-entry word array, given twice.
// Message 74 puts one more byte in front, and 75 adds a 16-entry byte array behind each of the
// word arrays. A change to the shared part has to be considered for the three together.
const uint32_t s_send72[] = {72, MSG_U8, MSG_U32, MSG_U32_ARRAY(16), MSG_U32, MSG_U32_ARRAY(16)};
const uint32_t s_send73[] = {73, MSG_U8};
const uint32_t s_send74[] = {74, MSG_U8, MSG_U8, MSG_U32, MSG_U32_ARRAY(16), MSG_U32, MSG_U32_ARRAY(16)};
const uint32_t s_send75[] = {75, MSG_U8, MSG_U32, MSG_U32_ARRAY(16), MSG_U8_ARRAY(16), MSG_U32, MSG_U32_ARRAY(16),
    MSG_U8_ARRAY(16)};
const uint32_t s_send76[] = {76, MSG_U8, MSG_S(122)};
const uint32_t s_send77[] = {77, MSG_U8, MSG_U16, MSG_U8};
const uint32_t s_send78[] = {78, MSG_W32_1, MSG_U8, MSG_U16, MSG_U8};
const uint32_t s_send79[] = {79, MSG_W32_1, MSG_U8};
const uint32_t s_send80[] = {80, MSG_W32_1, MSG_U32};
const uint32_t s_send81[] = {81, MSG_U32};
const uint32_t s_send82[] = {82, MSG_U32, MSG_U32, MSG_U8, MSG_U8, MSG_U8, MSG_U8, MSG_U8};
const uint32_t s_send83[] = {83, MSG_U32};
const uint32_t s_send84[] = {84, MSG_U16, MSG_U32};
const uint32_t s_send85[] = {85, MSG_U32, MSG_U32};
const uint32_t s_send86[] = {86, MSG_U32};
const uint32_t s_send87[] = {87};
const uint32_t s_send88[] = {88};
const uint32_t s_send89[] = {89, MSG_U32};
const uint32_t s_send90[] = {90, MSG_W32_1, MSG_U32, MSG_U32, MSG_U32};
const uint32_t s_send91[] = {91, MSG_W32_1, MSG_U32_ARRAY(8)};
const uint32_t s_send92[] = {92, MSG_W32_1, MSG_U32, MSG_U32, MSG_U32, MSG_U32};
const uint32_t s_send93[] = {93, MSG_W32_1, MSG_U32, MSG_U32, MSG_U32};
const uint32_t s_send94[] = {94, MSG_U8, MSG_U8};
const uint32_t s_send95[] = {95, MSG_S(32)};
const uint32_t s_send96[] = {96, MSG_S(32), MSG_U8};
// Ids are counted separately for each direction. Sent message 190 is a string and a byte, while
// received message 190 is an array of 64 words, and the two have nothing in common but the number.
const uint32_t s_send190[] = {190, MSG_S(32), MSG_U8};
const uint32_t s_send191[] = {191, MSG_W32_1, MSG_W32_1};

// --- Server to client ---
const uint32_t s_recv48[] = {48, MSG_S(32), MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U32};
// The receive layouts also fix the records that the handlers read. As the structs below show, a
// MSG_U8, MSG_W32_1 or MSG_U32 fills one 32-bit word, MSG_S(n) fills n wchar_t, and
// MSG_U32_ARRAY(n) becomes a count word followed by n entries. A layout and its struct have to be
// changed together, because the handlers cast the record without checking its shape.
const uint32_t s_recv49[] = {49, MSG_S(32)};
const uint32_t s_recv50[] = {50, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U32};
const uint32_t s_recv51[] = {51, MSG_S(64)};
const uint32_t s_recv52[] = {52, MSG_U16, MSG_W32_1};
const uint32_t s_recv53[] = {53, MSG_W32_1, MSG_U32, MSG_U32};
const uint32_t s_recv54[] = {54, MSG_W32_1, MSG_U32};
const uint32_t s_recv55[] = {55, MSG_W32_1, MSG_U8, MSG_U8};
const uint32_t s_recv56[] = {56, MSG_W32_1, MSG_U8};
const uint32_t s_recv57[] = {57, MSG_W32_1, MSG_U8};
const uint32_t s_recv58[] = {58, MSG_W32_1, MSG_U32_ARRAY(48)};
const uint32_t s_recv59[] = {59, MSG_W32_1, MSG_U8, MSG_U8, MSG_U8};
const uint32_t s_recv60[] = {60, MSG_S(8), MSG_S(128), MSG_U8, MSG_U32};
const uint32_t s_recv61[] = {61, MSG_W32_1};
const uint32_t s_recv62[] = {62, MSG_W32_1, MSG_W32_1, MSG_U16, MSG_U32, MSG_U32};
const uint32_t s_recv63[] = {63, MSG_W32_1, MSG_U32};
const uint32_t s_recv64[] = {64, MSG_W32_1, MSG_W32_1, MSG_U16, MSG_U32, MSG_U32};
const uint32_t s_recv65[] = {65, MSG_W32_1, MSG_U16, MSG_U32, MSG_U32, MSG_U32};
const uint32_t s_recv66[] = {66, MSG_W32_1, MSG_U32, MSG_U32, MSG_U32};
const uint32_t s_recv67[] = {67, MSG_W32_1, MSG_U32};
const uint32_t s_recv68[] = {68, MSG_U32, MSG_U32};
const uint32_t s_recv69[] = {69, MSG_U32, MSG_U32, MSG_W32_1};
const uint32_t s_recv70[] = {70, MSG_U32, MSG_U32, MSG_V2_1, MSG_U16};
const uint32_t s_recv71[] = {71, MSG_W32_1, MSG_U8};
const uint32_t s_recv72[] = {72, MSG_U32, MSG_V2_1, MSG_U16, MSG_U16, MSG_U32, MSG_S(8), MSG_S(8), MSG_S(8), MSG_U16};
// Messages 73, 74, 77 and 81 go to one handler although their layouts differ: one word, an array
// of up to 64 words, three words, and one word again. The id at the start of the record is what
// tells them apart.
const uint32_t s_recv73[] = {73, MSG_U32};
const uint32_t s_recv74[] = {74, MSG_U32_ARRAY(64)};
const uint32_t s_recv75[] = {75, MSG_U32, MSG_S(128), MSG_S(128)};
const uint32_t s_recv76[] = {76, MSG_U32, MSG_V2_1, MSG_U16, MSG_U16};
const uint32_t s_recv77[] = {77, MSG_U32, MSG_U32, MSG_U32};
// This is message 72 without its MSG_V2_1 and the two MSG_U16 behind it. The same three fields,
// after a leading MSG_U32, make up messages 76, 80 and 82.
const uint32_t s_recv79[] = {79, MSG_U32, MSG_U32, MSG_S(8), MSG_S(8), MSG_S(8), MSG_U16};
const uint32_t s_recv80[] = {80, MSG_U32, MSG_V2_1, MSG_U16, MSG_U16};
const uint32_t s_recv81[] = {81, MSG_U32};
const uint32_t s_recv82[] = {82, MSG_U32, MSG_V2_1, MSG_U16, MSG_U16};
const uint32_t s_recv83[] = {83, MSG_U32, MSG_S(128)};
// Read through MonsterClassRecord: the first MSG_U32 is the class, the next five are words[5], and
// the two bytes arrive widened to byte1 and byte2 ahead of the eight-character name.
const uint32_t s_recv85[] = {85, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U8, MSG_U8, MSG_S(8)};
// The capacity of 8 has to agree with CHAR_MONSTER_COMPOSITE_MAX, since CompositeRecord sizes its
// ids by that constant and OnMonsterComposite copies the full array out of the record.
const uint32_t s_recv86[] = {86, MSG_U32, MSG_U32_ARRAY(8)};
const uint32_t s_recv87[] = {87, MSG_U32, MSG_S(32)};
// Read through PlayerRecord: player, agent, appearance, byteValue, flags, a word that OnPlayer
// does not use, and the name. The unused word must stay in both the layout and the struct, or the
// name would be read from the wrong place.
const uint32_t s_recv88[] = {88, MSG_U32, MSG_W32_1, MSG_U32, MSG_U8, MSG_U32, MSG_U32, MSG_S(32)};
const uint32_t s_recv89[] = {89, MSG_U32};
const uint32_t s_recv90[] = {90, MSG_U32};
const uint32_t s_recv91[] = {91, MSG_W32_1, MSG_W32_1, MSG_U32};
const uint32_t s_recv92[] = {92, MSG_S(122)};
const uint32_t s_recv93[] = {93, MSG_U16, MSG_U8};
const uint32_t s_recv94[] = {94, MSG_W32_1, MSG_U8, MSG_S(8)};
const uint32_t s_recv95[] = {95, MSG_U8, MSG_S(32), MSG_S(6)};
const uint32_t s_recv96[] = {96, MSG_U16, MSG_U8};
const uint32_t s_recv97[] = {97, MSG_W32_1, MSG_U32};
const uint32_t s_recv98[] = {98, MSG_W32_1, MSG_W32_1};
const uint32_t s_recv99[] = {99, MSG_W32_1, MSG_U8, MSG_U8};
const uint32_t s_recv100[] = {100, MSG_W32_1, MSG_U8};
const uint32_t s_recv101[] = {101, MSG_W32_1, MSG_V2_1, MSG_U16};
const uint32_t s_recv102[] = {102, MSG_V2_1, MSG_U16};
const uint32_t s_recv103[] = {103, MSG_W32_1, MSG_U16, MSG_U32};
const uint32_t s_recv104[] = {104, MSG_W32_1};
const uint32_t s_recv105[] = {105, MSG_U32};
const uint32_t s_recv106[] = {106, MSG_U8, MSG_U32};
const uint32_t s_recv107[] = {107, MSG_U32, MSG_U32, MSG_U32};
const uint32_t s_recv108[] = {108, MSG_W32_1, MSG_U32, MSG_U32};
const uint32_t s_recv109[] = {109, MSG_W32_1, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U32,
    MSG_U32};
const uint32_t s_recv110[] = {110, MSG_W32_1, MSG_U32, MSG_U32};
const uint32_t s_recv111[] = {111, MSG_U8};
const uint32_t s_recv112[] = {112, MSG_W32_1};
const uint32_t s_recv113[] = {113, MSG_U16, MSG_W32_1, MSG_U32, MSG_U32};
const uint32_t s_recv114[] = {114, MSG_U16, MSG_U8, MSG_U8, MSG_U8, MSG_U32, MSG_U32, MSG_U8, MSG_U8};
// The first eight fields are those of message 114, in the same order; eleven more words and a
// string follow. Both messages go to ICharCliOnHeroData, so the common part has to stay identical
// in the two layouts.
const uint32_t s_recv115[] = {115, MSG_U16, MSG_U8, MSG_U8, MSG_U8, MSG_U32, MSG_U32, MSG_U8, MSG_U8, MSG_U32, MSG_U32,
    MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_S(32)};
const uint32_t s_recv116[] = {116, MSG_W32_1};
const uint32_t s_recv117[] = {117, MSG_U16};
const uint32_t s_recv118[] = {118, MSG_U16};
const uint32_t s_recv119[] = {119, MSG_U8, MSG_STRUCT(32), MSG_U16, MSG_U8, MSG_U32, MSG_U32, MSG_U8};
const uint32_t s_recv120[] = {120, MSG_U16, MSG_U32};
const uint32_t s_recv121[] = {121, MSG_U32, MSG_S(8), MSG_U32, MSG_U32, MSG_U32};
const uint32_t s_recv122[] = {122, MSG_U32};
const uint32_t s_recv123[] = {123, MSG_U32};
const uint32_t s_recv124[] = {124, MSG_U32};
const uint32_t s_recv125[] = {125, MSG_U8, MSG_S(128), MSG_U32, MSG_U32};
const uint32_t s_recv127[] = {127, MSG_S(122)};
const uint32_t s_recv128[] = {128, MSG_W32_1};
const uint32_t s_recv129[] = {129, MSG_W32_1, MSG_U16};
const uint32_t s_recv130[] = {130, MSG_W32_1, MSG_U8, MSG_U32};
// Messages 131, 190, 214, 215 and 248 are a single word array each and share ICharCliOnListAppend.
// They differ in capacity: 16, 64, 8, 4 and 16 entries in that order.
const uint32_t s_recv131[] = {131, MSG_U32_ARRAY(16)};
const uint32_t s_recv132[] = {132, MSG_U8};
const uint32_t s_recv133[] = {133, MSG_U8};
const uint32_t s_recv134[] = {134, MSG_U8, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U16,
    MSG_U16, MSG_U16, MSG_U16, MSG_U16, MSG_U8, MSG_U8, MSG_U8, MSG_U8, MSG_U8};
const uint32_t s_recv135[] = {135, MSG_U8};
const uint32_t s_recv136[] = {136, MSG_U8, MSG_V3, MSG_V2_1};
const uint32_t s_recv137[] = {137, MSG_U32_ARRAY(64)};
const uint32_t s_recv138[] = {138, MSG_U32, MSG_U32, MSG_U32};
const uint32_t s_recv139[] = {139, MSG_U32, MSG_U32};
const uint32_t s_recv140[] = {140, MSG_U32, MSG_V2_1, MSG_U16, MSG_U8, MSG_U32, MSG_U32, MSG_S(8)};
const uint32_t s_recv141[] = {141, MSG_U32};
const uint32_t s_recv142[] = {142, MSG_U32, MSG_U8};
const uint32_t s_recv143[] = {143, MSG_U32, MSG_U32};
const uint32_t s_recv144[] = {144, MSG_U16, MSG_U32, MSG_U32_ARRAY(16)};
const uint32_t s_recv145[] = {145, MSG_U32, MSG_U32};
const uint32_t s_recv146[] = {146, MSG_W32_1, MSG_U32};
const uint32_t s_recv147[] = {147, MSG_U32_ARRAY(32), MSG_U32_ARRAY(32), MSG_U32_ARRAY(32), MSG_U32_ARRAY(32),
    MSG_U32_ARRAY(32)};
const uint32_t s_recv148[] = {148, MSG_U16, MSG_U32};
const uint32_t s_recv149[] = {149, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U32};
const uint32_t s_recv150[] = {150, MSG_U8, MSG_S(128)};
const uint32_t s_recv151[] = {151, MSG_U8, MSG_U32, MSG_U32, MSG_U32};
const uint32_t s_recv152[] = {152, MSG_U16, MSG_U8};
const uint32_t s_recv153[] = {153, MSG_W32_1, MSG_U32};
const uint32_t s_recv154[] = {154, MSG_W32_1, MSG_S(32)};
const uint32_t s_recv155[] = {155, MSG_W32_1, MSG_U32};
const uint32_t s_recv156[] = {156, MSG_W32_1, MSG_U32, MSG_U32};
// In messages 158, 159, 161 and 162 the type comes before the agent, unlike the other agent
// messages handled here, which start with the agent. Message 159 adds a source between agent and
// value; 161 and 162 repeat the layouts of 158 and 159 for values that are floats.
const uint32_t s_recv157[] = {157, MSG_W32_1, MSG_S(32), MSG_U8, MSG_S(122)};
const uint32_t s_recv158[] = {158, MSG_U32, MSG_W32_1, MSG_U32};
const uint32_t s_recv159[] = {159, MSG_U32, MSG_W32_1, MSG_W32_1, MSG_U32};
const uint32_t s_recv160[] = {160, MSG_V2_1, MSG_U16, MSG_W32_1, MSG_U16, MSG_U8, MSG_U8};
const uint32_t s_recv161[] = {161, MSG_U32, MSG_W32_1, MSG_U32};
const uint32_t s_recv162[] = {162, MSG_U32, MSG_W32_1, MSG_W32_1, MSG_U32};
const uint32_t s_recv163[] = {163, MSG_W32_1, MSG_V2_1, MSG_U16, MSG_U32, MSG_U32, MSG_U32, MSG_U8};
const uint32_t s_recv164[] = {164, MSG_W32_1, MSG_S(122)};
const uint32_t s_recv165[] = {165, MSG_W32_1, MSG_U8, MSG_U8};
const uint32_t s_recv166[] = {166, MSG_W32_1, MSG_U32, MSG_U32};
const uint32_t s_recv167[] = {167, MSG_V2_1, MSG_U16, MSG_U32};
// One word follows the agent here, where messages 166 and 169 have two. OnVoice reads it through
// AgentTwoWordsRecord, whose last member b this message does not fill.
const uint32_t s_recv168[] = {168, MSG_W32_1, MSG_U32};
const uint32_t s_recv169[] = {169, MSG_W32_1, MSG_U32, MSG_U32};
const uint32_t s_recv170[] = {170};
const uint32_t s_recv171[] = {171, MSG_W32_1, MSG_U8};
const uint32_t s_recv172[] = {172, MSG_U32, MSG_U8};
const uint32_t s_recv173[] = {173, MSG_W32_1, MSG_U32};
const uint32_t s_recv174[] = {174, MSG_S(32)};
const uint32_t s_recv175[] = {175, MSG_U16, MSG_U8};
const uint32_t s_recv176[] = {176, MSG_U16, MSG_U16};
const uint32_t s_recv177[] = {177, MSG_W32_1, MSG_W32_1, MSG_S(32), MSG_U32, MSG_U32, MSG_U32};
const uint32_t s_recv178[] = {178, MSG_W32_1};
const uint32_t s_recv179[] = {179, MSG_W32_1, MSG_S(32)};
const uint32_t s_recv180[] = {180, MSG_U8_ARRAY(256)};
const uint32_t s_recv181[] = {181, MSG_W32_1, MSG_U32};
const uint32_t s_recv182[] = {182, MSG_W32_1, MSG_U8, MSG_U8, MSG_U8};
const uint32_t s_recv183[] = {183};
const uint32_t s_recv184[] = {184, MSG_S(128), MSG_U32};
const uint32_t s_recv185[] = {185};
const uint32_t s_recv186[] = {186, MSG_U32, MSG_U32, MSG_S(128)};
const uint32_t s_recv187[] = {187, MSG_U32};
const uint32_t s_recv188[] = {188, MSG_U32, MSG_S(128)};
const uint32_t s_recv189[] = {189, MSG_W32_1};
const uint32_t s_recv190[] = {190, MSG_U32_ARRAY(64)};
const uint32_t s_recv191[] = {191, MSG_U32, MSG_U32, MSG_U32, MSG_S(128), MSG_S(128)};
const uint32_t s_recv192[] = {192, MSG_U32, MSG_U32};
const uint32_t s_recv193[] = {193, MSG_U32, MSG_U32};
const uint32_t s_recv194[] = {194, MSG_U8, MSG_U32};
const uint32_t s_recv195[] = {195, MSG_W32_1};
const uint32_t s_recv196[] = {196, MSG_U8, MSG_S(122)};
const uint32_t s_recv197[] = {197, MSG_U8, MSG_U32};
const uint32_t s_recv198[] = {198, MSG_U8, MSG_U32, MSG_U32_ARRAY(16)};
const uint32_t s_recv199[] = {199, MSG_U8, MSG_U32, MSG_U32};
const uint32_t s_recv200[] = {200, MSG_U8, MSG_U8};
const uint32_t s_recv201[] = {201, MSG_U8, MSG_U32};
const uint32_t s_recv202[] = {202, MSG_U8};
const uint32_t s_recv203[] = {203, MSG_U8};
const uint32_t s_recv204[] = {204, MSG_U8, MSG_U32, MSG_U8, MSG_U8};
const uint32_t s_recv205[] = {205, MSG_U32, MSG_U32};
const uint32_t s_recv206[] = {206, MSG_W32_1, MSG_U32};
const uint32_t s_recv207[] = {207, MSG_W32_1};
const uint32_t s_recv208[] = {208, MSG_W32_1, MSG_U16, MSG_U32, MSG_U32};
const uint32_t s_recv209[] = {209, MSG_W32_1, MSG_U16, MSG_U32};
const uint32_t s_recv210[] = {210, MSG_U32_ARRAY(128)};
const uint32_t s_recv211[] = {211};
const uint32_t s_recv212[] = {212};
const uint32_t s_recv213[] = {213, MSG_U16, MSG_U16, MSG_U32};
const uint32_t s_recv214[] = {214, MSG_U32_ARRAY(8)};
const uint32_t s_recv215[] = {215, MSG_U32_ARRAY(4)};
const uint32_t s_recv216[] = {216, MSG_W32_1, MSG_U8, MSG_U16, MSG_U32};
const uint32_t s_recv217[] = {217, MSG_W32_1, MSG_U32_ARRAY(8), MSG_U32_ARRAY(8), MSG_U8};
const uint32_t s_recv218[] = {218, MSG_U32_ARRAY(128)};
const uint32_t s_recv219[] = {219, MSG_U16, MSG_U32};
const uint32_t s_recv220[] = {220, MSG_U16, MSG_U32};
const uint32_t s_recv221[] = {221, MSG_U16};
const uint32_t s_recv222[] = {222, MSG_W32_1, MSG_U32};
const uint32_t s_recv223[] = {223, MSG_U8, MSG_U32_ARRAY(16)};
const uint32_t s_recv224[] = {224, MSG_U8};
// Messages 103, 208, 209 and 225 to 231 share ICharCliOnSkillbarSkill, and their layouts begin
// alike with MSG_W32_1, MSG_U16 and MSG_U32. Messages 208 and 228 add one more word and 231 adds
// two, so those trailing words may be read only after looking at the id.
const uint32_t s_recv225[] = {225, MSG_W32_1, MSG_U16, MSG_U32};
const uint32_t s_recv226[] = {226, MSG_W32_1, MSG_U16, MSG_U32};
const uint32_t s_recv227[] = {227, MSG_W32_1, MSG_U16, MSG_U32};
const uint32_t s_recv228[] = {228, MSG_W32_1, MSG_U16, MSG_U32, MSG_U32};
const uint32_t s_recv229[] = {229, MSG_W32_1, MSG_U16, MSG_U32};
const uint32_t s_recv230[] = {230, MSG_W32_1, MSG_U16, MSG_U32};
const uint32_t s_recv231[] = {231, MSG_W32_1, MSG_U16, MSG_U32, MSG_U32, MSG_U32};
const uint32_t s_recv232[] = {232, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U32,
    MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U32};
const uint32_t s_recv233[] = {233, MSG_U32};
const uint32_t s_recv234[] = {234, MSG_U32};
const uint32_t s_recv235[] = {235, MSG_U32};
const uint32_t s_recv236[] = {236, MSG_U32};
const uint32_t s_recv237[] = {237, MSG_U32, MSG_U32};
const uint32_t s_recv238[] = {238, MSG_U32, MSG_U32};
const uint32_t s_recv239[] = {239, MSG_W32_1, MSG_U32};
const uint32_t s_recv240[] = {240, MSG_W32_1, MSG_U32};
const uint32_t s_recv241[] = {241, MSG_U32};
const uint32_t s_recv242[] = {242, MSG_U32, MSG_U32, MSG_U32, MSG_S(8)};
const uint32_t s_recv243[] = {243, MSG_U16, MSG_U32};
const uint32_t s_recv244[] = {244, MSG_U32, MSG_U32};
const uint32_t s_recv245[] = {245, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U32,
    MSG_S(8), MSG_S(8)};
const uint32_t s_recv246[] = {246, MSG_U32, MSG_U32};
const uint32_t s_recv247[] = {247, MSG_W32_1};
const uint32_t s_recv248[] = {248, MSG_U32_ARRAY(16)};
const uint32_t s_recv249[] = {249, MSG_U32_ARRAY(32)};
const uint32_t s_recv250[] = {250, MSG_U16, MSG_U32, MSG_U32};
const uint32_t s_recv251[] = {251, MSG_U32, MSG_U32};
const uint32_t s_recv252[] = {252, MSG_S(32), MSG_U8};

// --- Checks of what the server names ---

// The first fields of a message, which the checks read.
struct FirstFields {
    // The id opens the record of a received message, which is why one handler can serve several
    // messages and why warnings can name the message they refuse.
    uint32_t id;
    // How many of these words hold data depends on the layout. Messages 61, 89, 90, 189, 241 and
    // 247 fill only value[0]; messages 146, 239 and 240 fill both. Reading value[1] for one of the
    // first group would read past the fields of that message.
    uint32_t value[2];
};

// A plain cast with no check, valid for layouts whose first fields are single words. A layout that
// opens with a string or an array needs a record struct of its own, as the account name messages
// have.
const FirstFields* Fields(const void* record) {
    return static_cast<const FirstFields*>(record);
}

// Refuses a player id that has a bit of CHAR_CLASS_BASE_MASK set, since ids reaching the player
// calls must lie below the class base bits. Zero has no such bit and passes. Callers test the
// result as a truth value, so this depends on MsgWarnIgnored returning nonzero.
int BadPlayer(uint32_t id, uint32_t player) {
    return (player & CHAR_CLASS_BASE_MASK) ? MsgWarnIgnored(id, "player id", player) : 0;
}


// A player's name becomes the literal of a coded text, which holds no character below
// STRING_CHAR_FIRST.
int BadName(uint32_t id, const wchar_t* name) {
    // The scan runs to the terminator, so the name must be terminated within its array. An empty
    // name ends the loop at once and is accepted.
    for (const wchar_t* c = name; *c; ++c) {
        // The first character below STRING_CHAR_FIRST ends the check, so a name with several of
        // them gives one warning. The terminator is not tested here, because the loop condition
        // has already stopped on it.
        if (*c < STRING_CHAR_FIRST)
            return MsgWarnIgnored(id, "name character", *c);
    }
    return 0;
}

// --- Account name data (48 to 50) ---

struct AcctNameRecord {
    // Mirrors message 48: the id, MSG_S(32) as 32 wchar_t, then six MSG_U32. The members have to
    // follow the layout's order, as OnAcctNameData casts the raw record to this struct.
    uint32_t id;
    wchar_t name[32];
    uint32_t words[6];
};

// The first of the three account messages, and the one that creates the data which messages 49 and
// 50 later change. If the data already exists the message is refused whole, so a repeat cannot
// replace the name and words in use.
int OnAcctNameData(const void* record, void*) {
    const AcctNameRecord* msg = static_cast<const AcctNameRecord*>(record);
    if (ICharCliGetContext()->acctNameData)
        return MsgWarnIgnored(msg->id, "account name data twice", 0);
    // The account's name is shown as the literal of a coded text, as a player's is: a name that
    // cannot be one is left out, the counters kept.
    CharCliAcctNameDataCreate(BadName(msg->id, msg->name) ? L"" : msg->name, msg->words);
    // Returns 1 even if the name was dropped for a bad character: the words were taken, so the
    // data exists and messages 49 and 50 will be accepted from here on.
    return 1;
}

struct NameRecord32 {
    uint32_t id;
    wchar_t name[32];
};

// Changes the name alone and leaves the six words as they are. The data must have been created by
// message 48, so the order is checked before the name is looked at.
int OnAcctName(const void* record, void*) {
    const NameRecord32* msg = static_cast<const NameRecord32*>(record);
    if (!ICharCliGetContext()->acctNameData)
        return MsgWarnIgnored(msg->id, "account name before its data", 0);
    // Unlike message 48, which creates the data with an empty name, a bad name here changes
    // nothing: the name set earlier stays. BadName has already given the warning, so the handler
    // just ends.
    if (BadName(msg->id, msg->name))
        return 1;
    CharCliAcctNameSet(msg->name);
    return 1;
}

struct WordsRecord6 {
    uint32_t id;
    uint32_t words[6];
};

// The counterpart of OnAcctName for the six words: it hands over the words and does not touch the
// name. It too needs the data that message 48 creates.
int OnAcctWords(const void* record, void*) {
    const WordsRecord6* msg = static_cast<const WordsRecord6*>(record);
    if (!ICharCliGetContext()->acctNameData)
        return MsgWarnIgnored(msg->id, "account words before the data", 0);
    CharCliAcctWordsSet(msg->words);
    return 1;
}

// --- Agents, monster classes and players (61, 85 to 90) ---

int OnAgentForget(const void* record, void*) {
    const FirstFields* msg = Fields(record);
    // The pattern of the agent handlers below: ICharCliBadAgent checks the id and gives the
    // warning itself, and the handler then returns 1 as it does on success. The return value
    // therefore does not tell whether the message was applied.
    if (ICharCliBadAgent(msg->id, msg->value[0]))
        return 1;
    CharCliAgentForget(msg->value[0]);
    return 1;
}

// Five MSG_U32 follow the class and are kept as one array, while the two MSG_U8 take a full word
// each. Declaring byte1 and byte2 as real bytes would move the name to the wrong offset.
struct MonsterClassRecord {
    uint32_t id;
    uint32_t monsterClass;
    uint32_t words[5];
    uint32_t byte1;
    uint32_t byte2;
    wchar_t name[8];
};

int OnMonsterClass(const void* record, void*) {
    const MonsterClassRecord* msg = static_cast<const MonsterClassRecord*>(record);
    // The valid classes are 0 to CHAR_MONSTER_CLASSES_MAX - 1. The check comes before the class is
    // used as an index, and a class equal to the maximum is already refused.
    if (msg->monsterClass >= CHAR_MONSTER_CLASSES_MAX)
        return MsgWarnIgnored(msg->id, "monster class", msg->monsterClass);
    // The eight values are filled by position, and OnPlayer fills the same type. Here words[0] to
    // words[4] take the first five places, byte1 the sixth and byte2 the eighth, with 0 in the
    // seventh. OnPlayer puts the profession in the sixth place and byteValue in the seventh, so
    // moving a member of CharCliClassInfo affects both handlers.
    CharCliClassInfo info = {{msg->words[0], msg->words[1], msg->words[2], msg->words[3], msg->words[4], msg->byte1,
                              0, msg->byte2}};
    // A name that does not decode leaves the class's monsters unnamed, but keeps their looks.
    CharCliMonsterClassSet(msg->monsterClass, &info, MsgRefusesCodedName(msg->id, msg->name) ? nullptr : msg->name);
    return 1;
}

// MSG_U32_ARRAY(8) arrives as two parts, the count word and then the entries, so count has to
// stand directly before ids.
struct CompositeRecord {
    uint32_t id;
    uint32_t monsterClass;
    uint32_t count;
    uint32_t ids[CHAR_MONSTER_COMPOSITE_MAX];
};

int OnMonsterComposite(const void* record, void*) {
    const CompositeRecord* msg = static_cast<const CompositeRecord*>(record);
    if (msg->monsterClass >= CHAR_MONSTER_CLASSES_MAX)
        return MsgWarnIgnored(msg->id, "monster class", msg->monsterClass);
    // The record is const, so the ids go into a local array first. The copy takes the size of that
    // array and not count; source and target are declared with the same length, so it stays inside
    // both. The count is passed on separately and tells the callee how many entries are meant.
    uint32_t ids[CHAR_MONSTER_COMPOSITE_MAX];
    std::memcpy(ids, msg->ids, sizeof(ids));
    CharCliMonsterClassSetComposite(msg->monsterClass, msg->count, ids);
    return 1;
}

struct PlayerNamesRecord {
    uint32_t id;
    uint32_t player;
    wchar_t name[32];
};

int OnPlayerNames(const void* record, void*) {
    const PlayerNamesRecord* msg = static_cast<const PlayerNamesRecord*>(record);
    // The player id is tested first and the || stops at the first refusal, so a message with both
    // a bad id and a bad name gives one warning. Either fault drops the whole message and leaves
    // the player's names as they were.
    if (BadPlayer(msg->id, msg->player) || BadName(msg->id, msg->name))
        return 1;
    CharCliPlayerSetNames(msg->player, msg->name);
    return 1;
}

// The id is followed by six single words and then the name. The member named unused holds the
// sixth word of message 88 and keeps name at its offset.
struct PlayerRecord {
    uint32_t id;
    uint32_t player;
    uint32_t agent;
    uint32_t appearance;
    uint32_t byteValue;
    uint32_t flags;
    uint32_t unused;
    wchar_t name[32];
};

// Checks the ids and the name before anything is changed, then builds the class info and sets the
// player in one call. A bad id or name drops the message, while a bad profession is only replaced.
int OnPlayer(const void* record, void*) {
    const PlayerRecord* msg = static_cast<const PlayerRecord*>(record);
    // An agent of 0 is allowed here and goes on to CharCliPlayerSet as 0. ICharCliBadAgent refuses
    // 0, which is why it is asked only for a nonzero agent; without the msg->agent test in front,
    // such a message would be dropped.
    if (BadPlayer(msg->id, msg->player) || (msg->agent && ICharCliBadAgent(msg->id, msg->agent)) ||
        BadName(msg->id, msg->name))
        return 1;
    // The profession does not have a field of its own in the message: it is unpacked from the
    // appearance word.
    uint32_t profession = CharDataAppearanceUnpack(CHAR_APPEARANCE_PROFESSION, msg->appearance);
    // An unknown profession costs the player just that value, not the whole entry, so the result
    // of MsgWarnIgnored is dropped and the handler goes on with 0. The appearance word is still
    // passed on as received, with the original profession bits in it, so the two can differ after
    // this.
    if (profession >= CHAR_PROFESSIONS) {
        MsgWarnIgnored(msg->id, "profession", profession);
        profession = 0;
    }
    // Positions matter here as in OnMonsterClass: the first three and the last values are 0 for a
    // player, and the appearance, flags, profession and byteValue fill the fourth to seventh
    // places.
    CharCliClassInfo info = {{0, 0, 0, msg->appearance, msg->flags, profession, msg->byteValue, 0}};
    CharCliPlayerSet(msg->player, msg->agent, &info, msg->name);
    return 1;
}

int OnPlayerRemove(const void* record, void*) {
    const FirstFields* msg = Fields(record);
    if (BadPlayer(msg->id, msg->value[0]))
        return 1;
    CharCliPlayerRemove(msg->value[0]);
    return 1;
}

// The flags word is passed on as it comes, with no bit refused or masked here.
int OnClientFlags(const void* record, void*) {
    CharCliSetClientFlags(Fields(record)->value[0]);
    return 1;
}


// --- Agent values and per-agent tables (53, 146, 156, 158 to 162, 169, 239, 240, 247) ---

struct AgentValueRecord {
    // The type stands before the agent, so Fields() would give the type as value[0]. Handlers for
    // these messages must use this struct or AgentSourceValueRecord to reach the agent.
    uint32_t id;
    uint32_t type;
    uint32_t agent;
    uint32_t value;
};

struct AgentSourceValueRecord {
    uint32_t id;
    uint32_t type;
    uint32_t agent;
    // The extra word moves value one place further than in AgentValueRecord. Reading message 159
    // or 162 through the shorter struct would take the source for the value.
    uint32_t source;
    uint32_t value;
};

// A fraction of a pool: NaN is refused (true), above 1 taken as 1.
bool BadFraction(uint32_t id, float* fraction) {
    // NaN needs its own test, because a comparison with NaN is false and the limit below would let
    // it through.
    if (std::isnan(*fraction)) {
        MsgWarnIgnored(id, "fraction", *fraction);
        return true;
    }
    // The limit is written back through the pointer, so the caller's variable changes even though
    // the function returns false: 1.5 becomes 1, while 0.25 stays as it is.
    if (*fraction > 1.0f)
        *fraction = 1.0f;
    return false;
}

// Common end of OnValue and OnValueWithSource, so messages 158 and 159 pass the same checks. The
// checks run in order, agent first, then slot, then pool maximum, and the first failure gives the
// one warning and leaves the agent's value unchanged.
int IntValue(uint32_t id, uint32_t type, uint32_t agent, uint32_t source, uint32_t value) {
    if (ICharCliBadAgent(id, agent))
        return 1;
    // The source field carries the equipment slot of these types.
    if ((type == VALUE_EQUIPMENT || type == VALUE_EQUIPMENT_PARAM) && source >= CHAR_SOURCE_AGENT_INDEXES)
        return MsgWarnIgnored(id, "equipment slot", source);
    // A pool maximum of 0 is refused and the earlier maximum stays in force. For other types 0 is
    // an ordinary value and goes on.
    if ((type == VALUE_POOL01_MAX || type == VALUE_POOL2_MAX) && !value)
        return MsgWarnIgnored(id, "pool maximum", value);
    CharCliAgentValueInt(type, agent, source, value);
    return 1;
}

// Common end of OnFloatValue and OnFloatValueWithSource. The value travels as a 32-bit word that
// holds the bits of a float: 0x3FC00000 stands for 1.5, and converting the word as a number would
// give 1069547520 instead.
int FloatValue(uint32_t id, uint32_t type, uint32_t agent, uint32_t source, uint32_t bits) {
    if (ICharCliBadAgent(id, agent))
        return 1;
    float x = ICharCliAsFloat(bits);
    // The limit to 1 belongs to the two fraction types only, and the && keeps BadFraction from
    // touching x for the others. So 1.5 is stored as 1 for FLOAT_POOL0_FRACTION, but a type that
    // is no fraction keeps 1.5.
    if ((type == FLOAT_POOL0_FRACTION || type == FLOAT_POOL2_FRACTION) && BadFraction(id, &x))
        return 1;
    CharCliAgentValueFloat(type, agent, source, x);
    return 1;
}

int OnValue(const void* record, void*) {
    const AgentValueRecord* msg = static_cast<const AgentValueRecord*>(record);
    // Message 158 has no source field, so 0 is passed in its place. For the equipment types, where
    // the source is the slot, this means slot 0.
    return IntValue(msg->id, msg->type, msg->agent, 0, msg->value);
}

int OnValueWithSource(const void* record, void*) {
    const AgentSourceValueRecord* msg = static_cast<const AgentSourceValueRecord*>(record);
    return IntValue(msg->id, msg->type, msg->agent, msg->source, msg->value);
}

int OnFloatValue(const void* record, void*) {
    const AgentValueRecord* msg = static_cast<const AgentValueRecord*>(record);
    // As in OnValue, a source of 0 stands in for the field that message 161 does not have. The
    // value is still raw bits here and becomes a float in FloatValue.
    return FloatValue(msg->id, msg->type, msg->agent, 0, msg->value);
}

int OnFloatValueWithSource(const void* record, void*) {
    const AgentSourceValueRecord* msg = static_cast<const AgentSourceValueRecord*>(record);
    return FloatValue(msg->id, msg->type, msg->agent, msg->source, msg->value);
}

// Shared by messages 53, 156, 165, 166, 168 and 169, so the meaning of a and b depends on the
// handler: float bits for 53 and 156, bytes widened to words for 165, plain words for 166 and 169.
// Message 168 fills a but not b.
struct AgentTwoWordsRecord {
    uint32_t id;
    uint32_t agent;
    uint32_t a;
    uint32_t b;
};

int OnBaseModifier(const void* record, void*) {
    const AgentTwoWordsRecord* msg = static_cast<const AgentTwoWordsRecord*>(record);
    if (ICharCliBadAgent(msg->id, msg->agent))
        return 1;
    // Both words carry float bits. They are turned into floats before the tests, because the sign
    // and NaN can be judged only on the float.
    float base = ICharCliAsFloat(msg->a);
    float modifier = ICharCliAsFloat(msg->b);
    // The agent view takes neither a negative value nor NaN.
    if (!(base >= 0.0f))
        return MsgWarnIgnored(msg->id, "base", base);
    // The negated form matters here as it does for the base: NaN >= 0 is false, so the negation
    // refuses NaN along with negative numbers, while the shorter modifier < 0 would let NaN pass.
    // Zero is accepted. Both values are tested before the view is called, so a bad modifier does
    // not leave the base half applied.
    if (!(modifier >= 0.0f))
        return MsgWarnIgnored(msg->id, "modifier", modifier);
    AvCharSetAttackTiming(msg->agent, base, modifier);
    return 1;
}

// Message 165: two display bytes of the agent's view.
int OnDisplayBytes(const void* record, void*) {
    const AgentTwoWordsRecord* msg = static_cast<const AgentTwoWordsRecord*>(record);
    if (ICharCliBadAgent(msg->id, msg->agent))
        return 1;
    // The two MSG_U8 fields were widened to words in the record, so both values lie between 0 and
    // 255.
    AvCharSetProfessions(msg->agent, msg->a, msg->b);
    return 1;
}

// Message 168: the character speaks a sound file.
int OnVoice(const void* record, void*) {
    const AgentTwoWordsRecord* msg = static_cast<const AgentTwoWordsRecord*>(record);
    if (ICharCliBadAgent(msg->id, msg->agent))
        return 1;
    // A sound file of 0 is refused with a warning, so the play call below gets a nonzero file id.
    // The third argument there is a constant, since message 168 has no field for it.
    if (!msg->a)
        return MsgWarnIgnored(msg->id, "sound file", msg->a);
    AvCharPlayVoice(msg->agent, msg->a, 0);
    return 1;
}

// Message 166: a character or a gadget waits for a key.
int OnWaitKey(const void* record, void*) {
    const AgentTwoWordsRecord* msg = static_cast<const AgentTwoWordsRecord*>(record);
    if (ICharCliBadAgent(msg->id, msg->agent))
        return 1;
    // An agent id within range is not enough for this message: the agent must already be known as
    // a character or a gadget, as the two kinds have separate calls in the view. The character
    // lookup comes first, and an id that neither lookup accepts is reported and dropped.
    if (ICharCliFindChar(msg->agent))
        AvCharWaitKey(msg->agent, msg->a, msg->b);
    else if (ICharCliIsGadget(msg->agent))
        AvGadgetWaitKey(msg->agent, msg->a, msg->b);
    else
        return MsgWarnIgnored(msg->id, "agent that is neither character nor gadget", msg->agent);
    return 1;
}

int OnPoolFraction(const void* record, void*) {
    const AgentTwoWordsRecord* msg = static_cast<const AgentTwoWordsRecord*>(record);
    // The local copy is needed because BadFraction lowers the value in place. The call below then
    // passes the limited fraction, not the word from the record, which is const.
    float fraction = ICharCliAsFloat(msg->a);
    // The agent is tested first, so a bad agent ends the handler before the fraction is looked at
    // and just one warning is given.
    if (ICharCliBadAgent(msg->id, msg->agent) || BadFraction(msg->id, &fraction))
        return 1;
    CharCliAgentPoolSet(msg->agent, fraction, ICharCliAsFloat(msg->b));
    return 1;
}

int OnStatus(const void* record, void*) {
    const FirstFields* msg = Fields(record);
    if (ICharCliBadAgent(msg->id, msg->value[0]))
        return 1;
    // Messages 239 and 240 have the same layout and both come here; the last argument is false for
    // 239 and true for 240. Another message routed to this handler would count as 239.
    CharCliAgentStatusSet(msg->value[0], msg->value[1], msg->id == 240);
    return 1;
}

int OnKeyValue(const void* record, void*) {
    const FirstFields* msg = Fields(record);
    if (ICharCliBadAgent(msg->id, msg->value[0]))
        return 1;
    // Message 146 fills both words: the agent and then the value for it. Only the agent is
    // checked; the value is handed over unchanged.
    CharCliAgentKeyValueSet(msg->value[0], msg->value[1]);
    return 1;
}

int OnDisplayEntry(const void* record, void*) {
    const AgentTwoWordsRecord* msg = static_cast<const AgentTwoWordsRecord*>(record);
    if (ICharCliBadAgent(msg->id, msg->agent))
        return 1;
    // The agent's two words are passed on together and unchecked, so one message adds one display
    // entry.
    CharCliAgentDisplayAdd(msg->agent, msg->a, msg->b);
    return 1;
}

int OnAgentRemove(const void* record, void*) {
    const FirstFields* msg = Fields(record);
    if (ICharCliBadAgent(msg->id, msg->value[0]))
        return 1;
    // Separate from message 61, which calls CharCliAgentForget, and from message 189, which calls
    // CharCliAgentRefresh. The three records look the same, one agent after the id, so the handler
    // named in s_recvDefs is the only thing that tells them apart.
    CharCliAgentRemove(msg->value[0]);
    return 1;
}

// --- The controlled character (170, 189, 241) ---

int OnControlledClear(const void*, void*) {
    CharCliControlledClear();
    return 1;
}

int OnAgentRefresh(const void* record, void*) {
    const FirstFields* msg = Fields(record);
    if (ICharCliBadAgent(msg->id, msg->value[0]))
        return 1;
    // Takes the agent from the message and does not compare it with the controlled character here;
    // the range check is the one condition for the call.
    CharCliAgentRefresh(msg->value[0]);
    return 1;
}

int OnPlayerTeamToken(const void* record, void*) {
    // The token is an opaque word at this point and is passed on without a check, 0 included.
    CharCliSetPlayerTeamToken(Fields(record)->value[0]);
    return 1;
}

// A layout array takes effect only through its entry here, so a new message needs both. The
// entries follow ascending ids, but the index is not the id: message 12 is at index 0, 42 at index
// 30 and 44 at index 31.
const MsgSendDef s_sendDefs[] = {
    MSG_SEND_DEF(s_send12), MSG_SEND_DEF(s_send13), MSG_SEND_DEF(s_send14), MSG_SEND_DEF(s_send15),
    MSG_SEND_DEF(s_send16), MSG_SEND_DEF(s_send17), MSG_SEND_DEF(s_send18), MSG_SEND_DEF(s_send19),
    MSG_SEND_DEF(s_send20), MSG_SEND_DEF(s_send21), MSG_SEND_DEF(s_send22), MSG_SEND_DEF(s_send23),
    MSG_SEND_DEF(s_send24), MSG_SEND_DEF(s_send25), MSG_SEND_DEF(s_send26), MSG_SEND_DEF(s_send27),
    MSG_SEND_DEF(s_send28), MSG_SEND_DEF(s_send29), MSG_SEND_DEF(s_send30), MSG_SEND_DEF(s_send31),
    MSG_SEND_DEF(s_send32), MSG_SEND_DEF(s_send33), MSG_SEND_DEF(s_send34), MSG_SEND_DEF(s_send35),
    MSG_SEND_DEF(s_send36), MSG_SEND_DEF(s_send37), MSG_SEND_DEF(s_send38), MSG_SEND_DEF(s_send39),
    MSG_SEND_DEF(s_send40), MSG_SEND_DEF(s_send41), MSG_SEND_DEF(s_send42), MSG_SEND_DEF(s_send44),
    MSG_SEND_DEF(s_send45), MSG_SEND_DEF(s_send46), MSG_SEND_DEF(s_send47), MSG_SEND_DEF(s_send48),
    MSG_SEND_DEF(s_send49), MSG_SEND_DEF(s_send50), MSG_SEND_DEF(s_send51), MSG_SEND_DEF(s_send52),
    MSG_SEND_DEF(s_send53), MSG_SEND_DEF(s_send54), MSG_SEND_DEF(s_send55), MSG_SEND_DEF(s_send56),
    MSG_SEND_DEF(s_send57), MSG_SEND_DEF(s_send58), MSG_SEND_DEF(s_send59), MSG_SEND_DEF(s_send60),
    MSG_SEND_DEF(s_send61), MSG_SEND_DEF(s_send62), MSG_SEND_DEF(s_send63), MSG_SEND_DEF(s_send64),
    MSG_SEND_DEF(s_send65), MSG_SEND_DEF(s_send66), MSG_SEND_DEF(s_send67), MSG_SEND_DEF(s_send68),
    MSG_SEND_DEF(s_send69), MSG_SEND_DEF(s_send70), MSG_SEND_DEF(s_send71), MSG_SEND_DEF(s_send72),
    MSG_SEND_DEF(s_send73), MSG_SEND_DEF(s_send74), MSG_SEND_DEF(s_send75), MSG_SEND_DEF(s_send76),
    MSG_SEND_DEF(s_send77), MSG_SEND_DEF(s_send78), MSG_SEND_DEF(s_send79), MSG_SEND_DEF(s_send80),
    MSG_SEND_DEF(s_send81), MSG_SEND_DEF(s_send82), MSG_SEND_DEF(s_send83), MSG_SEND_DEF(s_send84),
    MSG_SEND_DEF(s_send85), MSG_SEND_DEF(s_send86), MSG_SEND_DEF(s_send87), MSG_SEND_DEF(s_send88),
    MSG_SEND_DEF(s_send89), MSG_SEND_DEF(s_send90), MSG_SEND_DEF(s_send91), MSG_SEND_DEF(s_send92),
    MSG_SEND_DEF(s_send93), MSG_SEND_DEF(s_send94), MSG_SEND_DEF(s_send95), MSG_SEND_DEF(s_send96),
    MSG_SEND_DEF(s_send190), MSG_SEND_DEF(s_send191),
};
// Pairs a layout with the handler that gets its record. Handlers cast the record to a struct of
// their own, and the compiler cannot notice a pair that does not fit, so a wrong one would read
// fields at wrong offsets. Where one handler appears with several layouts, it has the id in the
// record to go by. As in the send table the index is not the id: message 77 is at index 29 and 79
// at index 30.
const MsgRecvDef s_recvDefs[] = {
    MSG_RECV_DEF(s_recv48, OnAcctNameData), MSG_RECV_DEF(s_recv49, OnAcctName), MSG_RECV_DEF(s_recv50, OnAcctWords),
    MSG_RECV_DEF(s_recv51, ICharCliOnServerTextDialog), MSG_RECV_DEF(s_recv52, ICharCliOnPlayerTarget),
    MSG_RECV_DEF(s_recv53, OnBaseModifier), MSG_RECV_DEF(s_recv54, ICharCliOnAttribAnswer), MSG_RECV_DEF(s_recv55, ICharCliOnAttribCreate),
    MSG_RECV_DEF(s_recv56, ICharCliOnAttribPoints), MSG_RECV_DEF(s_recv57, ICharCliOnAttribExtra),
    MSG_RECV_DEF(s_recv58, ICharCliOnAttribEntries), MSG_RECV_DEF(s_recv59, ICharCliOnAttribEntry),
    MSG_RECV_DEF(s_recv60, ICharCliOnTextLine), MSG_RECV_DEF(s_recv61, OnAgentForget),
    MSG_RECV_DEF(s_recv62, ICharCliOnBuffSourceAdd), MSG_RECV_DEF(s_recv63, ICharCliOnBuffSourceRemove), MSG_RECV_DEF(s_recv64, ICharCliOnBuffTargetAdd),
    MSG_RECV_DEF(s_recv65, ICharCliOnBuffTargetAddTimed), MSG_RECV_DEF(s_recv66, ICharCliOnBuffTargetExtend), MSG_RECV_DEF(s_recv67, ICharCliOnBuffTargetRemove),
    MSG_RECV_DEF(s_recv68, ICharCliOnCameraSet), MSG_RECV_DEF(s_recv69, ICharCliOnCameraFaceAgent),
    MSG_RECV_DEF(s_recv70, ICharCliOnCameraFacePoint), MSG_RECV_DEF(s_recv71, ICharCliOnDisplayFlag),
    MSG_RECV_DEF(s_recv72, ICharCliOnChallenge), MSG_RECV_DEF(s_recv73, ICharCliOnChallengeWords), MSG_RECV_DEF(s_recv74, ICharCliOnChallengeWords),
    MSG_RECV_DEF(s_recv75, ICharCliOnChallengeDetails), MSG_RECV_DEF(s_recv76, ICharCliOnChallengePosition),
    MSG_RECV_DEF(s_recv77, ICharCliOnChallengeWords), MSG_RECV_DEF(s_recv79, ICharCliOnChallengeUnplaced),
    MSG_RECV_DEF(s_recv80, ICharCliOnChallengePosition), MSG_RECV_DEF(s_recv81, ICharCliOnChallengeWords),
    MSG_RECV_DEF(s_recv82, ICharCliOnChallengePosition), MSG_RECV_DEF(s_recv83, ICharCliOnChallengeDetails),
    MSG_RECV_DEF(s_recv85, OnMonsterClass), MSG_RECV_DEF(s_recv86, OnMonsterComposite),
    MSG_RECV_DEF(s_recv87, OnPlayerNames), MSG_RECV_DEF(s_recv88, OnPlayer), MSG_RECV_DEF(s_recv89, OnPlayerRemove),
    MSG_RECV_DEF(s_recv90, OnClientFlags), MSG_RECV_DEF(s_recv91, ICharCliOnControlledTag),
    MSG_RECV_DEF(s_recv92, ICharCliOnTextFragment), MSG_RECV_DEF(s_recv93, ICharCliOnChatText), MSG_RECV_DEF(s_recv94, ICharCliOnServerMessageText),
    MSG_RECV_DEF(s_recv95, ICharCliOnChatServerText), MSG_RECV_DEF(s_recv96, ICharCliOnChatText), MSG_RECV_DEF(s_recv97, ICharCliOnCommand),
    MSG_RECV_DEF(s_recv98, ICharCliOnCommand), MSG_RECV_DEF(s_recv99, ICharCliOnSkillbarAgent), MSG_RECV_DEF(s_recv100, ICharCliOnSkillbarAgent),
    MSG_RECV_DEF(s_recv101, ICharCliOnHeroWords), MSG_RECV_DEF(s_recv102, ICharCliOnNoticeWords), MSG_RECV_DEF(s_recv103, ICharCliOnSkillbarSkill),
    MSG_RECV_DEF(s_recv104, ICharCliOnSkillbarAgent), MSG_RECV_DEF(s_recv105, ICharCliOnAccumWords), MSG_RECV_DEF(s_recv106, ICharCliOnNoticeWords),
    MSG_RECV_DEF(s_recv107, ICharCliOnNoticeWords), MSG_RECV_DEF(s_recv108, ICharCliOnEquipmentTwo),
    MSG_RECV_DEF(s_recv109, ICharCliOnEquipmentAll), MSG_RECV_DEF(s_recv110, ICharCliOnEquipmentOne),
    MSG_RECV_DEF(s_recv111, ICharCliOnNoticeWords), MSG_RECV_DEF(s_recv112, ICharCliOnNoticeWords), MSG_RECV_DEF(s_recv113, ICharCliOnHeroWords),
    MSG_RECV_DEF(s_recv114, ICharCliOnHeroData), MSG_RECV_DEF(s_recv115, ICharCliOnHeroData), MSG_RECV_DEF(s_recv116, ICharCliOnHeroWords),
    MSG_RECV_DEF(s_recv117, ICharCliOnHeroWords), MSG_RECV_DEF(s_recv118, ICharCliOnHeroWords),
    MSG_RECV_DEF(s_recv119, ICharCliOnUnlockHeroList), MSG_RECV_DEF(s_recv120, ICharCliOnHeroWords),
    MSG_RECV_DEF(s_recv121, ICharCliOnHint), MSG_RECV_DEF(s_recv122, ICharCliOnNoticeWords), MSG_RECV_DEF(s_recv123, ICharCliOnNoticeWords),
    MSG_RECV_DEF(s_recv124, ICharCliOnNoticeWords), MSG_RECV_DEF(s_recv125, ICharCliOnNpcInteract), MSG_RECV_DEF(s_recv127, ICharCliOnTextFragment),
    MSG_RECV_DEF(s_recv128, ICharCliOnAgentSpeech), MSG_RECV_DEF(s_recv129, ICharCliOnNoticeWords),
    MSG_RECV_DEF(s_recv130, ICharCliOnServerNotice), MSG_RECV_DEF(s_recv131, ICharCliOnListAppend),
    MSG_RECV_DEF(s_recv132, ICharCliOnAccumWords), MSG_RECV_DEF(s_recv133, ICharCliOnAccumWords),
    MSG_RECV_DEF(s_recv134, ICharCliOnMannequinBuild), MSG_RECV_DEF(s_recv135, ICharCliOnMannequinRemove),
    MSG_RECV_DEF(s_recv136, ICharCliOnMannequinPlace), MSG_RECV_DEF(s_recv137, ICharCliOnMapInitData),
    MSG_RECV_DEF(s_recv138, ICharCliOnMapInitStart), MSG_RECV_DEF(s_recv139, ICharCliOnMapExplored), MSG_RECV_DEF(s_recv140, ICharCliOnMarker),
    MSG_RECV_DEF(s_recv141, ICharCliOnMarkerUpdate), MSG_RECV_DEF(s_recv142, ICharCliOnMarkerUpdate), MSG_RECV_DEF(s_recv143, ICharCliOnMarkerUpdate),
    MSG_RECV_DEF(s_recv144, ICharCliOnMinimapDraw), MSG_RECV_DEF(s_recv145, ICharCliOnMinimapPing),
    MSG_RECV_DEF(s_recv146, OnKeyValue), MSG_RECV_DEF(s_recv147, ICharCliOnMissionCompleteSets),
    MSG_RECV_DEF(s_recv148, ICharCliOnStatWords), MSG_RECV_DEF(s_recv149, ICharCliOnNoticeWords), MSG_RECV_DEF(s_recv150, ICharCliOnMedal),
    MSG_RECV_DEF(s_recv151, ICharCliOnAccumWords), MSG_RECV_DEF(s_recv152, ICharCliOnStatWords), MSG_RECV_DEF(s_recv153, ICharCliOnPlayerWords),
    MSG_RECV_DEF(s_recv154, ICharCliOnAgentName), MSG_RECV_DEF(s_recv155, ICharCliOnObserverWords), MSG_RECV_DEF(s_recv156, OnPoolFraction),
    MSG_RECV_DEF(s_recv157, ICharCliOnGameDialogText), MSG_RECV_DEF(s_recv158, OnValue),
    MSG_RECV_DEF(s_recv159, OnValueWithSource), MSG_RECV_DEF(s_recv160, ICharCliOnPointEffect),
    MSG_RECV_DEF(s_recv161, OnFloatValue), MSG_RECV_DEF(s_recv162, OnFloatValueWithSource),
    MSG_RECV_DEF(s_recv163, ICharCliOnPointAction), MSG_RECV_DEF(s_recv164, ICharCliOnAgentTextNotice), MSG_RECV_DEF(s_recv165, OnDisplayBytes),
    MSG_RECV_DEF(s_recv166, OnWaitKey), MSG_RECV_DEF(s_recv167, ICharCliOnSound), MSG_RECV_DEF(s_recv168, OnVoice),
    MSG_RECV_DEF(s_recv169, OnDisplayEntry), MSG_RECV_DEF(s_recv170, OnControlledClear),
    MSG_RECV_DEF(s_recv171, ICharCliOnObserverWords), MSG_RECV_DEF(s_recv172, ICharCliOnObserverWords), MSG_RECV_DEF(s_recv173, ICharCliOnDisplayClass),
    MSG_RECV_DEF(s_recv174, ICharCliOnPlayerName), MSG_RECV_DEF(s_recv175, ICharCliOnPlayerWords), MSG_RECV_DEF(s_recv176, ICharCliOnPlayerWords),
    MSG_RECV_DEF(s_recv177, ICharCliOnPetAdd), MSG_RECV_DEF(s_recv178, ICharCliOnPetChange), MSG_RECV_DEF(s_recv179, ICharCliOnPetChange),
    MSG_RECV_DEF(s_recv180, ICharCliOnPrefs), MSG_RECV_DEF(s_recv181, ICharCliOnProfessionSecondaryBits), MSG_RECV_DEF(s_recv182, ICharCliOnProfessionSet),
    MSG_RECV_DEF(s_recv183, ICharCliOnNoticeWords), MSG_RECV_DEF(s_recv184, ICharCliOnTextListAdd), MSG_RECV_DEF(s_recv185, ICharCliOnNoticeWords),
    MSG_RECV_DEF(s_recv186, ICharCliOnQuestAdd), MSG_RECV_DEF(s_recv187, ICharCliOnNoticeWords), MSG_RECV_DEF(s_recv188, ICharCliOnQuestRename),
    MSG_RECV_DEF(s_recv189, OnAgentRefresh), MSG_RECV_DEF(s_recv190, ICharCliOnListAppend),
    MSG_RECV_DEF(s_recv191, ICharCliOnGameDialogItem), MSG_RECV_DEF(s_recv192, ICharCliOnAccumWords),
    MSG_RECV_DEF(s_recv193, ICharCliOnAccumWords), MSG_RECV_DEF(s_recv194, ICharCliOnAccumWords), MSG_RECV_DEF(s_recv195, ICharCliOnAccumWords),
    MSG_RECV_DEF(s_recv196, ICharCliOnDialogText), MSG_RECV_DEF(s_recv197, ICharCliOnAccumWords), MSG_RECV_DEF(s_recv198, ICharCliOnDialogList),
    MSG_RECV_DEF(s_recv199, ICharCliOnAccumWords), MSG_RECV_DEF(s_recv200, ICharCliOnAccumWords), MSG_RECV_DEF(s_recv201, ICharCliOnAccumWords),
    MSG_RECV_DEF(s_recv202, ICharCliOnAccumWords), MSG_RECV_DEF(s_recv203, ICharCliOnAccumWords), MSG_RECV_DEF(s_recv204, ICharCliOnAccumWords),
    MSG_RECV_DEF(s_recv205, ICharCliOnAccumWords), MSG_RECV_DEF(s_recv206, ICharCliOnSkillbarAgent), MSG_RECV_DEF(s_recv207, ICharCliOnSkillbarAgent),
    MSG_RECV_DEF(s_recv208, ICharCliOnSkillbarSkill), MSG_RECV_DEF(s_recv209, ICharCliOnSkillbarSkill), MSG_RECV_DEF(s_recv210, ICharCliOnSkillBits),
    MSG_RECV_DEF(s_recv211, ICharCliOnAccumWords), MSG_RECV_DEF(s_recv212, ICharCliOnSkillCaptureStart), MSG_RECV_DEF(s_recv213, ICharCliOnSkillReplace),
    MSG_RECV_DEF(s_recv214, ICharCliOnListAppend), MSG_RECV_DEF(s_recv215, ICharCliOnListAppend), MSG_RECV_DEF(s_recv216, ICharCliOnSkillbarAgent),
    MSG_RECV_DEF(s_recv217, ICharCliOnSkillbarServerSet), MSG_RECV_DEF(s_recv218, ICharCliOnSkillBits),
    MSG_RECV_DEF(s_recv219, ICharCliOnSkillCopies), MSG_RECV_DEF(s_recv220, ICharCliOnSkillCopies), MSG_RECV_DEF(s_recv221, ICharCliOnSkillCopies),
    MSG_RECV_DEF(s_recv222, ICharCliOnNoticeWords), MSG_RECV_DEF(s_recv223, ICharCliOnListAppendSelected), MSG_RECV_DEF(s_recv224, ICharCliOnAccumWords),
    MSG_RECV_DEF(s_recv225, ICharCliOnSkillbarSkill), MSG_RECV_DEF(s_recv226, ICharCliOnSkillbarSkill), MSG_RECV_DEF(s_recv227, ICharCliOnSkillbarSkill),
    MSG_RECV_DEF(s_recv228, ICharCliOnSkillbarSkill), MSG_RECV_DEF(s_recv229, ICharCliOnSkillbarSkill), MSG_RECV_DEF(s_recv230, ICharCliOnSkillbarSkill),
    MSG_RECV_DEF(s_recv231, ICharCliOnSkillbarSkill), MSG_RECV_DEF(s_recv232, ICharCliOnStatWords), MSG_RECV_DEF(s_recv233, ICharCliOnStatWords),
    MSG_RECV_DEF(s_recv234, ICharCliOnStatWords), MSG_RECV_DEF(s_recv235, ICharCliOnStatWords), MSG_RECV_DEF(s_recv236, ICharCliOnStatWords),
    MSG_RECV_DEF(s_recv237, ICharCliOnStatWords), MSG_RECV_DEF(s_recv238, ICharCliOnStatWords), MSG_RECV_DEF(s_recv239, OnStatus),
    MSG_RECV_DEF(s_recv240, OnStatus), MSG_RECV_DEF(s_recv241, OnPlayerTeamToken),
    MSG_RECV_DEF(s_recv242, ICharCliOnTitleTier), MSG_RECV_DEF(s_recv243, ICharCliOnPlayerWords),
    MSG_RECV_DEF(s_recv244, ICharCliOnPlayerWords), MSG_RECV_DEF(s_recv245, ICharCliOnTitle), MSG_RECV_DEF(s_recv246, ICharCliOnAccumWords),
    MSG_RECV_DEF(s_recv247, OnAgentRemove), MSG_RECV_DEF(s_recv248, ICharCliOnListAppend), MSG_RECV_DEF(s_recv249, ICharCliOnLocations),
    MSG_RECV_DEF(s_recv250, ICharCliOnStatWords), MSG_RECV_DEF(s_recv251, ICharCliOnStatWords), MSG_RECV_DEF(s_recv252, ICharCliOnPartySearchNotice),
};
// The counts come from the arrays themselves, so an entry added above is counted without a change
// here. This definition has to stay below both tables, as std::size needs their complete types.
const MsgTables s_tables = {s_sendDefs, uint32_t(std::size(s_sendDefs)), s_recvDefs, uint32_t(std::size(s_recvDefs))};

}  // namespace

// Accepts ids from 1 to CHAR_AGENTS_MAX - 1. Zero means no agent, so a handler for which a missing
// agent is acceptable has to test for 0 itself before calling, as OnPlayer does. A refusal is
// reported here, so callers should not warn again. It stands outside the unnamed namespace so that
// other source files can link to it.
int ICharCliBadAgent(uint32_t id, uint32_t agent) {
    return (!agent || agent >= CHAR_AGENTS_MAX) ? MsgWarnIgnored(id, "agent", agent) : 0;
}

// The tables are private to this source file, and this is the way to reach them from outside. The
// pointer leads to a static object, so it stays valid for the whole run and must not be freed.
const MsgTables* CharMsgGetTables() {
    return &s_tables;
}

// Registers both directions in one call, on the channel that these ids belong to; the same number
// on another channel would be a different message. Because the tables are static, the registry can
// go on using the pointer after this function returns.
void CharMsgRegister() {
    MsgTablesRegister(MSG_CHANNEL_GAME, CharMsgGetTables());
}
