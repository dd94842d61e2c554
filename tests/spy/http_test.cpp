// quindle-spy --http: its answers read by a small client of our own over a socket (a fixed
// table of paths, ranges as JSROOT asks for them, nothing outside JSROOT's folder), the
// snapshot read back by rootlite and by JSROOT under Node against the generator's counts,
// and the monitoring page in headless Chromium drawing the hit map and following a run that
// another process appends to. The server listens on 127.0.0.1, on a port it picks.

#include "OrvGen.h"
#include "SpyProcess.h"
#include "TempDir.h"

#include "TFile.h"
#include "TH1.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

namespace {

const std::string kSpy = QUINDLE_BINARY_DIR "/quindle-spy";
const std::string kJsroot = QUINDLE_BINARY_DIR "/jsroot/node_modules/jsroot";

std::string slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Answer {
    int status = 0;
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;
};

// One request as it stands (no normalising of the path), the connection closed after it.
Answer request(int port, const std::string &method, const std::string &path,
               const std::string &extra = "") {
    Answer a;
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        close(fd);
        return a;
    }
    const std::string req = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra +
                            "Connection: close\r\n\r\n";
    if (write(fd, req.data(), req.size()) != static_cast<ssize_t>(req.size())) {
        close(fd);
        return a;
    }
    std::string all;
    char b[65536];
    for (ssize_t n; (n = read(fd, b, sizeof b)) > 0;)
        all.append(b, static_cast<std::size_t>(n));
    close(fd);
    const std::size_t end = all.find("\r\n\r\n");
    if (end == std::string::npos || all.compare(0, 9, "HTTP/1.1 ") != 0) return a;
    a.status = std::atoi(all.c_str() + 9);
    std::istringstream head(all.substr(0, end));
    std::string line;
    std::getline(head, line);
    while (std::getline(head, line)) {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string name = line.substr(0, colon), value = line.substr(colon + 1);
        for (char &c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        while (!value.empty() && (value.front() == ' '))
            value.erase(0, 1);
        while (!value.empty() && (value.back() == '\r'))
            value.pop_back();
        a.headers[name] = value;
    }
    a.body = all.substr(end + 4);
    return a;
}

// The port quindle-spy told on standard error, 0 when it told none in time.
int port_of(SpyProcess &spy) {
    static const std::regex re("serving the views on http://127\\.0\\.0\\.1:([0-9]+)/");
    for (int k = 0; k < 1000; ++k) {
        std::smatch m;
        const std::string err = spy.err();
        if (std::regex_search(err, m, re)) return std::stoi(m[1]);
        usleep(10000);
    }
    return 0;
}

int generate(const std::string &path, long long events, std::uint64_t seed) {
    orvgen::Config cfg;
    cfg.events = events;
    cfg.seed = seed;
    return orvgen::write_run(path, cfg);
}

// The latest snapshot once its common mode holds `events` entries (the histograms of a
// run watched to its end), or empty.
std::string snapshot_of(int port, const std::string &dir, long long events) {
    for (int k = 0; k < 600; ++k) {
        Answer a = request(port, "GET", "/snapshot.root");
        if (a.status == 200) {
            const std::string path = dir + "/got.root";
            std::ofstream(path, std::ios::binary) << a.body;
            TFile *f = TFile::Open(path.c_str());
            auto *h = f && f->IsOpen() ? dynamic_cast<TH1 *>(f->Get("spy_cmmd0")) : nullptr;
            const bool whole = h && h->GetEntries() == events;
            delete f;
            if (whole) return a.body;
        }
        usleep(50000);
    }
    return "";
}

bool have(const char *cmd) {
    return std::system((std::string("command -v ") + cmd + " > /dev/null 2>&1").c_str()) == 0;
}

} // namespace

TEST(SpyHttp, AFixedTableOfPathsAndRangesAsJsrootAsks) {
    if (access((kJsroot + "/modules/main.mjs").c_str(), R_OK) != 0)
        GTEST_SKIP() << "no JSROOT in " << kJsroot;
    TempDir dir;
    ASSERT_EQ(generate(dir.path() + "/run.orv", 1000, 3), 0);
    SpyProcess spy({kSpy, "-b", "-r", "0", "-n", "200", "--http", "0", "-o", "s.root", "run.orv"},
                   dir.path());
    const int port = port_of(spy);
    ASSERT_GT(port, 0) << spy.err();
    const std::string file = snapshot_of(port, dir.path(), 1000);
    ASSERT_FALSE(file.empty()) << spy.err();
    const long long size = static_cast<long long>(file.size());

    // Every path the server knows, and paths it must refuse.
    const struct {
        const char *label, *method, *path;
        int status;
        const char *type; // the Content-Type's start, or nullptr
    } cases[] = {
        {"the list of objects", "GET", "/", 200, "text/html"},
        {"the monitoring layout", "GET", "/monitor.htm", 200, "text/html"},
        {"the pages' script", "GET", "/spy.mjs", 200, "text/javascript"},
        {"the snapshot's number", "GET", "/version", 200, "text/plain"},
        {"the latest snapshot", "GET", "/snapshot.root", 200, "application/octet-stream"},
        {"the latest snapshot, head only", "HEAD", "/snapshot.root", 200, nullptr},
        {"a JSROOT module", "GET", "/jsroot/modules/main.mjs", 200, "text/javascript"},
        {"a snapshot long gone", "GET", "/snap/0.root", 404, nullptr},
        {"a snapshot number that is no number", "GET", "/snap/1x.root", 404, nullptr},
        {"a file outside the table", "GET", "/etc/passwd", 404, nullptr},
        {"a file of the working folder", "GET", "/s.root", 404, nullptr},
        {"up out of JSROOT's folder", "GET", "/jsroot/../run.orv", 404, nullptr},
        {"up and back into JSROOT's folder", "GET", "/jsroot/modules/../package.json", 404,
         nullptr},
        {"up, escaped", "GET", "/jsroot/%2e%2e/%2e%2e/run.orv", 404, nullptr},
        {"a hidden file", "GET", "/jsroot/.npmignore", 404, nullptr},
        {"an absolute path after the folder", "GET", "/jsroot//etc/passwd", 404, nullptr},
        {"the folder itself", "GET", "/jsroot/modules", 404, nullptr},
        {"a write", "POST", "/", 405, nullptr},
        {"a delete", "DELETE", "/snapshot.root", 405, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        Answer a = request(port, c.method, c.path);
        EXPECT_EQ(a.status, c.status) << c.path;
        if (c.type) {
            EXPECT_EQ(a.headers["content-type"].rfind(c.type, 0), 0u) << a.headers["content-type"];
        }
    }
    EXPECT_EQ(request(port, "GET", "/jsroot/modules/main.mjs").body,
              slurp(kJsroot + "/modules/main.mjs"));
    EXPECT_EQ(request(port, "HEAD", "/snapshot.root").body, "");
    EXPECT_NE(request(port, "GET", "/").body.find(">spy_hitmap</a> TH1D: Hit map"),
              std::string::npos);
    // A numbered snapshot: the one /version names, the same bytes as the latest.
    const std::string version = request(port, "GET", "/version").body;
    EXPECT_EQ(request(port, "GET", "/snap/" + version.substr(0, version.find('\n')) + ".root").body,
              file);

    // Ranges: one, the last bytes, several in one multipart answer, none inside the file.
    const struct {
        const char *label;
        std::string range;
        int status;
        std::vector<std::pair<long long, long long>> parts; // first, last (inclusive)
    } ranges[] = {
        {"the header", "bytes=0-99", 206, {{0, 99}}},
        {"from a place to the end",
         "bytes=" + std::to_string(size - 10) + "-",
         206,
         {{size - 10, size - 1}}},
        {"the last bytes", "bytes=-7", 206, {{size - 7, size - 1}}},
        {"beyond the end, cut to it",
         "bytes=100-" + std::to_string(size + 50),
         206,
         {{100, size - 1}}},
        {"three at once", "bytes=0-3,100-163,200-200", 206, {{0, 3}, {100, 163}, {200, 200}}},
        {"after the end", "bytes=" + std::to_string(size) + "-", 416, {}},
        {"not bytes", "lines=0-3", 200, {{0, size - 1}}},
        {"malformed", "bytes=3-1", 200, {{0, size - 1}}},
    };
    for (const auto &r : ranges) {
        SCOPED_TRACE(r.label);
        Answer a = request(port, "GET", "/snapshot.root", "Range: " + r.range + "\r\n");
        ASSERT_EQ(a.status, r.status);
        if (r.status == 416) {
            EXPECT_EQ(a.headers["content-range"], "bytes */" + std::to_string(size));
            continue;
        }
        if (r.parts.size() == 1) {
            const auto [first, last] = r.parts[0];
            EXPECT_EQ(a.body, file.substr(first, last - first + 1));
            if (r.status == 206) {
                EXPECT_EQ(a.headers["content-range"], "bytes " + std::to_string(first) + "-" +
                                                          std::to_string(last) + "/" +
                                                          std::to_string(size));
            }
            continue;
        }
        const std::string type = a.headers["content-type"];
        const std::string key = "boundary=";
        ASSERT_EQ(type.rfind("multipart/byteranges; ", 0), 0u) << type;
        const std::string boundary = "--" + type.substr(type.find(key) + key.size());
        std::size_t at = 0;
        for (const auto &[first, last] : r.parts) {
            at = a.body.find(boundary + "\r\n", at);
            ASSERT_NE(at, std::string::npos);
            const std::size_t data = a.body.find("\r\n\r\n", at) + 4;
            const std::string head = a.body.substr(at, data - at);
            EXPECT_NE(head.find("Content-Range: bytes " + std::to_string(first) + "-" +
                                std::to_string(last) + "/" + std::to_string(size)),
                      std::string::npos)
                << head;
            EXPECT_EQ(a.body.substr(data, last - first + 1), file.substr(first, last - first + 1));
            at = data + (last - first + 1);
            EXPECT_EQ(a.body.substr(at, 2), "\r\n");
        }
        EXPECT_EQ(a.body.substr(at + 2), boundary + "--\r\n");
    }
    kill(spy.pid(), SIGTERM);
    EXPECT_EQ(spy.wait(30), 0) << spy.err();
}

TEST(SpyHttp, TheSnapshotReadBackByRootliteAndByJsrootOverHttp) {
    if (access((kJsroot + "/modules/main.mjs").c_str(), R_OK) != 0)
        GTEST_SKIP() << "no JSROOT in " << kJsroot;
    TempDir dir;
    const long long kEvents = 2000;
    ASSERT_EQ(generate(dir.path() + "/run.orv", kEvents, 8), 0);
    SpyProcess spy({kSpy, "-b", "-r", "0", "--http", "0", "-o", "s.root", "run.orv"}, dir.path());
    const int port = port_of(spy);
    ASSERT_GT(port, 0) << spy.err();
    // Every event of the run once in the common mode; a cluster each in hit map, charge, size.
    const std::string file = snapshot_of(port, dir.path(), kEvents);
    ASSERT_FALSE(file.empty()) << spy.err();
    TFile *f = TFile::Open((dir.path() + "/got.root").c_str());
    ASSERT_TRUE(f && f->IsOpen());
    auto get = [&](const char *name) { return dynamic_cast<TH1 *>(f->Get(name)); };
    ASSERT_TRUE(get("spy_cmmd1") && get("spy_hitmap") && get("spy_charge") && get("spy_size"));
    EXPECT_EQ(get("spy_cmmd1")->GetEntries(), kEvents);
    EXPECT_GT(get("spy_hitmap")->GetEntries(), 0);
    EXPECT_EQ(get("spy_charge")->GetEntries(), get("spy_hitmap")->GetEntries());
    EXPECT_EQ(get("spy_size")->GetEntries(), get("spy_hitmap")->GetEntries());
    EXPECT_NE(f->Get("spy"), nullptr);
    delete f;

    // JSROOT reads the numbered snapshot over HTTP with its ranges, without a message.
    if (!have("node")) GTEST_SKIP() << "no Node.js";
    const std::string version = request(port, "GET", "/version").body;
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/snap/" +
                            version.substr(0, version.find('\n')) + ".root";
    const std::string cmd =
        "JSROOT_MAIN=" + kJsroot +
        "/modules/main.mjs node " QUINDLE_SOURCE_DIR "/tests/js/check_spy.mjs " + url + " " +
        std::to_string(kEvents) + " > " + dir.path() + "/node.txt 2>&1";
    const int rc = std::system(cmd.c_str());
    EXPECT_EQ(WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, 0) << slurp(dir.path() + "/node.txt");
    kill(spy.pid(), SIGTERM);
    EXPECT_EQ(spy.wait(30), 0) << spy.err();
}

TEST(SpyHttp, ARefusedAddressAndAPortInUseAreErrors) {
    TempDir dir;
    ASSERT_EQ(generate(dir.path() + "/run.orv", 600, 2), 0);
    // Nothing is served here: a stand-in for JSROOT's folder lets builds without it test this.
    const std::string js = dir.path() + "/js";
    ASSERT_EQ(mkdir(js.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((js + "/modules").c_str(), 0755), 0);
    std::ofstream(js + "/modules/main.mjs") << "export {};\n";
    SpyProcess bad({kSpy, "-b", "--jsroot", js, "--http", "0", "--http-address", "localhost", "run.orv"},
                   dir.path());
    EXPECT_EQ(bad.wait(30), 1);
    EXPECT_NE(bad.err().find("--http-address needs a numeric IPv4 or IPv6 address"),
              std::string::npos)
        << bad.err();
    SpyProcess first({kSpy, "-b", "--jsroot", js, "--http", "0", "-o", "a.root", "run.orv"}, dir.path());
    const int port = port_of(first);
    ASSERT_GT(port, 0) << first.err();
    SpyProcess second({kSpy, "-b", "--jsroot", js, "--http", std::to_string(port), "-o", "b.root",
                       "run.orv"},
                      dir.path());
    EXPECT_EQ(second.wait(30), 1);
    EXPECT_NE(second.err().find("cannot listen on 127.0.0.1 port " + std::to_string(port)),
              std::string::npos)
        << second.err();
    kill(first.pid(), SIGTERM);
    EXPECT_EQ(first.wait(30), 0) << first.err();
}

TEST(SpyHttp, TheMonitoringPageInChromiumDrawsTheHitMapAndFollowsAGrowingRun) {
    if (access((kJsroot + "/modules/main.mjs").c_str(), R_OK) != 0)
        GTEST_SKIP() << "no JSROOT in " << kJsroot;
    if (!have("chromium")) GTEST_SKIP() << "no chromium (tools/dev.sh test installs it)";
    TempDir dir;
    const long long kEvents = 20000;
    ASSERT_EQ(generate(dir.path() + "/whole.orv", kEvents, 21), 0);
    const std::string whole = slurp(dir.path() + "/whole.orv");
    const std::string live = dir.path() + "/live.orv";
    std::ofstream(live, std::ios::binary).write(whole.data(), 200000);

    SpyProcess spy({kSpy, "-b", "-f", "-n", "100", "--http", "0", "--http-interval", "0.2", "-o",
                    "s.root", "live.orv"},
                   dir.path());
    const int port = port_of(spy);
    ASSERT_GT(port, 0) << spy.err();
    // The readout, another process: about a thousand events a second (600 bytes each).
    const pid_t writer = fork();
    if (writer == 0) {
        std::ofstream out(live, std::ios::binary | std::ios::app);
        for (std::size_t at = 200000; at < whole.size(); at += 6000) {
            out.write(whole.data() + at,
                      static_cast<std::streamsize>(std::min<std::size_t>(6000, whole.size() - at)));
            out.flush();
            usleep(10000);
        }
        _exit(0);
    }
    ASSERT_GT(writer, 0);
    const std::string page = "http://127.0.0.1:" + std::to_string(port) + "/monitor.htm";
    const std::string chromium = "chromium --headless --no-sandbox --disable-gpu --no-first-run "
                                 "--user-data-dir=" +
                                 dir.path() + "/profile --window-size=1200,800 ";
    // The page read after it refreshed some twenty times while the run grew.
    const std::string dom = dir.path() + "/dom.html";
    int rc = std::system((chromium + "--virtual-time-budget=20000 --dump-dom " + page + " > " +
                          dom + " 2> " + dir.path() + "/chromium.txt")
                             .c_str());
    ASSERT_EQ(rc, 0) << slurp(dir.path() + "/chromium.txt");
    const std::string shot = dir.path() + "/shot.png";
    rc = std::system((chromium + "--virtual-time-budget=4000 --screenshot=" + shot + " " + page +
                      " > /dev/null 2>&1")
                         .c_str());
    EXPECT_EQ(rc, 0);
    int st = 0;
    waitpid(writer, &st, 0);
    kill(spy.pid(), SIGTERM);
    EXPECT_EQ(spy.wait(30), 0) << spy.err();

    // The hit map's entries as the page saw them, one per refresh: growing, never past what
    // the run holds, and the last one what the DOM shows.
    const std::string html = slurp(dom);
    std::smatch m;
    ASSERT_TRUE(
        std::regex_search(html, m, std::regex("<span id=\"history\"[^>]*>([0-9 ]*)</span>")))
        << html.substr(0, 2000);
    std::istringstream in(m[1].str());
    std::vector<long long> seen;
    for (long long v; in >> v;)
        seen.push_back(v);
    ASSERT_GE(seen.size(), 2u) << m[1];
    for (std::size_t k = 1; k < seen.size(); ++k)
        EXPECT_GE(seen[k], seen[k - 1]) << m[1];
    EXPECT_GT(seen.back(), seen.front()) << "the page did not follow the run: " << m[1];
    EXPECT_LE(seen.back(), kEvents);
    ASSERT_TRUE(
        std::regex_search(html, m, std::regex("<span id=\"entries_spy_hitmap\">([0-9]+)</span>")));
    EXPECT_EQ(std::stoll(m[1]), seen.back());
    // JSROOT drew the hit map: its pad holds an SVG with the histogram's title.
    const std::size_t pad = html.find("id=\"pad_hitmap\"");
    ASSERT_NE(pad, std::string::npos);
    const std::string hitpad = html.substr(pad, html.find("id=\"pad_signal\"") - pad);
    EXPECT_NE(hitpad.find("<svg"), std::string::npos);
    EXPECT_NE(hitpad.find("Hit map"), std::string::npos);

    // The screenshot: the hit map pad (the grid's first cell) is drawn in ROOT's dark blue.
    ASSERT_EQ(access(shot.c_str(), R_OK), 0);
    if (have("convert")) {
        const std::string count = dir.path() + "/blue.txt";
        std::system(("convert " + shot +
                     " -crop 380x300+20+40 +repage -fill white -fuzz 20% "
                     "+opaque '#000099' -fill black -opaque '#000099' -format "
                     "'%[fx:int(w*h*(1-mean)+0.5)]' info: > " +
                     count)
                        .c_str());
        EXPECT_GT(std::atoll(slurp(count).c_str()), 200) << "no dark blue in the hit map's pad";
    }
    if (const char *keep = std::getenv("QUINDLE_KEEP_SHOT"))
        std::system(("cp " + shot + " " + keep).c_str());
}
