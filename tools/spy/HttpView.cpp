#include "HttpView.h"

#include <microhttpd.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

#if MHD_VERSION < 0x00097002
using Result = int;
#else
using Result = MHD_Result;
#endif

// The pages, built into the program (web/*.htm, web/spy.mjs).
const char kIndexPage[] =
#include "web/index.htm.inc"
    ;
const char kMonitorPage[] =
#include "web/monitor.htm.inc"
    ;
const char kScript[] =
#include "web/spy.mjs.inc"
    ;

const char kBoundary[] = "quindle_spy_byteranges";

std::string html_escape(const std::string &s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

const char *content_type(const std::string &path) {
    static const struct {
        const char *ext, *type;
    } types[] = {{".mjs", "text/javascript"},   {".js", "text/javascript"}, {".css", "text/css"},
                 {".json", "application/json"}, {".svg", "image/svg+xml"},  {".png", "image/png"},
                 {".htm", "text/html"},         {".html", "text/html"},     {".woff", "font/woff"},
                 {".woff2", "font/woff2"},      {".ttf", "font/ttf"},       {".txt", "text/plain"}};
    for (const auto &t : types) {
        const std::size_t n = std::strlen(t.ext);
        if (path.size() > n && path.compare(path.size() - n, n, t.ext) == 0) return t.type;
    }
    return "application/octet-stream";
}

// A path under JSROOT's folder: plain names only, none empty, hidden, "." or "..".
bool safe_relative(const std::string &rel) {
    if (rel.empty() || rel.size() > 512) return false;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = rel.find('/', start);
        const std::string part = rel.substr(start, end == std::string::npos ? end : end - start);
        if (part.empty() || part[0] == '.') return false;
        for (char c : part)
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-' ||
                  c == '+'))
                return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

struct Range {
    long long first, last; // inclusive
};

// "bytes=a-b,c-,-n" against a body of size bytes. kNone: no usable Range header (the
// whole body is sent); kBad: none of the ranges is inside the body.
enum class Ranges { kNone, kSome, kBad };
Ranges parse_ranges(const char *header, long long size, std::vector<Range> &out) {
    if (!header) return Ranges::kNone;
    std::string h(header);
    if (h.compare(0, 6, "bytes=") != 0) return Ranges::kNone;
    std::stringstream in(h.substr(6));
    std::string part;
    bool any = false;
    while (std::getline(in, part, ',')) {
        while (!part.empty() && part.front() == ' ')
            part.erase(0, 1);
        const std::size_t dash = part.find('-');
        if (dash == std::string::npos) return Ranges::kNone;
        const std::string a = part.substr(0, dash), b = part.substr(dash + 1);
        auto number = [](const std::string &s, long long &v) {
            if (s.empty() || s.size() > 18 ||
                s.find_first_not_of("0123456789") != std::string::npos)
                return false;
            v = std::atoll(s.c_str());
            return true;
        };
        long long x = 0, y = 0;
        Range r{};
        if (a.empty()) { // the last y bytes
            if (!number(b, y)) return Ranges::kNone;
            if (y == 0) continue;
            r = {size > y ? size - y : 0, size - 1};
        } else {
            if (!number(a, x)) return Ranges::kNone;
            if (b.empty())
                y = size - 1;
            else if (!number(b, y) || y < x)
                return Ranges::kNone;
            if (x >= size) continue;
            r = {x, y < size ? y : size - 1};
        }
        if (out.size() >= 1000) return Ranges::kNone;
        out.push_back(r);
        any = true;
    }
    return any && size > 0 ? Ranges::kSome : Ranges::kBad;
}

Result queue(MHD_Connection *c, unsigned status, MHD_Response *r) {
    const Result ok = MHD_queue_response(c, status, r);
    MHD_destroy_response(r);
    return ok;
}

MHD_Response *from_text(const std::string &body, const char *type) {
    MHD_Response *r = MHD_create_response_from_buffer(body.size(), const_cast<char *>(body.data()),
                                                      MHD_RESPMEM_MUST_COPY);
    MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_TYPE, type);
    return r;
}

Result not_found(MHD_Connection *c) {
    return queue(c, MHD_HTTP_NOT_FOUND, from_text("not found\n", "text/plain"));
}

// A body in memory, whole or in the ranges asked for.
Result send_body(MHD_Connection *c, const std::string &body, const char *type, bool nocache) {
    std::vector<Range> ranges;
    const long long size = static_cast<long long>(body.size());
    const Ranges kind = parse_ranges(
        MHD_lookup_connection_value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_RANGE), size, ranges);
    MHD_Response *r = nullptr;
    unsigned status = MHD_HTTP_OK;
    if (kind == Ranges::kBad) {
        r = from_text("range not satisfiable\n", "text/plain");
        MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_RANGE,
                                ("bytes */" + std::to_string(size)).c_str());
        return queue(c, MHD_HTTP_RANGE_NOT_SATISFIABLE, r);
    }
    if (kind == Ranges::kNone) {
        r = from_text(body, type);
    } else if (ranges.size() == 1) {
        const Range g = ranges[0];
        r = from_text(body.substr(g.first, g.last - g.first + 1), type);
        MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_RANGE,
                                ("bytes " + std::to_string(g.first) + "-" + std::to_string(g.last) +
                                 "/" + std::to_string(size))
                                    .c_str());
        status = MHD_HTTP_PARTIAL_CONTENT;
    } else {
        std::string out;
        for (const Range &g : ranges) {
            out += std::string("--") + kBoundary + "\r\nContent-Type: " + type +
                   "\r\nContent-Range: bytes " + std::to_string(g.first) + "-" +
                   std::to_string(g.last) + "/" + std::to_string(size) + "\r\n\r\n";
            out.append(body, g.first, g.last - g.first + 1);
            out += "\r\n";
        }
        out += std::string("--") + kBoundary + "--\r\n";
        r = from_text(out, (std::string("multipart/byteranges; boundary=") + kBoundary).c_str());
        status = MHD_HTTP_PARTIAL_CONTENT;
    }
    MHD_add_response_header(r, MHD_HTTP_HEADER_ACCEPT_RANGES, "bytes");
    if (nocache) MHD_add_response_header(r, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
    return queue(c, status, r);
}

// The server's callback, called twice per request: first to announce it (its body, if any,
// is not wanted), then to answer.
Result handle(void *cls, MHD_Connection *c, const char *url, const char *method, const char *,
              const char *, size_t *, void **state) {
    if (!*state) {
        *state = c;
        return MHD_YES;
    }
    if (std::strcmp(method, MHD_HTTP_METHOD_HEAD) != 0 &&
        std::strcmp(method, MHD_HTTP_METHOD_GET) != 0) {
        MHD_Response *r = from_text("only GET and HEAD\n", "text/plain");
        MHD_add_response_header(r, MHD_HTTP_HEADER_ALLOW, "GET, HEAD");
        return queue(c, MHD_HTTP_METHOD_NOT_ALLOWED, r);
    }
    return static_cast<HttpView *>(cls)->Answer(c, url) == MHD_YES ? MHD_YES : MHD_NO;
}

} // namespace

HttpView::~HttpView() {
    Stop();
}

bool HttpView::Start(const std::string &address, int port, const std::string &jsroot,
                     std::string &error) {
    sockaddr_storage addr{};
    unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_THREAD_PER_CONNECTION;
    auto *v4 = reinterpret_cast<sockaddr_in *>(&addr);
    auto *v6 = reinterpret_cast<sockaddr_in6 *>(&addr);
    if (inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<uint16_t>(port));
    } else if (inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<uint16_t>(port));
        flags |= MHD_USE_IPv6;
    } else {
        error = "--http-address needs a numeric IPv4 or IPv6 address, not " + address;
        return false;
    }
    fJsroot = jsroot;
    fDaemon = MHD_start_daemon(flags, static_cast<uint16_t>(port), nullptr, nullptr, &handle, this,
                               MHD_OPTION_SOCK_ADDR, &addr, MHD_OPTION_CONNECTION_TIMEOUT, 30u,
                               // a thread each: a few browsers, not a crowd
                               MHD_OPTION_CONNECTION_LIMIT, 64u, MHD_OPTION_END);
    if (!fDaemon) {
        error = "cannot listen on " + address + " port " + std::to_string(port) + ": " +
                std::strerror(errno);
        return false;
    }
    const MHD_DaemonInfo *info = MHD_get_daemon_info(fDaemon, MHD_DAEMON_INFO_BIND_PORT);
    fPort = info ? info->port : port;
    return true;
}

void HttpView::Stop() {
    if (fDaemon) MHD_stop_daemon(fDaemon);
    fDaemon = nullptr;
}

void HttpView::Publish(std::string file, std::vector<Item> items) {
    auto items_p = std::make_shared<const std::vector<Item>>(std::move(items));
    std::lock_guard<std::mutex> lock(fLock);
    auto s = std::make_shared<Snapshot>();
    s->version = ++fVersion;
    s->bytes = std::move(file);
    fSnapshots.push_back(std::move(s));
    if (fSnapshots.size() > static_cast<std::size_t>(kKept)) fSnapshots.erase(fSnapshots.begin());
    fItems = std::move(items_p);
}

int HttpView::Answer(MHD_Connection *c, const std::string &url) {
    std::shared_ptr<const Snapshot> latest, wanted;
    std::shared_ptr<const std::vector<Item>> items;
    long long asked = -1;
    const bool numbered = url.compare(0, 6, "/snap/") == 0 && url.size() > 11 &&
                          url.compare(url.size() - 5, 5, ".root") == 0;
    if (numbered) {
        const std::string digits = url.substr(6, url.size() - 11);
        if (digits.empty() || digits.size() > 15 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            return not_found(c);
        asked = std::atoll(digits.c_str());
    }
    {
        std::lock_guard<std::mutex> lock(fLock);
        if (!fSnapshots.empty()) latest = fSnapshots.back();
        for (const auto &s : fSnapshots)
            if (s->version == asked) wanted = s;
        items = fItems;
    }
    if (url == "/" || url == "/index.htm") {
        std::string list;
        if (items)
            for (const Item &i : *items)
                list += "<li><a href=\"#" + html_escape(i.name) + "\" data-item=\"" +
                        html_escape(i.name) + "\">" + html_escape(i.name) + "</a> " +
                        html_escape(i.className) + ": " + html_escape(i.title) + "</li>\n";
        std::string page = kIndexPage;
        const std::size_t at = page.find("<!--ITEMS-->");
        if (at != std::string::npos) page.replace(at, 12, list);
        return send_body(c, page, "text/html; charset=utf-8", true);
    }
    if (url == "/monitor.htm") return send_body(c, kMonitorPage, "text/html; charset=utf-8", true);
    if (url == "/spy.mjs") return send_body(c, kScript, "text/javascript", true);
    if (url == "/version")
        return send_body(c, std::to_string(latest ? latest->version : 0) + "\n", "text/plain",
                         true);
    if (url == "/snapshot.root") {
        if (!latest) return not_found(c);
        return send_body(c, latest->bytes, "application/octet-stream", true);
    }
    if (numbered) {
        if (!wanted) return not_found(c);
        return send_body(c, wanted->bytes, "application/octet-stream", false);
    }
    if (url.compare(0, 8, "/jsroot/") == 0 && !fJsroot.empty()) {
        const std::string rel = url.substr(8);
        if (!safe_relative(rel)) return not_found(c);
        const std::string path = fJsroot + "/" + rel;
        char real[PATH_MAX], base[PATH_MAX];
        if (!realpath(path.c_str(), real) || !realpath(fJsroot.c_str(), base)) return not_found(c);
        const std::size_t n = std::strlen(base);
        if (std::strncmp(real, base, n) != 0 || real[n] != '/') return not_found(c);
        const int fd = ::open(real, O_RDONLY | O_CLOEXEC);
        if (fd < 0) return not_found(c);
        struct stat st;
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return not_found(c);
        }
        MHD_Response *r = MHD_create_response_from_fd(static_cast<uint64_t>(st.st_size), fd);
        MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_TYPE, content_type(rel));
        return queue(c, MHD_HTTP_OK, r);
    }
    return not_found(c);
}

std::string FindJsroot(const std::string &exe) {
    char real[PATH_MAX];
    if (!realpath(exe.c_str(), real)) return "";
    std::string dir(real);
    dir.erase(dir.find_last_of('/'));
    for (const std::string &d :
         {dir + "/jsroot/node_modules/jsroot", dir + "/../share/quindle/jsroot"}) {
        struct stat st;
        if (::stat((d + "/modules/main.mjs").c_str(), &st) == 0) {
            char r[PATH_MAX];
            return realpath(d.c_str(), r) ? std::string(r) : d;
        }
    }
    return "";
}
