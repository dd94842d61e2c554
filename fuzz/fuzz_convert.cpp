// The whole conversion on any run: Quindle() in this process, its RootFiles folder in the
// scratch folder and emptied after each input.
#include "FuzzSupport.h"

#include <string>
#include <vector>

#include <sys/stat.h>

// The conversion of Quindle.cpp, built here with its main renamed.
void Quindle(char *datafile, char *extpath, int *status);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string run = fuzz::scratch().write("run.orv", data, size);
    const std::string out = fuzz::scratch().path() + "/out";
    std::vector<char> run_arg(run.begin(), run.end()), out_arg(out.begin(), out.end());
    run_arg.push_back('\0');
    out_arg.push_back('\0');
    mkdir(out.c_str(), 0777);
    int status = -1;
    Quindle(run_arg.data(), out_arg.data(), &status);
    fuzz::check(status == 0 || status == 1, "exit status");
    fuzz::remove_tree(out);
    return 0;
}
