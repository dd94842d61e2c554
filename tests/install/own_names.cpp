// A user program that has its own DataStream, stream helpers and channel ranges in the
// global namespace, out of line, next to the library: it must compile and link.
#include "AsciiRoot.h"

#include <cstdint>
#include <cstdio>

class DataStream {
  public:
    bool open(const char *name);
    void close();
    int opened = 0;
};

bool DataStream::open(const char *) {
    ++opened;
    return true;
}
void DataStream::close() {}

struct ChannelRange {
    int first, n;
};
struct ListChannels {};
enum class Token { Word };
bool is_channel(long c) { return c == 7; }
std::uint32_t le32(const unsigned char *p) { return p[0]; }
const char kSeparator[] = "mine";

int main(int argc, char **argv) {
    if (argc != 2) return 2;
    DataStream mine;
    mine.open(argv[1]);
    AsciiRoot reader(argv[1], nullptr, nullptr);
    int events = 0;
    while (reader.read_event() == 0)
        ++events;
    const unsigned char b[4] = {9, 0, 0, 0};
    ChannelRange r{1, 2};
    std::printf("%d events, own names %d %d %u %s %d\n", events, mine.opened, is_channel(7),
                le32(b), kSeparator, r.n);
    return events > 0 && mine.opened == 1 ? 0 : 1;
}
