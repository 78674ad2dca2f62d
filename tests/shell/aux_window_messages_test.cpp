// The main window's wheel on a hovered auxiliary trace, and timer 4 draining the data loggers.
#include <gtest/gtest.h>

#include "core/wait_until.h"
#include "model/acquisition_options.h"
#include "model/aux_traces.h"
#include "model/host/acquisition_request.h"
#include "model/host/aux_sources.h"
#include "platform/serial/pseudo_terminal.h"
#include "platform/ui/top_window.h"
#include "shell/window_messages.h"

namespace {

using ui::WindowEvent;
using ui::WindowEventKind;

void wheel(int delta, unsigned modifiers)
{
    WindowEvent e;
    e.kind = WindowEventKind::mouse_wheel;
    e.wheel_delta = delta;
    e.modifiers = modifiers;
    main_window_proc(e);
}

TEST(AuxWindowMessages, TheWheelStepsTheHoveredTraceSpanOrWithShiftItsAlpha)
{
    AUX_TRACE_TABLE table;
    AUX_TRACE* trace = table.alloc("Temperature", "%.1f", "C", 0, 25, 5, 0.12, 0);
    wheel(120, 0);
    EXPECT_EQ(trace->span_per_div, 5);   // nothing hovered
    hovered_aux_trace = trace;
    wheel(120, 0);
    EXPECT_DOUBLE_EQ(trace->span_per_div, 4.75);
    wheel(-120, ui::MOD_SHIFT);
    EXPECT_DOUBLE_EQ(trace->alpha, 0.15);
    wheel(120, ui::MOD_SHIFT);
    EXPECT_DOUBLE_EQ(trace->alpha, 0.1);
    table.destroy();
    hovered_aux_trace = nullptr;
}

TEST(AuxWindowMessages, TimerFourHandsLoggerLinesToTheRun)
{
    PSEUDO_TERMINAL logger;
    ACQUISITION_OPTIONS* options = reset_acquisition_options();
    options->put("aux1_enable", "True");
    options->put("aux1_source", logger.device_path().c_str());
    SOURCE& plot = sources[0];
    plot.reset();
    plot.in_use = 1;
    plot.state = STATE_WORKING;
    VXL_ACQ run;
    run.channel_plots[0] = &plot;
    ASSERT_TRUE(open_aux_ports(&run));
    {
        SOURCE_LOCK hold(plot);
        plot.aux_traces.alloc("Temperature", "%.1f", "C", 0, 25, 5, 1, 0);
    }
    logger.write("partial\n24.5\n");
    WindowEvent tick;
    tick.kind = WindowEventKind::timer;
    tick.timer_id = AUX_TIMER_ID;
    EXPECT_TRUE(wait_until([&] {
        main_window_proc(tick);
        return plot.aux_traces.find("Temperature")->points() > 0;
    }));
    EXPECT_EQ(plot.aux_traces.find("Temperature")->y, std::vector<double>{24.5});
    release_aux_ports(&run);
    plot.close();
    plot.reset();
}

}  // namespace
