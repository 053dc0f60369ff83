#!/usr/bin/env python3
"""Prints the embedded files of a PDF, one line each: name, MIME subtype,
relationship, filter, whether it has a modification date, and its
description; then the catalog's /AF count."""
import sys

import pikepdf

pdf = pikepdf.open(sys.argv[1])
for name, spec in pdf.attachments.items():
    obj = spec.obj
    stream = obj.EF.F
    subtype = str(stream.get("/Subtype", "none"))
    rel = str(obj.get("/AFRelationship", "none"))
    filt = str(stream.get("/Filter", "none"))
    params = stream.get("/Params", {})
    moddate = "dated" if "/ModDate" in params else "undated"
    desc = str(obj.get("/Desc", "none"))
    data = stream.read_bytes()
    print(f"{name} {subtype} {rel} {filt} {moddate} size={params.get('/Size')} bytes={len(data)} desc={desc}")
print(f"af {len(pdf.Root.get('/AF', []))}")
