"""Scenes the loopback game server plays to a player who stays in the world, each when the road
asks for it: the road makes a file named after the scene in the cue folder, and the stay
(worldstay.py) sends that scene's messages once. Each scene records what it made ("scene" events),
so that the road can tell what the program's answers must name.

  party   the player leads a party of one in the outpost, where two other parties have posted
          search entries (of the outpost's district and language, so that no filter hides them).
  party-invite  two other parties, each led by one of the hub's players' characters, invite the
          player's party.
  guild   the player is an officer of a guild of level 40, which may have a guild hall, and
          carries gold enough for an invitation.
  map     the player may travel to an outpost beside the one the player stands in, so that the
          world map shows its location tag.
  merchant  a named merchant beside the player, who carries gold, offers goods to buy and to take
          what the player sells.
  registrar the merchant, its window open, offers to register a guild as well.
  npc, npc-close, npc-link  a named character beside the player speaks to the player and offers
          its answers, each time in a dialog of its own (each dialog takes one answer).
  hub-targets  two other players' characters ahead of the player, to target with keys.
  hub-game-master, hub-player  the player's flags of a game master, then of a player again.
  hub-trade-stranger, hub-trade-player, hub-trade-cancel  a trade request from a character
          without a player, then from one of the hub's players' characters, who then cancels it.
  stylist  the server's word that opens the stylist.
  unlock  a named trader beside the player offers to unlock skills for the account.
  dye     the player's bag holds a dye and an item it can dye, in its last two slots.
  storage  the player's storage of two bags, items in the first, and gold kept there, shown.
  storage-removal  the server takes away the storage's second item.
  storage-almost-full, storage-full, storage-carried  gold kept in storage and gold the player
          carries, as much as the road's cue says: the road brings them to their caps.

A cue file may hold the scene's keyword arguments as a JSON object; most cues are empty.
"""
import worldstay

# The player's own party, and the search entries of the other parties: id, description, leader,
# party size and order word. The window lists the entries of a type by rising order word, so the
# first of them is the one it selects when it opens.
OWN_PARTY = 3
SEARCH_ENTRIES = [(21, "Hunting drakes", "Aster Vale", 2, 1), (22, "Anyone welcome", "Bryn Holt", 3, 2)]
SEARCH_TYPE = 1
# Where the travel scripts' map information puts the outpost: district 4 of language 2.
DISTRICT = 4
LANGUAGE = 2
# The leaders' professions and level.
LEADER_PROFESSIONS = (1, 2)
LEADER_LEVEL = 20


def party(events, channel, number, player):
    """The player's party of one, led by the player, then the other parties' search entries."""
    channel.send(465, OWN_PARTY)
    channel.send(458, OWN_PARTY, player, 0)
    channel.send(466, OWN_PARTY)
    channel.send(433, OWN_PARTY, 1)
    for search_id, description, leader, size, order in SEARCH_ENTRIES:
        channel.send(476, search_id, DISTRICT, LANGUAGE, size, 0, SEARCH_TYPE, 0, description, leader,
                     *LEADER_PROFESSIONS, LEADER_LEVEL, order)
    events.add(conn=number, server="game", scene="party", searchEntries=[entry[0] for entry in SEARCH_ENTRIES],
               player=player)


# The parties that invite the player's: id and leader, one of the hub's players (HUB_TARGETS, whose
# records name them), by their index there.
INVITING_PARTIES = [(5, 1), (6, 0)]


def party_invite(events, channel, number, player):
    """Each inviting party, its leader its one player, then its invitation of the player's party."""
    for party_id, target in INVITING_PARTIES:
        channel.send(465, party_id)
        channel.send(458, party_id, HUB_TARGETS[target][1], 0)
        channel.send(466, party_id)
        channel.send(452, party_id)
    events.add(conn=number, server="game", scene="party-invite", parties=[party for party, _ in INVITING_PARTIES],
               leaders=[HUB_TARGETS[target][2] for _, target in INVITING_PARTIES])


# The player's guild: its index, key, name and tag, its level (from 40 it has a guild hall), the
# player's rank in it (4: an officer, who may invite) and the gold the player carries (an
# invitation costs 100). The key is also the player's guild data, which a journey to the hall
# names.
GUILD_INDEX = 1
GUILD_KEY = b"RoadWardensGuild"
GUILD_NAME = "Road Wardens"
GUILD_TAG = "RW"
GUILD_LEVEL = 40
OFFICER_RANK = 4
# The guild's emblem (five bytes, a 16-bit value, a byte), no faction (4) and no points.
GUILD_EMBLEM = (0, 0, 0, 0, 0, 0, 0)
NO_FACTION = 4
GOLD = 1000


def guild(events, channel, number, player):
    """The player's inventory (its owner the player) with its gold, then the guild's record, the
    player as its officer, and the guild client's word that it is ready."""
    channel.send(323, player, 0)
    channel.send(319, player, GOLD)
    channel.send(287, GUILD_INDEX, GUILD_KEY, GUILD_NAME, GUILD_TAG, GUILD_LEVEL, *GUILD_EMBLEM, NO_FACTION, 0, 0)
    channel.send(279, GUILD_INDEX, GUILD_KEY, OFFICER_RANK)
    channel.send(283)
    events.add(conn=number, server="game", scene="guild", guildKey=GUILD_KEY.hex(), name=GUILD_NAME, gold=GOLD)


# The outpost next to the travel scripts' map 300 on the world map (the generated map table puts
# map 301 of the same world 65 units away).
NEIGHBOUR_MAP = 301


def world_map(events, channel, number, player):
    """The locations the player may travel to (249: the bits by map, 32 a word): that outpost's
    alone. The message of a single new location (250) would also celebrate it on the screen."""
    words = [0] * (NEIGHBOUR_MAP // 32 + 1)
    words[NEIGHBOUR_MAP // 32] = 1 << NEIGHBOUR_MAP % 32
    channel.send(249, words)
    events.add(conn=number, server="game", scene="map", mission=NEIGHBOUR_MAP)


# The merchant: a character of a player of its own beside the player, named by the agent name
# message; the gold the player carries for it. Its one good: item, model file (scripts/run makes
# it, a model whose interface picture is the road's art 183501), type, value and name. The
# merchant's price list multiplies the value by 1.5, and a merchant sells at twice the multiplied
# value.
MERCHANT_AGENT = 6
MERCHANT_PLAYER = 13
MERCHANT_NAME = "Hesk Marrow"
MERCHANT_POINT = (101.0, 2.0)
MERCHANT_GOLD = 500
GOOD = 901
GOOD_MODEL = 410010
GOOD_TYPE = 2
GOOD_VALUE = 40
GOOD_NAME = "Ember Lantern"
PRICE_MULTIPLIER = 1.5
# The offers' kinds: buy (a price list) and sell (a value).
OFFER_BUY = 1
OFFER_SELL = 11


def coded(text):
    """`text` as a coded literal, as names travel."""
    return "\u0108\u0107" + text + "\u0001"


def merchant(events, channel, number, player):
    """The player's inventory and gold, the merchant standing beside the player with its name, the
    good described, then the dialogue: the merchant speaks, offers the good at its price list (a
    new transaction: the window opens) and offers to buy, a second tab of the same window."""
    channel.send(323, player, 0)
    channel.send(319, player, MERCHANT_GOLD)
    worldstay.appear(channel, MERCHANT_PLAYER, MERCHANT_AGENT, MERCHANT_POINT)
    channel.send(154, MERCHANT_AGENT, coded(MERCHANT_NAME))
    channel.send(349, GOOD, GOOD_MODEL, GOOD_TYPE, 0, 0, 0, 0, 0, GOOD_VALUE)
    channel.send(351, GOOD, GOOD, 1, coded(GOOD_NAME), [])
    channel.send(195, MERCHANT_AGENT)
    channel.send(131, [GOOD])
    channel.send(201, OFFER_BUY, worldstay.float_bits(PRICE_MULTIPLIER))
    channel.send(194, OFFER_SELL, 0)
    events.add(conn=number, server="game", scene="merchant", vendor=MERCHANT_NAME, good=GOOD, goodName=GOOD_NAME,
               price=round(2 * GOOD_VALUE * PRICE_MULTIPLIER), tabs=["Buy", "Sell"], gold=MERCHANT_GOLD)


# The merchant's second service: to register a guild (kind 8) at a price, which makes the window
# big.
OFFER_GUILD_REGISTER = 8
GUILD_REGISTER_PRICE = 100


def registrar(events, channel, number, player):
    """The merchant of the merchant scene, whose window is open, offers to register a guild as well:
    one more offer of the same transaction."""
    channel.send(194, OFFER_GUILD_REGISTER, GUILD_REGISTER_PRICE)
    events.add(conn=number, server="game", scene="registrar", kind=OFFER_GUILD_REGISTER,
               tabs=["Buy", "Sell", "Guild"])


SCENES = {"party": party, "guild": guild, "map": world_map, "merchant": merchant, "registrar": registrar}
# The player's carried bag and what it holds: the bag item and an item in the bag's first slot,
# each with its archive file (tools/uiart/uiart.txt: pictures, not models, so that both show the
# icon of models without one), and the gold the equipment panel shows as
# platinum (thousands) and gold. The bag is a basic bag (kind 1) in the first bag slot, of twelve
# slots, which the bag panel lays out in rows of five.
INVENTORY_BAG_ITEM, INVENTORY_ITEM = 1, 2
INVENTORY_BAG, INVENTORY_BAG_SLOT, INVENTORY_BAG_KIND, INVENTORY_BAG_SLOTS = 10, 0, 1, 12
INVENTORY_ITEM_SLOT = 0
INVENTORY_BAG_FILE, INVENTORY_ITEM_FILE = 410001, 410002
INVENTORY_GOLD = 12345
# Item types: a bag, a plain item and a weapon the hands hold; the base name is the coded text of
# string 0.
ITEM_TYPE_BAG, ITEM_TYPE_PLAIN, ITEM_TYPE_WEAPON = 3, 11, 2
ITEM_BASE_NAME = chr(0x100)


def carry_item(channel, item, file_id, item_type):
    """An item the game server describes: its general record (model file, type, no material,
    colour or formula, no flags) and its details (definition, one of it, its base name, no
    modifiers)."""
    channel.send(349, item, file_id, item_type, 0, 0, 0, 0, 0, 0)
    channel.send(351, item, item, 1, ITEM_BASE_NAME, [])


def inventory(events, channel, number, player):
    """The player's inventory (its owner the player), the bag in its bag slot, the item (a weapon,
    which the weapon bar takes) in the bag's first slot, and the gold."""
    channel.send(323, player, 0)
    carry_item(channel, INVENTORY_BAG_ITEM, INVENTORY_BAG_FILE, ITEM_TYPE_BAG)
    carry_item(channel, INVENTORY_ITEM, INVENTORY_ITEM_FILE, ITEM_TYPE_WEAPON)
    channel.send(318, player, INVENTORY_BAG_KIND, INVENTORY_BAG_SLOT, INVENTORY_BAG, INVENTORY_BAG_SLOTS,
                 INVENTORY_BAG_ITEM)
    channel.send(317, player, INVENTORY_ITEM, INVENTORY_BAG, INVENTORY_ITEM_SLOT)
    channel.send(319, player, INVENTORY_GOLD)
    events.add(conn=number, server="game", scene="inventory", gold=INVENTORY_GOLD, slots=INVENTORY_BAG_SLOTS,
               bag=INVENTORY_BAG, item=INVENTORY_ITEM, itemSlot=INVENTORY_ITEM_SLOT)


SCENES["inventory"] = inventory


# The character who speaks to the player: a character agent of a player of its own beside the
# player, named by the agent name message. What it says (one text fragment of at most 121
# characters) and the answers it offers, in the order the dialog lists them: type (the row's look;
# 15 the close answer's, 28 a web page's), label, value (the answer sent back; 128 closes the dialog
# without one) and extra (the web page's id: 60 is past the pages the program knows, so that the
# answer goes at once instead of after the question whether to open the page).
SPEAKER_AGENT = 7
SPEAKER_PLAYER = 14
SPEAKER_NAME = "Oda Fernwick"
SPEAKER_POINT = (99.0, 2.0)
SPEAKER_TEXT = "Well met on the road, traveller. What would you ask of me?"
ANSWERS = [(1, "Tell me more", 11, 0), (2, "Show me the way", 12, 0), (28, "Read the chronicle", 21, 60),
           (15, "Goodbye", 128, 0)]


def npc_dialog(name):
    """The scene `name`: the speaker stands beside the player with its name, then its text (127)
    and its word that it speaks to the player (128), which opens the dialog (and closes an earlier
    one), then each answer it offers (125)."""

    def scene(events, channel, number, player):
        worldstay.appear(channel, SPEAKER_PLAYER, SPEAKER_AGENT, SPEAKER_POINT)
        channel.send(154, SPEAKER_AGENT, coded(SPEAKER_NAME))
        channel.send(127, coded(SPEAKER_TEXT))
        channel.send(128, SPEAKER_AGENT)
        for answer_type, label, value, extra in ANSWERS:
            channel.send(125, answer_type, coded(label), value, extra)
        events.add(conn=number, server="game", scene=name, speaker=SPEAKER_NAME,
                   answers=[answer[2] for answer in ANSWERS])

    return scene


for dialog in ("npc", "npc-close", "npc-link"):
    SCENES[dialog] = npc_dialog(dialog)


# The in-game view's scenes. Two players' characters ahead of the player, where the player stands
# after the road's step forward, for the target keys: agent, player, name and point. A character
# without a player (a monster's class, of no record) asks for a trade, then the first of the two.
HUB_TARGETS = [(31, 31, "Harlan Moss", (420.0, -80.0)), (32, 32, "Edda Quill", (420.0, 80.0))]
# The player's flags of a game master, and of a player again.
GAME_MASTER_FLAGS, PLAYER_FLAGS = 4, 0
HUB_STRANGER_AGENT = 33
HUB_STRANGER_POINT = (420.0, 200.0)
MONSTER_CLASS_BASE = 0x20000000


def hub_targets(events, channel, number, player):
    """The two characters, each with its player's record and its name, both as names travel."""
    for agent, owner, name, point in HUB_TARGETS:
        worldstay.appear(channel, owner, agent, point)
        channel.send(88, owner, agent, 0, 0, 0, 0, coded(name))
        channel.send(154, agent, coded(name))
    events.add(conn=number, server="game", scene="hub-targets", agents=[target[0] for target in HUB_TARGETS],
               names=[target[2] for target in HUB_TARGETS])


def hub_game_master(events, channel, number, player):
    """The player's flags of a game master (365), then a query of the frame time (12): the client
    answers it (9) in order, so its answer says that the flags have arrived."""
    channel.send(365, GAME_MASTER_FLAGS)
    channel.send(12)
    events.add(conn=number, server="game", scene="hub-game-master", flags=GAME_MASTER_FLAGS)


def hub_player(events, channel, number, player):
    channel.send(365, PLAYER_FLAGS)
    events.add(conn=number, server="game", scene="hub-player", flags=PLAYER_FLAGS)


def hub_trade_stranger(events, channel, number, player):
    """The character without a player asks the player for a trade (0)."""
    worldstay.appear(channel, 0, HUB_STRANGER_AGENT, HUB_STRANGER_POINT, class_word=MONSTER_CLASS_BASE)
    channel.send(0, HUB_STRANGER_AGENT)
    events.add(conn=number, server="game", scene="hub-trade-stranger", agent=HUB_STRANGER_AGENT)


def hub_trade_player(events, channel, number, player):
    """The first of the two players' characters asks the player for a trade (0)."""
    agent, owner, name, _ = HUB_TARGETS[0]
    channel.send(0, agent)
    events.add(conn=number, server="game", scene="hub-trade-player", agent=agent, player=owner, name=name)


# The trade answer of a partner who cancels.
TRADE_CANCELLED = 2


def hub_trade_cancel(events, channel, number, player):
    """The trade partner cancels the trade (1)."""
    channel.send(1, TRADE_CANCELLED)
    events.add(conn=number, server="game", scene="hub-trade-cancel")


SCENES["party-invite"] = party_invite
SCENES.update({"hub-targets": hub_targets, "hub-game-master": hub_game_master, "hub-player": hub_player,
               "hub-trade-stranger": hub_trade_stranger, "hub-trade-player": hub_trade_player,
               "hub-trade-cancel": hub_trade_cancel})


# The player's storage: two storage bags (kind 4) in the first two of its bag slots (7 to 20), of
# ten slots each, an item in each of the first bag's first two slots, and the gold kept there; the
# player carries some gold as well. Then the server's word that opens the storage window (130, kind
# 0), without its material page (flag 1). The road drops the first item on the storage tabs and
# drags the second while the server takes it away.
STORAGE_BAG_KIND, STORAGE_BAG_SLOTS = 4, 10
STORAGE_BAGS = [(20, 7), (21, 8)]
STORAGE_ITEM, STORAGE_TAKEN_ITEM = 3, 4
STORAGE_GOLD = 5000
STORAGE_CARRIED_GOLD = 2000
STORAGE_WINDOW = 0


def storage(events, channel, number, player):
    """The storage's bags, items and gold, the gold the player carries, and the storage window."""
    channel.send(323, player, 0)
    first_bag = STORAGE_BAGS[0][0]
    for bag, bag_slot in STORAGE_BAGS:
        channel.send(318, player, STORAGE_BAG_KIND, bag_slot, bag, STORAGE_BAG_SLOTS, 0)
    for slot, item in enumerate((STORAGE_ITEM, STORAGE_TAKEN_ITEM)):
        carry_item(channel, item, INVENTORY_ITEM_FILE, ITEM_TYPE_PLAIN)
        channel.send(317, player, item, first_bag, slot)
    channel.send(320, player, STORAGE_GOLD)
    channel.send(319, player, STORAGE_CARRIED_GOLD)
    channel.send(130, 0, STORAGE_WINDOW, 0)
    events.add(conn=number, server="game", scene="storage", bags=[bag for bag, _ in STORAGE_BAGS],
               item=STORAGE_ITEM, takenItem=STORAGE_TAKEN_ITEM, stored=STORAGE_GOLD, gold=STORAGE_CARRIED_GOLD)


def storage_removal(events, channel, number, player):
    """The server takes the storage's second item out of the player's inventory."""
    channel.send(332, player, STORAGE_TAKEN_ITEM)
    events.add(conn=number, server="game", scene="storage-removal", item=STORAGE_TAKEN_ITEM)


def storage_stored(name):
    """The scene `name`: `gold` more kept in storage; the road knows what the storage holds, as the
    server has not acted on the program's gold moves."""

    def scene(events, channel, number, player, gold):
        channel.send(320, player, gold)
        events.add(conn=number, server="game", scene=name, stored=gold)

    return scene


def storage_carried(events, channel, number, player, gold):
    """`gold` more for the player to carry: the road knows what the scenes before gave."""
    channel.send(319, player, gold)
    events.add(conn=number, server="game", scene="storage-carried", gold=gold)


SCENES.update({"storage": storage, "storage-removal": storage_removal, "storage-carried": storage_carried})
for stored in ("storage-almost-full", "storage-full"):
    SCENES[stored] = storage_stored(stored)


# The server's word that opens a window (130) of the stylist's kind.
STYLIST_WINDOW = 3


def stylist(events, channel, number, player):
    channel.send(130, 0, STYLIST_WINDOW, 0)
    events.add(conn=number, server="game", scene="stylist")


SCENES["stylist"] = stylist


# The skill unlock trader: a character of a player of its own beside the player, with its name, and
# the offer's kind (the skill unlock page).
UNLOCK_AGENT = 7
UNLOCK_PLAYER = 14
UNLOCK_NAME = "Ilse Varro"
UNLOCK_POINT = (101.0, -2.0)
OFFER_UNLOCK_SKILL = 16


def unlock(events, channel, number, player):
    """The trader stands beside the player, speaks (a new transaction: the window opens) and offers
    the skill unlock page."""
    worldstay.appear(channel, UNLOCK_PLAYER, UNLOCK_AGENT, UNLOCK_POINT)
    channel.send(154, UNLOCK_AGENT, coded(UNLOCK_NAME))
    channel.send(195, UNLOCK_AGENT)
    channel.send(194, OFFER_UNLOCK_SKILL, 0)
    events.add(conn=number, server="game", scene="unlock", vendor=UNLOCK_NAME, kind=OFFER_UNLOCK_SKILL)


SCENES["unlock"] = unlock


# The dye and the item it dyes, in the inventory scene's bag's last two slots: the dye (type 10,
# usable, its colour code the value of its dye modifier, id 590 in the modifier word's bits 20 to
# 29) first, then an item of a type worn in an equipment slot.
DYE_ITEM, DYED_ITEM = 40, 41
DYE_TYPE, DYED_TYPE = 10, 4
DYE_COLOR = 3
DYE_MODIFIER = 590 << 20 | DYE_COLOR
ITEM_FLAG_USABLE = 0x1000000


def dye(events, channel, number, player):
    """The player's inventory and bag (as the inventory scene gives them), then the two items."""
    channel.send(323, player, 0)
    carry_item(channel, INVENTORY_BAG_ITEM, INVENTORY_BAG_FILE, ITEM_TYPE_BAG)
    channel.send(318, player, INVENTORY_BAG_KIND, INVENTORY_BAG_SLOT, INVENTORY_BAG, INVENTORY_BAG_SLOTS,
                 INVENTORY_BAG_ITEM)
    channel.send(349, DYE_ITEM, INVENTORY_ITEM_FILE, DYE_TYPE, 0, 0, 0, 0, ITEM_FLAG_USABLE, 0)
    channel.send(351, DYE_ITEM, DYE_ITEM, 1, ITEM_BASE_NAME, [(DYE_MODIFIER,)])
    carry_item(channel, DYED_ITEM, INVENTORY_ITEM_FILE, DYED_TYPE)
    for slot, item in enumerate((DYE_ITEM, DYED_ITEM), INVENTORY_BAG_SLOTS - 2):
        channel.send(317, player, item, INVENTORY_BAG, slot)
    events.add(conn=number, server="game", scene="dye", dye=DYE_ITEM, item=DYED_ITEM)


SCENES["dye"] = dye
