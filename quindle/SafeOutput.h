#ifndef QUINDLE_SafeOutput
#define QUINDLE_SafeOutput

#include <string>

namespace quindle {

// The ROOT file is written under a temporary name beside its final one, ".NAME.XXXXXX.part",
// created exclusively and without following links, and takes the final name only once it is
// complete: an interrupted or failed conversion never leaves a file under the final name and
// never harms one that is there. A name that starts with a dot and ends in ".part" is not
// taken for a result by anyone listing "*.root".
class SafeOutput {
  public:
    SafeOutput() = default;
    ~SafeOutput() { discard(); }
    SafeOutput(const SafeOutput &) = delete;
    SafeOutput &operator=(const SafeOutput &) = delete;

    // Creates the temporary file for final_path; false with the reason in error.
    bool create(const std::string &final_path, std::string &error);
    // The descriptor to write into; the writer owns it and closes it.
    int fd() const { return _fd; }
    const std::string &temp_path() const { return _temp; }
    // Has the system start writing out what was written so far, without waiting for it:
    // called now and then while the file grows, the flush at commit waits for the last part
    // only instead of the whole file.
    void write_back() const;

    // After the writer closed its descriptor: flushes the file to the disk and gives it the
    // final name, replacing a file there only when replace is set. False with the reason.
    bool commit(bool replace, std::string &error);
    // Removes the temporary file, if any.
    void discard();

  private:
    std::string _final, _temp;
    int _fd = -1;   // handed to the writer
    int _sync = -1; // our own duplicate, for the flush after the writer closed
};

// From now on SIGINT, SIGTERM, SIGHUP and SIGPIPE remove the temporary file of a conversion
// in progress, report on standard error and end the process by the same signal.
void remove_temporary_on_signals();

} // namespace quindle

#endif
