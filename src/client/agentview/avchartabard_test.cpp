// A shown player's tabard: the guild's emblem wherever the player is, the team colour only on maps
// of team colours.
#include <gtest/gtest.h>

#include "client/agentview/avcharview.h"
#include "client/guild/guildcli.h"

TEST(AvCharTabardTest, TheEmblemShowsEverywhereTheTeamColourOnlyOnTeamMaps) {
    const GuildCliEmblem emblem = {{1, 2, 3, 4, 5, 6, 7}};
    struct Case {
        bool teamMap;
        uint8_t color;
        const GuildCliEmblem* emblem;
        uint8_t shownColor;
    } cases[] = {
        {false, 0, nullptr, 0}, {false, 3, nullptr, 0}, {true, 3, nullptr, 3},
        {false, 3, &emblem, 0}, {true, 3, &emblem, 3},  {true, 0, &emblem, 0},
    };
    for (const Case& c : cases) {
        CharTabard tabard = CharTabardOf(c.teamMap, c.color, c.emblem);
        EXPECT_EQ(c.emblem, tabard.emblem) << c.teamMap << " " << int(c.color);
        EXPECT_EQ(c.shownColor, tabard.color) << c.teamMap << " " << int(c.color);
    }
}
