// rootsame A.root B.root: exit 0 when the files are the same but for dates and UUIDs.
#include "RootSame.h"

#include <iostream>

int main(int argc, char **argv) {
    if (argc != 3) {
        std::cerr << "usage: rootsame A.root B.root" << std::endl;
        return 2;
    }
    const std::string diff = root_same(argv[1], argv[2]);
    if (diff.empty()) return 0;
    std::cerr << argv[1] << " vs " << argv[2] << ": " << diff << std::endl;
    return 1;
}
