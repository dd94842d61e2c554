#ifndef QUINDLE_CAMPAIGN_SLURM_H
#define QUINDLE_CAMPAIGN_SLURM_H

// A campaign as one Slurm job array: the submitting side writes the run list and the job
// script into a campaign folder and calls sbatch; each array task converts its slice of the
// list and leaves one result file beside each output, which --wait gathers into the table.

#include "Campaign.h"

#include <map>
#include <string>
#include <vector>

namespace campaign {

struct SlurmOptions {
    bool wait = false;
    int per_task = 0; // 0: sized from the runs and the cluster's MaxArraySize
    int throttle = 0; // at most this many tasks at once, 0 for Slurm's choice
    std::string partition, time, mem, dir;
    std::vector<std::string> extra; // further sbatch arguments, passed as they are
};

// Exit status of the campaign (the table's when waiting).
int slurm_submit(std::vector<Run> &runs, const Options &opt, const SlurmOptions &so);

// One array task: runs index*per_task .. index*per_task + per_task - 1 of the list.
int slurm_task(const std::string &list, long index, int per_task, const std::string &id,
               Options opt);

// The campaign as an HTCondor submit description (one job per run, queued from the run list)
// in the campaign folder, submitted when condor_submit is in PATH.
int htcondor_submit(std::vector<Run> &runs, const Options &opt, const SlurmOptions &so);

// Array tasks for a number of runs: runs per task given (K > 0) or chosen so that the tasks fit
// the array limit (indices 0 .. max_array - 1). False, with a message, when K runs a task
// would need more tasks than the limit allows.
struct TaskLayout {
    size_t per_task = 1, tasks = 0;
};
bool task_layout(size_t runs, int per_task, long max_array, TaskLayout &out, std::string &err);

// Why a task's runs have no result, from the state Slurm gives the ended task (sacct's, or
// scontrol's while the controller still remembers it): "time limit", "out of memory",
// "lost node", "cancelled", "killed by signal N", ...; empty for a task that just ended.
std::string task_end_class(const std::string &state, const std::string &exit_code);

// Runs a program found in PATH (no shell): its exit status, -1 when it could not be started;
// its standard output goes to out.
int run_program(const std::vector<std::string> &args, std::string &out);

// How each ended task of the job ended, by array index: state and exit code from sacct, or
// from scontrol while the controller still holds the job (a cluster without accounting).
std::map<size_t, std::pair<std::string, std::string>> task_states(const std::string &job);

// The result file of a run converted by a task.
std::string result_path(const std::string &output);

} // namespace campaign

#endif
