#ifndef QUINDLE_CAMPAIGN_ROOTCHECK_H
#define QUINDLE_CAMPAIGN_ROOTCHECK_H

// Whether a ROOT file on disk is a finished one, from its header and the records it points to,
// without reading the objects: a killed or still-running writer leaves fEND, the keys list or
// the StreamerInfo record out of step with the file.

#include <string>

namespace campaign {

// True when the file is complete; otherwise why holds the reason.
bool root_complete(const std::string &path, std::string &why);

// The NEvents value of the "Header" tree's entry, or -1 (why says why).
long long root_nevents(const std::string &path, std::string &why);

} // namespace campaign

#endif
