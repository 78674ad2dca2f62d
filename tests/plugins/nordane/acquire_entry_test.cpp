// The acquire entry on a recording host: the option file by flags, and how a file that cannot be
// used is reported with a dialog and without one; the forced options, what the host is asked for,
// and who deletes the context when the host refuses.
#include "nordane_sim_support.h"

#include "nordane/front/acq_context.h"
#include "nordane/front/acquire_entry.h"
#include "core/store_view.h"
#include "platform/ui/dialog.h"
#include "platform/ui/ui_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

struct RECORDING_HOST {
    int slots = 4;
    bool init_ok = true;
    bool update_ok = true;
    int dialog_result = 1;
    int dialogs = 0;
    int channels = 0;
    uint32_t flags = 0;
    bool started = false;
    bool cancelled = false;
    void* context = nullptr;
    void (*destroy)(void*) = nullptr;
    std::string spectrum, cross;
};
RECORDING_HOST* fake = nullptr;

int slots() { return fake->slots; }
bool init(void*, const char* driver, int channels, VXL_THREAD_PROC, void* context, VXL_DESTROY_CALLBACK destroy, uint32_t flags)
{
    EXPECT_STREQ(driver, "Corvane Design Nordane ...");
    fake->channels = channels;
    fake->flags = flags;
    fake->context = context;
    fake->destroy = destroy;
    return fake->init_ok;
}
bool update(void*, KVBASE& options)
{
    for (KVDLGFIELD* e = options.first(); e; e = options.next(e)) {
        if (std::string(e->name) == "Measure Frequency Spectrum")
            fake->spectrum = e->str();
        if (std::string(e->name) == "Cross Stability Metrics")
            fake->cross = e->str();
    }
    return fake->update_ok;
}
void start(void*) { fake->started = true; }
// The host gives the run up and, as its runs end, calls the destroy callback.
void cancel(void*)
{
    fake->cancelled = true;
    fake->destroy(fake->context);
}
int dialog(UiWindow*, ACQ_CONTEXT&)
{
    ++fake->dialogs;
    return fake->dialog_result;
}

class NordaneAcquire : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // The host's folder texts end with their separator.
        folder = (std::filesystem::temp_directory_path() / ("varnex-nordane-ini-" + std::to_string(getpid()))).string() + "/";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        saved = nordane_acquire_host;
        nordane_acquire_host = {slots, init, update, start, cancel, dialog, folder.c_str()};
        fake = &host;
    }
    void TearDown() override
    {
        nordane_acquire_host = saved;
        fake = nullptr;
        if (host.started)
            destroy_thread_context(host.context);   // the run's end
        std::filesystem::remove_all(folder);
        UiTest::TearDown();
    }
    std::filesystem::path ini() const { return std::filesystem::path(folder) / "Nordane_6640A.ini"; }

    HOST_RECORDER recorder;
    PLUGGED_UNIT unit{"60101.001100"};
    RECORDING_HOST host;
    std::string folder;
    NORDANE_ACQUIRE_HOST saved;
};

TEST_F(NordaneAcquire, AValidatingScriptRunTouchesNoFile)
{
    std::ofstream(ini()) << "\"Duration\" 77\n";
    const auto before = std::filesystem::last_write_time(ini());
    EXPECT_TRUE(nordane_acquire(nullptr, nullptr, nullptr, 0x1 | 0x4 | 0x8)) << recorder.dump();
    EXPECT_EQ(std::filesystem::last_write_time(ini()), before);
    EXPECT_EQ(host.dialogs, 0);
    EXPECT_TRUE(host.started);
    EXPECT_NE(static_cast<ACQ_CONTEXT*>(host.context)->settings->duration.value, 77);
}

TEST_F(NordaneAcquire, TheOptionFileIsReadAndWrittenAndAPresetApplied)
{
    std::ofstream(ini()) << "\"Duration\" 77\n\"Trace\" \"from file\"\n";
    KVBASE preset;
    preset.addstr("Trace", nullptr, "from preset");
    const STORE_VIEW view(preset);
    EXPECT_TRUE(nordane_acquire(nullptr, nullptr, &view, 0));
    EXPECT_EQ(host.dialogs, 1);
    const ACQ_CONTEXT& c = *static_cast<ACQ_CONTEXT*>(host.context);
    EXPECT_EQ(c.settings->duration.value, 77);
    EXPECT_STREQ(c.settings->trace.value, "from preset");
    std::ifstream in(ini());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\"Trace\" from preset"), std::string::npos) << text;
}

// An option file that cannot be read or saved (a folder in its place) is named with its reason
// either way: a request without a dialog, such as a retrigger, which nobody may be there to
// answer, says so in failure lines and runs on the unit it finds; one that shows its dialog shows
// each in a box.
TEST_F(NordaneAcquire, AnUnusableOptionFileIsAFailureLineWithoutADialogAndABoxWithOne)
{
    std::filesystem::create_directory(ini());
    const std::string errors[] = {"File '" + ini().string() + "' could not be opened for reading: it is a folder",
                                  "File '" + ini().string() + "' could not be opened for writing: Is a directory"};
    for (const bool dialog : {false, true}) {
        SCOPED_TRACE(dialog ? "with its dialog" : "without a dialog");
        recorder.lines.clear();
        std::vector<std::string> boxes;
        for (size_t i = 0; i < std::size(errors) && dialog; ++i)
            ui_test_expect_modal([&boxes](ModalUnderTest& m) {
                boxes.push_back(m.title() + ": " + m.text());
                m.press(id_ok);
            });
        ASSERT_TRUE(nordane_acquire(nullptr, nullptr, nullptr, dialog ? 0 : 0x1)) << recorder.dump();
        EXPECT_TRUE(host.started);
        destroy_thread_context(host.context);
        host = RECORDING_HOST{};
        for (const std::string& error : errors)
            EXPECT_EQ(recorder.has('F', error), !dialog) << recorder.dump();
        const std::vector<std::string> boxed = {"Error: " + errors[0], "Error: " + errors[1]};
        EXPECT_EQ(boxes, dialog ? boxed : std::vector<std::string>());
    }
}

TEST_F(NordaneAcquire, FlagsDecideForcedOptionsChannelsAndRunFlags)
{
    struct CASE {
        uint32_t flags;
        const char* spectrum;
        const char* cross;
        int channels;
        uint32_t run_flags;
    };
    const CASE cases[] = {
        {0x1 | 0x8, "False", "False", 1, 0x1 | 0x8},
        {0x1 | 0x8 | 0x80000000, "True", "False", 1, 0x1 | 0x8 | 0x80000000},
        {0x1 | 0x8 | 0x20000000, "False", "True", 2, 0x1 | 0x8 | 0x20000000 | 0x3000},
    };
    for (const CASE& k : cases) {
        KVBASE preset;
        preset.addstr("Measure Frequency Spectrum", nullptr, "True");
        preset.addstr("Cross Stability Metrics", nullptr, "True");
        preset.addstr("Measure Stability", nullptr, k.channels == 2 ? "True" : "False");
        preset.addstr("Stability Ch", nullptr, "0-1,2-3");
        host = RECORDING_HOST{};
        const STORE_VIEW view(preset);
        ASSERT_TRUE(nordane_acquire(nullptr, nullptr, &view, k.flags)) << recorder.dump();
        EXPECT_EQ(host.spectrum, k.spectrum) << k.flags;
        EXPECT_EQ(host.cross, k.cross) << k.flags;
        EXPECT_EQ(host.channels, k.channels) << k.flags;
        EXPECT_EQ(host.flags, k.run_flags) << k.flags;
        destroy_thread_context(host.context);
        host.started = false;
    }
}

TEST_F(NordaneAcquire, RefusalsAndWhoDeletesTheContext)
{
    host.slots = 0;
    EXPECT_FALSE(nordane_acquire(nullptr, nullptr, nullptr, 0x1 | 0x8));
    EXPECT_TRUE(recorder.has('W', "Too many plots -- must close one or more first"));

    host = RECORDING_HOST{};
    host.dialog_result = 0;
    EXPECT_FALSE(nordane_acquire(nullptr, nullptr, nullptr, 0x8));
    EXPECT_EQ(host.context, nullptr);

    host = RECORDING_HOST{};
    host.init_ok = false;
    EXPECT_FALSE(nordane_acquire(nullptr, nullptr, nullptr, 0x1 | 0x8));
    EXPECT_FALSE(host.started);

    // Refused parameters: the host's cancel calls the destroy callback, the only delete (the
    // address sanitizer would see a second one).
    host = RECORDING_HOST{};
    host.update_ok = false;
    EXPECT_FALSE(nordane_acquire(nullptr, nullptr, nullptr, 0x1 | 0x8));
    EXPECT_TRUE(host.cancelled);
    EXPECT_FALSE(host.started);

    destroy_thread_context(nullptr);
}

}  // namespace
