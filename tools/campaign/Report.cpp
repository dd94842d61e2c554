// The closing table, its JSON-lines twin, and the per-run result files of cluster tasks.
#include "Campaign.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

namespace campaign {

namespace {

std::string size_text(long long b) {
    if (b < 0) return "-";
    char buf[32];
    if (b < 1000) std::snprintf(buf, sizeof buf, "%lld B", b);
    else if (b < 1000000) std::snprintf(buf, sizeof buf, "%.1f kB", b / 1e3);
    else if (b < 1000000000) std::snprintf(buf, sizeof buf, "%.1f MB", b / 1e6);
    else std::snprintf(buf, sizeof buf, "%.2f GB", b / 1e9);
    return buf;
}

std::string status_text(const Run &r) {
    return r.reason.empty() ? status_name(r.status)
                            : std::string(status_name(r.status)) + ": " + printable(r.reason);
}

// Result-file values: one line each, so line ends, tabs and backslashes are escaped.
std::string escape(const std::string &s) {
    std::string out;
    for (char c : s) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else out += c;
    }
    return out;
}

std::string unescape(const std::string &s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const char c = s[++i];
        out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
    }
    return out;
}

} // namespace

std::string json_string(const std::string &s) {
    std::string out = "\"";
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // C0 and C1 controls and DEL escaped; a C1 control is U+0080-U+009F, 0xC2 0x80-0x9F.
        const unsigned char next = i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0;
        const bool c1 = c == 0xC2 && next >= 0x80 && next <= 0x9F;
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7f || c1) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c1 ? next : c);
            out += buf;
            i += c1;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

void print_table(const std::vector<Run> &runs, double seconds) {
    size_t wr = 3, we = 6;
    for (const Run &r : runs) {
        wr = std::max(wr, printable(r.path).size());
        we = std::max(we, r.events < 0 ? size_t(1) : std::to_string(r.events).size());
    }
    size_t n[4] = {0, 0, 0, 0};
    std::printf("%-*s  %*s  %8s  %9s  %s\n", static_cast<int>(wr), "run", static_cast<int>(we),
                "events", "seconds", "size", "status");
    for (const Run &r : runs) {
        ++n[static_cast<int>(r.status)];
        const std::string ev = r.events < 0 ? "-" : std::to_string(r.events);
        char sec[32] = "-";
        if (r.status == Status::Converted || (r.status == Status::Failed && r.seconds > 0))
            std::snprintf(sec, sizeof sec, "%.2f", r.seconds);
        std::printf("%-*s  %*s  %8s  %9s  %s\n", static_cast<int>(wr), printable(r.path).c_str(),
                    static_cast<int>(we), ev.c_str(), sec, size_text(r.bytes).c_str(),
                    status_text(r).c_str());
    }
    std::printf("%zu runs: %zu converted, %zu skipped, %zu failed", runs.size(), n[1], n[2], n[3]);
    if (n[0]) std::printf(", %zu pending", n[0]);
    std::printf(" in %.1f s\n", seconds);
    std::fflush(stdout);
}

std::string json_line(const Run &r) {
    std::ostringstream o;
    o << "{\"run\":" << json_string(r.path) << ",\"output\":" << json_string(r.output)
      << ",\"status\":" << json_string(status_name(r.status)) << ",\"reason\":"
      << json_string(r.reason) << ",\"events\":";
    if (r.events < 0) o << "null";
    else o << r.events;
    char sec[32];
    std::snprintf(sec, sizeof sec, "%.3f", r.seconds);
    o << ",\"seconds\":" << sec << ",\"bytes\":";
    if (r.bytes < 0) o << "null";
    else o << r.bytes;
    o << ",\"skipped_bytes\":" << r.skipped << "}";
    return o.str();
}

void print_json(const std::vector<Run> &runs) {
    for (const Run &r : runs)
        std::cout << json_line(r) << '\n';
    std::cout.flush();
}

std::string result_text(const Run &r, const std::string &campaign_id) {
    std::ostringstream o;
    char sec[32];
    std::snprintf(sec, sizeof sec, "%.3f", r.seconds);
    o << "campaign\t" << escape(campaign_id) << "\nrun\t" << escape(r.path) << "\noutput\t"
      << escape(r.output) << "\nstatus\t" << status_name(r.status) << "\nreason\t"
      << escape(r.reason) << "\nevents\t" << r.events << "\nseconds\t" << sec << "\nbytes\t"
      << r.bytes << "\nskipped\t" << r.skipped << "\nended\t" << escape(r.ended) << "\nchecksum\t"
      << escape(r.checksum) << "\nversion\t" << escape(r.version) << "\njob\t" << escape(r.job) << "\n";
    return o.str();
}

bool read_result(const std::string &path, Run &r, std::string &campaign_id) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    bool status = false;
    while (std::getline(in, line)) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        const std::string key = line.substr(0, tab), value = unescape(line.substr(tab + 1));
        if (key == "campaign") campaign_id = value;
        else if (key == "run") r.path = value;
        else if (key == "output") r.output = value;
        else if (key == "reason") r.reason = value;
        else if (key == "events") r.events = std::atoll(value.c_str());
        else if (key == "seconds") r.seconds = std::atof(value.c_str());
        else if (key == "bytes") r.bytes = std::atoll(value.c_str());
        else if (key == "skipped") r.skipped = std::atoll(value.c_str());
        else if (key == "ended") r.ended = value;
        else if (key == "checksum") r.checksum = value;
        else if (key == "version") r.version = value;
        else if (key == "job") r.job = value;
        else if (key == "status") {
            status = true;
            r.status = value == "converted" ? Status::Converted
                       : value == "skipped" ? Status::Skipped
                                            : Status::Failed;
        }
    }
    return status;
}

} // namespace campaign
