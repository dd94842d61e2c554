#ifndef QUINDLE_CAMPAIGN_CAMPAIGN_H
#define QUINDLE_CAMPAIGN_CAMPAIGN_H

// quindle-campaign: many runs converted by one Quindle process each.

#include "detail/Text.h"

#include <functional>
#include <string>
#include <vector>

namespace campaign {

enum class Status { Pending, Converted, Skipped, Failed };

struct Run {
    std::string path;   // as given (or found in a folder or list)
    std::string output; // the ROOT file Quindle writes for it
    Status status = Status::Pending;
    std::string reason; // why it failed, or a warning Quindle gave
    long long events = -1;
    double seconds = 0;
    long long bytes = -1; // output size
    long long skipped = 0; // bytes of the run Quindle skipped as not understood
    std::string note;     // why a run that looks done is converted again
    std::string checksum, version; // of the output, and the Quindle that wrote it
    std::string ended, job;        // when the attempt ended (UTC), the batch task it ran in
};

inline Run new_run(const std::string &path) {
    Run r;
    r.path = path;
    return r;
}

// How a campaign's batch tasks report: into campaign.db, or through result files only (a
// network file system, where SQLite's locking cannot be trusted); see State.h.
enum class Locking { Database, ResultFiles };
const char *locking_name(Locking l);

struct Options {
    std::string quindle; // the converter to start
    std::string extpath; // -o: Quindle's external path, empty for next to each run
    int jobs = 0;
    double timeout = 0;     // --timeout: seconds a conversion may take, 0 for no limit
    double kill_after = 10; // --kill-after: seconds from SIGTERM to SIGKILL
    int cores = 0;          // the cores a batch task was given; 0: the usable cores here
    bool recursive = false, force = false, json = false, quiet = false, dry_run = false;
    Locking locking = Locking::ResultFiles; // of a batch task
    std::string state_dir; // the campaign folder whose campaign.db records the runs, or empty
};

const char *status_name(Status s);

// Collecting the runs: arguments are runs or folders; a list file holds one path a line.
// Returns false (with a message in err) only for a list file that cannot be read.
bool add_argument(const std::string &arg, bool recursive, std::vector<Run> &runs);
bool add_list(const std::string &list, std::vector<Run> &runs, std::string &err);

// Where Quindle puts the run's ROOT file (quindle/OutputName.h, the rule Quindle itself
// follows), extpath empty for beside the run.
std::string output_path(const std::string &run, const std::string &extpath);

// A name for a temporary file beside path, ".NAME-XXXXXX" for mkstemp, never longer than
// path's own name when that is long: a name the file system takes as final it takes here too.
std::string temp_beside(const std::string &path);
// Removes the temporary files of the paths (temp_beside's pattern) that no living process
// holds: left by a campaign or a task killed outright (each holds a lock on its file while it
// writes). One line each; never a file that is held, a link or anything but a regular file. A
// dry run only says what it would remove.
void remove_temp_leftovers(const std::vector<std::string> &paths, bool dry_run = false);

// File names and Quindle's lines go to a terminal with control characters, C1 controls and
// bytes that are no UTF-8 as \xHH, by the library's rule, as Quindle shows them.
using orvella::detail::printable;

// Settles what can be settled without converting: runs that are not runs fail, runs whose
// output is complete and newer are skipped (unless force; never a file of no events for a run
// that holds events), and a second run aiming at an output already taken fails. Leftovers of
// the set-aside scheme of earlier versions are put back first (not in a dry run).
void plan(std::vector<Run> &runs, const Options &opt);

// Converts every pending run; returns when all are done or the campaign was interrupted.
// done, when set, is called as each run ends.
void convert_all(std::vector<Run> &runs, const Options &opt, bool progress,
                 const std::function<void(const Run &)> &done = nullptr);

// The table, the JSON lines and the summary.
void print_table(const std::vector<Run> &runs, double seconds);
std::string json_line(const Run &run);
// A JSON string of s, controls (C0, DEL, C1) escaped.
std::string json_string(const std::string &s);
void print_json(const std::vector<Run> &runs);
// A cluster task's result for one run, written beside the run's output.
std::string result_text(const Run &run, const std::string &campaign_id);
bool read_result(const std::string &path, Run &run, std::string &campaign_id);

// SIGINT, SIGTERM and SIGHUP stop the campaign: the running conversions are ended, the rest
// marked as not started.
void catch_signals();
bool interrupted();
// The stopping signal as an exit status: 3 when the campaign was interrupted.
constexpr int kExitInterrupted = 3;
// Refused before anything started (or a wrong command line).
constexpr int kExitRefused = 2;

// Before anything is started: the output folder (-o) exists and can be written, and each file
// system that takes outputs has room for at least the smallest files the pending runs give.
// False with the reason in err.
bool check_outputs(const std::vector<Run> &runs, const Options &opt, std::string &err);
// The least a run of the given size converts into: the fixed histograms and the events.
long long least_output_bytes(long long run_bytes);

// Compression workers for a conversion that starts now: cores to share, at most jobs at once,
// beside the other conversions that will still run for most of its time, waiting the runs not
// started after it. The last runs, with fewer left than jobs, share the cores among fewer.
int job_workers(int cores, int jobs, int beside, int waiting);
// The conversions sharing the cores with it: itself, those beside it and those waiting, at most jobs.
int side_by_side(int jobs, int beside, int waiting);

int usable_cores();
std::string self_dir();
std::string absolute(const std::string &path);

} // namespace campaign

#endif
