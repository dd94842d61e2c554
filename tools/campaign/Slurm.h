#ifndef QUINDLE_CAMPAIGN_SLURM_H
#define QUINDLE_CAMPAIGN_SLURM_H

// A campaign as one Slurm job array: the submitting side writes the run list and the job
// script into a campaign folder and calls sbatch; each array task converts its slice of the
// list and leaves one result file beside each output, which --wait gathers into the table.

#include "Campaign.h"

#include <string>
#include <vector>

namespace campaign {

struct SlurmOptions {
    bool wait = false;
    int per_task = 1;
    std::string partition, time, mem, dir;
    std::vector<std::string> extra; // further sbatch arguments, passed as they are
};

// Exit status of the campaign (the table's when waiting).
int slurm_submit(std::vector<Run> &runs, const Options &opt, const SlurmOptions &so);

// One array task: runs index*per_task .. index*per_task + per_task - 1 of the list.
int slurm_task(const std::string &list, long index, int per_task, const std::string &id,
               Options opt);

// The result file of a run converted by a task.
std::string result_path(const std::string &output);

} // namespace campaign

#endif
