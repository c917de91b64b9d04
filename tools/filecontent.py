#!/usr/bin/env python3
"""Writes what the loopback file server (tools/peers/filepeer.py) serves: content and its manifest.

Each file of SOURCE named by a base id in decimal ("175192") is copied into CONTENT under its file
id, the base id plus --version (so that a later run can serve a newer version under a higher id),
and the dependency manifest lists every one: a little-endian u32 0, then per file {file id,
base id, the base ids it needs ..., 0}. What a file needs comes from --deps, a text file of lines
"base: base base ...". The manifest is written under --manifest-id, the id the peer announces.

  python3 tools/filecontent.py build/run/source build/run/content --manifest-id 20481
"""
import argparse
import os
import shutil
import struct


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("source")
    parser.add_argument("content")
    parser.add_argument("--version", type=int, default=0x100000)
    parser.add_argument("--manifest-id", type=int, default=4097)
    parser.add_argument("--deps")
    args = parser.parse_args()

    needs = {}
    if args.deps:
        with open(args.deps) as lines:
            for line in lines:
                if ":" in line:
                    base, rest = line.split(":", 1)
                    needs[int(base)] = [int(dep) for dep in rest.split()]
    os.makedirs(args.content, exist_ok=True)
    manifest = struct.pack("<I", 0)
    for name in sorted(os.listdir(args.source), key=lambda n: (len(n), n)):
        if not name.isdigit():
            continue
        base = int(name)
        file_id = base + args.version
        shutil.copyfile(os.path.join(args.source, name), os.path.join(args.content, str(file_id)))
        manifest += struct.pack("<II", file_id, base)
        manifest += b"".join(struct.pack("<I", dep) for dep in needs.get(base, [])) + struct.pack("<I", 0)
    with open(os.path.join(args.content, str(args.manifest_id)), "wb") as out:
        out.write(manifest)


if __name__ == "__main__":
    main()
