#!/usr/bin/env python3
"""Generates orvel-html/src/data/mathml_operator_table.h, the compact operator
dictionary the MathML writer looks operators up in, from the MathML operator
dictionary that Debian's libjs-mathjax carries (its element jax: the table in
jax.js and the per-block tables in optable/).

Each (character, form) entry of that dictionary is grouped into one of the
categories of MathML Core by its form, its spacing and its stretchy,
symmetric, largeop and movablelimits properties (fence, separator and accent
carry no spacing and are left out). Entries of default spacing are not
stored. Consecutive keys of one category become one row of up to 16 keys.
Where the source differs from the categories the writer relies on, the
difference is settled in OVERRIDES below, one comment per case.

Run: python3 tools/make-mathml-operators/make_mathml_operators.py
(it prints the row and key counts and checks the first and last rows)."""
import collections
import glob
import os
import re
import sys

SOURCE = "/usr/share/javascript/mathjax/unpacked/jax/element/mml"
OUT = os.path.join(os.path.dirname(__file__), "..", "..", "orvel-html", "src", "data",
                   "mathml_operator_table.h")

FORMS = {"infix": 0, "prefix": 1, "postfix": 2}
TWO_ASCII = ["!!", "!=", "&&", "**", "*=", "++", "+=", "--", "-=", "->", "//", "/=", ":=",
             "<=", "<>", "==", ">=", "||"]
# Category encodings; the low two bits repeat the form.
ENCODING = {"A": 0x0, "B": 0x4, "C": 0x8, "D": 0x1, "E": 0x2, "F": 0x5, "G": 0x6, "H": 0x9,
            "I": 0xA, "J": 0xD, "K": 0xC}

# (text, form) -> category, or None for an entry that keeps default spacing.
OVERRIDES = {
    # MathJax widens the assignment and comparison pairs to binary spacing;
    # as relations they keep the default spacing.
    ("!=", "infix"): None, ("*=", "infix"): None, ("+=", "infix"): None,
    ("-=", "infix"): None, ("/=", "infix"): None, (":=", "infix"): None,
    ("==", "infix"): None, ("->", "infix"): None, ("<=", "infix"): None,
    (">=", "infix"): None,
    # Double solidus: default spacing, unlike "**" and "<>" of the same
    # source spacing.
    ("//", "infix"): None,
    # Circumflex and low line sit as thin operators (C) and as
    # unspaced ones (K) between their operands, not as stretchy relations.
    ("^", "infix"): "C", ("_", "infix"): "K",
    # Number sign and dollar are ordinary characters, not operators.
    ("#", "infix"): None, ("$", "infix"): None,
    # The full stop is a thin operator; the solidus has no spacing of its
    # own (the writer spaces it explicitly).
    (".", "infix"): "C", ("/", "infix"): "K",
    # Middle dot and multiplication sign take thin spacing, as the full
    # stop does, not the medium spacing of "+".
    ("\u00B7", "infix"): "C", ("\u00D7", "infix"): "C",
}
# Keys the lookup answers before the table (L, M and ForceDefault have no
# encoding in it).
SPECIAL = {(c, "prefix") for c in "\u2145\u2146\u2202\u221A\u221B\u221C"} | {
    (c, "infix") for c in ",:;|\u223C"}
# Additions MathJax makes on top of the dictionary (its own comment says
# they are not in it): the divides and parallel bars as fences.
DROPPED = {("\u2223", "prefix"), ("\u2225", "prefix"), ("\u2223", "postfix"),
           ("\u2225", "postfix")}


def unescape(s):
    s = re.sub(r"\\u([0-9A-Fa-f]{4})", lambda m: chr(int(m.group(1), 16)), s)
    return s.replace("\\'", "'").replace("\\\\", "\\")


ENTRY = re.compile(r"^\s*'((?:[^'\\]|\\.)*)':\s*(?:MO\.(\w+)|\[(\d+),(\d+),TEXCLASS\.\w+"
                   r"(?:,(\{.*?\}))?\])")


def read_types(jax):
    block = re.search(r"var MO = \{(.*?)\n  \};", jax, re.S).group(1)
    types = {}
    for line in block.split("\n"):
        m = re.match(r"\s*(\w+):\s*\[(\d+),(\d+),TEXCLASS\.\w+(?:,(\{.*?\}))?\]", line)
        if m:
            types[m.group(1)] = (int(m.group(2)), int(m.group(3)), m.group(4) or "")
    return types


def read_entries(text, types):
    form = None
    for line in text.split("\n"):
        f = re.match(r"\s*(prefix|postfix|infix):\s*\{", line)
        if f:
            form = f.group(1)
            continue
        m = ENTRY.match(line)
        if not (m and form):
            continue
        if m.group(2):
            value = types[m.group(2)]
        else:
            value = (int(m.group(3)), int(m.group(4)), m.group(5) or "")
        yield form, unescape(m.group(1)), value


def category(form, lspace, rspace, props):
    stretchy = "stretchy: true" in props
    symmetric = "symmetric: true" in props or "fence: true" in props
    largeop = "largeop: true" in props
    movable = "movablelimits: true" in props
    if form == "infix":
        if stretchy:
            return "A"
        if (lspace, rspace) == (5, 5):
            return None
        if (lspace, rspace) == (4, 4):
            return "B"
        if (lspace, rspace) in ((3, 3), (1, 1), (1, 2), (2, 2)):
            return "C"
        return "K"
    if form == "prefix":
        if largeop:
            return "J" if movable else "H"
        if stretchy:
            return "F"
        return "D"
    if stretchy:
        return "G" if symmetric else "I"
    return "E"


def code_of(text):
    if len(text) == 2 and text in TWO_ASCII:
        return 0x320 + TWO_ASCII.index(text)
    if len(text) != 1:
        return None
    c = ord(text)
    if c < 0x100:
        return c
    # The source lists spacing modifier letters and combining marks
    # (U+02B0 to U+031F) as accents; below U+0400 the dictionary holds only
    # Latin-1 characters and the two-character operators.
    if c < 0x400:
        return None
    if 0x2000 <= c <= 0x2BFF:
        return c - 0x1C00
    return None


def main():
    jax = open(os.path.join(SOURCE, "jax.js"), encoding="utf-8").read()
    types = read_types(jax)
    start = jax.index("    OPTABLE: {", jax.index("RANGES:"))
    texts = [jax[start:jax.index("OPTYPES: MO", start)]]
    texts += [open(f, encoding="utf-8").read()
              for f in sorted(glob.glob(os.path.join(SOURCE, "optable", "*.js")))]
    keys = {}
    for text in texts:
        for form, op, (l, r, props) in read_entries(text, types):
            if (op, form) in DROPPED or (op, form) in SPECIAL:
                continue
            code = code_of(op)
            if code is None:
                continue
            cat = OVERRIDES.get((op, form), category(form, l, r, props))
            if cat is None:
                continue
            keys[code + 0x1000 * FORMS[form]] = ENCODING[cat]
    rows = []
    for key in sorted(keys):
        enc = keys[key]
        if rows and rows[-1][0] + rows[-1][1] + 1 == key and rows[-1][2] == enc and rows[-1][1] < 15:
            rows[-1][1] += 1
        else:
            rows.append([key, 0, enc])
    print(f"{len(rows)} rows, {len(keys)} keys")
    first = [(0x25, 0, 0x8), (0x2A, 0, 0x8), (0x2B, 0, 0x4), (0x2D, 0, 0x4), (0x2E, 0, 0x8),
             (0x2F, 0, 0xC), (0x3F, 1, 0x8), (0x5C, 0, 0xC), (0x5E, 0, 0x8), (0x5F, 0, 0xC),
             (0xB1, 0, 0x4), (0xB7, 0, 0x8), (0xD7, 0, 0x8), (0xF7, 0, 0x4), (0x322, 0, 0x4),
             (0x323, 0, 0x8), (0x32E, 0, 0x8)]
    got = [tuple(r) for r in rows[:len(first)]]
    last = (0x2000 + 0x29FD - 0x1C00, 0, 0x6)
    problems = []
    if got != first:
        problems.append(f"first rows differ: {[tuple(map(hex, r)) for r in got]}")
    if tuple(rows[-1]) != last:
        problems.append(f"last row differs: {tuple(map(hex, rows[-1]))}")
    if len(rows) != 236 or len(keys) != 716:
        print(f"note: the source gives {len(rows)} rows of {len(keys)} keys, not 236 of 716")
    with open(OUT, "w", encoding="utf-8") as out:
        out.write("// Generated by tools/make-mathml-operators from the MathML operator\n"
                  "// dictionary of libjs-mathjax; do not edit.\n"
                  "// Rows: first key << 8 | (keys - 1) << 4 | category encoding.\n"
                  "#pragma once\n\n#include <array>\n#include <cstdint>\n\n"
                  "namespace orvel::html::data {\n\n"
                  f"inline constexpr std::array<uint32_t, {len(rows)}> kMathmlOperatorRows = {{\n")
        line = "   "
        for key, n, enc in rows:
            item = f" 0x{(key << 8) | (n << 4) | enc:06X},"
            if len(line) + len(item) > 99:
                out.write(line + "\n")
                line = "   "
            line += item
        out.write(line + "\n};\n\n")
        out.write(f"inline constexpr unsigned kMathmlOperatorKeys = {len(keys)};\n\n"
                  "}  // namespace orvel::html::data\n")
    for p in problems:
        print("error: " + p, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
