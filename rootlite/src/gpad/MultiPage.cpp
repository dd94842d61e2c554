#include "gpad/MultiPage.h"

#include "TError.h"
#include "TPad.h"
#include "base/ReplacingFile.h"
#include "gpad/PadPainter.h"

#include <cairo-pdf.h>
#include <cairo-ps.h>

#include <cctype>
#include <map>
#include <set>
#include <memory>

namespace rootlite {
namespace gpad {

namespace {

std::string extensionOf(const std::string &name) {
    std::string ext;
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        for (char ch : name.substr(dot + 1))
            ext += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return ext;
}

struct Document {
    std::string name, error;
    ReplacingFile file;
    cairo_surface_t *surface = nullptr;
    int pages = 0;

    ~Document() {
        if (surface) cairo_surface_destroy(surface);
    }
};

cairo_status_t writeDocument(void *closure, const unsigned char *data, unsigned int length) {
    auto *doc = static_cast<Document *>(closure);
    if (!doc->error.empty()) return CAIRO_STATUS_WRITE_ERROR;
    return doc->file.Write(data, length, doc->error) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

// The open documents; any left at the end of the program are removed, not completed.
struct OpenDocuments {
    std::map<std::string, std::unique_ptr<Document>> docs;
    // Documents whose writing failed before their ")": their later pages are refused, so that
    // they do not become documents of their own.
    std::set<std::string> failed;
    ~OpenDocuments() {
        for (auto &d : docs) {
            Error("TPad::Print", "%s was not closed with \"%s)\": removed, not written",
                  d.first.c_str(), d.first.c_str());
            if (d.second->surface) cairo_surface_finish(d.second->surface);
            d.second->file.Discard();
        }
    }
};

OpenDocuments &openDocuments() {
    static OpenDocuments open;
    return open;
}

bool failed(Document &doc) {
    const cairo_status_t st = cairo_surface_status(doc.surface);
    if (st == CAIRO_STATUS_SUCCESS && doc.error.empty()) return false;
    Error("TPad::Print", "cannot write %s: %s", doc.name.c_str(),
          doc.error.empty() ? cairo_status_to_string(st) : doc.error.c_str());
    return true;
}

std::unique_ptr<Document> open(const std::string &name, const std::string &ext, int w, int h) {
    auto doc = std::make_unique<Document>();
    doc->name = name;
    if (!doc->file.Create(name, doc->error)) {
        Error("TPad::Print", "cannot write %s: %s", name.c_str(), doc->error.c_str());
        return nullptr;
    }
    doc->surface = ext == "pdf" ? cairo_pdf_surface_create_for_stream(writeDocument, doc.get(), w, h)
                                : cairo_ps_surface_create_for_stream(writeDocument, doc.get(), w, h);
    if (failed(*doc)) return nullptr;
    return doc;
}

bool addPage(Document &doc, const TPad &pad) {
    int w = 0, h = 0;
    PadPixels(pad, w, h);
    // Each page has the size of the pad printed on it.
    if (cairo_surface_get_type(doc.surface) == CAIRO_SURFACE_TYPE_PDF)
        cairo_pdf_surface_set_size(doc.surface, w, h);
    else
        cairo_ps_surface_set_size(doc.surface, w, h);
    cairo_t *cr = cairo_create(doc.surface);
    PaintPad(cr, pad, w, h);
    cairo_show_page(cr);
    cairo_destroy(cr);
    ++doc.pages;
    return !failed(doc);
}

bool close(Document &doc) {
    cairo_surface_finish(doc.surface);
    if (failed(doc)) return false;
    if (!doc.file.Commit(doc.error)) {
        Error("TPad::Print", "cannot write %s: %s", doc.name.c_str(), doc.error.c_str());
        return false;
    }
    Info("TCanvas::Print", "%s file %s has been closed (%d pages)", extensionOf(doc.name).c_str(),
         doc.name.c_str(), doc.pages);
    return true;
}

} // namespace

char PageMarker(const std::string &filename, std::string &document) {
    document = filename;
    if (filename.empty()) return 0;
    const char last = filename.back();
    if (last != '(' && last != ')' && last != '[' && last != ']') return 0;
    document.pop_back();
    return last;
}

bool DocumentOpen(const std::string &document) {
    return openDocuments().docs.count(document) != 0 || openDocuments().failed.count(document) != 0;
}

bool PrintPage(const TPad &pad, const std::string &document, char marker) {
    const std::string ext = extensionOf(document);
    if (ext != "pdf" && ext != "ps") {
        Error("TPad::Print", "%s: only PDF and PostScript files have several pages",
              document.c_str());
        return false;
    }
    auto &docs = openDocuments().docs;
    auto &failed = openDocuments().failed;
    if (failed.count(document)) {
        if (marker == '(' || marker == '[') {
            failed.erase(document);
        } else {
            Error("TPad::Print", "%s was not written: an earlier page of it could not be", document.c_str());
            if (marker == ')' || marker == ']') failed.erase(document);
            return false;
        }
    }
    auto it = docs.find(document);
    if (marker == '(' || marker == '[') {
        if (it != docs.end()) {
            Error("TPad::Print", "%s is open already: its pages so far are removed", document.c_str());
            docs.erase(it);
        }
        int w = 0, h = 0;
        PadPixels(pad, w, h);
        std::unique_ptr<Document> doc = open(document, ext, w, h);
        if (!doc || (marker == '(' && !addPage(*doc, pad))) {
            failed.insert(document);
            return false;
        }
        docs.emplace(document, std::move(doc));
        return true;
    }
    if (it == docs.end()) {
        if (marker == ']') {
            Error("TPad::Print", "%s]: no document %s is open", document.c_str(), document.c_str());
            return false;
        }
        // ")" alone makes a document of this one page, complete when written.
        int w = 0, h = 0;
        PadPixels(pad, w, h);
        std::unique_ptr<Document> doc = open(document, ext, w, h);
        return doc && addPage(*doc, pad) && close(*doc);
    }
    std::unique_ptr<Document> doc;
    if (marker == ')' || marker == ']') {
        doc = std::move(it->second);
        docs.erase(it);
    }
    Document &d = doc ? *doc : *it->second;
    if (marker != ']' && !addPage(d, pad)) {
        if (!doc) {
            docs.erase(it);
            failed.insert(document);
        }
        return false;
    }
    return doc ? close(*doc) : true;
}

} // namespace gpad
} // namespace rootlite
