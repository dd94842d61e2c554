/*
 * Prints named objects; ls goes through TObject's ListLine, Print writes its own.
 */
#include "TNamed.h"

#include "TClass.h"

#include <cstdio>

void TNamed::Print(Option_t *) const {
    std::printf("OBJ: %s\t%s\t%s\n", ClassName(), GetName(), GetTitle());
    std::fflush(stdout);
}

void TNamed::ls(Option_t *option) const {
    ListLine(this, option);
}
