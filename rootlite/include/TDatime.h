#ifndef ROOTLITE_TDatime
#define ROOTLITE_TDatime

#include "Rtypes.h"

#include <ctime>

// A date and time packed as ROOT stores it: (year-1995)<<26 | month<<22 | day<<17 |
// hour<<12 | minute<<6 | second, in local time.
class TDatime {
  public:
    TDatime() { Set(); }
    explicit TDatime(UInt_t packed) : fDatime(packed) {}
    void Set();                 // now
    void Set(std::time_t when); // a given time
    void Set(UInt_t packed) { fDatime = packed; }
    UInt_t Get() const { return fDatime; }
    Int_t GetYear() const { return static_cast<Int_t>(fDatime >> 26) + 1995; }
    Int_t GetMonth() const { return (fDatime >> 22) & 0xF; }
    Int_t GetDay() const { return (fDatime >> 17) & 0x1F; }
    Int_t GetHour() const { return (fDatime >> 12) & 0x1F; }
    Int_t GetMinute() const { return (fDatime >> 6) & 0x3F; }
    Int_t GetSecond() const { return fDatime & 0x3F; }

  private:
    UInt_t fDatime = 0;
};

#endif
