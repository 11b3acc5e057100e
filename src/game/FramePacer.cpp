#include "game/FramePacer.h"

void FramePacer::setRefreshRate(int hz)
{
    periodMs_ = 1000.0 / (hz > 0 ? hz : kDefaultRate);
}

double FramePacer::waitMs(double startMs, double endMs) const
{
    const double took = endMs - startMs;
    if (!(took >= 0.0)) return 0.0;
    const double rest = periodMs_ - took;
    return rest > kSlackMs ? rest : 0.0;
}
