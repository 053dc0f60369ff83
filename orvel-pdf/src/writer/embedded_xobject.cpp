/*
 * Gives the page's objects their new numbers before it writes any body, so references may point
 * forwards, backwards or in a circle.
 */
#include "writer/embedded_xobject.h"

#include "support/expect.h"

namespace orvel::pdf {

Ref copy_embedded_objects(Objects& objects, const EmbeddedPdfPage& page) {
  std::vector<Ref> refs(page.objects.size());
  for (Ref& r : refs) r = objects.alloc();
  for (std::size_t i = 0; i < page.objects.size(); ++i) {
    const EmbeddedObject& o = page.objects[i];
    std::string body;
    body.reserve(o.body.size() + o.refs.size() * 10);
    std::size_t at = 0;
    // Offsets must ascend, since each step copies the text since the last one: "/A " with a
    // reference at 3 to new object 12 becomes "/A 12 0 R".
    for (const auto& [offset, local] : o.refs) {
      support::expect(offset >= at && offset <= o.body.size() && local < refs.size(),
                      "an embedded object refers to a copied object");
      body.append(o.body, at, offset - at);
      body += std::to_string(refs[local].id) + " 0 R";
      at = offset;
    }
    body.append(o.body, at, std::string::npos);
    if (o.is_stream) {
      objects.raw_stream(refs[i], std::move(body), o.data);
    } else {
      objects.raw(refs[i], std::move(body));
    }
  }
  return refs.at(0);
}

}  // namespace orvel::pdf
