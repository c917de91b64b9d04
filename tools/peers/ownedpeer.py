#!/usr/bin/env python3
"""Runs a loopback peer for as long as the test program that started it holds it: the test connects
to this program's owner port and keeps the connection; when the connection ends (the test ended
the peer, finished, failed or was killed: the system closes a dead program's sockets), or the peer
ends by itself, the peer and every process it started are ended.

  ownedpeer.py DIR COMMAND...

Files written into DIR: "ownerport" once listening, "group" (the peer's process group), "ended"
once the processes of that group are gone.
"""
import os
import select
import signal
import subprocess
import sys
import time

from peerkit import listen, write_file

# How often the peer's own end is looked at while nothing else happens.
POLL_SECONDS = 0.2
# How long a peer has to end on the terminate signal before it is killed.
TERMINATE_SECONDS = 5


def hold(listener, peer):
    """Waits until the owner's connection ends or the peer ends by itself."""
    owner = None
    while peer.poll() is None:
        readable, _, _ = select.select([owner or listener], [], [], POLL_SECONDS)
        if not readable:
            continue
        if owner is None:
            owner, _ = listener.accept()
            continue
        try:
            if not owner.recv(1):
                return
        except OSError:
            return


def group_alive(peer):
    peer.poll()  # reaps the peer itself: a zombie still counts as a member of its group
    try:
        os.killpg(peer.pid, 0)
    except ProcessLookupError:
        return False
    return True


def end_group(peer):
    """Ends the peer's process group: the peer and whatever it started."""
    for sent in (signal.SIGTERM, signal.SIGKILL):
        if not group_alive(peer):
            return
        os.killpg(peer.pid, sent)
        deadline = time.monotonic() + TERMINATE_SECONDS
        while group_alive(peer) and time.monotonic() < deadline:
            time.sleep(POLL_SECONDS / 4)


def main():
    directory, command = sys.argv[1], sys.argv[2:]
    listener = listen(0)
    # The peer leads a process group of its own, so that its children end with it.
    peer = subprocess.Popen(command, start_new_session=True)
    write_file(directory, "group", str(peer.pid))
    write_file(directory, "ownerport", str(listener.getsockname()[1]))
    hold(listener, peer)
    listener.close()
    end_group(peer)
    write_file(directory, "ended", "")


if __name__ == "__main__":
    main()
