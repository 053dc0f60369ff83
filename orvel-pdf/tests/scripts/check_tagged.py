#!/usr/bin/python3
"""Prints the structure tree of a tagged PDF and checks its wiring.

One line per structure element, indented by depth: its type, the standard
type it is role-mapped to, its attributes, and its marked content (runs of
ids folded into a count) and annotations. Then the checks, each failure on a
line of its own: the catalog is marked; every marked-content id of every
page is referenced exactly once by the tree, and the page's parent-tree
entry for it names the same element; every link annotation is referenced
by exactly one OBJR, and its parent-tree entry names that element; no
marked content inside an artifact carries an id. A content count lists the
languages its marks carry; a last line per page names its artifacts. Exits 1 when a check fails.
"""
import sys

import pikepdf


def number_tree(node, out):
    if "/Nums" in node:
        nums = node.Nums
        for i in range(0, len(nums), 2):
            out[int(nums[i])] = nums[i + 1]
    for kid in node.get("/Kids", []):
        number_tree(kid, out)
    return out


def page_marked_content(page, errors, index, langs, artifacts):
    """The ids of the page's marked content, in stream order; `langs`
    gets the language of each id that carries one, `artifacts` the
    distinct subtypes (or types) of the page's artifacts."""
    ids = []
    stack = []
    props = page.get("/Resources", {}).get("/Properties", {})
    for operands, op in pikepdf.parse_content_stream(page):
        op = str(op)
        if op in ("BDC", "BMC"):
            tag = str(operands[0])
            d = operands[1] if op == "BDC" else None
            if isinstance(d, pikepdf.Name):
                d = props.get(str(d))
            in_artifact = any(t == "/Artifact" for t in stack)
            stack.append(tag)
            if tag == "/Artifact":
                kind = "untyped"
                if d is not None:
                    kind = str(d.get("/Subtype", d.get("/Type", "/untyped")))[1:]
                if kind not in artifacts:
                    artifacts.append(kind)
            if d is not None and "/MCID" in d:
                if tag == "/Artifact" or in_artifact:
                    errors.append(f"page {index + 1}: an artifact carries MCID {int(d.MCID)}")
                ids.append(int(d.MCID))
                if "/Lang" in d:
                    langs[(index, int(d.MCID))] = str(d.Lang)
        elif op == "EMC":
            if not stack:
                errors.append(f"page {index + 1}: EMC without an open mark")
            else:
                stack.pop()
    if stack:
        errors.append(f"page {index + 1}: {len(stack)} marks left open")
    return ids


def value_text(v):
    # Per-side attributes are arrays of arrays (colours).
    if isinstance(v, pikepdf.Array):
        return "[" + " ".join(value_text(x) for x in v) + "]"
    return str(v)


def describe(elem, role_map):
    s = str(elem.S)[1:]
    line = s
    if role_map and ("/" + s) in role_map:
        line += "->" + str(role_map["/" + s])[1:]
    for key in ("/Lang", "/Alt", "/T", "/ID"):
        if key in elem:
            line += f" {key[1:]}={str(elem[key])!r}"
    attrs = elem.get("/A")
    if attrs is not None:
        if isinstance(attrs, pikepdf.Dictionary):
            attrs = [attrs]
        for a in attrs:
            for k, v in a.items():
                if k == "/O":
                    continue
                line += f" {k[1:]}={value_text(v)}"
    return line


def main(path):
    pdf = pikepdf.open(path)
    root = pdf.Root
    errors = []
    if "/MarkInfo" not in root or not bool(root.MarkInfo.get("/Marked", False)):
        errors.append("the catalog is not marked")
    if "/StructTreeRoot" not in root:
        print("no structure tree")
        return 1
    tree = root.StructTreeRoot
    role_map = tree.get("/RoleMap")
    parents = number_tree(tree.ParentTree, {})
    pages = list(pdf.pages)
    page_of = {p.obj.objgen: i for i, p in enumerate(pages)}

    langs = {}
    artifacts = [[] for _ in pages]
    page_ids = [page_marked_content(page, errors, i, langs, artifacts[i]) for i, page in enumerate(pages)]
    seen_mcids = {}
    seen_annots = {}
    lines = []
    kids = tree.K if isinstance(tree.K, pikepdf.Array) else [tree.K]
    stack = [(k, 0) for k in reversed(list(kids))]
    while stack:
        elem, depth = stack.pop()
        pad = "  " * depth
        lines.append(pad + describe(elem, role_map))
        pg = page_of.get(elem.Pg.objgen) if "/Pg" in elem else None
        children = elem.get("/K", [])
        if not isinstance(children, pikepdf.Array):
            children = [children]
        pending = 0
        tongues = []
        below = []
        for c in children:
            if isinstance(c, int):
                key = (pg, int(c))
            elif c.get("/Type") == "/MCR":
                key = (page_of.get(c.Pg.objgen), int(c.MCID))
            else:
                key = None
            if key is not None:
                seen_mcids.setdefault(key, []).append(elem.objgen)
                pending += 1
                if key in langs:
                    tongues.append(langs[key])
                continue
            if c.get("/Type") == "/OBJR":
                seen_annots.setdefault(c.Obj.objgen, []).append(elem.objgen)
                below.append(("annot", None))
            else:
                below.append(("elem", c))
        if pending:
            extra = "".join(f" Lang={t!r}" for t in tongues)
            lines.append(pad + f"  content x{pending}{extra}")
        for kind, c in reversed(below):
            if kind == "annot":
                lines.append(pad + "  annotation")
            else:
                stack.append((c, depth + 1))

    for i, page in enumerate(pages):
        ids = page_ids[i]
        key = page.obj.get("/StructParents")
        entry = parents.get(int(key)) if key is not None else None
        for mcid in ids:
            owners = seen_mcids.get((i, mcid), [])
            if len(owners) != 1:
                errors.append(f"page {i + 1}: MCID {mcid} referenced {len(owners)} times")
                continue
            if entry is None or mcid >= len(entry) or entry[mcid].objgen != owners[0]:
                errors.append(f"page {i + 1}: the parent tree misses MCID {mcid}")
        for a in page.get("/Annots", []):
            if a.get("/Subtype") != "/Link":
                continue
            owners = seen_annots.get(a.objgen, [])
            if len(owners) != 1:
                errors.append(f"page {i + 1}: a link annotation referenced {len(owners)} times")
                continue
            sp = a.get("/StructParent")
            if sp is None or int(sp) not in parents or parents[int(sp)].objgen != owners[0]:
                errors.append(f"page {i + 1}: the parent tree misses a link annotation")

    for i, kinds in enumerate(artifacts):
        lines.append(f"page {i + 1} artifacts: " + (" ".join(kinds) if kinds else "none"))
    print("\n".join(lines))
    for e in errors:
        print("error:", e)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
