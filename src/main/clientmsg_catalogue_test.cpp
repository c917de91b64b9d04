// The game server's catalogue as data: every module's definitions have the record sizes, ids and
// field tokens of the catalogue, together they define exactly the ids of channel 0, and a table
// registered twice stops at once.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "client/account/accountmsg.h"
#include "client/agent/agentmsg.h"
#include "client/char/cli/chclimsg.h"
#include "client/cinematic/cinematicmsg.h"
#include "client/comm/commmsg.h"
#include "client/gadget/gadgetmsg.h"
#include "client/guild/guildmsg.h"
#include "client/item/itemmsg.h"
#include "client/mission/missionmsg.h"
#include "client/party/partymsg.h"
#include "client/trade/trademsg.h"
#include "engine/net/gamelib/gcint.h"
#include "main/clientmsg.h"
#include "main/clientmsg_fields_test.h"
#include "testkit/death.h"

namespace {

// A row of the catalogue: the id, the record bytes it states and, for a definition with a repeat
// group, the bytes of one repeat (registration counts the group once more than it repeats).
struct SizeRow {
    // Matched against the first field word of a definition; sends and receives number their ids
    // separately, so the same id may stand in both directions.
    uint32_t id;
    uint32_t recordBytes;
    // Added to `recordBytes` for the comparison: account row 25 states 272 bytes with a repeat of
    // 4, so its definition must validate to 276. It stays 0 for a row of two values.
    uint32_t repeatBytes = 0;
};

const SizeRow s_agentSend[] = {
    {10, 4}, {11, 4},
};
// Receives start at 30, since the ids below belong to trade (0 to 9), the game commands (10 to 14)
// and the account module (15 to 29).
const SizeRow s_agentRecv[] = {
    {30, 8}, {31, 8}, {32, 116}, {33, 8}, {34, 12}, {35, 12}, {36, 12}, {37, 20}, {38, 12}, {39, 12}, {40, 8}, {41, 24},
    {42, 28}, {43, 16}, {44, 20}, {45, 8}, {46, 16}, {47, 12},
};
const SizeRow s_commSend[] = {
    {98, 284},
};
const SizeRow s_commRecv[] = {
    {261, 8},
};
// The account module has receives only, so there is no send array and Modules gives an empty list
// for that side.
const SizeRow s_accountRecv[] = {
    {15, 16}, {16, 8}, {17, 8}, {18, 8}, {19, 8}, {20, 16}, {21, 12}, {22, 248}, {23, 24}, {24, 40}, {25, 272, 4},
    {26, 268, 4}, {27, 4}, {28, 12}, {29, 520},
};
// Runs from 12 to 96 without 43, then jumps to 190 and 191, the last send ids of the channel. A
// module's ids therefore need not be one unbroken range.
const SizeRow s_charSend[] = {
    {12, 16}, {13, 16}, {14, 144}, {15, 8}, {16, 8}, {17, 4}, {18, 12}, {19, 12}, {20, 12}, {21, 8}, {22, 8}, {23, 12},
    {24, 20}, {25, 16}, {26, 20}, {27, 16}, {28, 8}, {29, 8}, {30, 8}, {31, 12}, {32, 12}, {33, 12}, {34, 12}, {35, 16},
    {36, 12}, {37, 20}, {38, 4}, {39, 8}, {40, 8}, {41, 76}, {42, 12}, {44, 4}, {45, 8}, {46, 8}, {47, 12}, {48, 8},
    {49, 8}, {50, 32}, {51, 16}, {52, 84}, {53, 28}, {54, 36}, {55, 12}, {56, 28}, {57, 8}, {58, 8}, {59, 28}, {60, 16},
    {61, 12}, {62, 12}, {63, 12}, {64, 8}, {65, 8}, {66, 8}, {67, 264}, {68, 20}, {69, 16}, {70, 16}, {71, 8},
    {72, 152}, {73, 8}, {74, 156}, {75, 192}, {76, 252}, {77, 16}, {78, 20}, {79, 12}, {80, 12}, {81, 8}, {82, 32},
    {83, 8}, {84, 12}, {85, 12}, {86, 8}, {87, 4}, {88, 4}, {89, 8}, {90, 20}, {91, 44}, {92, 24}, {93, 20}, {94, 12},
    {95, 68}, {96, 72}, {190, 72}, {191, 12},
};
// Runs from 48 to 252 without 78, 84 and 126, three of the four receive gaps the size test names.
// Row 119 has a repeat group: 652 and 20 make the 672 bytes its definition must give.
const SizeRow s_charRecv[] = {
    {48, 92}, {49, 68}, {50, 28}, {51, 132}, {52, 12}, {53, 16}, {54, 12}, {55, 16}, {56, 12}, {57, 12}, {58, 204},
    {59, 20}, {60, 284}, {61, 8}, {62, 24}, {63, 12}, {64, 24}, {65, 24}, {66, 20}, {67, 12}, {68, 12}, {69, 16},
    {70, 24}, {71, 12}, {72, 80}, {73, 8}, {74, 264}, {75, 520}, {76, 24}, {77, 16}, {79, 64}, {80, 24}, {81, 8},
    {82, 24}, {83, 264}, {85, 52}, {86, 44}, {87, 72}, {88, 92}, {89, 8}, {90, 8}, {91, 16}, {92, 248}, {93, 12},
    {94, 28}, {95, 84}, {96, 12}, {97, 12}, {98, 12}, {99, 16}, {100, 12}, {101, 20}, {102, 16}, {103, 16}, {104, 8},
    {105, 8}, {106, 12}, {107, 16}, {108, 16}, {109, 44}, {110, 16}, {111, 8}, {112, 8}, {113, 20}, {114, 36},
    {115, 144}, {116, 8}, {117, 8}, {118, 8}, {119, 652, 20}, {120, 12}, {121, 36}, {122, 8}, {123, 8}, {124, 8},
    {125, 272}, {127, 248}, {128, 8}, {129, 12}, {130, 16}, {131, 72}, {132, 8}, {133, 8}, {134, 76}, {135, 8},
    {136, 28}, {137, 264}, {138, 16}, {139, 12}, {140, 48}, {141, 8}, {142, 12}, {143, 12}, {144, 80}, {145, 12},
    {146, 12}, {147, 664}, {148, 12}, {149, 24}, {150, 264}, {151, 20}, {152, 12}, {153, 12}, {154, 72}, {155, 12},
    {156, 16}, {157, 320}, {158, 16}, {159, 20}, {160, 32}, {161, 16}, {162, 20}, {163, 36}, {164, 252}, {165, 16},
    {166, 16}, {167, 20}, {168, 12}, {169, 16}, {170, 4}, {171, 12}, {172, 12}, {173, 12}, {174, 68}, {175, 12},
    {176, 12}, {177, 88}, {178, 8}, {179, 72}, {180, 264}, {181, 12}, {182, 20}, {183, 4}, {184, 264}, {185, 4},
    {186, 268}, {187, 8}, {188, 264}, {189, 8}, {190, 264}, {191, 528}, {192, 12}, {193, 12}, {194, 12}, {195, 8},
    {196, 252}, {197, 12}, {198, 80}, {199, 16}, {200, 12}, {201, 12}, {202, 8}, {203, 8}, {204, 20}, {205, 12},
    {206, 12}, {207, 8}, {208, 20}, {209, 16}, {210, 520}, {211, 4}, {212, 4}, {213, 16}, {214, 40}, {215, 24},
    {216, 20}, {217, 84}, {218, 520}, {219, 12}, {220, 12}, {221, 8}, {222, 12}, {223, 76}, {224, 8}, {225, 16},
    {226, 16}, {227, 16}, {228, 20}, {229, 16}, {230, 16}, {231, 24}, {232, 64}, {233, 8}, {234, 8}, {235, 8}, {236, 8},
    {237, 12}, {238, 12}, {239, 12}, {240, 12}, {241, 8}, {242, 32}, {243, 12}, {244, 12}, {245, 72}, {246, 12},
    {247, 8}, {248, 72}, {249, 136}, {250, 16}, {251, 12}, {252, 72},
};
const SizeRow s_cinematicSend[] = {
    {97, 4},
};
const SizeRow s_cinematicRecv[] = {
    {253, 4}, {254, 12}, {255, 8}, {256, 8}, {257, 172}, {258, 4}, {259, 1032}, {260, 4},
};
const SizeRow s_gadgetRecv[] = {
    {262, 84}, {263, 8}, {264, 252}, {265, 260}, {266, 248}, {267, 8}, {268, 8}, {269, 16}, {270, 12}, {271, 12},
    {272, 16}, {273, 12}, {274, 72}, {275, 12}, {276, 12},
};
const SizeRow s_guildSend[] = {
    {177, 48}, {178, 48}, {179, 76}, {180, 28}, {181, 28}, {182, 48}, {183, 12}, {184, 48}, {185, 8}, {186, 8},
    {187, 48}, {188, 520}, {189, 76},
};
const SizeRow s_guildRecv[] = {
    {277, 32}, {278, 20}, {279, 28}, {280, 4}, {281, 124}, {282, 12}, {283, 4}, {284, 8}, {285, 12}, {286, 136},
    {287, 144}, {288, 160}, {289, 16}, {290, 148}, {291, 24}, {292, 12}, {293, 12}, {294, 272}, {295, 44}, {296, 44},
    {297, 44}, {298, 136}, {299, 12}, {300, 8}, {301, 8}, {302, 556}, {303, 12}, {304, 4}, {305, 12}, {306, 8},
    {307, 4},
};
// Id 116 is absent here and is one of the send gaps. Row 111 repeats 8 bytes, so 68 is expected
// for it.
const SizeRow s_itemSend[] = {
    {99, 8}, {100, 16}, {101, 20}, {102, 8}, {103, 8}, {104, 28}, {105, 12}, {106, 12}, {107, 12}, {108, 12}, {109, 12},
    {110, 8}, {111, 60, 8}, {112, 16}, {113, 8}, {114, 12}, {115, 20}, {117, 16}, {118, 4}, {119, 4}, {120, 4},
    {121, 8}, {122, 12}, {123, 16}, {124, 8}, {125, 12}, {126, 12}, {127, 4}, {128, 4}, {129, 8}, {130, 12}, {131, 8},
    {132, 36}, {133, 16},
};
// Id 329 is absent here and is the last of the receive gaps.
const SizeRow s_itemRecv[] = {
    {308, 16}, {309, 8}, {310, 12}, {311, 76}, {312, 12}, {313, 72}, {314, 12}, {315, 12}, {316, 16}, {317, 20},
    {318, 28}, {319, 12}, {320, 12}, {321, 8}, {322, 12}, {323, 12}, {324, 8}, {325, 24}, {326, 20}, {327, 12},
    {328, 16}, {330, 20}, {331, 16}, {332, 12}, {333, 12}, {334, 12}, {335, 12}, {336, 12}, {337, 16}, {338, 20},
    {339, 16}, {340, 12}, {341, 8}, {342, 20}, {343, 12}, {344, 12}, {345, 12}, {346, 12}, {347, 208, 28}, {348, 12},
    {349, 40}, {350, 40}, {351, 404, 4}, {352, 436, 4}, {353, 436, 4}, {354, 28}, {355, 4}, {356, 4}, {357, 4},
    {358, 8}, {359, 12}, {360, 12}, {361, 28}, {362, 4}, {363, 4}, {364, 8},
};
const SizeRow s_missionSend[] = {
    {134, 4}, {135, 4}, {136, 4}, {137, 52}, {138, 4}, {139, 12}, {140, 8}, {141, 4}, {142, 20}, {143, 12}, {144, 120},
    {145, 8}, {146, 8}, {147, 8}, {148, 16},
};
// Three rows have repeat groups: 401, 412 and 414. For 412 the sum is 296 and 132, so 428 bytes.
const SizeRow s_missionRecv[] = {
    {365, 8}, {366, 4}, {367, 4}, {368, 96}, {369, 8}, {370, 8}, {371, 96}, {372, 144}, {373, 12}, {374, 144},
    {375, 216}, {376, 16}, {377, 8}, {378, 4}, {379, 20}, {380, 44}, {381, 4}, {382, 8}, {383, 260}, {384, 8},
    {385, 252}, {386, 264}, {387, 772}, {388, 264}, {389, 4}, {390, 8}, {391, 1092}, {392, 4}, {393, 4}, {394, 8},
    {395, 8}, {396, 8}, {397, 4}, {398, 16}, {399, 12}, {400, 8}, {401, 476, 40}, {402, 12}, {403, 8}, {404, 36},
    {405, 1032}, {406, 16}, {407, 8}, {408, 28}, {409, 12}, {410, 8}, {411, 248}, {412, 296, 132}, {413, 4},
    {414, 136, 8}, {415, 516}, {416, 8}, {417, 28}, {418, 496}, {419, 100}, {420, 48}, {421, 520}, {422, 8}, {423, 12},
    {424, 12}, {425, 8}, {426, 8}, {427, 56}, {428, 64}, {429, 120}, {430, 248}, {431, 8}, {432, 16},
};
// Starts at 150 because 149, between the mission sends and these, is a gap.
const SizeRow s_partySend[] = {
    {150, 4}, {151, 4}, {152, 4}, {153, 8}, {154, 8}, {155, 8}, {156, 8}, {157, 8}, {158, 8}, {159, 44}, {160, 4},
    {161, 4}, {162, 136}, {163, 8}, {164, 16}, {165, 4}, {166, 8}, {167, 8}, {168, 76}, {169, 4}, {170, 8}, {171, 8},
    {172, 8}, {173, 8}, {174, 24}, {175, 24}, {176, 8},
};
const SizeRow s_partyRecv[] = {
    {433, 12}, {434, 88}, {435, 4}, {436, 88}, {437, 4}, {438, 8}, {439, 8}, {440, 4}, {441, 4}, {442, 256}, {443, 8},
    {444, 8}, {445, 8}, {446, 60}, {447, 12}, {448, 8}, {449, 24}, {450, 16}, {451, 8}, {452, 8}, {453, 8}, {454, 8},
    {455, 8}, {456, 8}, {457, 8}, {458, 16}, {459, 12}, {460, 12}, {461, 12}, {462, 12}, {463, 12}, {464, 16}, {465, 8},
    {466, 8}, {467, 248}, {468, 4}, {469, 8}, {470, 236, 12}, {471, 4}, {472, 256}, {473, 12}, {474, 12}, {475, 12},
    {476, 152}, {477, 8}, {478, 8}, {479, 16}, {480, 16}, {481, 8}, {482, 248}, {483, 8}, {484, 8},
};
// Listed by ascending id although the module's own send table is not; ExpectRows looks rows up by
// id, so the order here does not matter. The table's own order has a separate test.
const SizeRow s_tradeSend[] = {
    {0, 8}, {1, 4}, {2, 12}, {3, 8}, {4, 4}, {5, 12}, {6, 4}, {7, 4},
};
const SizeRow s_tradeRecv[] = {
    {0, 8}, {1, 8}, {2, 12}, {3, 8}, {4, 12}, {5, 8}, {6, 4}, {7, 4}, {8, 4}, {9, 4},
};
// These ids, 8 and 9, close the space between the trade sends and the agent's 10 and 11. Without
// these rows the check of the complete id range could not succeed.
const SizeRow s_gameCommandSend[] = {
    {8, 4}, {9, 8},
};
const SizeRow s_gameCommandRecv[] = {
    {10, 12}, {11, 8}, {12, 4}, {13, 8}, {14, 1036},
};

// Pairs a module's actual tables with the rows expected of them. The tables are only pointed to,
// while the rows are copies the struct owns.
struct ModuleRows {
    // Used only to label failures.
    const char* name;
    const MsgTables* tables;
    std::vector<SizeRow> send;
    std::vector<SizeRow> recv;
    // Field tokens are kept apart from the sizes because a wrong field can leave the record size
    // unchanged; each list serves its own test.
    std::vector<FieldRow> sendFields;
    std::vector<FieldRow> recvFields;
};

// The array's length is deduced from its type, so a row added to an array is checked without a
// count to update. An array of no rows cannot be declared in standard C++, which is why a
// direction without messages is written as {} in Modules.
template <class Row, size_t N>
std::vector<Row> Rows(const Row (&rows)[N]) {
    return std::vector<Row>(rows, rows + N);
}

// The modules in the catalogue's order of registration, the game-server client's own game commands last.
std::vector<ModuleRows> Modules() {
    // The tables are read through getters, so nothing is registered here and the list can be built
    // again for each test. A module left out would show up as missing ids and a wrong total in the
    // size test.
    return {
        {"agent", AgentMsgGetTables(), Rows(s_agentSend), Rows(s_agentRecv), Rows(s_agentSendFields),
         Rows(s_agentRecvFields)},
        {"communication", CommMsgGetTables(), Rows(s_commSend), Rows(s_commRecv), Rows(s_commSendFields),
         Rows(s_commRecvFields)},
        {"account", AccountMsgGetTables(), {}, Rows(s_accountRecv), {}, Rows(s_accountRecvFields)},
        {"character", CharMsgGetTables(), Rows(s_charSend), Rows(s_charRecv), Rows(s_charSendFields),
         Rows(s_charRecvFields)},
        {"cinematic", CinematicMsgGetTables(), Rows(s_cinematicSend), Rows(s_cinematicRecv),
         Rows(s_cinematicSendFields), Rows(s_cinematicRecvFields)},
        {"gadget", GadgetMsgGetTables(), {}, Rows(s_gadgetRecv), {}, Rows(s_gadgetRecvFields)},
        {"guild", GuildMsgGetTables(), Rows(s_guildSend), Rows(s_guildRecv), Rows(s_guildSendFields),
         Rows(s_guildRecvFields)},
        {"item", ItemMsgGetTables(), Rows(s_itemSend), Rows(s_itemRecv), Rows(s_itemSendFields),
         Rows(s_itemRecvFields)},
        {"mission", MissionMsgGetTables(), Rows(s_missionSend), Rows(s_missionRecv), Rows(s_missionSendFields),
         Rows(s_missionRecvFields)},
        {"party", PartyMsgGetTables(), Rows(s_partySend), Rows(s_partyRecv), Rows(s_partySendFields),
         Rows(s_partyRecvFields)},
        {"trade", TradeMsgGetTables(), Rows(s_tradeSend), Rows(s_tradeRecv), Rows(s_tradeSendFields),
         Rows(s_tradeRecvFields)},
        {"game commands", GcGameTestGetTables(), Rows(s_gameCommandSend), Rows(s_gameCommandRecv),
         Rows(s_gameCommandSendFields), Rows(s_gameCommandRecvFields)},
    };
}

// Checks that the definitions of a table are exactly those of `rows`, each of its
// size under the direction's field limit, and adds their ids to `ids`.
template <class Def>
void ExpectRows(const char* what, const Def* defs, uint32_t count, const std::vector<SizeRow>& rows,
                uint32_t fieldLimit, std::multiset<uint32_t>* ids) {
    // An ASSERT leaves only this function, so after a wrong count the caller goes on with the next
    // table. The ids of this one are then never added, and the comparison of the whole id range
    // fails as well.
    ASSERT_EQ(count, rows.size()) << what;
    // Looking rows up by id lets a table list its definitions in any order, as the trade module
    // does.
    std::map<uint32_t, SizeRow> byId;
    for (const SizeRow& row : rows)
        byId[row.id] = row;
    for (uint32_t i = 0; i < count; ++i) {
        // The first field word of a definition is its message id.
        uint32_t id = defs[i].fields[0];
        // Inserted before the lookup, so an unexpected id also appears in the final comparison.
        // Equal counts and known ids do not rule out a duplicate: definitions 1, 1 and 3 pass
        // against rows 1, 2 and 3 if their sizes fit. The multiset keeps both 1s and exposes it
        // later.
        ids->insert(id);
        auto row = byId.find(id);
        // Must stop here, since the next check reads through `row`, which is not valid at the end
        // of the map.
        ASSERT_NE(row, byId.end()) << what << " " << id;
        // MsgDefValidate gives the size worked out from the fields, with the repeat group counted
        // once more than the row's record bytes hold it. Being an EXPECT, a wrong size does not
        // keep the remaining definitions from being checked.
        EXPECT_EQ(MsgDefValidate(defs[i].fields, defs[i].count, fieldLimit),
                  row->second.recordBytes + row->second.repeatBytes)
            << what << " " << id;
    }
}

// The ids from `first` to `last` but `gaps`.
std::multiset<uint32_t> IdsBut(uint32_t first, uint32_t last, std::set<uint32_t> gaps) {
    // A multiset, to match what the test collects: an id defined twice makes the two sides
    // unequal, which a plain set would hide.
    std::multiset<uint32_t> ids;
    // Both ends are included. `last` must stay below the largest uint32_t, or the counter would
    // wrap to 0 and the loop would not end.
    for (uint32_t id = first; id <= last; ++id) {
        if (!gaps.count(id))
            ids.insert(id);
    }
    return ids;
}

}  // namespace

TEST(GameMsgCatalogueTest, EveryDefinitionHasTheFieldTokensOfTheCatalogue) {
    // The range loop keeps the returned vector alive until it ends, so `module` stays valid
    // throughout.
    for (const ModuleRows& module : Modules()) {
        const MsgTables* tables = module.tables;
        // The label is a temporary string that lives until the call returns; ExpectFieldTokens
        // must not keep the pointer.
        ExpectFieldTokens((std::string(module.name) + " send").c_str(), tables->sendDefs, tables->sendCount,
                          module.sendFields);
        ExpectFieldTokens((std::string(module.name) + " receive").c_str(), tables->recvDefs, tables->recvCount,
                          module.recvFields);
    }
}

TEST(GameMsgCatalogueTest, EveryDefinitionHasTheRecordSizeAndIdOfTheCatalogue) {
    // Collected over all modules, because an id claimed by two modules looks right in each
    // module's own table.
    std::multiset<uint32_t> sendIds;
    std::multiset<uint32_t> recvIds;
    uint32_t definitions = 0;
    for (const ModuleRows& module : Modules()) {
        const MsgTables* tables = module.tables;
        // The limits 512 and 4096 do not cap the record: send id 188 is expected to take 520 bytes
        // under a limit of 512.
        ExpectRows(module.name, tables->sendDefs, tables->sendCount, module.send, 512, &sendIds);
        ExpectRows(module.name, tables->recvDefs, tables->recvCount, module.recv, 4096, &recvIds);
        // A received message needs a handler to go to, so an empty `dispatch` is an error. Sends
        // are not asked for one.
        for (uint32_t i = 0; i < tables->recvCount; ++i)
            EXPECT_TRUE(tables->recvDefs[i].dispatch) << module.name << " " << tables->recvDefs[i].fields[0];
        // Counted from the tables themselves, independently of the ids collected.
        definitions += tables->sendCount + tables->recvCount;
    }
    // Every id once, none in the catalogue's gaps.
    EXPECT_EQ(sendIds, IdsBut(0, 191, {43, 116, 149}));
    // The modules' ranges must join without overlap: trade from 0, game commands from 10, account
    // from 15, agent from 30, character from 48, and so on to party's last, 484.
    EXPECT_EQ(recvIds, IdsBut(0, 484, {78, 84, 126, 329}));
    // Sends are 192 ids less 3 gaps, 189; receives are 485 less 4, 481; together 670. A message
    // added to the catalogue changes this total, a row array and a range or gap list above.
    EXPECT_EQ(definitions, 670u);
}

TEST(GameMsgCatalogueTest, TheTradeTablesListTheirIdsOutOfOrder) {
    const MsgTables* tables = TradeMsgGetTables();
    std::vector<uint32_t> order;
    for (uint32_t i = 0; i < tables->sendCount; ++i)
        order.push_back(tables->sendDefs[i].fields[0]);
    // Compares by position, which the lookup by id in ExpectRows does not. Sorting the trade send
    // table would pass the other tests and fail only here.
    EXPECT_EQ(order, (std::vector<uint32_t>{1, 0, 7, 2, 4, 5, 6, 3}));
}

// Depends on the start-up having filled the trade tables: if it had not, this call would be the
// first registration and no assertion would stop it.
TEST(GameMsgCatalogueTest, RegisteringAModuleTwiceIsFatal) {
    // The program's start-up has registered the whole catalogue already.
    EXPECT_ASSERTION(TradeMsgRegister(), "!dst->count");
}
