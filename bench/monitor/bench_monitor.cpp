// quindle-spy measured as a user runs it.
//  rate:   events a second running freely (-r 0) through a generated run, all nine pads
//          redrawn every 50 ms in a window on an Xvfb of the benchmark's own; the floor is
//          the same run without a window (nothing drawn), in the same run of the benchmark.
//          Goal: at least 1,000 events a second with drawing.
//  memory: the program's resident memory while it follows a run that the generator writes
//          as it goes, 10,000,000 events by default, sampled through its "status" command;
//          flat means the last sample within a few percent of the one at the first million.
//  http:   the browser view's refresh cost: the time the program takes to make a snapshot
//          (its own figure, from "status") and a client's time to fetch one, medians; and
//          events a second running freely with --http, without a browser and with one
//          polling every second as the page does (the snapshot's number, then the snapshot),
//          through a run ten times as long.
// Usage: bench_monitor [rate-events] [repeats] [follow-events]

#include "BenchUtil.h"
#include "OrvGen.h"
#include "SpyProcess.h"
#include "Xvfb.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <cstdio>
#include <regex>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace bench;

namespace {

const std::string kSpy = QUINDLE_BINARY_DIR "/quindle-spy";

long rss_kb(pid_t pid, const char *field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    long v = -1;
    while (in >> key) {
        if (key == field) {
            in >> v;
            break;
        }
        std::getline(in, key);
    }
    return v;
}

// Seconds for the program to run through the run and end.
double run_through(const std::string &dir, const std::vector<std::string> &extra,
                   const std::vector<std::string> &env) {
    std::vector<std::string> args = {kSpy, "-e", "-r",      "0",  "-i",
                                     "50", "-p", "ped.txt", "-o", "out.root"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back("run.orv");
    const auto t0 = Clock::now();
    SpyProcess spy(args, dir, env);
    const int st = spy.wait(600);
    const double t = seconds_since(t0);
    if (st != 0) std::fprintf(stderr, "quindle-spy ended with %d: %s\n", st, spy.err().c_str());
    return t;
}

// A GET on 127.0.0.1:port; the body, empty on failure.
std::string get(int port, const std::string &path) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string all;
    const std::string req =
        "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    if (connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 &&
        write(fd, req.data(), req.size()) == static_cast<ssize_t>(req.size())) {
        char b[65536];
        for (ssize_t n; (n = read(fd, b, sizeof b)) > 0;)
            all.append(b, static_cast<std::size_t>(n));
    }
    close(fd);
    const std::size_t end = all.find("\r\n\r\n");
    return end == std::string::npos ? "" : all.substr(end + 4);
}

int port_of(SpyProcess &spy) {
    static const std::regex re("http://127\\.0\\.0\\.1:([0-9]+)/");
    for (int k = 0; k < 1000; ++k) {
        std::smatch m;
        const std::string err = spy.err();
        if (std::regex_search(err, m, re)) return std::stoi(m[1]);
        usleep(10000);
    }
    return 0;
}

// Seconds to run through the run with the browser view on, with a browser polling or not.
double run_served(const std::string &dir, bool poll) {
    const auto t0 = Clock::now();
    SpyProcess spy(
        {kSpy, "-b", "-e", "-r", "0", "-p", "ped.txt", "-o", "out.root", "--http", "0", "long.orv"},
        dir);
    std::atomic<bool> done{false};
    std::thread browser;
    if (poll)
        browser = std::thread([&] {
            const int port = port_of(spy);
            while (port > 0 && !done) {
                const std::string v = get(port, "/version");
                get(port, "/snap/" + v.substr(0, v.find('\n')) + ".root");
                for (int k = 0; k < 100 && !done; ++k)
                    usleep(10000);
            }
        });
    const int st = spy.wait(600);
    const double t = seconds_since(t0);
    done = true;
    if (browser.joinable()) browser.join();
    if (st != 0) std::fprintf(stderr, "quindle-spy ended with %d: %s\n", st, spy.err().c_str());
    return t;
}

} // namespace

int main(int argc, char **argv) {
    const long long events = argc > 1 ? std::atoll(argv[1]) : 100000;
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 3;
    const long long follow = argc > 3 ? std::atoll(argv[3]) : 10000000;
    bench::ScratchFolder dir("bench_monitor");
    orvgen::Config cfg;
    cfg.events = events;
    orvgen::RunTruth truth;
    if (orvgen::write_run(dir.path() + "/run.orv", cfg, &truth) != 0) return 1;
    {
        std::ofstream ped(dir.path() + "/ped.txt");
        for (int c = 0; c < 256; ++c)
            ped << truth.ped[c] << " " << truth.noise[c] << "\n";
    }
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);

    Xvfb x("1280x1024x24");
    std::vector<double> drawn, bare;
    for (int r = 0; r < repeats; ++r) {
        if (x.ok()) drawn.push_back(run_through(dir.path(), {}, {"DISPLAY=" + x.display()}));
        bare.push_back(run_through(dir.path(), {"-b"}, {}));
    }
    std::printf(
        "quindle-spy running freely, %lld events, median of %d runs (%ld cores, one used)\n",
        events, repeats, cores);
    if (!drawn.empty())
        std::printf("  window, 9 pads every 50 ms: %10.0f events/s\n", events / median(drawn));
    else
        std::printf("  window: no Xvfb, not measured\n");
    std::printf("  no window (floor):          %10.0f events/s\n", events / median(bare));
    if (!drawn.empty())
        std::printf("  ratio drawn / floor: %.2f; goal at least 1000 events/s drawn: %s\n",
                    median(bare) / median(drawn),
                    events / median(drawn) >= 1000 ? "met" : "NOT met");

    // The browser view: what one snapshot costs to make and to fetch, on a run followed to
    // its end and left standing, new snapshots asked for by a command each.
    {
        SpyProcess spy({kSpy, "-b", "-r", "0", "-p", "ped.txt", "-o", "http.root", "--http", "0",
                        "--http-interval", "0.05", "run.orv"},
                       dir.path());
        const int port = port_of(spy);
        std::vector<double> make, fetch;
        std::size_t bytes = 0, seen = 0;
        static const std::regex made("snapshot [0-9]+ of ([0-9]+) bytes made in ([0-9.]+) ms");
        for (int k = 0; port > 0 && k < 40; ++k) {
            spy.send("prev"); // a change to show, so that a new snapshot is made
            usleep(100000);
            spy.send("status");
            usleep(20000);
            const std::string err = spy.err().substr(seen);
            std::smatch m;
            if (std::regex_search(err, m, made)) {
                bytes = std::stoull(m[1]);
                make.push_back(std::stod(m[2]));
                seen = spy.err().size();
            }
            const auto t0 = Clock::now();
            const std::string v = get(port, "/version");
            const std::string file = get(port, "/snap/" + v.substr(0, v.find('\n')) + ".root");
            fetch.push_back(seconds_since(t0) * 1000);
            if (file.empty()) std::fprintf(stderr, "no snapshot fetched\n");
        }
        spy.send("quit");
        spy.wait(60);
        // Long enough for some polls: ten times the run above.
        orvgen::Config lcfg = cfg;
        lcfg.events = 10 * events;
        if (orvgen::write_run(dir.path() + "/long.orv", lcfg) != 0) return 1;
        std::vector<double> served, polled;
        for (int r = 0; r < repeats; ++r) {
            served.push_back(run_served(dir.path(), false));
            polled.push_back(run_served(dir.path(), true));
        }
        std::printf("quindle-spy --http, the browser view:\n");
        if (!make.empty())
            std::printf("  one snapshot (%zu bytes): made in %.2f ms, fetched in %.2f ms "
                        "(medians of %zu)\n",
                        bytes, median(make), median(fetch), make.size());
        std::printf("  running freely, no browser:          %10.0f events/s\n",
                    lcfg.events / median(served));
        std::printf("  running freely, a browser every 1 s: %10.0f events/s (ratio %.2f), "
                    "%lld events, medians of %d runs\n",
                    lcfg.events / median(polled), median(served) / median(polled), lcfg.events,
                    repeats);
        std::remove((dir.path() + "/long.orv").c_str());
    }

    if (follow <= 0) return 0;
    // The run written as the program follows it.
    const std::string live = dir.path() + "/live.orv";
    orvgen::Config big;
    big.events = follow;
    big.seed = 5;
    std::thread writer([&] { orvgen::write_run(live, big); });
    while (access(live.c_str(), F_OK) != 0)
        usleep(1000);
    SpyProcess spy({kSpy, "-b", "-f", "-p", "ped.txt", "-o", "follow.root", "live.orv"},
                   dir.path());
    std::vector<std::pair<long long, long>> samples;
    const auto t0 = Clock::now();
    long long found = 0;
    std::size_t seen = 0;
    while (found < follow && seconds_since(t0) < 1800) {
        spy.send("status");
        usleep(500000);
        const std::string &err = spy.err();
        for (std::size_t at; (at = err.find("quindle-spy: event ", seen)) != std::string::npos;) {
            const std::size_t comma = err.find(", ", at);
            found = std::atoll(err.c_str() + comma + 2);
            seen = comma;
            samples.push_back({found, rss_kb(spy.pid(), "VmRSS:")});
        }
    }
    const long peak = rss_kb(spy.pid(), "VmHWM:");
    spy.send("quit");
    spy.wait(120);
    writer.join();
    long atMillion = -1, last = samples.empty() ? -1 : samples.back().second;
    for (const auto &s : samples)
        if (s.first >= 1000000 && atMillion < 0) atMillion = s.second;
    std::printf("quindle-spy following a run written as it goes: %lld events in %.0f s\n", found,
                seconds_since(t0));
    std::printf(
        "  resident memory: %ld kB after the first million, %ld kB at the end, peak %ld kB\n",
        atMillion, last, peak);
    if (atMillion > 0)
        std::printf("  growth from the first million to the end: %.1f %%\n",
                    100.0 * (last - atMillion) / atMillion);
    return 0;
}
