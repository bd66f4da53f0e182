#!/usr/bin/env python3
"""Writes the chat's emoji table from the npm package emojibase-data 17.0.0.

Run by hand; only its output is committed:

    mkdir -p /tmp/emojibase && cd /tmp/emojibase && npm install emojibase-data@17.0.0
    /usr/bin/python3 tools/emoji-table/make_emoji_table.py \
        /tmp/emojibase/node_modules/emojibase-data assets/chat/emoji-table.txt \
        [/usr/share/unicode/emoji/emoji-test.txt]

The names are Unicode's own short names, as its emoji-test.txt gives them.
The package's labels agree with them except for the "facing right" forms,
which the package words as a trailing attribute ("person walking: light skin
tone, facing right") where Unicode's list makes it part of the base name
("person walking facing right: light skin tone"); those are reworded here.
Given an emoji-test.txt (Debian's unicode-data package carries one), every
name is compared with the list's for the emoji the list has, and the lines
that differ are printed; a list older than the table lacks the newer emoji
and may carry names Unicode has since changed.

One line per emoji: code, name, category and shortcode, separated by tabs.
The Unicode emoji come first in the list's order (with their skin-tone
forms), then the pictures the list does not have, under "Other".
"""
import json
import re
import sys
import unicodedata

CATEGORIES = {
    0: "Smileys & Emotion",
    1: "People & Body",
    2: "Component",
    3: "Animals & Nature",
    4: "Food & Drink",
    5: "Travel & Places",
    6: "Activities",
    7: "Objects",
    8: "Symbols",
    9: "Flags",
}

# Shortcodes chat users know from elsewhere, kept instead of the made ones.
FIXED_SHORTCODES = {
    "1f600": "grinning",
    "1f604": "smile",
    "2764": "heart",
    "1f44d": "thumbsup",
    "1f44e": "thumbsdown",
    "1f3af": "target",
    "1f4bb": "computer",
    "1f50d": "search",
    "1f4a1": "bulb",
    "1f512": "lock",
    "1f6ab": "no_entry_sign",
    "2753": "question",
    "2705": "white_check_mark",
}

TONES = ["type-1-2", "type-3", "type-4", "type-5", "type-6"]
TONE_CODES = ["1f3fb", "1f3fc", "1f3fd", "1f3fe", "1f3ff"]


def code_of(hexcode):
    parts = [p.lower().lstrip("0") or "0" for p in hexcode.split("-")]
    if "200d" not in parts:
        parts = [p for p in parts if p != "fe0f"]
    return "-".join(parts)


def other_entries():
    out = []
    for i in range(26):
        letter = chr(ord("a") + i)
        out.append(("%x" % (0x1F1E6 + i), "regional indicator symbol letter " + letter))
    for person, code in (("man", "1f468"), ("woman", "1f469")):
        for tone, tone_code in zip(TONES, TONE_CODES):
            out.append((code + "-" + tone_code + "-200d-1f384",
                        person + " + emoji modifier fitzpatrick " + tone + " + christmas tree"))
        out.append((code + "-200d-1f384", person + " + christmas tree"))
    for tone, tone_code in zip(TONES, TONE_CODES):
        for sign, sign_code in (("female sign", "2640"), ("male sign", "2642")):
            out.append(("1f574-" + tone_code + "-200d-" + sign_code + "-fe0f",
                        "man in business suit levitating + emoji modifier fitzpatrick " + tone + " + " + sign))
    for sign, sign_code in (("female sign", "2640"), ("male sign", "2642")):
        out.append(("1f574-fe0f-200d-" + sign_code + "-fe0f", "man in business suit levitating + " + sign))
    for tone, tone_code in zip(TONES, TONE_CODES):
        out.append(("26f7-" + tone_code, "skier + emoji modifier fitzpatrick " + tone))
    out.append(("e50a", "twemoji legacy glyph"))
    return out


def unicode_name(label):
    """Unicode's short name for a label of the package."""
    m = re.match(r"^(.*): facing right$", label)
    if m:
        return m.group(1) + " facing right"
    m = re.match(r"^(.*): (.*), facing right$", label)
    if m:
        return m.group(1) + " facing right: " + m.group(2)
    return label


def unicode_list_names(path):
    """Code to name for the fully-qualified emoji and components of an emoji-test.txt."""
    names = {}
    version = None
    for line in open(path, encoding="utf-8"):
        if line.startswith("# Version:"):
            version = line.split(":", 1)[1].strip()
        m = re.match(r"^([0-9A-F ]+?)\s*;\s*(fully-qualified|component)\s*#\s*\S+\s+E[\d.]+\s+(.*)$", line.rstrip("\n"))
        if m:
            names[code_of("-".join(m.group(1).split()))] = m.group(3)
    return version, names


def shortcode_from(name):
    plain = unicodedata.normalize("NFKD", name)
    plain = "".join(c for c in plain if not unicodedata.combining(c))
    plain = plain.replace("\u2019", "").lower()
    plain = re.sub(r"[^a-z0-9]+", "_", plain).strip("_")
    return plain[:75].rstrip("_")


def main(package, target, unicode_list=None):
    data = json.load(open(package + "/en/data.json", encoding="utf-8"))
    entries = []
    for emoji in data:
        if emoji.get("group") is None:
            continue  # regional indicators are not emoji of the list
        for form in [emoji] + emoji.get("skins", []):
            entries.append((form["order"], code_of(form["hexcode"]), unicode_name(form["label"]),
                            CATEGORIES[form["group"]]))
    entries.sort(key=lambda e: e[0])
    rows = [(code, name, category) for _, code, name, category in entries]
    rows += [(code, name, "Other") for code, name in other_entries()]

    taken = set()
    lines = []
    for code, name, category in rows:
        short = FIXED_SHORTCODES.get(code) or shortcode_from(name)
        if short in taken:
            short = short + "_" + code.replace("-", "_")
        taken.add(short)
        lines.append("\t".join((code, name, category, short)) + "\n")
    with open(target, "w", encoding="utf-8", newline="\n") as out:
        out.writelines(lines)
    print("%d lines, %d bytes" % (len(lines), sum(len(l.encode("utf-8")) for l in lines)))

    if unicode_list:
        version, names = unicode_list_names(unicode_list)
        found = [(code, name) for code, name, _ in rows if code in names]
        differ = [(code, name, names[code]) for code, name in found if names[code] != name]
        print("Unicode's list %s: %d of the table's emoji, %d names differ" % (version, len(found), len(differ)))
        for code, name, theirs in differ:
            print("  %s: %r in the table, %r in the list" % (code, name, theirs))


if __name__ == "__main__":
    main(*sys.argv[1:4])
