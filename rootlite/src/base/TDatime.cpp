/*
 * Packs a local calendar time into one integer, year highest and seconds lowest.
 */
#include "TDatime.h"

void TDatime::Set() {
    Set(std::time(nullptr));
}

void TDatime::Set(std::time_t when) {
    std::tm tm{};
    if (!localtime_r(&when, &tm)) {
        fDatime = 0;
        return;
    }
    int year = tm.tm_year + 1900;
    // The packed form covers 1995 to 2058.
    if (year < 1995) year = 1995;
    // The year offset has six bits above bit 26: 2058 gives 63, the largest that fits.
    if (year > 2058) year = 2058;
    fDatime = static_cast<UInt_t>(year - 1995) << 26 | static_cast<UInt_t>(tm.tm_mon + 1) << 22 |
              static_cast<UInt_t>(tm.tm_mday) << 17 | static_cast<UInt_t>(tm.tm_hour) << 12 |
              static_cast<UInt_t>(tm.tm_min) << 6 | static_cast<UInt_t>(tm.tm_sec);
}
