"""What a busy map sends besides its agents, for the flood (floodscene.py): chat lines on every
channel, updates of items, of the party search and of the guild's members, the mission's notices
and hints, each at its rate per second of the agent clock, slice by slice.

Chat: a line's text (92) and its print for the local player (93) on the channels in turn. Items:
the general record (349) and the details with a name (351) of a fixed set of items in turn. Party
search: a new entry (476); once as many as a search list keeps are listed, the oldest goes (478)
before it. Guild: a new member (294); likewise the oldest goes (295) once as many are listed.
Notices: the status text (430) and its flush to the interface (378). Hints: each with an id of its
own (121), so that none is taken for one already waiting."""
import collections

import worldscenes

# Per second of the agent clock.
CHAT_RATE = 200
ITEM_RATE = PARTY_RATE = GUILD_RATE = 100
NOTICE_RATE = HINT_RATE = 50

# The communication types a chat line may print on.
CHAT_CHANNELS = 15
# The items the updates name in turn: ids, model file, type and value.
FIRST_ITEM = 7000
ITEMS = 40
ITEM_MODEL = 410010
ITEM_TYPE = 2
ITEM_VALUE = 40
# How many party search entries and guild members stay listed at a time, and the ids they take.
LISTED = 32
FIRST_SEARCH_ID = 100
SEARCH_IDS = 256
SEARCH_TYPE = 1
# A hint's text (its field holds 7 characters), how long it asks to show and its icon (none).
HINT_TEXT = worldscenes.coded("Hint")
HINT_SECONDS = 4
FIRST_HINT = 1


def per_slice(rate, index, slice_ms):
    """How many of a thing sent at `rate` a second fall in slice `index`: whole over the run."""
    return rate * (index + 1) * slice_ms // 1000 - rate * index * slice_ms // 1000


class Traffic:
    """The traffic's state between slices and what it has sent."""

    def __init__(self):
        self.sent = 0  # numbers every line, record and name, so that no two are alike
        self.searches = collections.deque()
        self.members = collections.deque()
        self.counts = {"chatLines": 0, "itemUpdates": 0, "partyUpdates": 0, "guildUpdates": 0, "notices": 0,
                       "hints": 0}

    def next(self):
        self.sent += 1
        return self.sent

    def chat(self, channel):
        number = self.next()
        channel.send(92, worldscenes.coded("Line %d of the busy map" % number))
        channel.send(93, 0, number % CHAT_CHANNELS)
        self.counts["chatLines"] += 1

    def item(self, channel):
        number = self.next()
        item = FIRST_ITEM + number % ITEMS
        if number % 2:
            channel.send(349, item, ITEM_MODEL, ITEM_TYPE, 0, 0, 0, 0, 0, ITEM_VALUE + number % 7)
        else:
            channel.send(351, item, item, 1, worldscenes.coded("Ware %d" % number), [])
        self.counts["itemUpdates"] += 1

    def party(self, channel):
        number = self.next()
        if len(self.searches) == LISTED:
            channel.send(478, self.searches.popleft())
        search = FIRST_SEARCH_ID + number % SEARCH_IDS
        channel.send(476, search, 4, 2, 1 + number % 8, 0, SEARCH_TYPE, 0, "Looking for %d" % number,
                     "Leader %d" % number, 1, 2, 20, number)
        self.searches.append(search)
        self.counts["partyUpdates"] += 1

    def guild(self, channel):
        number = self.next()
        if len(self.members) == LISTED:
            channel.send(295, self.members.popleft())
        name = "Member %d" % number
        channel.send(294, name, "", "", "Joined in the flood", 0, number % 600, number, 1, number % 4)
        self.members.append(name)
        self.counts["guildUpdates"] += 1

    def notice(self, channel):
        channel.send(430, worldscenes.coded("Notice %d" % self.next()))
        channel.send(378)
        self.counts["notices"] += 1

    def hint(self, channel):
        channel.send(121, FIRST_HINT + self.next(), HINT_TEXT, HINT_SECONDS, 0, 0)
        self.counts["hints"] += 1

    def slice(self, channel, index, slice_ms):
        """The traffic of slice `index`."""
        for rate, send in ((CHAT_RATE, self.chat), (ITEM_RATE, self.item), (PARTY_RATE, self.party),
                           (GUILD_RATE, self.guild), (NOTICE_RATE, self.notice), (HINT_RATE, self.hint)):
            for _ in range(per_slice(rate, index, slice_ms)):
                send(channel)

    def clear(self, channel):
        """Takes every search entry and guild member the traffic listed off again."""
        while self.searches:
            channel.send(478, self.searches.popleft())
        while self.members:
            channel.send(295, self.members.popleft())
