#ifndef QUINDLE_TOOLS_FACTS_H
#define QUINDLE_TOOLS_FACTS_H

// Facts of ROOT-written files printed as the C++ initialisers the tests compare rootlite
// against (tests/rootlite/ReferenceFacts.h), so that those facts can be regenerated from the
// reference files and extended to new classes.

#include "RootFileReader.h"

#include <cstdio>
#include <string>
#include <vector>

namespace rootread {

enum class FactKind { Info, Payload, Hist, Basket, Record };

// Parses "info", "payload", "hist", "basket" or "record"; false for anything else.
bool ParseFactKind(const std::string &s, FactKind &kind);

// Prints the facts of kind for each name (a class for Info, a key for Payload and Hist, a
// branch for Basket, StreamerInfo for Record). Returns false, with a message in err, when a name is not in the file.
bool PrintFacts(std::FILE *out, const File &f, const std::string &fileName, FactKind kind,
                const std::vector<std::string> &names, std::string &err);

} // namespace rootread

#endif
