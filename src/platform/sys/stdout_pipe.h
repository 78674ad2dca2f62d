// Standard output redirected into a pipe, so that a thread can forward what the program prints.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <memory>

#include <sys/stat.h>

class STDOUT_PIPE {
public:
    // Flushes standard output, makes it the pipe's write end and unbuffered; null (and standard
    // output untouched) when the pipe cannot be made.
    static std::unique_ptr<STDOUT_PIPE> redirect();
    // Whether standard output is a pipe that this process itself reads: something in the process
    // (another module's console) forwards it already.
    static bool read_in_process();
    // Stops the pipe when that was not done, then closes it.
    ~STDOUT_PIPE();
    STDOUT_PIPE(const STDOUT_PIPE&) = delete;
    STDOUT_PIPE& operator=(const STDOUT_PIPE&) = delete;

    // Waits until something was printed or the pipe was stopped; returns the bytes read (at most
    // size), 0 once stopped and what was printed before has been read, -1 when the pipe failed.
    // One thread reads.
    long read(char* buffer, size_t size);
    // Puts the original standard output back (unless something else took standard output over in
    // the meantime), so that nothing printed from now on enters the pipe, and lets read return 0 once it has read what the pipe holds: at most what it held at the stop
    // and one pipe's capacity more (writes under way, or a child process that keeps the pipe as
    // its standard output). Any thread, any number of times.
    void stop();
    // Standard output as it was before the redirection.
    FILE* original() const { return original_stdout; }

private:
    STDOUT_PIPE(FILE* original_stdout, const struct stat& pipe_file, int read_end, int wake_read, int wake_write)
        : original_stdout(original_stdout), pipe_file(pipe_file), read_end(read_end), wake_read(wake_read),
          wake_write(wake_write)
    {
    }
    // Bytes read after the stop, counted against the stop's budget.
    long read_after_stop(char* buffer, size_t size);

    FILE* original_stdout;
    struct stat pipe_file;
    int read_end;
    int wake_read;
    int wake_write;
    std::atomic<bool> stopped{false};
    std::atomic<long> stop_budget{0};
};
