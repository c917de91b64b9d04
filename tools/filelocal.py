#!/usr/bin/env python3
"""Lists the file-local names (anonymous-namespace and static functions, variables, types,
enumerators, and macros a file does not #undef) that more than one product .cpp file of a module
folder defines, by name whatever the signature, and those that a public function of another file
of the folder also names: a unity batch would make them one scope. Needs Universal Ctags.

Usage: filelocal.py FOLDER..."""
import json, re, subprocess, sys, os, collections

TYPE_KINDS = {"class", "struct", "union", "enum", "typedef"}

def is_anon_chain(scope):
    return all(p.startswith("__anon") for p in scope.split("::"))

def tags(path):
    out = subprocess.run(["ctags", "--output-format=json", "--fields=+nKSZEfe", "--kinds-c++=+p",
                          "--language-force=C++", "-o", "-", path],
                         capture_output=True, text=True, check=True).stdout
    return [json.loads(l) for l in out.splitlines() if l.startswith("{")]

def file_locals(path):
    text = open(path, encoding="utf-8", errors="replace").read()
    undefined = set(re.findall(r"^\s*#\s*undef\s+(\w+)", text, re.M))
    scoped_enums = set()
    all_tags = tags(path)
    for t in all_tags:
        if t["kind"] == "enum" and re.search(r"enum\s+(class|struct)\b", t.get("pattern", "")):
            scoped_enums.add((t.get("scope", "") + "::" + t["name"]).lstrip(":"))
    found, public = [], []
    for t in all_tags:
        kind, name, scope = t["kind"], t["name"], t.get("scope", "")
        skind = t.get("scopeKind", "")
        if name.startswith("__anon"):
            continue
        if kind == "macro":
            if name not in undefined:
                found.append((name, t["line"], "macro"))
            continue
        if kind in ("local", "member", "parameter", "label", "namespace", "field"):
            continue
        if not scope:
            if kind == "function" and not t.get("file"):
                public.append((name, t["line"], kind))
            elif kind in TYPE_KINDS or kind in ("variable", "function", "prototype"):
                found.append((name, t["line"], kind))
            continue
        if skind == "namespace" and scope.split("::")[-1].startswith("__anon"):
            found.append((name, t["line"], kind))
        elif kind == "enumerator" and skind == "enum" and scope not in scoped_enums:
            parent = scope.rsplit("::", 1)[0] if "::" in scope else ""
            if not parent or is_anon_chain(parent) or is_anon_chain(scope):
                found.append((name, t["line"], kind))
    return found, public

def main():
    for folder in sys.argv[1:]:
        files = sorted(os.path.join(folder, f) for f in os.listdir(folder)
                       if f.endswith(".cpp") and not f.endswith("_test.cpp"))
        locals_by_name = collections.defaultdict(list)
        public_by_name = collections.defaultdict(list)
        for f in files:
            loc, pub = file_locals(f)
            seen = set()
            for name, line, kind in loc:
                if (name) in seen: continue
                seen.add(name)
                locals_by_name[name].append(f"{os.path.basename(f)}:{line} {kind}")
            for name, line, kind in pub:
                public_by_name[name].append(f"{os.path.basename(f)}:{line}")
        print(f"== {folder} ({len(files)} files)")
        for name in sorted(locals_by_name):
            where = locals_by_name[name]
            if len(where) > 1:
                print(f"{name}: {', '.join(where)}")
            elif name in public_by_name:
                print(f"{name}: {where[0]} vs public {', '.join(public_by_name[name])}")

main()
