// A FIFO in a test folder of its own, for the readers that must refuse one without opening it for
// reading. A reader that opens it anyway waits there for a writer: the guard sees a thread of the
// process waiting in a FIFO's open, however busy the machine, then plays the writer (opens the
// write end and closes it at once), so that such a reader reads an empty file and its test fails
// at once instead of hanging. A reader that neither returns nor waits there is given a long bound.
#pragma once

#include "core/temp_folder.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <fcntl.h>
#include <functional>
#include <future>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

class FifoGuard {
public:
    explicit FifoGuard(const std::string& name) : FifoGuard(name, {}) {}
    // The FIFO in a folder that the caller made and removes.
    FifoGuard(const std::string& name, const std::filesystem::path& in)
        : folder("fifo"), path(((in.empty() ? folder.path : in) / name).string())
    {
        if (mkfifo(path.c_str(), 0600) != 0) {
            std::perror(path.c_str());
            std::abort();
        }
    }

    // The FIFO and its folder, each with what a reader's refusal says it is.
    std::vector<std::pair<std::string, std::string>> refused_paths() const
    {
        return {{path, "it is a FIFO, not a regular file"}, {folder.path.string(), "it is a folder"}};
    }

    // True when ended() holds before a thread of this process waits in a FIFO's open and within
    // the bound. Otherwise the FIFO is given a writer until it holds, and the answer is false.
    bool ends_in_time(const std::function<bool()>& ended,
                      std::chrono::milliseconds bound = std::chrono::milliseconds(30000)) const
    {
        const auto limit = std::chrono::steady_clock::now() + bound;
        while (!ended()) {
            if (a_thread_waits_for_a_writer() || std::chrono::steady_clock::now() >= limit) {
                release(ended);
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // True when the reader returns without waiting in the FIFO's open and within the bound. It runs
    // on the calling thread; a watchdog thread plays the writer once it waits there or the bound
    // has passed, until the reader returns. An exception of the reader ends the watchdog and goes
    // on to the test.
    bool returns_in_time(const std::function<void()>& reader,
                         std::chrono::milliseconds bound = std::chrono::milliseconds(30000)) const
    {
        std::promise<void> done;
        std::future<void> returned = done.get_future();
        bool in_time = true;
        std::thread watchdog([&] {
            in_time = ends_in_time(
                [&] { return returned.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }, bound);
        });
        try {
            reader();
        } catch (...) {
            done.set_value();
            watchdog.join();
            throw;
        }
        done.set_value();
        watchdog.join();
        return in_time;
    }

    // True when the read returns false within the bound: it refused its path at once.
    bool refuses_at_once(const std::function<bool()>& read) const
    {
        bool taken = true;
        return returns_in_time([&] { taken = read(); }) && !taken;
    }

    TempFolder folder;
    const std::string path;

private:
    // The kernel names where a sleeping thread waits: an open of a FIFO without the other end
    // waits in wait_for_partner.
    static bool a_thread_waits_for_a_writer()
    {
        std::error_code error;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
            std::ifstream wchan(task.path() / "wchan");
            std::string where;
            if (std::getline(wchan, where) && where == "wait_for_partner")
                return true;
        }
        return false;
    }

    // A writer's open succeeds at once while a reader waits in its open, and lets it go on; the
    // close then ends the reader's reads. Twenty seconds without the reader ending is a hang of
    // another kind, which ends the test program.
    void release(const std::function<bool()>& ended) const
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!ended()) {
            if (std::chrono::steady_clock::now() >= limit) {
                std::fprintf(stderr, "A reader of %s never returned\n", path.c_str());
                std::abort();
            }
            const int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0)
                close(writer);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
};
