// quindle-orvgen: writes a synthetic Orvella run; see usage().
#include "OrvGen.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace {

void usage() {
    std::cout << "usage: quindle-orvgen [options] OUTPUT.orv" << std::endl;
    std::cout << "  --events N          readout events (default 1000)" << std::endl;
    std::cout << "  --seed S            random seed (default 1)" << std::endl;
    std::cout << "  --version V         data format version: 0, 1, 2, ... (default 2)" << std::endl;
    std::cout << "  --short-time        header with a 4-byte run time" << std::endl;
    std::cout << "  --t0 SECONDS        run start, seconds since 1970 (default 1700000000)"
              << std::endl;
    std::cout << "  --run-type T        run type (default 1)" << std::endl;
    std::cout << "  --header TEXT       header text written as given (at most 80 bytes)"
              << std::endl;
    std::cout << "  --polarity P        1 or -1 (default 1)" << std::endl;
    std::cout << "  --cluster-rate R    mean clusters per event (default 0.8)" << std::endl;
    std::cout << "  --bias V            bias voltage in the header text (default 150); the"
              << std::endl;
    std::cout << "                      noise grows with it, x (0.5 + V / 300)" << std::endl;
    std::cout << "  --high-adc          a channel far above 1023, no 10-bit ceiling" << std::endl;
    std::cout << "  --no-run-blocks     no new file, start of run and end of run blocks"
              << std::endl;
    std::cout << "  --checkpoint-every N, --user-every N, --unknown-every N, --junk-every N"
              << std::endl;
    std::cout << "                      a check point, user data, unknown-type block or junk"
              << std::endl;
    std::cout << "                      after every N events" << std::endl;
    std::cout << "  --unknown-type T    block type of the unknown blocks (default 7)" << std::endl;
    std::cout << "  --junk-bytes N      length of each junk piece (default 4)" << std::endl;
    std::cout << "  --truncate          cut the last event short" << std::endl;
    std::cout << "  --truth FILE        write the run's truth as text" << std::endl;
}

bool to_ll(const char *s, long long &v) {
    char *end = nullptr;
    errno = 0;
    v = std::strtoll(s, &end, 0);
    return end != s && *end == '\0' && errno == 0;
}

bool to_double(const char *s, double &v) {
    char *end = nullptr;
    v = std::strtod(s, &end);
    return end != s && *end == '\0';
}

const char *kind_name(orvgen::ChannelKind k) {
    switch (k) {
    case orvgen::ChannelKind::Dead:
        return "dead";
    case orvgen::ChannelKind::Noisy:
        return "noisy";
    case orvgen::ChannelKind::Hot:
        return "hot";
    default:
        return "normal";
    }
}

} // namespace

int main(int argc, char **argv) {
    orvgen::Config cfg;
    std::string output, truth_path;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        bool has_value = i + 1 < argc;
        long long n = 0;
        double d = 0.0;
        auto int_opt = [&](long long lo, long long hi) {
            if (!has_value || !to_ll(argv[i + 1], n) || n < lo || n > hi) {
                std::cout << "Error! " << a << " needs a number from " << lo << " to " << hi
                          << std::endl;
                std::exit(2);
            }
            ++i;
            return n;
        };
        if (a == "--events")
            cfg.events = int_opt(0, 1LL << 40);
        else if (a == "--seed")
            cfg.seed = static_cast<std::uint64_t>(int_opt(0, 1LL << 62));
        else if (a == "--version")
            cfg.version = static_cast<int>(int_opt(0, 207));
        else if (a == "--short-time")
            cfg.short_time = true;
        else if (a == "--t0")
            cfg.t0 = int_opt(-(1LL << 62), 1LL << 62);
        else if (a == "--run-type")
            cfg.run_type = static_cast<int>(int_opt(-2147483647, 2147483647));
        else if (a == "--polarity")
            cfg.polarity = int_opt(-1, 1) < 0 ? -1 : 1;
        else if (a == "--high-adc")
            cfg.high_adc = true;
        else if (a == "--no-run-blocks")
            cfg.run_blocks = false;
        else if (a == "--checkpoint-every")
            cfg.checkpoint_every = static_cast<int>(int_opt(0, 1 << 30));
        else if (a == "--user-every")
            cfg.user_every = static_cast<int>(int_opt(0, 1 << 30));
        else if (a == "--unknown-every")
            cfg.unknown_every = static_cast<int>(int_opt(0, 1 << 30));
        else if (a == "--unknown-type")
            cfg.unknown_type = static_cast<int>(int_opt(5, 0x1FFF));
        else if (a == "--junk-every")
            cfg.junk_every = static_cast<int>(int_opt(0, 1 << 30));
        else if (a == "--junk-bytes")
            cfg.junk_bytes = static_cast<int>(int_opt(1, 4096));
        else if (a == "--truncate")
            cfg.truncate_last = true;
        else if (a == "--cluster-rate") {
            if (!has_value || !to_double(argv[i + 1], d) || d < 0 || d > 4) {
                std::cout << "Error! --cluster-rate needs a number from 0 to 4" << std::endl;
                return 2;
            }
            cfg.cluster_rate = d;
            ++i;
        } else if (a == "--bias") {
            if (!has_value || !to_double(argv[i + 1], d) || d < 0 || d > 1000) {
                std::cout << "Error! --bias needs a number of volts from 0 to 1000" << std::endl;
                return 2;
            }
            cfg.bias = d;
            ++i;
        } else if (a == "--header" && has_value)
            cfg.header_text = argv[++i];
        else if (a == "--truth" && has_value)
            truth_path = argv[++i];
        else if (a == "-h" || a == "--help") {
            usage();
            return 0;
        } else if (!a.empty() && a[0] != '-' && output.empty())
            output = a;
        else {
            std::cout << "Error! unknown argument: " << a << std::endl;
            usage();
            return 2;
        }
    }
    if (output.empty()) {
        usage();
        return 2;
    }

    std::FILE *truth_file = nullptr;
    if (!truth_path.empty() && !(truth_file = std::fopen(truth_path.c_str(), "w"))) {
        std::cout << "Error! cannot create " << truth_path << std::endl;
        return 1;
    }
    // The channel table comes first: write_run fills it before the first event.
    orvgen::RunTruth truth;
    bool table_done = false;
    auto write_table = [&]() {
        if (table_done) return;
        table_done = true;
        std::fprintf(truth_file, "# channel pedestal noise kind\n");
        for (int c = 0; c < orvgen::kNChan; ++c)
            std::fprintf(truth_file, "channel %d %.6f %.6f %s\n", c, truth.ped[c], truth.noise[c],
                         kind_name(truth.kind[c]));
        std::fprintf(truth_file,
                     "# event index user cmmd0 cmmd1 nclusters [center first width charge]...\n");
    };
    orvgen::EventCallback on_event;
    if (truth_file) {
        on_event = [&](const orvgen::EventTruth &ev) {
            write_table();
            std::fprintf(truth_file, "event %lld %d %.4f %.4f %zu", ev.index, ev.user_data ? 1 : 0,
                         ev.cmmd[0], ev.cmmd[1], ev.clusters.size());
            for (const orvgen::ClusterTruth &c : ev.clusters)
                std::fprintf(truth_file, " %d %d %d %.4f", c.center, c.first, c.width, c.charge);
            std::fputc('\n', truth_file);
        };
    }
    int rc = orvgen::write_run(output, cfg, &truth, on_event);
    if (truth_file) {
        write_table();
        if (std::fclose(truth_file) != 0) {
            std::cout << "Error! cannot write " << truth_path << std::endl;
            rc = -1;
        }
    }
    if (rc != 0) return 1;
    std::cout << "Wrote " << output << ": " << truth.reader_events << " events, " << truth.bytes
              << " bytes" << std::endl;
    return 0;
}
