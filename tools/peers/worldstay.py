"""The player's stay in the world on the loopback game server, once the client has taken its map
(0x8E): the player's agent where the map load put the player (agent message 32, the owner key
naming the player's class word), its player record (88), the control of it (34 with bits 3: reset
and become controlled, so that the character client makes it the controlled character and the
Game frame makes the view), what the heads-up display shows of it (its energy and health, its skill
bar, a buff) and the mission clock (383), then the agent clock (30) four times a second. It records whatever the client sends
(movement requests 59, 60, 62, 69 and 70, chat lines 98, the compass's drawings 41), with the second
of the stay it arrived in, until the client leaves or `seconds` have passed, and plays the scenes of
worldscenes.py that the road cues."""
import json
import os
import select
import struct
import time

import worldscenes

# A character agent (the agent definition of characters) whose owner key is the class word of
# player `player`.
CHARACTER_DEFINITION = 1
PLAYER_CLASS_BASE = 0x30000000
# Control bits of the agent notice: reset the character's state, make it the controlled one.
CONTROL_RESET_AND_CONTROL = 3
CLOCK_INTERVAL = 0.25
MAX_SPEED = 288.0
BOUNDING_RADIUS = 30.0
# The agent's energy and health: value types of their maxima (158) and of their fractions (161),
# the maxima and the fractions.
ENERGY_MAX_TYPE, HEALTH_MAX_TYPE = 41, 42
ENERGY_FRACTION_TYPE, HEALTH_FRACTION_TYPE = 33, 34
ENERGY_MAX, HEALTH_MAX = 25, 480
ENERGY_FRACTION, HEALTH_FRACTION = 0.8, 0.9
# The skills of its bar (217: skills, their copies, and the bar made anew), and a buff of another
# skill on it for a minute (65: skill, value, buff id, seconds). Each skill's icon is archive file
# 327680 + its id.
SKILLS = [1, 2, 3, 4, 5, 6, 7, 8]
BUFF_SKILL, BUFF_ID, BUFF_SECONDS = 9, 1, 60.0
# The program's frames as the game server sees them: while the road's cue file "frames" stands,
# the server asks for the client's frame time (12) every 10 ms, at most for a minute after it first
# saw the cue. The client queues its answers (9) with whatever else it sends and sends the queue
# once a frame, so every frame's send arrives with an answer: the arrival times of its messages
# are its frames'.
FRAME_PROBE_CUE = "frames"
FRAME_PROBE_INTERVAL = 0.01
FRAME_PROBE_SECONDS = 60.0
# The mission clock's caption and its highlight flag.
MISSION_CLOCK_CAPTION = "Outpost time"
MISSION_CLOCK_HIGHLIGHT = 1


def float_bits(value):
    """A float field the agent message carries as a 32-bit word."""
    return struct.unpack("<I", struct.pack("<f", value))[0]


def appear(channel, player, agent, point, class_word=None):
    """Character agent `agent` of player `player` standing at `point`; with `class_word` a
    character of that class (a monster's) and no player."""
    x, y = point
    class_word = PLAYER_CLASS_BASE + player if class_word is None else class_word
    channel.send(32, agent, class_word, CHARACTER_DEFINITION, 0, [x, y], 0, [1.0, 0.0], 0, MAX_SPEED,
                 1.0, float_bits(BOUNDING_RADIUS), 0, float_bits(0.0), 0, 0, 0, 0, [0.0, 0.0], [x, y], 0, 0, [x, y], 0)


def arrive(channel, player, agent, name, point):
    """The player's agent standing at `point`, its record and its control, as the client needs
    them to show the world."""
    appear(channel, player, agent, point)
    channel.send(88, player, agent, 0, 0, 0, 0, name)
    channel.send(34, agent, CONTROL_RESET_AND_CONTROL)
    show_on_hud(channel, agent)
    start_mission_clock(channel)


def show_on_hud(channel, agent):
    """The agent's energy and health, its skill bar and a buff, as the heads-up display shows them."""
    channel.send(158, ENERGY_MAX_TYPE, agent, ENERGY_MAX)
    channel.send(158, HEALTH_MAX_TYPE, agent, HEALTH_MAX)
    channel.send(161, ENERGY_FRACTION_TYPE, agent, ENERGY_FRACTION)
    channel.send(161, HEALTH_FRACTION_TYPE, agent, HEALTH_FRACTION)
    channel.send(217, agent, SKILLS, [0] * len(SKILLS), 1)
    channel.send(65, agent, BUFF_SKILL, 0, BUFF_ID, BUFF_SECONDS)


def start_mission_clock(channel):
    """The mission clock (383: caption, flags, elapsed and limit in milliseconds), highlighted so
    that its row stands on a tooltip's border, counting up from the arrival."""
    channel.send(383, "\u0108\u0107" + MISSION_CLOCK_CAPTION + "\u0001", MISSION_CLOCK_HIGHLIGHT, 0, 0)


def cue_arguments(path):
    """What the road wrote into a cue file: the scene's keyword arguments as a JSON object; an
    empty cue gives none."""
    with open(path) as cue:
        text = cue.read().strip()
    return json.loads(text) if text else {}


def play_cued(events, channel, number, player, cues, played):
    """Plays each scene whose cue file the road has made in folder `cues` and that has not been
    played yet, with the arguments the cue holds."""
    for name, scene in worldscenes.SCENES.items():
        cue = os.path.join(cues, name)
        if name not in played and os.path.exists(cue):
            played.add(name)
            scene(events, channel, number, player, **cue_arguments(cue))


class FrameProbe:
    """Asks for the client's frame time (12) every FRAME_PROBE_INTERVAL while the cue stands."""

    def __init__(self, cues):
        self.cue = os.path.join(cues, FRAME_PROBE_CUE) if cues else None
        self.first_seen = None
        self.next_query = 0.0

    def probing(self, now):
        if not self.cue or not os.path.exists(self.cue):
            return False
        if self.first_seen is None:
            self.first_seen = now
        return now - self.first_seen < FRAME_PROBE_SECONDS

    def wait(self, now, longest):
        """How long the stay may wait for the client before the next query is due."""
        return min(longest, max(self.next_query - now, 0.0)) if self.probing(now) else longest

    def query(self, channel, now):
        if self.probing(now) and now >= self.next_query:
            channel.send(12)
            self.next_query = now + FRAME_PROBE_INTERVAL


def stay(events, channel, number, player, seconds, cues=None):
    """Keeps the agent clock going, records the client's messages and, with a cue folder, plays
    the scenes cued there for `player` and probes the client's frames while the road asks."""
    start = time.monotonic()
    told_ms = 0
    played = set()
    probe = FrameProbe(cues)
    while time.monotonic() - start < seconds:
        if cues:
            play_cued(events, channel, number, player, cues, played)
        probe.query(channel, time.monotonic())
        readable, _, _ = select.select([channel.connection], [], [], probe.wait(time.monotonic(), CLOCK_INTERVAL))
        if readable:
            # When it arrived, in seconds of the stay, the same for all that one read brought: the
            # compass's drawings come at a pace, and the program's sends at its frames.
            arrived = round(time.monotonic() - start, 3)
            for message_id, values in channel.receive():
                events.add(conn=number, server="game", msg=message_id, values=values, t=arrived)
        # The elapsed time in whole milliseconds, none lost to rounding from one tick to the next.
        now_ms = int((time.monotonic() - start) * 1000)
        if now_ms - told_ms >= CLOCK_INTERVAL * 1000:
            channel.send(30, now_ms - told_ms)
            told_ms = now_ms
