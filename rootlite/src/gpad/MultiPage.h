#ifndef ROOTLITE_GPAD_MULTIPAGE_H
#define ROOTLITE_GPAD_MULTIPAGE_H

// Documents of several pages, as TPad::Print writes them: "file.pdf(" opens the document with
// the pad as its first page, "file.pdf" adds a page while it is open, "file.pdf)" adds the
// last page and closes it; "file.pdf[" and "file.pdf]" open and close without a page. The
// document is written beside its final name and takes that name only when it is closed; one
// never closed (the program ended first) is removed, with an error, and leaves the final name
// as it was. Once a page cannot be written, the document's later pages are refused (with an
// error each) up to its ")", rather than written as documents of their own.

#include <string>

class TPad;

namespace rootlite {
namespace gpad {

// The document's name without its trailing marker, and the marker ('(', ')', '[', ']' or 0).
char PageMarker(const std::string &filename, std::string &document);

// Prints `pad` as a page of `document` as `marker` says; with no marker, a page of the open
// document of that name. False (after an error line) if the document cannot be written or the
// marker does not fit (a page of a format that has one page only).
bool PrintPage(const TPad &pad, const std::string &document, char marker);

// Whether a document of that name is open (or failed and not yet closed).
bool DocumentOpen(const std::string &document);

} // namespace gpad
} // namespace rootlite

#endif
