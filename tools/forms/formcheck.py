#!/usr/bin/env python3
"""Ties the interface's forms in the code to the form file, and fails where they part.

   formcheck.py ROOT [FORMS]

FORMS is the folder of the form file and its list of forms without a section (ROOT/tools/forms).

The code names every form it loads or defines once, in src/ui/uiforms.h; a load or definition
(FrameLoadForm, FrameTryLoadForm, FrameDefineForm) in the product code under ROOT/src takes a name
from there, never a string of its own. Then:
- every name of the list is used by the product code;
- every name has a section in tools/forms/forms.ini (compared ignoring case, as the program finds
  forms), or a layout of its own: a definition by code, or a frame that lays its children out
  itself unless a form exists (FrameTryLoadForm), or it is listed in tools/forms/unlaid.txt, the
  forms still waiting for a section, where a name that has one is a fault;
- every section of the form file is named by the list.
Prints each fault on a line and exits 1 when there is any.
"""
import os
import pathlib
import re
import sys

CALL = re.compile(r"\bFrame(Load|TryLoad|Define)Form\(")
CONSTANT = re.compile(r"^inline constexpr wchar_t (UI_FORM_\w+)\[\] = L\"([^\"]+)\";$", re.M)
LIST = "src/ui/uiforms.h"
FORMS = "tools/forms/forms.ini"
UNLAID = "tools/forms/unlaid.txt"


def call_arguments(text, start):
    """The text between the parenthesis before `start` and the one that closes it."""
    depth = 1
    at = start
    while depth and at < len(text):
        depth += {"(": 1, ")": -1}.get(text[at], 0)
        at += 1
    return text[start:at - 1]


def sources(top):
    """Every file under `top`."""
    for folder, _, files in sorted(os.walk(top)):
        for name in sorted(files):
            yield pathlib.Path(folder) / name


def main():
    root = pathlib.Path(sys.argv[1])
    forms = pathlib.Path(sys.argv[2]) if len(sys.argv) > 2 else root / "tools/forms"
    faults = []
    listed = dict(CONSTANT.findall((root / LIST).read_text()))
    used = set()
    own_layout = set()
    for path in sources(root / "src"):
        if path.suffix not in (".cpp", ".h") or "_test" in path.name or path == root / LIST or \
                path.name.startswith("frform."):
            continue
        text = path.read_text(errors="replace")
        used.update(re.findall(r"\bUI_FORM_\w+", text))
        for call in CALL.finditer(text):
            arguments = call_arguments(text, call.end())
            if 'L"' in arguments:
                line = text.count("\n", 0, call.start()) + 1
                faults.append("%s:%d: a form named by a string of its own; name it in %s" %
                              (path.relative_to(root), line, LIST))
            if call.group(1) != "Load":
                own_layout.update(re.findall(r"\bUI_FORM_\w+", arguments))
    sections = re.findall(r"^\[([^\]\r\n]+)\]", (forms / "forms.ini").read_text(), re.M)
    sectioned = {section.lower() for section in sections}
    unlaid_path = forms / "unlaid.txt"
    unlaid = [line.strip() for line in unlaid_path.read_text().splitlines()
              if line.strip() and not line.startswith("#")] if unlaid_path.exists() else []
    names = {name.lower() for name in listed.values()}
    for constant, name in sorted(listed.items()):
        if constant not in used:
            faults.append("%s: %s (%s) is loaded by nothing" % (LIST, constant, name))
        elif name.lower() not in sectioned and constant not in own_layout and name not in unlaid:
            faults.append("%s: form %s has no section in %s and no layout of its own" % (LIST, name, FORMS))
    for section in sections:
        if section.lower() not in names:
            faults.append("%s: section [%s] is loaded by nothing" % (FORMS, section))
        if [other.lower() for other in sections].count(section.lower()) > 1:
            faults.append("%s: section [%s] is there twice" % (FORMS, section))
    for name in unlaid:
        if name.lower() in sectioned:
            faults.append("%s: %s has its section now; take it off the list" % (UNLAID, name))
        elif name.lower() not in names:
            faults.append("%s: %s is no form of %s" % (UNLAID, name, LIST))
    for fault in dict.fromkeys(faults):
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
