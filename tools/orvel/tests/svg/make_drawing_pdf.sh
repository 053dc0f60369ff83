#!/bin/sh
# Writes drawing.pdf, the PDF picture of pdf_picture.orv: one 200 x 100 pt
# page of filled and stroked paths and no text, so that the SVG and PDF
# renderings can be compared pixel for pixel (python3-pikepdf).
# Run from this folder: sh make_drawing_pdf.sh
set -eu
/usr/bin/python3 - <<'PY'
import pikepdf
from pikepdf import Array, Dictionary, Name

body = (b"0.2 0.4 0.8 rg 10 10 180 80 re f "
        b"0.9 0.1 0.1 rg 30 20 m 90 20 l 60 75 l h f "
        b"0 0.6 0.2 RG 4 w 110 20 m 130 90 170 90 185 20 c S")
pdf = pikepdf.new()
pdf.pages.append(pikepdf.Page(Dictionary(Type=Name.Page, MediaBox=Array([0, 0, 200, 100]),
                                         Contents=pdf.make_stream(body))))
pdf.save("drawing.pdf", static_id=True)
PY
