#!/usr/bin/env python3
"""Prints what a test checks of a PDF, one fact per line: page boxes and
labels, the outline tree, named destinations, document info and XMP."""
import sys

import pikepdf


def num(x):
    v = float(x)
    return str(int(v)) if v == int(v) else f"{v:.3f}".rstrip("0")


def box(b):
    return "none" if b is None else " ".join(num(x) for x in b)


def dest_text(pdf, d):
    page = pdf.pages.index(pikepdf.Page(d[0]))
    return f"page {page} {d[1]} {num(d[2])} {num(d[3])}"


pdf = pikepdf.open(sys.argv[1])
for i, page in enumerate(pdf.pages):
    trim = page.obj.get("/TrimBox")
    print(f"page {i} media {box(page.obj.MediaBox)} trim {box(trim)} label {page.label!r}")

if "/Outlines" in pdf.Root:
    with pdf.open_outline() as outline:
        print(f"outline {len(outline.root)} top-level")
        stack = [(item, 0) for item in reversed(outline.root)]
        while stack:
            item, depth = stack.pop()
            print(f"{'  ' * depth}- {item.title} -> {dest_text(pdf, item.destination)}")
            stack.extend((c, depth + 1) for c in reversed(item.children))

if "/Names" in pdf.Root and "/Dests" in pdf.Root.Names:
    for name, d in pikepdf.NameTree(pdf.Root.Names.Dests).items():
        print(f"dest {name} -> {dest_text(pdf, d)}")

for key in ("/Title", "/Author", "/Subject", "/Keywords", "/Creator", "/CreationDate"):
    if key in pdf.docinfo:
        print(f"info {key[1:]} {pdf.docinfo[key]}")
if "/Lang" in pdf.Root:
    print(f"lang {pdf.Root.Lang}")

meta = pdf.open_metadata()
for key in ("dc:title", "dc:creator", "dc:language", "xmp:CreatorTool", "xmp:CreateDate",
            "pdfaid:part", "pdfaid:conformance", "pdfuaid:part"):
    # pikepdf knows no pdfuaid prefix: ask by namespace.
    qname = "{http://www.aiim.org/pdfua/ns/id/}part" if key == "pdfuaid:part" else key
    if qname in meta:
        value = meta[qname]
        if isinstance(value, (list, set)):
            value = ", ".join(sorted(value)) if isinstance(value, set) else ", ".join(value)
        print(f"xmp {key} {value}")
if "/OutputIntents" in pdf.Root:
    profile = pdf.Root.OutputIntents[0].DestOutputProfile
    print(f"output intent {pdf.Root.OutputIntents[0].S} icc {len(profile.read_bytes())} bytes")
