"""Parses an HTML file with html5lib's strict parser; exits 1 with the
first parse error, or with the first MathML element that is not one the
equation writer writes."""
import sys

import html5lib

MATHML = "{http://www.w3.org/1998/Math/MathML}"
VOCABULARY = {
    "math", "mrow", "mspace", "mi", "mn", "mtext", "mo", "mfrac", "msqrt", "mroot", "msub",
    "msup", "msubsup", "mmultiscripts", "mprescripts", "munder", "mover", "munderover", "mtable",
    "mtr", "mtd",
}

with open(sys.argv[1], "rb") as f:
    data = f.read()
parser = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False)
try:
    document = parser.parse(data, transport_encoding="utf-8")
except html5lib.html5parser.ParseError as e:
    print(f"{sys.argv[1]}: {e}")
    sys.exit(1)
for element in document.iter():
    tag = element.tag
    if isinstance(tag, str) and tag.startswith(MATHML) and tag[len(MATHML):] not in VOCABULARY:
        print(f"{sys.argv[1]}: MathML element {tag[len(MATHML):]} outside the writer's vocabulary")
        sys.exit(1)
