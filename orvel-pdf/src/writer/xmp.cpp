/*
 * Builds the XMP metadata packet as one string and formats dates for both XMP and the information
 * dictionary. The packet is assembled by appending: small helpers write one property each and
 * escape its text, while write_xmp fixes the order and leaves out optional properties that are
 * missing. Both date writers stop at the first missing part, so a partial date stays partial
 * rather than being filled in.
 */
#include "xmp.h"

#include <cstdio>
#include <cstdlib>

namespace orvel::pdf {

namespace {

// Works byte by byte. Bytes from 0x80 up pass unchanged, which keeps UTF-8 sequences whole; the
// cast to unsigned char matters, as a negative char would otherwise count as a control character.
void escape_xml(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        // XML 1.0 has no place for other control characters.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') {
          out += ' ';
        } else {
          out += c;
        }
    }
  }
}

// Only the text is escaped; the name is written as given and must be a valid XML name.
void element(std::string& out, std::string_view name, std::string_view text) {
  out += '<';
  out += name;
  out += '>';
  escape_xml(out, text);
  out += "</";
  out += name;
  out += ">\n";
}

// rdf:Alt (language alternatives), rdf:Seq (ordered) or rdf:Bag.
void container(std::string& out, std::string_view name, std::string_view kind,
               const std::vector<std::string>& items, bool x_default) {
  // Without items the property is omitted altogether, so callers can pass empty lists.
  if (items.empty()) return;
  out += '<';
  out += name;
  out += "><rdf:";
  out += kind;
  out += '>';
  for (const auto& item : items) {
    out += x_default ? "<rdf:li xml:lang=\"x-default\">" : "<rdf:li>";
    escape_xml(out, item);
    out += "</rdf:li>";
  }
  out += "</rdf:";
  out += kind;
  out += "></";
  out += name;
  out += ">\n";
}

std::string two(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

}  // namespace

// Gives the ISO 8601 form with as much as is known: "2024", "2024-03" or
// "2024-03-05T09:07:30+01:00". An hour counts only together with a minute, while seconds may be
// missing before the zone.
std::string xmp_date(const PdfDate& d) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04d", d.year);
  std::string out = buf;
  if (!d.month) return out;
  out += '-' + two(*d.month);
  if (!d.day) return out;
  out += '-' + two(*d.day);
  if (!d.hour || !d.minute) return out;
  out += 'T' + two(*d.hour) + ':' + two(*d.minute);
  if (d.second) out += ':' + two(*d.second);
  if (d.utc_hours) {
    if (*d.utc_hours == 0 && d.utc_minutes == 0) {
      out += 'Z';
    } else {
      // The sign comes from the hours, so -5 and 30 give "-05:30".
      out += *d.utc_hours < 0 ? '-' : '+';
      out += two(std::abs(*d.utc_hours)) + ':' + two(d.utc_minutes);
    }
  }
  return out;
}

std::string info_date(const PdfDate& d) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04d", d.year);
  std::string out = "D:";
  out += buf;
  for (const auto* part : {&d.month, &d.day, &d.hour, &d.minute, &d.second}) {
    // Later parts mean nothing without the earlier ones, so a gap ends the date. The zone is
    // therefore written only after seconds, as in "D:20240305090730+01'00'".
    if (!*part) return out;
    out += two(**part);
  }
  if (d.utc_hours) {
    if (*d.utc_hours == 0 && d.utc_minutes == 0) {
      out += 'Z';
    } else {
      out += *d.utc_hours < 0 ? '-' : '+';
      out += two(std::abs(*d.utc_hours)) + '\'' + two(d.utc_minutes) + '\'';
    }
  }
  return out;
}

std::string write_xmp(const XmpInput& in) {
  const Metadata& m = *in.metadata;
  // The prefix of each property written below must be declared in this header, or the packet is
  // not well-formed for namespace-aware readers.
  std::string out =
      "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
      "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
      "<rdf:Description rdf:about=\"\""
      " xmlns:dc=\"http://purl.org/dc/elements/1.1/\""
      " xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\""
      " xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\""
      " xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\""
      " xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\""
      " xmlns:pdfuaid=\"http://www.aiim.org/pdfua/ns/id/\">\n";
  element(out, "dc:format", "application/pdf");
  if (m.title) container(out, "dc:title", "Alt", {*m.title}, true);
  if (m.subject) container(out, "dc:description", "Alt", {*m.subject}, true);
  container(out, "dc:creator", "Seq", m.authors, false);
  container(out, "dc:subject", "Bag", m.keywords, false);
  if (m.language) container(out, "dc:language", "Bag", {*m.language}, false);
  // Keywords appear twice: as separate dc:subject items and here as one string, where "a" and "b"
  // become "a, b".
  if (!m.keywords.empty()) {
    std::string joined;
    for (const auto& k : m.keywords) joined += (joined.empty() ? "" : ", ") + k;
    element(out, "pdf:Keywords", joined);
  }
  element(out, "pdf:Producer", in.producer);
  if (m.creator) element(out, "xmp:CreatorTool", *m.creator);
  if (m.date) {
    std::string date = xmp_date(*m.date);
    element(out, "xmp:CreateDate", date);
    // The document has a single date, which serves as both creation and modification time.
    element(out, "xmp:ModifyDate", date);
  }
  element(out, "xmpMM:DocumentID", "uuid:" + in.document_id);
  element(out, "xmpMM:InstanceID", "uuid:" + in.document_id);
  if (in.standards.pdfa) {
    PdfAStandard a = *in.standards.pdfa;
    element(out, "pdfaid:part", std::to_string(pdfa_part(a)));
    // Plain PDF/A-4 returns '\0', which is false here, so no conformance is written; PDF/A-4f
    // writes "F".
    if (char c = pdfa_conformance(a)) element(out, "pdfaid:conformance", std::string(1, c));
    if (pdfa_part(a) == 4) element(out, "pdfaid:rev", "2020");
  }
  if (in.standards.ua1) element(out, "pdfuaid:part", "1");
  out +=
      "</rdf:Description>\n"
      "</rdf:RDF>\n"
      "</x:xmpmeta>\n"
      "<?xpacket end=\"w\"?>";
  return out;
}

}  // namespace orvel::pdf
