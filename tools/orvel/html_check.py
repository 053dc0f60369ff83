"""Parses an HTML file with html5lib's strict parser; exits 1 with the
first parse error."""
import sys

import html5lib

with open(sys.argv[1], "rb") as f:
    data = f.read()
parser = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False)
try:
    parser.parse(data, transport_encoding="utf-8")
except html5lib.html5parser.ParseError as e:
    print(f"{sys.argv[1]}: {e}")
    sys.exit(1)
