#!/usr/bin/env python3
"""Prints the link annotations of a PDF, one per line: page, rectangle,
quadrilaterals and target."""
import sys

import pikepdf


def num(x):
    v = float(x)
    return str(int(v)) if v == int(v) else f"{v:.3f}".rstrip("0")


pdf = pikepdf.open(sys.argv[1])
for i, page in enumerate(pdf.pages):
    for a in page.obj.get("/Annots", []):
        rect = " ".join(num(x) for x in a.Rect)
        line = f"page {i} rect {rect}"
        if "/QuadPoints" in a:
            line += f" quads {len(a.QuadPoints) // 8}"
        if "/A" in a:
            line += f" uri {a.A.URI}"
        elif isinstance(a.Dest, pikepdf.String):
            line += f" named {a.Dest}"
        else:
            target = pdf.pages.index(pikepdf.Page(a.Dest[0]))
            line += f" page {target} at {num(a.Dest[2])} {num(a.Dest[3])}"
        print(line)
