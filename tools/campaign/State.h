#ifndef QUINDLE_CAMPAIGN_STATE_H
#define QUINDLE_CAMPAIGN_STATE_H

// The campaign's memory: one SQLite database, campaign.db in the campaign folder, with every
// run, each attempt at it and each submission. The submitting side writes it, and so does
// every batch task where SQLite's locking can be trusted; on a network file system the tasks
// leave only their result files, which the next command folds in.

#include "Campaign.h"

#include <map>
#include <set>
#include <string>
#include <vector>

struct sqlite3;

namespace campaign {

// From the file system of dir (NFS, Lustre, GPFS, CIFS, CephFS, BeeGFS, FUSE: result files),
// unless QUINDLE_CAMPAIGN_LOCKING=database|results says. fs gets the file system's name.
Locking locking_for(const std::string &dir, std::string &fs);

// The reason class of a run's outcome: "" for a clean conversion or a skip, else "warning",
// "refused", "damaged", "failed", "interrupted", "time limit", "out of memory", "lost node".
std::string reason_class(const Run &r);
bool done_status(Status s); // converted or skipped

struct RunRow {
    long long id = 0;
    std::string path, output, status, cls, reason, checksum, version, job, updated;
    long long input_bytes = -1, input_mtime = 0, events = -1, bytes = -1;
    long task = -1;
    int attempts = 0;
    double seconds = 0;
    bool known_bad = false;            // refused twice for the same reason
    std::vector<std::string> warnings; // of every attempt, oldest first
};

struct Submission {
    long long id = 0;
    std::string system, job, campaign_id, when;
    long per_task = 1;
    long runs = 0;
};

class State {
  public:
    static constexpr const char *kFile = "campaign.db";
    State() = default;
    ~State();
    State(const State &) = delete;
    State &operator=(const State &) = delete;

    // The job of a submission not yet given its id by the batch system.
    static constexpr const char *kSubmitting = "(submitting)";
    // The job id for the runs and the submission given out as kSubmitting; an empty job
    // takes that submission back (its runs failed or pending as before, their outcomes kept).
    bool set_job(const std::string &job);

    // Opens DIR/campaign.db (made, with its tables, when create). False with err.
    bool open(const std::string &dir, bool create, std::string &err);
    const std::string &dir() const { return fDir; }
    std::string meta(const std::string &key) const;
    bool set_meta(const std::string &key, const std::string &value);

    // The runs a submission gives out (added when new), then the submission itself; the
    // runs' job and task index are noted. tasks[i] is the task of runs[i].
    bool submitted(const std::vector<const Run *> &runs, const std::vector<long> &tasks,
                   const Submission &s);
    // One attempt's outcome, in one transaction; stamp tells attempts apart (the same stamp
    // twice is one attempt, so a result file folded in after its task wrote it counts once).
    // A skip never takes the place of an earlier outcome.
    bool record(const Run &r, const std::string &stamp);
    // Folds in the result files of every run not yet done whose result is newer than what
    // the database holds. The number folded in.
    int fold_results();

    // A failed run's reason made more precise (how its batch task ended), its class with it;
    // no new attempt.
    bool reclass(const std::string &path, const std::string &reason);

    std::vector<RunRow> runs() const;
    bool last_submission(Submission &s) const;
    const std::string &error() const { return fErr; }

  private:
    bool exec(const char *sql);
    sqlite3 *fDb = nullptr;
    std::string fDir, fErr;
};

// False (busy says why) while the campaign of dir has an array Slurm still lists, or a local
// submission still converting; true for a folder without a campaign.
bool campaign_idle(const std::string &dir, std::string &busy);

// The array's tasks Slurm still lists, by index: "PD", "R", "CG", ... False when squeue
// cannot be asked.
bool queued_tasks(const std::string &job, std::map<long, std::string> &tasks);

// The database brought up to date: result files folded in, the runs of the last array's
// ended tasks that left no result classed from how Slurm says the task ended; queue gets the
// tasks squeue still lists (asked says whether it could be asked), last the last submission.
bool refresh(State &st, std::map<long, std::string> &queue, bool &asked, Submission &last);

// The subcommands, on the campaign folder dir; the exit status.
int campaign_status(const std::string &dir, bool json, bool report);
int campaign_clean(const std::string &dir, bool dry_run);
// merge: the outputs of the converted runs, in the campaign's order, merged into target
// (per_group 0: one file; else groups of per_group runs, target's "%d" the group's number).
int campaign_merge(const std::string &dir, const std::string &target, size_t per_group, bool force);

// The runs of the campaign in dir to submit again: failed ones (of the classes, when given),
// never a done one, a known bad one only when its class is chosen (those left out go to
// known_bad). slurm and htcondor become those of the last submission unless one is set.
bool resubmission(const std::string &dir, const std::set<std::string> &classes, Options &opt,
                  bool &slurm, bool &htcondor, std::vector<Run> &runs,
                  std::set<std::string> &known_bad, std::string &err);
// The runs still pending recorded as given out by a submission of the system (local, htcondor).
bool note_submission(const std::string &dir, const std::vector<Run> &runs,
                     const std::string &system, const Options &opt);

// The checksum of an output: CRC-32 of its bytes, as 8 hex digits; empty when unreadable.
std::string file_checksum(const std::string &path);
// Quindle's own version line ("Quindle 1.2.3"), asked of the program once.
std::string quindle_version(const std::string &quindle);
std::string utc_now();

} // namespace campaign

#endif
