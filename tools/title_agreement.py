#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Compares the library's guesses from file names with guessit's.

Runs build/tools/orvela_guess_names (the library's own guesser) and guessit over lists of
names, one a line, and prints how often the two agree on the title, the season, the
episode and the year, then every name on which they differ.

guessit is a development aid only, never used by the program: Debian's package is
python3-guessit (apt-get install -y python3-guessit), for the system's /usr/bin/python3.

  tools/title_agreement.py                       # both lists under tools/title_agreement/
  tools/title_agreement.py --list names.txt      # one list
  tools/title_agreement.py --quiet               # figures only
  tools/title_agreement.py --fields title        # print only the title disagreements

Titles are compared case-blind, with punctuation and runs of spaces made one space
("Ch'tis" and "Ch tis" agree). A season or episode list (S01E01E02) counts by its first
number. Names listed in guessit_wrong.txt are ones where guessit's answer was reviewed and
found plainly wrong: the first figures count them as disagreements, the second leave them out.
"""

import argparse
import json
import os
import subprocess
import sys
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "title_agreement")
FIELDS = ("title", "season", "episode", "year", "episode_title")

try:
    from guessit import guessit
except ImportError:
    sys.exit("guessit is missing: apt-get install -y python3-guessit (and run this with /usr/bin/python3)")


def read_names(path):
    names = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#"):
                names.append(line)
    return names


def read_reviewed(path):
    """name -> note, from lines "name<TAB>note"."""
    reviewed = {}
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            for line in f:
                line = line.rstrip("\n")
                if line.strip() and not line.startswith("#"):
                    name, _, note = line.partition("\t")
                    reviewed[name.strip()] = note.strip()
    return reviewed


def fold_title(text):
    if not text:
        return ""
    text = unicodedata.normalize("NFC", str(text)).casefold()
    out = []
    for c in text:
        out.append(c if c.isalnum() else " ")
    return " ".join("".join(out).split())


def first_number(value):
    if value is None:
        return None
    if isinstance(value, list):
        value = value[0] if value else None
    try:
        return int(value)
    except (TypeError, ValueError):
        return None


def ours(guesser, names):
    run = subprocess.run([guesser], input="\n".join(names) + "\n", capture_output=True, text=True,
                         timeout=120, check=True)
    guesses = [json.loads(line) for line in run.stdout.splitlines() if line.strip()]
    return {g["name"]: g for g in guesses}


def theirs(name):
    g = guessit(name)
    year = g.get("year")
    return {
        "title": str(g.get("title") or ""),
        "season": first_number(g.get("season")),
        "episode": first_number(g.get("episode")),
        "year": str(year) if year else "",
        "episode_title": str(g.get("episode_title") or ""),
    }


def compare(name, mine, other):
    """The fields on which the two guesses differ."""
    differ = []
    if fold_title(mine["title"]) != fold_title(other["title"]):
        differ.append("title")
    for field in ("season", "episode"):
        if first_number(mine.get(field)) != other[field]:
            differ.append(field)
    if (mine.get("year") or "") != other["year"]:
        differ.append("year")
    if fold_title(mine.get("episode_title")) != fold_title(other["episode_title"]):
        differ.append("episode_title")
    return differ


def report(label, names, guesser, reviewed, fields, quiet):
    mine_all = ours(guesser, names)
    counts = {f: 0 for f in FIELDS}
    kept = {f: 0 for f in FIELDS}  # agreements among the names not listed as guessit errors
    lines = []
    for name in names:
        mine = mine_all[name]
        other = theirs(name)
        differ = compare(name, mine, other)
        for f in FIELDS:
            if f not in differ:
                counts[f] += 1
                if name not in reviewed:
                    kept[f] += 1
        shown = [f for f in differ if f in fields]
        if shown:
            ep_mine = mine.get("episode_title", "")
            lines.append("  %s\n    ours:    %r  year=%s  S=%s E=%s%s\n    guessit: %r  year=%s  S=%s E=%s%s%s" % (
                name, mine["title"], mine.get("year") or "-", mine.get("season"), mine.get("episode"),
                "  ep=%r" % ep_mine if ep_mine else "",
                other["title"], other["year"] or "-", other["season"], other["episode"],
                "  ep=%r" % other["episode_title"] if other["episode_title"] else "",
                "\n    reviewed: guessit wrong: " + reviewed[name] if name in reviewed else ""))
    n = len(names)
    known = sum(1 for name in names if name in reviewed)
    print("%s: %d names, %d of them listed as guessit errors" % (label, n, known))
    print("  %-14s %-18s %s" % ("", "all names", "without the listed guessit errors"))
    for f in FIELDS:
        print("  %-14s %5.1f %% (%3d/%3d)   %5.1f %% (%3d/%3d)" % (
            f, 100.0 * counts[f] / n if n else 0.0, counts[f], n,
            100.0 * kept[f] / (n - known) if n > known else 0.0, kept[f], n - known))
    if not quiet and lines:
        print("  differences (%s):" % ", ".join(fields))
        print("\n".join(lines))
    print()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--guesser", default=os.path.join(HERE, "..", "build", "tools", "orvela_guess_names"),
                        help="the library's guesser (default: build/tools/orvela_guess_names)")
    parser.add_argument("--list", action="append", help="a file of names (default: names.txt and held_out.txt)")
    parser.add_argument("--fields", default="title,season,episode",
                        help="disagreements to print, among title,season,episode,year")
    parser.add_argument("--quiet", action="store_true", help="print the figures only")
    args = parser.parse_args()

    if not os.access(args.guesser, os.X_OK):
        sys.exit("no guesser at %s: build it with cmake --build build --target orvela_guess_names" % args.guesser)
    lists = args.list or [os.path.join(DATA, "names.txt"), os.path.join(DATA, "held_out.txt")]
    reviewed = read_reviewed(os.path.join(DATA, "guessit_wrong.txt"))
    fields = [f.strip() for f in args.fields.split(",") if f.strip()]
    for path in lists:
        report(os.path.basename(path), read_names(path), args.guesser, reviewed, fields, args.quiet)


if __name__ == "__main__":
    main()
