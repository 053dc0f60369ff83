#!/usr/bin/env python3
"""Compiles one math document to PDF with `orvel compile` and checks it.

The word boxes of `pdftotext -bbox-layout` and the character boxes of
`mutool draw -F stext` (which keeps glyphs that touch apart) must match
NAME.boxes within 0.05pt; every page rendered by `pdftoppm -r 120 -png`
into the work folder must match the committed NAME-P.png in all but 1 % of
its pixels. The renders stay in the work folder for a person to look at.
With --update the expectations are written instead of checked.
"""
import argparse
import html
import pathlib
import re
import subprocess
import sys

from PIL import Image, ImageChops

TOLERANCE_PT = 0.05
PIXEL_SHARE = 0.01


def run(args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def word_boxes(pdf, work):
    out = work / (pdf.stem + ".bbox.html")
    run(["pdftotext", "-bbox-layout", str(pdf), str(out)])
    boxes = []
    page = 0
    for line in out.read_text(encoding="utf-8").splitlines():
        if "<page " in line:
            page += 1
        m = re.search(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">(.*)</word>', line)
        if m:
            nums = [float(v) for v in m.groups()[:4]]
            boxes.append(("word", page, html.unescape(m.group(5)), nums))
    return boxes


def char_boxes(pdf, work):
    out = work / (pdf.stem + ".stext")
    run(["mutool", "draw", "-q", "-F", "stext", "-o", str(out), str(pdf)])
    boxes = []
    page = 0
    for line in out.read_text(encoding="utf-8").splitlines():
        if "<page " in line:
            page += 1
        if "<char " not in line:
            continue
        quad = re.search(r'quad="([^"]+)"', line) or re.search(r'bbox="([^"]+)"', line)
        c = re.search(r' c="([^"]*)"', line)
        if not quad or not c:
            continue
        q = [float(v) for v in quad.group(1).split()]
        xs, ys = q[0::2], q[1::2]
        boxes.append(("char", page, html.unescape(c.group(1)), [min(xs), min(ys), max(xs), max(ys)]))
    return boxes


def format_boxes(boxes):
    return "".join(
        f"{kind} {page} {' '.join(f'{v:.3f}' for v in nums)} {text}\n" for kind, page, text, nums in boxes
    )


def parse_boxes(text):
    boxes = []
    for line in text.splitlines():
        parts = line.split(" ", 6)
        boxes.append((parts[0], int(parts[1]), parts[6] if len(parts) > 6 else "", [float(v) for v in parts[2:6]]))
    return boxes


def compare_boxes(expected, actual):
    faults = []
    if len(expected) != len(actual):
        faults.append(f"{len(actual)} boxes, expected {len(expected)}")
    for e, a in zip(expected, actual):
        if e[:3] != a[:3] or any(abs(x - y) > TOLERANCE_PT for x, y in zip(e[3], a[3])):
            faults.append(f"expected {format_boxes([e]).strip()!r}, got {format_boxes([a]).strip()!r}")
    return faults


def compare_png(expected, actual):
    a, b = Image.open(expected).convert("RGB"), Image.open(actual).convert("RGB")
    if a.size != b.size:
        return f"{actual.name}: size {b.size}, expected {a.size}"
    diff = ImageChops.difference(a, b).convert("L").point(lambda v: 255 if v else 0)
    changed = diff.histogram()[255]
    share = changed / (a.size[0] * a.size[1])
    if share > PIXEL_SHARE:
        return f"{actual.name}: {share:.2%} of pixels differ"
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--orvel", required=True)
    ap.add_argument("--input", required=True, type=pathlib.Path)
    ap.add_argument("--work", required=True, type=pathlib.Path)
    ap.add_argument("--font-dir", action="append", default=[])
    ap.add_argument("--update", action="store_true")
    opt = ap.parse_args()

    source = opt.input
    work = opt.work / source.stem
    work.mkdir(parents=True, exist_ok=True)
    for old in work.glob("*.png"):
        old.unlink()
    pdf = work / (source.stem + ".pdf")
    fonts = [arg for d in opt.font_dir for arg in ("--font-dir", d)]
    result = subprocess.run([opt.orvel, "compile", "--root", str(source.parent), *fonts, str(source), str(pdf)],
                            capture_output=True, text=True)
    if result.returncode != 0:
        print(result.stdout + result.stderr)
        return 1

    boxes = word_boxes(pdf, work) + char_boxes(pdf, work)
    run(["pdftoppm", "-r", "120", "-png", str(pdf), str(work / source.stem)])
    renders = sorted(work.glob(source.stem + "-*.png"))

    expected_boxes = source.with_suffix(".boxes")
    if opt.update:
        expected_boxes.write_text(format_boxes(boxes), encoding="utf-8")
        for png in renders:
            (source.parent / png.name).write_bytes(png.read_bytes())
        return 0

    faults = compare_boxes(parse_boxes(expected_boxes.read_text(encoding="utf-8")), boxes)
    expected_pngs = sorted(source.parent.glob(source.stem + "-*.png"))
    if [p.name for p in expected_pngs] != [p.name for p in renders]:
        faults.append(f"pages {[p.name for p in renders]}, expected {[p.name for p in expected_pngs]}")
    for exp in expected_pngs:
        act = work / exp.name
        if act.exists():
            fault = compare_png(exp, act)
            if fault:
                faults.append(fault)
    if faults:
        print(f"{source.name}: renders in {work}")
        print("\n".join(faults[:40]))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
