// quindle-campaign: converts many Orvella runs, one Quindle process per run; see usage().
#include "Campaign.h"
#include "Slurm.h"
#include "State.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <iostream>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef QUINDLE_VERSION
// Stands in when the build defines no version. It has to be a string literal, because -V joins it
// to the program's name at compile time.
#define QUINDLE_VERSION "unknown"
#endif

using namespace campaign;

namespace {

// Takes the stream so that the caller chooses where the text goes; --help sends it to standard
// output. The default shown for -j is worked out when the text is printed, so it belongs to the
// machine that runs it.
void usage(std::ostream &o) {
    o << "Usage: quindle-campaign [OPTION]... RUN|FOLDER...\n"
         "       quindle-campaign submit -C DIR [OPTION]... RUN|FOLDER...\n"
         "       quindle-campaign status|report|resubmit|clean -C DIR [OPTION]...\n"
         "Converts every run given (a .orv file, or every .orv file in a folder) into a ROOT\n"
         "file with Quindle, one Quindle process per run, several at once. Each ROOT file goes\n"
         "where Quindle puts it: a folder RootFiles next to the run, or under -o DIR.\n"
         "A run whose ROOT file is complete and newer than the run is skipped.\n"
         "\n"
         "  -j, --jobs=N          conversions at once (default: the usable cores, here "
      << usable_cores()
      << ")\n"
         "  -o, --output=DIR      external path: ROOT files go to DIR/RootFiles\n"
         "  -r, --recursive       look for runs in the folders' subfolders too\n"
         "  -l, --list=FILE       runs listed in FILE, one path a line (# starts a comment)\n"
         "  -f, --force           convert again runs whose ROOT file is up to date\n"
         "  -t, --timeout=S       end a conversion that runs longer than S seconds (SIGTERM,\n"
         "                        then SIGKILL); 0, the default, for no limit\n"
         "      --kill-after=S    seconds from SIGTERM to SIGKILL, for --timeout and when the\n"
         "                        campaign is stopped (default 10)\n"
         "      --quindle=PATH    the Quindle to run (default: the one beside this program)\n"
         "  -n, --dry-run         show what would be done, convert nothing\n"
         "      --json            the closing table as JSON lines, one run a line\n"
         "  -q, --quiet           no progress line and no table\n"
         "  -h, --help            this text\n"
         "  -V, --version         the version\n"
         "\n"
         "Slurm (one job array for the whole campaign; needs a file system shared with the nodes):\n"
         "      --slurm           submit with sbatch instead of converting here\n"
         "      --wait            wait for the array, then print the table from its results\n"
         "      --per-task=K      runs per array task (default: as few as the cluster's\n"
         "                        MaxArraySize allows, 1 for up to MaxArraySize runs)\n"
         "      --throttle=K      at most K array tasks running at once (--array=...%K)\n"
         "      --partition=P, --time=T, --mem=M   passed to sbatch\n"
         "      --sbatch-arg=ARG  any further sbatch argument (repeatable)\n"
         "      --slurm-dir=DIR   where the job script, run list and task logs go\n"
         "                        (default: a new quindle-campaign-DATE-PID folder here)\n"
         "\n"
         "Batch task (what the Slurm job script runs; any batch system can run it):\n"
         "      --task-index=N --list=FILE [--per-task=K] [--campaign-id=ID] [-j N]\n"
         "      [--campaign-state=database|results]  each outcome also into the list's folder's\n"
         "                        campaign.db (database), or in the result files only\n"
         "                        converts runs N*K .. N*K+K-1 of FILE and writes NAME.root.result\n"
         "                        beside each ROOT file (-j defaults to $SLURM_CPUS_PER_TASK or 1)\n"
         "\n"
         "HTCondor (needs a file system shared with the execute nodes):\n"
         "      --htcondor        write DIR/htcondor.sub (one job per run, queued from the run\n"
         "                        list, with retries) and submit it when condor_submit is here\n"
         "\n"
         "A campaign that remembers (its state in DIR/campaign.db, SQLite):\n"
         "  submit            convert here (or with --slurm, --htcondor) and record every run\n"
         "  status            each run's state, counts per class, what Slurm still has queued\n"
         "                    or running (--json: one JSON object)\n"
         "  resubmit          submit again the runs that failed (--class=C: only those of the\n"
         "                    class C: refused, damaged, failed, interrupted, time limit, out of\n"
         "                    memory, lost node); never a converted one, nor a known bad one\n"
         "                    (refused twice for the same reason) unless its class is chosen\n"
         "  report            the totals, the warnings of every attempt, the failures\n"
         "  clean             remove debris: .part files no living process holds, temporaries,\n"
         "                    leftovers of earlier versions, result files held in the database\n"
         "  merge TARGET.root the converted runs' ROOT files merged as quindle-merge merges them\n"
         "                    (-f: replace TARGET; --per-file=K: K runs a file, TARGET with a %d\n"
         "                    for the file's number); runs not converted yet are left out, said\n"
         "  -C, --campaign=DIR  the campaign folder (for --slurm too: the same as --slurm-dir)\n"
         "      --class=C     with resubmit, repeatable\n"
         "A first argument that is a subcommand's name is one (write ./status for a folder).\n"
         "\n"
         "Exit status: 0 when every run was converted or skipped, 1 when any failed,\n"
         "known bad runs of a campaign folder not counted as failures,\n"
         "2 for a wrong command line or a campaign refused before anything started (no runs\n"
         "found, the output folder missing or not writable, too little space, no sbatch),\n"
         "3 when interrupted (SIGINT, SIGTERM, SIGHUP; SIGHUP stays ignored under nohup).\n";
}

// Accepts a whole argument that reads as a number from 0 to 1e7, fractions included: "1.5" passes,
// "10s" fails because parsing stops at the s, and an empty string fails because nothing was read.
// The range test also turns away "inf" and "nan", which strtod parses without an error. v is
// written even on failure, so use it only after true.
bool seconds(const char *s, double &v) {
    char *end = nullptr;
    errno = 0;
    v = std::strtod(s, &end);
    return end != s && *end == '\0' && errno == 0 && v >= 0 && v <= 1e7;
}

// The whole-number counterpart of seconds(), with both bounds included. Base 10 is fixed, so "010"
// is ten and "0x10" is refused at the x. A value too large for long is caught by errno, which has
// to be cleared first because strtol leaves it alone on success.
bool number(const char *s, long lo, long hi, long &v) {
    char *end = nullptr;
    errno = 0;
    v = std::strtol(s, &end, 10);
    return end != s && *end == '\0' && errno == 0 && v >= lo && v <= hi;
}

// Returns the exit status for a wrong command line, so that a caller can report and leave in one
// statement. The message passes through printable() because it may quote arguments and paths.
int wrong(const std::string &msg) {
    std::cerr << "quindle-campaign: " << printable(msg) << "\nTry 'quindle-campaign --help'." << std::endl;
    return 2;
}

// Codes for options that have no short letter. They start at 256, above any character value, so in
// the switch they cannot clash with a letter such as 'j' or with the '?' getopt_long returns for
// an error.
enum LongOnly {
    kQuindle = 256, kJson, kSlurm, kWait, kPerTask, kPartition, kTime, kMem, kSbatchArg,
    kSlurmDir, kTaskIndex, kCampaignId, kKillAfter, kThrottle, kHtcondor, kClass, kState, kPerFile
};

// What parse() gathers and campaign_main() acts on. The defaults double as "not given": task is -1
// because --task-index accepts 0, and per_file is 0 because --per-file starts at 1. An empty
// command means a plain conversion without a subcommand. resubmission() may still change slurm,
// htcondor and opt after parsing.
struct CommandLine {
    Options opt;
    SlurmOptions so;
    bool slurm = false, htcondor = false;
    long task = -1; // an array task of a Slurm campaign
    std::string id;
    std::vector<std::string> lists;
    std::string command, campaign; // a subcommand and its campaign folder
    std::set<std::string> classes;
    size_t per_file = 0; // merge: runs per merged file (0: all in one)
};

// Fills cl from the options; -1 to go on, or the exit status.
int parse(int argc, char **argv, CommandLine &cl) {
    // The all-zero entry ends the table and must stay last. getopt_long also accepts unambiguous
    // abbreviations, so a new name can make a shortened one ambiguous: --per already fits both
    // --per-task and --per-file. An exact name wins, which keeps --time apart from --timeout.
    static const option longs[] = {
        {"jobs", required_argument, nullptr, 'j'},     {"output", required_argument, nullptr, 'o'},
        {"recursive", no_argument, nullptr, 'r'},      {"list", required_argument, nullptr, 'l'},
        {"force", no_argument, nullptr, 'f'},          {"dry-run", no_argument, nullptr, 'n'},
        {"timeout", required_argument, nullptr, 't'},  {"kill-after", required_argument, nullptr, kKillAfter},
        {"quiet", no_argument, nullptr, 'q'},          {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},        {"quindle", required_argument, nullptr, kQuindle},
        {"json", no_argument, nullptr, kJson},         {"slurm", no_argument, nullptr, kSlurm},
        {"wait", no_argument, nullptr, kWait},         {"per-task", required_argument, nullptr, kPerTask},
        {"partition", required_argument, nullptr, kPartition},
        {"time", required_argument, nullptr, kTime},   {"mem", required_argument, nullptr, kMem},
        {"sbatch-arg", required_argument, nullptr, kSbatchArg},
        {"slurm-dir", required_argument, nullptr, kSlurmDir},
        {"throttle", required_argument, nullptr, kThrottle},
        {"htcondor", no_argument, nullptr, kHtcondor},
        // Used by the job script of a Slurm campaign.
        {"task-index", required_argument, nullptr, kTaskIndex},
        {"campaign-id", required_argument, nullptr, kCampaignId},
        {"campaign-state", required_argument, nullptr, kState},
        {"campaign", required_argument, nullptr, 'C'},
        {"class", required_argument, nullptr, kClass},
        {"per-file", required_argument, nullptr, kPerFile},
        {nullptr, 0, nullptr, 0}};
    Options &opt = cl.opt;
    SlurmOptions &so = cl.so;
    long v = 0;
    int c;
    // A colon after a letter means that it takes a value; keep this string in step with the table
    // above. When the loop ends, optind is the index of the first argument that is not an option,
    // and main() and campaign_main() read the runs or the merge target from there.
    while ((c = getopt_long(argc, argv, "j:o:rl:ft:nqhVC:", longs, nullptr)) != -1) {
        switch (c) {
        case 'j':
            if (!number(optarg, 1, 4096, v)) return wrong("-j needs a number from 1 to 4096");
            // The range check just made guarantees that the value fits an int; the casts for
            // --per-task and --throttle rely on their limit of 1000000 in the same way.
            opt.jobs = static_cast<int>(v);
            break;
        case 'o':
            if (!*optarg) return wrong("-o needs a folder");
            opt.extpath = optarg;
            break;
        case 'r': opt.recursive = true; break;
        case 'l': cl.lists.push_back(optarg); break;
        case 'f': opt.force = true; break;
        case 't':
            // Parsed straight into the option. A refused value ends the program, so whatever
            // seconds() left there is not used.
            if (!seconds(optarg, opt.timeout)) return wrong("--timeout needs seconds, 0 for no limit");
            break;
        case kKillAfter:
            if (!seconds(optarg, opt.kill_after)) return wrong("--kill-after needs seconds");
            break;
        case 'n': opt.dry_run = true; break;
        case 'q': opt.quiet = true; break;
        // Help and version return at once, so options after them are not looked at, and status 0
        // makes main() stop there.
        case 'h': usage(std::cout); return 0;
        case 'V': std::cout << "quindle-campaign " QUINDLE_VERSION << std::endl; return 0;
        case kQuindle: opt.quindle = optarg; break;
        case kJson: opt.json = true; break;
        case kSlurm: cl.slurm = true; break;
        case kWait: so.wait = true; break;
        case kPerTask:
            if (!number(optarg, 1, 1000000, v)) return wrong("--per-task needs a number from 1");
            so.per_task = static_cast<int>(v);
            break;
        case kPartition: so.partition = optarg; break;
        case kTime: so.time = optarg; break;
        case kMem: so.mem = optarg; break;
        case kSbatchArg: so.extra.push_back(optarg); break;
        case kSlurmDir: so.dir = optarg; break;
        case kThrottle:
            if (!number(optarg, 1, 1000000, v)) return wrong("--throttle needs a number from 1");
            so.throttle = static_cast<int>(v);
            break;
        case kHtcondor: cl.htcondor = true; break;
        case kTaskIndex:
            if (!number(optarg, 0, LONG_MAX / 2, v)) return wrong("--task-index needs a number");
            cl.task = v;
            break;
        case kCampaignId: cl.id = optarg; break;
        case kState:
            if (std::strcmp(optarg, "database") != 0 && std::strcmp(optarg, "results") != 0)
                return wrong("--campaign-state is database or results");
            // Only the two accepted words get this far, so anything other than "database" is
            // "results".
            opt.locking = std::strcmp(optarg, "database") == 0 ? Locking::Database : Locking::ResultFiles;
            break;
        case 'C':
            if (!*optarg) return wrong("-C needs a folder");
            cl.campaign = optarg;
            // The campaign folder is also where the Slurm files go. Without a subcommand the later
            // of -C and --slurm-dir decides; with one, main() sets so.dir to the campaign folder
            // again.
            so.dir = optarg;
            break;
        case kPerFile:
            if (!number(optarg, 1, LONG_MAX / 2, v)) return wrong("--per-file needs a number from 1");
            cl.per_file = static_cast<size_t>(v);
            break;
        case kClass: {
            // The classes of failed runs that resubmit can choose. "warning" is also a reason
            // class but not a failure, so it is refused here. A misspelt class stops the command
            // instead of quietly matching no run. Names with a space need quoting in the shell, as
            // in --class="time limit".
            static const std::set<std::string> known = {"refused", "damaged", "failed", "interrupted",
                                                        "time limit", "out of memory", "lost node"};
            if (!known.count(optarg)) return wrong(std::string("no failure class ") + optarg);
            cl.classes.insert(optarg);
            break;
        }
        // getopt_long has by then printed its own message naming the option; this adds the hint
        // and the exit status.
        default: return wrong("unknown option or missing value");
        }
    }
    // Negative, so that it cannot be mistaken for an exit status, 0 included.
    return -1;
}

} // namespace

static int campaign_main(int argc, char **argv, CommandLine &cl);

// Takes off a leading subcommand, parses the rest, and answers status, report, clean and merge
// itself. submit, resubmit and a plain conversion go on to campaign_main(). Option combinations
// that make no sense for a subcommand are refused here, before a run is looked for.
int main(int argc, char **argv) {
    CommandLine cl;
    static const std::set<std::string> commands = {"submit", "status", "resubmit", "report", "clean", "merge"};
    // Only the first argument can be a subcommand, so "-C DIR status" takes status as a run or
    // folder.
    if (argc > 1 && commands.count(argv[1])) {
        cl.command = argv[1];
        // Removes the subcommand from what getopt_long sees: the program's name moves into its
        // slot and the array then starts one later. "prog status -C d" with argc 4 becomes "prog
        // -C d" with argc 3. optind therefore counts in the shifted array, and argc and argv must
        // be passed on together.
        argv[1] = argv[0];
        ++argv;
        --argc;
    }
    const int early = parse(argc, argv, cl);
    if (early >= 0) return early;
    if (!cl.command.empty()) {
        if (cl.campaign.empty()) return wrong(cl.command + " needs the campaign folder, -C DIR");
        cl.campaign = absolute(cl.campaign);
        cl.so.dir = cl.campaign;
        if (cl.command == "status" || cl.command == "report")
            return campaign_status(cl.campaign, cl.opt.json, cl.command == "report");
        if (cl.command == "clean") return campaign_clean(cl.campaign, cl.opt.dry_run);
        if (cl.command == "merge") {
            // Exactly one argument may be left after the options.
            if (optind + 1 != argc) return wrong("merge needs one target, TARGET.root");
            // Without a number in the name, all groups of runs would be given the same target
            // file.
            if (cl.per_file && std::string(argv[optind]).find("%d") == std::string::npos)
                return wrong("with --per-file the target names each file by its number: %d in it");
            return campaign_merge(cl.campaign, argv[optind], cl.per_file, cl.opt.force);
        }
        if (cl.per_file) return wrong("--per-file goes with merge");
        // Refusing runs and lists here is also what keeps campaign_main() from adding to the runs
        // that resubmission() chose.
        if (cl.command == "resubmit" && (optind < argc || !cl.lists.empty()))
            return wrong("resubmit takes its runs from the campaign, not from the command line");
        if (cl.command == "submit" && !cl.classes.empty()) return wrong("--class goes with resubmit");
    }
    return campaign_main(argc, argv, cl);
}

// Carries out a batch task, or a conversion here, through Slurm or through HTCondor. The order
// matters: Quindle is found first, then the runs are collected, planned and checked, and only then
// is anything submitted or the campaign folder locked. The return value is the program's exit
// status.
static int campaign_main(int argc, char **argv, CommandLine &cl) {
    Options &opt = cl.opt;
    const SlurmOptions &so = cl.so;
    // A reference, because resubmission() may set cl.slurm further down. A copy would keep the
    // command line's value, and a resubmitted Slurm campaign would be converted locally.
    const bool &slurm = cl.slurm; // resubmit takes the last submission's
    const long task = cl.task;
    const std::vector<std::string> &lists = cl.lists;
    // With resubmit it is not yet known whether the campaign goes to Slurm, so --wait is let
    // through.
    if (so.wait && !slurm && cl.command != "resubmit") return wrong("--wait goes with --slurm");
    if (slurm && cl.htcondor) return wrong("--slurm and --htcondor exclude each other");
    if (opt.quindle.empty() && cl.command == "resubmit") {
        // The Quindle the campaign was submitted with, unless told otherwise.
        State st;
        std::string err;
        // A database that cannot be opened is no error at this point: the path stays empty and the
        // Quindle beside this program is used. resubmission() reports on the campaign itself
        // later.
        if (st.open(cl.campaign, false, err)) opt.quindle = st.meta("quindle");
    }
    if (opt.quindle.empty()) opt.quindle = self_dir() + "/Quindle";
    if (access(opt.quindle.c_str(), X_OK) != 0)
        return wrong("cannot run " + opt.quindle + " (give Quindle's place with --quindle)");
    // A batch task takes its runs from its one list and leaves before any planning, locking or
    // table. With --task-index=3 and --per-task=4 it converts the runs numbered 12 to 15, counted
    // from 0; without --per-task it takes one run. It also leaves before opt.jobs gets the default
    // for a local conversion.
    if (task >= 0) {
        if (lists.size() != 1) return wrong("--task-index needs one --list");
        return slurm_task(lists[0], task, so.per_task > 0 ? so.per_task : 1, cl.id, opt);
    }
    std::vector<Run> runs;
    std::set<std::string> known_bad;
    if (cl.command == "resubmit") {
        std::string err;
        // Fills runs and may switch slurm, htcondor and other options to those of the last
        // submission, so code that depends on them has to come after this call.
        if (!resubmission(cl.campaign, cl.classes, opt, cl.slurm, cl.htcondor, runs, known_bad, err)) {
            std::cerr << "quindle-campaign: " << printable(err) << std::endl;
            return kExitRefused;
        }
        if (runs.empty()) {
            std::cout << "Nothing to resubmit: no run of the campaign has failed"
                      << (cl.classes.empty() ? "" : " in the classes chosen")
                      << (known_bad.empty() ? "" : " (known bad runs are left out unless their class is chosen)")
                      << std::endl;
            // Having nothing to submit again counts as success, so a script can repeat resubmit
            // until nothing is left.
            return 0;
        }
    } else if (optind == argc && lists.empty()) {
        return wrong("no run given");
    }

    for (const std::string &l : lists) {
        std::string err;
        if (!add_list(l, runs, err)) return wrong(err);
    }
    // A folder without runs is most often one not mounted, or a typo: refused, not "0 runs".
    for (int i = optind; i < argc; ++i)
        if (!add_argument(argv[i], opt.recursive, runs)) {
            std::cerr << "quindle-campaign: no .orv runs in " << printable(argv[i])
                      << " (an empty folder, or one not mounted?); nothing was started" << std::endl;
            return kExitRefused;
        }
    // Reached when lists were given but held no runs; the case of no arguments at all was refused
    // above.
    if (runs.empty()) {
        std::cerr << "quindle-campaign: no runs found (the lists are empty); nothing was started" << std::endl;
        return kExitRefused;
    }
    // -j cannot give 0, so 0 stands for "not chosen".
    if (opt.jobs == 0) opt.jobs = usable_cores();

    // A steady clock, so that a change of the system time cannot distort the duration in the
    // table. It starts before planning, which is therefore included.
    const auto start = std::chrono::steady_clock::now();
    plan(runs, opt);
    std::string refused;
    // A dry run reports the refusal and still goes on to show its table; a real one stops before
    // anything is started.
    if (!check_outputs(runs, opt, refused)) {
        std::cerr << "quindle-campaign: " << (opt.dry_run ? "would refuse: " : "") << refused << std::endl;
        if (!opt.dry_run) return kExitRefused;
    }
    if (cl.htcondor && !opt.dry_run) {
        const int rc = htcondor_submit(runs, opt, so);
        // Noted only after a successful submission, so a failed one does not leave its runs marked
        // as given out.
        if (!cl.campaign.empty() && rc == 0) note_submission(cl.campaign, runs, "htcondor", opt);
        return rc;
    }
    // A local campaign with a folder: one at a time, each outcome recorded as it ends.
    State st;
    // Also the flag for a recorded local campaign: it stays -1 for a dry run, for Slurm and
    // without a campaign folder, and the later tests of lock rely on that.
    int lock = -1;
    if (!cl.campaign.empty() && !slurm && !opt.dry_run) {
        std::string busy, err;
        // An existing folder is fine. Only the last level of the path is made, so its parent must
        // exist.
        if (mkdir(cl.campaign.c_str(), 0777) != 0 && errno != EEXIST)
            return wrong("cannot make the campaign folder " + cl.campaign + ": " + std::strerror(errno));
        // The lock below only shows another local process at work; this check also covers an array
        // that Slurm still lists. A folder without a campaign counts as idle, so a new one passes.
        if (!campaign_idle(cl.campaign, busy)) {
            std::cerr << "quindle-campaign: " << printable(busy) << "; nothing was started" << std::endl;
            return kExitRefused;
        }
        // The descriptor is deliberately kept open to the end of the program, because closing it
        // would give up the lock. The system releases it when the process ends, even after a
        // crash, so a leftover campaign.lock file blocks nobody. O_CLOEXEC keeps the Quindle
        // processes from inheriting the descriptor and holding the lock after this program is
        // gone. LOCK_NB refuses at once instead of waiting.
        lock = open((cl.campaign + "/campaign.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (lock < 0 || flock(lock, LOCK_EX | LOCK_NB) != 0) {
            std::cerr << "quindle-campaign: the campaign in " << printable(cl.campaign)
                      << " is being converted by another quindle-campaign; nothing was started" << std::endl;
            return kExitRefused;
        }
        // The order matters: open() is told not to create the database, so note_submission() has
        // to come first.
        if (!note_submission(cl.campaign, runs, "local", opt) || !st.open(cl.campaign, false, err)) {
            std::cerr << "quindle-campaign: cannot write " << printable(cl.campaign) << "/" << State::kFile
                      << "; nothing was started" << std::endl;
            return kExitRefused;
        }
    }
    // One stamp for the whole invocation: a run recorded twice under it counts as one attempt,
    // while a later invocation counts as a new one. The time is there because the system reuses
    // process numbers.
    const std::string stamp = "local-" + std::to_string(getpid()) + "-" + std::to_string(std::time(nullptr));
    // Stores one outcome and does nothing unless the campaign is locked. It works on a copy, so
    // the checksum, version and end time go into the database without changing the run that is
    // shown in the table. Only converted runs get a checksum, which means reading the whole output
    // file. A failed write is reported but does not stop the conversions.
    auto record = [&](const Run &done) {
        if (lock < 0) return;
        Run r = done;
        r.ended = utc_now();
        if (r.status == Status::Converted) {
            r.checksum = file_checksum(r.output);
            r.version = quindle_version(opt.quindle);
        }
        if (!st.record(r, stamp))
            std::cerr << "quindle-campaign: not recorded in " << State::kFile << ": " << printable(st.error()) << std::endl;
    };
    // Runs already settled before converting, such as those skipped as up to date, are recorded
    // here.
    if (lock >= 0)
        for (const Run &r : runs)
            if (r.status != Status::Pending) record(r);
    // Tested before slurm, so --slurm with --dry-run submits nothing. The reason set here only
    // serves the output: lock is -1 in a dry run, so it does not reach the database.
    if (opt.dry_run) {
        for (Run &r : runs)
            if (r.status == Status::Pending)
                r.reason = "to convert into " + r.output + (r.note.empty() ? "" : " (" + r.note + ")");
    } else if (slurm) {
        return slurm_submit(runs, opt, so);
    } else {
        // The progress line needs a terminal on standard error, which keeps it out of log files.
        convert_all(runs, opt, !opt.quiet && isatty(STDERR_FILENO), record);
    }
    const double secs =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // --json wins over --quiet: the JSON lines are printed even when both are given.
    if (opt.json) print_json(runs);
    else if (!opt.quiet) print_table(runs, secs);
    // Read after the outcomes were recorded, so a run refused just now for the second time for the
    // same reason already counts as known bad. With resubmit these join the ones that
    // resubmission() left out.
    if (lock >= 0)
        for (const RunRow &r : st.runs())
            if (r.known_bad) known_bad.insert(r.path);
    bool failed = false;
    for (const Run &r : runs)
        if (r.status == Status::Failed) {
            // The set holds absolute paths, while a run may have been given by a relative one, so
            // the path is converted before the lookup. If all failures are known bad, failed stays
            // false and the exit status is 0. With --quiet there is no table, so each failure gets
            // a line on standard error instead.
            if (known_bad.count(absolute(r.path))) {
                if (opt.quiet)
                    std::cerr << printable(r.path) << ": known bad: " << printable(r.reason) << std::endl;
                continue;
            }
            failed = true;
            if (opt.quiet)
                std::cerr << printable(r.path) << ": failed: " << printable(r.reason) << std::endl;
        }
    // An interruption takes precedence over failed runs, so a caller can tell a stopped campaign
    // from one that ran to its end.
    if (interrupted()) return kExitInterrupted;
    return failed ? 1 : 0;
}
