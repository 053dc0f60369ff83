#!/usr/bin/python3
"""Prints where a book PDF's pages put their text, for the book harness.

The page boxes as `pdfinfo -box` reads them (pages with the same boxes in
one range), then per page its size, the extent of its text lines, and its
top and bottom lines (those whose bottom edge lies within a point of the
highest and of the lowest one), left to right, with their horizontal extent
and bottom edge, from `pdftotext -bbox-layout`: the running head or opening
title and the folio or last body line, which is where the numbering and the
bleed show. Numbers are points from the top-left corner, one decimal.

usage: book_boxes.py FILE.pdf
"""
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

BOX = re.compile(r"^Page\s+(\d+)\s+(\w+Box):\s+(.*)$")


def run(*args):
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


def page_boxes(pdf):
    boxes = {}
    for line in run("pdfinfo", "-box", "-f", "1", "-l", "100000", pdf).splitlines():
        m = BOX.match(line)
        if m:
            boxes.setdefault(int(m[1]), []).append(m[2] + " " + " ".join(m[3].split()))
    ranges = []  # [first, last, text]
    for number in sorted(boxes):
        text = ", ".join(boxes[number])
        if ranges and ranges[-1][2] == text and ranges[-1][1] == number - 1:
            ranges[-1][1] = number
        else:
            ranges.append([number, number, text])
    for first, last, text in ranges:
        span = str(first) if first == last else f"{first}-{last}"
        print(f"pages {span}: {text}")


def num(value):
    return f"{float(value):.1f}"


def describe(line):
    words = " ".join(w.text or "" for w in line.iter("word"))
    return f"{num(line.get('xMin'))}-{num(line.get('xMax'))} at {num(line.get('yMax'))}: {words}"


def band(lines, edge):
    """The lines whose bottom edge is within a point of `edge`, left to right."""
    near = [l for l in lines if abs(float(l.get("yMax")) - edge) < 1]
    return sorted(near, key=lambda l: float(l.get("xMin")))


def page_lines(pdf):
    # The XHTML has no namespace prefix on its elements but declares one.
    xml = run("pdftotext", "-bbox-layout", pdf, "-")
    root = ET.fromstring(re.sub(r'\sxmlns="[^"]+"', "", xml, count=1))
    for number, page in enumerate(root.iter("page"), start=1):
        lines = list(page.iter("line"))
        size = f"{num(page.get('width'))} x {num(page.get('height'))}"
        if not lines:
            print(f"page {number}: {size}, no text")
            continue
        x0 = min(float(l.get("xMin")) for l in lines)
        x1 = max(float(l.get("xMax")) for l in lines)
        y0 = min(float(l.get("yMin")) for l in lines)
        y1 = max(float(l.get("yMax")) for l in lines)
        print(f"page {number}: {size}, lines: {len(lines)} within x {num(x0)}-{num(x1)}, "
              f"y {num(y0)}-{num(y1)}")
        top = band(lines, min(float(l.get("yMax")) for l in lines))
        bottom = band(lines, y1)
        for line in top:
            print(f"  top {describe(line)}")
        if bottom != top:
            for line in bottom:
                print(f"  bottom {describe(line)}")


def main():
    pdf = sys.argv[1]
    page_boxes(pdf)
    page_lines(pdf)


if __name__ == "__main__":
    main()
