/*
 * Hands the document's attachments to the PDF writer as embedded files and decides for each one
 * whether it should still be compressed. The attachments are walked in order: a malformed MIME
 * type ends the export step with an error, otherwise bytes and metadata are copied into an
 * EmbeddedFile and given to the writer. The compression choice comes from the leading bytes alone,
 * matched against an ordered signature table through an index by first byte that is built at
 * compile time. File names and declared MIME types play no part in that choice.
 */
#include "orvel-pdf/embed_attachments.h"

#include <array>
#include <bit>
#include <cstring>

#include "orvel-pdf/export_steps.h"

namespace orvel::pdf {

namespace {

using Bytes = std::span<const std::uint8_t>;

// The size test must come first: it keeps memcmp inside the data, so a file too short for the
// signature simply fails to match. "ftypM4A" at offset 4, for instance, needs at least 11 bytes.
bool at(Bytes d, std::size_t offset, std::string_view magic) {
  return d.size() >= offset + magic.size() && std::memcmp(d.data() + offset, magic.data(), magic.size()) == 0;
}

// The needle has to lie wholly inside the first `limit` bytes: with 64, the 8 bytes of "matroska"
// must start at offset 56 or earlier. Shorter data is searched to its end.
bool contains_within(Bytes d, std::size_t limit, std::string_view needle) {
  std::string_view head(reinterpret_cast<const char*>(d.data()), std::min(d.size(), limit));
  return head.find(needle) != std::string_view::npos;
}

// The name of a ZIP file's first entry starts at byte 30 of its local header.
bool zip_entry_starts(Bytes d, std::string_view prefix) { return at(d, 0, "PK\x03\x04") && at(d, 30, prefix); }

// Other is a real match, not the lack of one: it ends the search so that a later, broader entry
// can't answer Compressed.
enum class Verdict : std::uint8_t { Compressed, Other };

// `leads` must hold every first byte that `matches` accepts. A forgotten byte means the entry is
// silently never tried for such files, while a superfluous one costs only a failed test. The
// matchers capture nothing, so they convert to plain function pointers and the table can be
// constexpr.
struct Signature {
  bool (*matches)(Bytes);
  Verdict verdict;
  // The first bytes a match can begin with; none for a signature found
  // further in.
  std::string_view leads;
};

// Checked in this order; the first match decides. Books and office
// documents are ZIP archives underneath and come first, so they keep the
// default compression.
constexpr Signature kSignatures[] = {
    {[](Bytes d) { return zip_entry_starts(d, "mimetypeapplication/epub+zip"); }, Verdict::Other, "P"},
    {[](Bytes d) {
       return zip_entry_starts(d, "[Content_Types].xml") || zip_entry_starts(d, "_rels/.rels") ||
              zip_entry_starts(d, "word/") || zip_entry_starts(d, "xl/") || zip_entry_starts(d, "ppt/") ||
              zip_entry_starts(d, "docProps/");
     },
     Verdict::Other, "P"},
    {[](Bytes d) { return zip_entry_starts(d, "mimetypeapplication/vnd.oasis.opendocument"); }, Verdict::Other, "P"},
    // Archives.
    {[](Bytes d) { return at(d, 0, "PK\x03\x04") || at(d, 0, "PK\x05\x06") || at(d, 0, "PK\x07\x08"); },
     Verdict::Compressed, "P"},
    {[](Bytes d) { return at(d, 0, "Rar!\x1A\x07"); }, Verdict::Compressed, "R"},
    {[](Bytes d) { return at(d, 0, "\x1F\x8B"); }, Verdict::Compressed, "\x1F"},
    {[](Bytes d) { return at(d, 0, "BZ3v1"); }, Verdict::Compressed, "B"},
    {[](Bytes d) { return at(d, 0, "BZh"); }, Verdict::Compressed, "B"},
    {[](Bytes d) { return at(d, 0, "7z\xBC\xAF\x27\x1C"); }, Verdict::Compressed, "7"},
    {[](Bytes d) { return at(d, 0, std::string_view("\xFD" "7zXZ\0", 6)); }, Verdict::Compressed, "\xFD"},
    {[](Bytes d) { return at(d, 0, "MSCF"); }, Verdict::Compressed, "M"},
    {[](Bytes d) { return at(d, 0, "!<arch>\ndebian"); }, Verdict::Compressed, "!"},
    {[](Bytes d) { return at(d, 0, "\x1F\x9D") || at(d, 0, "\x1F\xA0"); }, Verdict::Compressed, "\x1F"},
    {[](Bytes d) { return at(d, 0, "LZIP"); }, Verdict::Compressed, "L"},
    {[](Bytes d) { return at(d, 0, "\xED\xAB\xEE\xDB"); }, Verdict::Compressed, "\xED"},
    {[](Bytes d) { return at(d, 0, "\x28\xB5\x2F\xFD"); }, Verdict::Compressed, "\x28"},
    {[](Bytes d) { return at(d, 0, "\x04\x22\x4D\x18"); }, Verdict::Compressed, "\x04"},
    {[](Bytes d) { return at(d, 0, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"); }, Verdict::Compressed, "\xD0"},
    // Audio: MP3 (a tag or a frame sync), M4A, Opus before other Ogg,
    // FLAC, AMR, AAC (ADTS), Monkey's Audio.
    {[](Bytes d) { return at(d, 0, "ID3") || at(d, 0, "\xFF\xFB") || at(d, 0, "\xFF\xF3") || at(d, 0, "\xFF\xF2"); },
     Verdict::Compressed, "I\xFF"},
    {[](Bytes d) { return at(d, 4, "ftypM4A"); }, Verdict::Compressed, ""},
    {[](Bytes d) { return at(d, 0, "OggS"); }, Verdict::Compressed, "O"},
    {[](Bytes d) { return at(d, 0, "fLaC"); }, Verdict::Compressed, "f"},
    {[](Bytes d) { return at(d, 0, "#!AMR"); }, Verdict::Compressed, "#"},
    {[](Bytes d) { return at(d, 0, "\xFF\xF1") || at(d, 0, "\xFF\xF9"); }, Verdict::Compressed, "\xFF"},
    {[](Bytes d) { return at(d, 0, "MAC "); }, Verdict::Compressed, "M"},
    // Video: the ISO base media brands, Matroska and WebM, Flash video.
    {[](Bytes d) {
       // Bytes 0 to 3 are not looked at, so no first byte can be named and the entry stays a
       // candidate for all data.
       return at(d, 4, "ftypisom") || at(d, 4, "ftypmp4") || at(d, 4, "ftypM4V") || at(d, 4, "ftypavc1") ||
              at(d, 4, "ftypqt") || at(d, 4, "ftypiso2") || at(d, 4, "ftypdash");
     },
     Verdict::Compressed, ""},
    {[](Bytes d) { return at(d, 0, "\x1A\x45\xDF\xA3") && (contains_within(d, 64, "matroska") || contains_within(d, 64, "webm")); },
     Verdict::Compressed, "\x1A"},
    {[](Bytes d) { return at(d, 0, "FLV\x01"); }, Verdict::Compressed, "F"},
};

// Each entry owns one bit of a 64-bit mask; a larger table needs a wider mask.
static_assert(std::size(kSignatures) <= 64);

// For each first byte, the table entries that can match data beginning
// with it, one bit per entry.
constexpr std::array<std::uint64_t, 256> kCandidates = [] {
  std::array<std::uint64_t, 256> candidates{};
  for (std::size_t i = 0; i < std::size(kSignatures); ++i) {
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (kSignatures[i].leads.empty()) {
      for (std::uint64_t& c : candidates) c |= bit;
    } else {
      // Where char is signed, a lead such as 0xFF is negative, and without the cast it would index
      // outside the array. Data starting with "P" ends up with bits 0 to 3 plus the two entries
      // without leads, 19 and 25.
      for (char lead : kSignatures[i].leads) candidates[static_cast<unsigned char>(lead)] |= bit;
    }
  }
  return candidates;
}();

EmbeddedFile::Relationship relationship_of(const std::optional<library::AttachRelationship>& r) {
  if (!r) return EmbeddedFile::Unspecified;
  switch (*r) {
    case library::AttachRelationship::Source: return EmbeddedFile::Source;
    case library::AttachRelationship::Data: return EmbeddedFile::Data;
    case library::AttachRelationship::Alternative: return EmbeddedFile::Alternative;
    case library::AttachRelationship::Supplement: return EmbeddedFile::Supplement;
  }
  return EmbeddedFile::Unspecified;
}

// Parameters are refused too: "plain; charset=utf-8" fails at the semicolon.
bool mime_part(std::string_view part) {
  if (part.empty()) return false;
  for (char c : part) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
              c == '.';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

// "image/svg+xml" splits into "image" and "svg+xml" and passes; "text/" fails on its empty
// subtype.
bool validate_mime_type(std::string_view text) {
  std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return false;
  // A second slash fails the subtype's character check.
  return mime_part(text.substr(0, slash)) && mime_part(text.substr(slash + 1));
}

bool sniff_precompressed(std::span<const std::uint8_t> data) {
  // Guards the data[0] lookup below; an empty attachment therefore keeps compression on.
  if (data.empty()) return false;
  // Lowest bit first: the candidates are tried in table order.
  for (std::uint64_t left = kCandidates[data[0]]; left != 0; left &= left - 1) {
    // The lowest set bit's position is the table index, and the loop step clears that bit: a mask
    // of binary 1001 tries entry 0, then entry 3.
    const Signature& s = kSignatures[std::countr_zero(left)];
    if (s.matches(data)) return s.verdict == Verdict::Compressed;
  }
  return false;
}

library::SourceResult<void> embed_attachments(ExportContext& ctx, PdfDocument& writer) {
  // Worked out once, so all attachments carry the same modification date.
  std::optional<PdfDate> modified = pdf_date_from_datetime(ctx.document->info, *ctx.options);
  for (const ExportAttachment& a : ctx.document->attachments) {
    if (a.mime_type && !validate_mime_type(*a.mime_type))
      return support::err(library::error_at(a.span, "invalid mime type"));
    std::span<const std::uint8_t> bytes = a.data->bytes();
    EmbeddedFile file;
    file.name = a.name;
    // `bytes` is only a view of the attachment's data; the copy gives the file its own bytes to
    // move into the writer.
    file.data.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    file.mime_type = a.mime_type;
    file.description = a.description;
    file.relationship = relationship_of(a.relationship);
    file.compress = !sniff_precompressed(bytes);
    file.modified = modified;
    file.span = a.span;
    if (!writer.embed_file(std::move(file)))
      return support::err(library::error_at(a.span, library::Str("attempted to attach file " + a.name + " twice")));
  }
  return {};
}

}  // namespace orvel::pdf
