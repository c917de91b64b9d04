"""A busy map for the game server to flood a client with (loginpeer.py --game-script flood): over
ten minutes of the agent clock, 1,000 monster characters appear in waves, walk, change speed and
are removed; some appear twice or are removed twice, and the gone ones still get moves and speed
changes. Beside them goes the rest of a busy map's traffic (floodtraffic.py): chat, item, party
and guild updates, notices and hints. The flood goes in slices of the agent clock (30); after each slice the server asks
for the client's frame time (12) and sends the next slice only once the client has answered (9), so
that the client's frames pace the flood, not the wall clock. Before it a warm-up wave (as many agents
as the flood keeps at a time appear, walk and go, with the traffic of as many slices) brings the client to the size a busy map gives
it, and the server says so with the text {1, 2, "flood", "warm"} (14); at the end every agent is
gone, so are the traffic's search entries and guild members, and the server records what it sent
(a "scene" event) and then sends the text {1, 2, "flood", "done"}."""
import struct

import floodtraffic

SLICE_MS = 250
SLICES = 2400  # ten minutes
AGENTS = 1000
FIRST_AGENT = 1000
# The agents appear one by one over the first 400 seconds (1,600 slices) and each lives two
# minutes: about 300 at a time.
APPEARING_SLICES = 1600
LIFE_SLICES = 480
# Every slice this many of the living agents get a new point to walk to (500 a second), and this
# many a new speed (100 a second).
MOVES_PER_SLICE = 125
SPEEDS_PER_SLICE = 25
# Every so many agents one appears twice, one is removed twice, and one gets a move and a speed
# change after it is gone.
TWICE_EVERY = 50
# A monster's class word (no player), of the character agent definition.
MONSTER_CLASS_BASE = 0x20000000
CHARACTER_DEFINITION = 1
MAX_SPEED = 288.0
BOUNDING_RADIUS = 30.0
# Where they walk: the test map's square outside its hole (0..300, hole 100..200), a band along
# each side.
LANES = [(20.0, 280.0, 20.0, 80.0), (20.0, 280.0, 220.0, 280.0)]
# The speed factors the move speed message takes (43: agent, factor, its kind).
SPEED_FACTORS = [0.5, 0.75, 1.0]
SPEED_KIND = 3
FRAME_QUERY, FRAME_ANSWER = 12, 9
# The warm-up wave: its agents (ids below the flood's) and the slices they stay.
WARM_UP_AGENTS = 300
WARM_UP_SLICES = 12


def float_bits(value):
    return struct.unpack("<I", struct.pack("<f", value))[0]


def point(agent, step):
    """A point in a lane, different for every agent and step, the same on every run."""
    x0, x1, y0, y1 = LANES[(agent + step) % len(LANES)]
    turn = (agent * 7919 + step * 104729) % 1000 / 1000.0
    return [x0 + (x1 - x0) * turn, y0 + (y1 - y0) * ((agent * 31 + step) % 100 / 100.0)]


def appear(channel, agent):
    x, y = point(agent, 0)
    channel.send(32, agent, MONSTER_CLASS_BASE + agent % 64, CHARACTER_DEFINITION, 0, [x, y], 0, [1.0, 0.0], 0,
                 MAX_SPEED, 1.0, float_bits(BOUNDING_RADIUS), 0, float_bits(0.0), 0, 0, 0, 0, [0.0, 0.0], [x, y], 0, 0,
                 [x, y], 0)


def walk(channel, agent, step):
    channel.send(41, agent, point(agent, step), 0, 0)


def slice_messages(channel, index, living, gone, counts):
    """The messages of slice `index`: its clock, the agents it makes and removes, their walks and
    speeds, and those for agents already gone."""
    channel.send(30, SLICE_MS)
    if index < APPEARING_SLICES:
        for number in range(index * AGENTS // APPEARING_SLICES, (index + 1) * AGENTS // APPEARING_SLICES):
            agent = FIRST_AGENT + number
            appear(channel, agent)
            counts["created"] += 1
            if agent % TWICE_EVERY == 0:
                appear(channel, agent)
                counts["createdTwice"] += 1
            living.append((agent, index + LIFE_SLICES))
    while living and living[0][1] <= index:
        agent = living.pop(0)[0]
        channel.send(33, agent)
        counts["removed"] += 1
        if agent % TWICE_EVERY == 1:
            channel.send(33, agent)
            counts["removedTwice"] += 1
        if agent % TWICE_EVERY == 2:
            gone.append(agent)
    for n in range(min(MOVES_PER_SLICE, len(living))):
        agent = living[(index * MOVES_PER_SLICE + n) % len(living)][0]
        walk(channel, agent, index)
    for n in range(min(SPEEDS_PER_SLICE, len(living))):
        agent = living[(index * SPEEDS_PER_SLICE + n) % len(living)][0]
        channel.send(43, agent, SPEED_FACTORS[(agent + index) % len(SPEED_FACTORS)], SPEED_KIND)
    while gone:
        agent = gone.pop()
        walk(channel, agent, index)
        channel.send(43, agent, SPEED_FACTORS[0], SPEED_KIND)
        counts["toGone"] += 1


def end_slice(channel):
    """Asks for the client's frame time and waits for its answer."""
    channel.send(FRAME_QUERY)
    answered = False
    while not answered:
        for message_id, values in channel.receive():
            answered = answered or message_id == FRAME_ANSWER


def warm_up(channel, traffic):
    for agent in range(1, WARM_UP_AGENTS + 1):
        appear(channel, agent)
    for step in range(WARM_UP_SLICES):
        channel.send(30, SLICE_MS)
        for agent in range(1, WARM_UP_AGENTS + 1):
            walk(channel, agent, step)
        traffic.slice(channel, step, SLICE_MS)
        end_slice(channel)
    traffic.clear(channel)
    for agent in range(1, WARM_UP_AGENTS + 1):
        channel.send(33, agent)
    channel.send(30, SLICE_MS)
    end_slice(channel)
    channel.send(14, 1, 2, "flood", "warm")
    # The flood starts once the client has taken the text, so that what it counts from there on is
    # the flood's alone.
    end_slice(channel)


def serve(events, channel, number):
    """Plays the warm-up, then the flood slice by slice, each once the client has answered the
    frame query of the one before, then records what the client sends until it leaves."""
    counts = {"created": 0, "createdTwice": 0, "removed": 0, "removedTwice": 0, "toGone": 0}
    living, gone = [], []
    warm_up(channel, floodtraffic.Traffic())
    traffic = floodtraffic.Traffic()
    for index in range(SLICES):
        slice_messages(channel, index, living, gone, counts)
        traffic.slice(channel, index, SLICE_MS)
        end_slice(channel)
    traffic.clear(channel)
    channel.send(30, SLICE_MS)
    end_slice(channel)
    events.add(conn=number, server="game", scene="flood", **counts, **traffic.counts)
    channel.send(14, 1, 2, "flood", "done")
    while True:
        for message_id, values in channel.receive():
            events.add(conn=number, server="game", msg=message_id, values=values)
