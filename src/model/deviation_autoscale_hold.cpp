#include "model/deviation_autoscale_hold.h"

#include "core/microsecond_timer.h"

std::atomic<int> last_graph_view{0};
std::atomic<double> t_last_narrowing{0};
std::atomic<double> t_last_widening{0};

namespace {

double host_clock() { return host_timer.elapsed_s(); }

std::atomic<AXIS_CLOCK> axis_clock{host_clock};

}  // namespace

AXIS_CLOCK set_axis_clock(AXIS_CLOCK clock) { return axis_clock.exchange(clock ? clock : host_clock); }

double axis_clock_now() { return axis_clock.load()(); }

void expire_axis_hysteresis() {
  last_graph_view = 0;
  const double expired = axis_clock_now() - AXIS_HYSTERESIS_S;
  t_last_narrowing = expired;
  t_last_widening = expired;
}
