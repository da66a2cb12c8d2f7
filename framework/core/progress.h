// A progress bar as computations see it: a range and a position. The Qt side implements
// it with a real bar; a computation holds a pointer to one, null when nothing is shown.
#pragma once
#include <cstdint>

namespace orv {

class CProgressCtrl {
public:
    virtual ~CProgressCtrl() = default;
    virtual void SetRange(int32_t lower, int32_t upper) = 0;
    virtual void SetPos(int32_t position) = 0;
};

}  // namespace orv
