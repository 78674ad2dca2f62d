// Helpers of the shell tests: the nine slots emptied around each test, plots marked as loaded
// without files being read, and answers to the questions the commands ask.
#pragma once

#include <cstdio>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "core/reporting.h"
#include "model/plot_table.h"
#include "model/vxm_test_support.h"   // ScratchFolder, write_bytes, wait_for_worker
#include "platform/ui/dialog.h"
#include "platform/ui/ui_fixture.h"
#include "settings/settings.h"

class ShellTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        empty_slots();
        INI_view_mode = 0;
        INI_warn_unsaved = true;
        custom_window_title[0] = '\0';
        alert_text[0] = status_text[0] = '\0';
        last_warning_ms = 0;   // each test's first warning is shown, whatever an earlier test warned
    }
    void TearDown() override
    {
        empty_slots();
        UiTest::TearDown();
    }

    static void empty_slots()
    {
        for (SOURCE& s : sources) {
            s.close();
            s.reset();
        }
        for (int i = 0; i < MAX_SOURCES; i++)
            display_order[i] = i;
        INI_selected_source = 0;
    }

    // Marks the slot as holding a plot, placed at the end of the display order.
    static SOURCE& add_plot(int slot, const std::string& path = "", bool unsaved = false)
    {
        SOURCE& s = sources[slot];
        std::snprintf(s.path, sizeof s.path, "%s", path.c_str());
        s.unsaved = unsaved ? 1 : 0;
        place_new_plot(s);
        s.in_use = 1;
        return s;
    }

    // The slot indexes of the loaded plots in display order.
    static std::vector<int> order()
    {
        return std::vector<int>(display_order, display_order + count_loaded_sources());
    }
};

// Answers the next message box with the button and keeps its caption and text.
inline void answer_next(int button, ShownMessage* seen = nullptr)
{
    ui_test_expect_modal([=](ModalUnderTest& m) {
        if (seen)
            *seen = {m.title(), m.text(), m.style()};
        EXPECT_TRUE(m.press(button));
    });
}

// A run whose thread ends in the given state when it is told to stop.
inline std::unique_ptr<WORKER_THREAD> run_ending_in(SOURCE& owner, int final_state)
{
    auto worker = std::make_unique<WORKER_THREAD>();
    std::string error;
    SOURCE* o = &owner;
    EXPECT_TRUE(worker->create(
        [o, final_state] {
            while (o->command != CMD_STOP)
                std::this_thread::yield();
            o->state = final_state;
        },
        error));
    worker->start();
    owner.command = CMD_ACQUIRE;
    return worker;
}
