#ifndef QUINDLE_CAMPAIGN_OUTPUTCHECK_H
#define QUINDLE_CAMPAIGN_OUTPUTCHECK_H

// Whether a converted file on disk is a finished one, read with rootlite, the library Quindle
// writes it with: a killed or still-running writer leaves the header's fEND, the keys list or
// the StreamerInfo record out of step with the file, which rootlite would only recover.

#include <string>

namespace campaign {

// True when the file is complete; otherwise why holds the reason. Prints nothing.
bool root_complete(const std::string &path, std::string &why);

// The NEvents value of the "Header" tree's entry, or -1 (why says why).
long long root_nevents(const std::string &path, std::string &why);

} // namespace campaign

#endif
