#!/usr/bin/env python3
"""A real Icecast server on 127.0.0.1, fed by ezstream, for the audio engine's network stream test.

In --dir it makes a short MP3 (sox and lame), writes the icecast2 and ezstream configurations on
free loopback ports and starts both programs as this user (under root icecast2 is told to drop to
nobody, so its configuration and logs go to a folder of their own that nobody can reach, whatever
the folders above --dir allow; its error log is copied into --dir at the end). ezstream reads the MP3 from a pipe that stays open for --hold seconds, so the mount stays
live after the audio has gone; icecast2 keeps the whole stream for every new listener (its burst
is larger than the stream) and puts a metadata block after every --metaint bytes. Once the mount
is live the title "Alpha Artist - Beta Title" is set through icecast2's admin interface before the
audio flows; when all of it is queued, curl
listens as a Shoutcast client would (asking for metadata) into "capture" with the headers in
"headers", and "port" is written: the test's own listener connects then. When the source ends,
icecast2 closes its listeners; "done" is written and everything ends. Logs go to "log".
"""
import argparse
import os
import shutil
import socket
import subprocess
import tempfile
import time

from peerkit import write_file

MOUNT = "/live.mp3"
SOURCE_PASSWORD = "source-pw"
ADMIN_PASSWORD = "admin-pw"


def free_port():
    probe = socket.socket()
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
    probe.close()
    return port


def icecast_config(directory, port, metaint):
    owner = ""
    if os.getuid() == 0:
        owner = "<changeowner><user>nobody</user><group>nogroup</group></changeowner>"
    return f"""<icecast>
  <location>loopback</location><admin>test@localhost</admin><hostname>127.0.0.1</hostname>
  <limits><clients>10</clients><sources>2</sources><queue-size>4194304</queue-size>
    <client-timeout>5</client-timeout><header-timeout>5</header-timeout><source-timeout>5</source-timeout>
    <burst-on-connect>1</burst-on-connect><burst-size>4194304</burst-size></limits>
  <authentication><source-password>{SOURCE_PASSWORD}</source-password>
    <admin-user>admin</admin-user><admin-password>{ADMIN_PASSWORD}</admin-password></authentication>
  <listen-socket><port>{port}</port><bind-address>127.0.0.1</bind-address></listen-socket>
  <mount type="normal"><mount-name>{MOUNT}</mount-name><mp3-metadata-interval>{metaint}</mp3-metadata-interval>
    <burst-size>4194304</burst-size></mount>
  <fileserve>0</fileserve>
  <paths><basedir>{directory}</basedir><logdir>{directory}</logdir>
    <webroot>/usr/share/icecast2/web</webroot><adminroot>/usr/share/icecast2/admin</adminroot></paths>
  <logging><errorlog>icecast-error.log</errorlog><accesslog>icecast-access.log</accesslog>
    <loglevel>3</loglevel></logging>
  <security><chroot>0</chroot>{owner}</security>
</icecast>
"""


def ezstream_config(port):
    return f"""<ezstream>
  <servers><server><protocol>HTTP</protocol><hostname>127.0.0.1</hostname><port>{port}</port>
    <password>{SOURCE_PASSWORD}</password><reconnect_attempts>1</reconnect_attempts></server></servers>
  <streams><stream><mountpoint>{MOUNT}</mountpoint><public>No</public><format>MP3</format>
    <stream_name>Loopback Test</stream_name><stream_genre>Tone</stream_genre></stream></streams>
  <intakes><intake><type>stdin</type><stream_once>Yes</stream_once></intake></intakes>
  <metadata><no_updates>Yes</no_updates></metadata>
</ezstream>
"""


def run(command, log, **options):
    return subprocess.run(command, stdout=log, stderr=log, **options)


def mount_live(port):
    """Whether a listener of the mount gets an answer of 200."""
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=1) as probe:
            probe.sendall(b"GET " + MOUNT.encode() + b" HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n")
            return probe.recv(64).split(b"\r\n")[0].split(b" ")[1:2] == [b"200"]
    except (OSError, IndexError):
        return False


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--seconds", type=float, default=1.5, help="length of the tone")
    parser.add_argument("--hold", type=float, default=4.0,
                        help="seconds the source stays after the audio (more than --seconds + 1)")
    parser.add_argument("--metaint", type=int, default=4096)
    args = parser.parse_args()
    directory = os.path.abspath(args.dir)
    server_dir = tempfile.mkdtemp(prefix="icecastpeer-")
    os.chmod(server_dir, 0o777)
    log = open(os.path.join(directory, "log"), "a")
    processes = []
    try:
        tone = os.path.join(directory, "tone.wav")
        mp3 = os.path.join(directory, "tone.mp3")
        run(["sox", "-D", "-n", "-r", "44100", "-c", "2", "-b", "16", tone, "synth", str(args.seconds),
             "sine", "440", "sine", "660"], log, check=True)
        run(["lame", "--quiet", "-b", "320", tone, mp3], log, check=True)
        port = free_port()
        with open(os.path.join(server_dir, "icecast.xml"), "w") as out:
            out.write(icecast_config(server_dir, port, args.metaint))
        with open(os.path.join(directory, "ezstream.xml"), "w") as out:
            out.write(ezstream_config(port))
        os.chmod(os.path.join(directory, "ezstream.xml"), 0o600)
        processes.append(subprocess.Popen(["icecast2", "-c", os.path.join(server_dir, "icecast.xml")],
                                          stdout=log, stderr=log))
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            try:
                socket.create_connection(("127.0.0.1", port), timeout=1).close()
                break
            except OSError:
                time.sleep(0.05)
        # The audio waits for the title, so that every block of it comes after the title was set.
        go = os.path.join(directory, "go")
        feeder = subprocess.Popen(["sh", "-c", 'while [ ! -e "$3" ]; do sleep 0.05; done; cat "$1"; sleep "$2"',
                                   "feed", mp3, str(args.hold), go],
                                  stdout=subprocess.PIPE, stderr=log)
        processes.append(feeder)
        source = subprocess.Popen(["ezstream", "-c", os.path.join(directory, "ezstream.xml")], stdin=feeder.stdout,
                                  stdout=log, stderr=log)
        feeder.stdout.close()
        processes.append(source)
        while time.monotonic() < deadline and not mount_live(port):
            time.sleep(0.05)
        run(["curl", "-s", "-u", "admin:" + ADMIN_PASSWORD,
             "http://127.0.0.1:%d/admin/metadata?mount=%s&mode=updinfo&song=Alpha%%20Artist%%20-%%20Beta%%20Title"
             % (port, MOUNT)], log)
        open(go, "w").close()
        # The whole tone is in icecast2's queue before anyone listens (ezstream sends it within its
        # length): every listener gets it all. The source stays for --hold seconds after sending,
        # which must outlast this wait and the listeners' connects.
        time.sleep(args.seconds + 0.5)
        capture = subprocess.Popen(["curl", "-s", "-H", "Icy-MetaData: 1", "-D",
                                    os.path.join(directory, "headers"), "-o", os.path.join(directory, "capture"),
                                    "--max-time", str(args.hold + 10), "http://127.0.0.1:%d%s" % (port, MOUNT)],
                                   stdout=log, stderr=log)
        processes.append(capture)
        write_file(directory, "port", str(port))
        source.wait(timeout=args.seconds + args.hold + 20)
        capture.wait(timeout=20)
        write_file(directory, "done", "")
    finally:
        for process in reversed(processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
        log.close()
        error_log = os.path.join(server_dir, "icecast-error.log")
        if os.path.exists(error_log):
            shutil.copy(error_log, os.path.join(directory, "icecast-error.log"))
        shutil.rmtree(server_dir, ignore_errors=True)


if __name__ == "__main__":
    main()
