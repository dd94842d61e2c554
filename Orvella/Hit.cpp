/*
 * Field copy behind Hit's copy constructor and assignment; new fields belong here.
 */
#include "Hit.h"

void Hit::cpy(const Hit &other) {
    _center = other._center;
    _left = other._left;
    _right = other._right;
    _sig = other._sig;
}
