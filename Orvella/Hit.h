#ifndef ORVELLA_Hit
#define ORVELLA_Hit

// One cluster: seed position, leftmost and rightmost positions, summed signal.
// Positions are indexes into the channel list that was clustered.
class Hit {
  public:
    Hit() = default;
    Hit(int center, int left, int right, double signal)
        : _center(center), _left(left), _right(right), _sig(signal) {}
    Hit(const Hit &other) { cpy(other); }
    Hit &operator=(const Hit &other) {
        if (this != &other) cpy(other);
        return *this;
    }

    int center() const { return _center; }
    int left() const { return _left; }
    int right() const { return _right; }
    double signal() const { return _sig; }

  private:
    void cpy(const Hit &other);

    int _center = 0;
    int _left = 0;
    int _right = 0;
    double _sig = 0.0;
};

#endif
