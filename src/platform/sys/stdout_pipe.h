// Standard output redirected into a pipe, so that a thread can forward what the program prints.
#pragma once

#include <cstddef>
#include <memory>

class STDOUT_PIPE {
public:
    // Flushes standard output, makes it the pipe's write end and unbuffered; null (and standard
    // output untouched) when the pipe cannot be made.
    static std::unique_ptr<STDOUT_PIPE> redirect();
    // Whether standard output is a pipe that this process itself reads: something in the process
    // (another module's console) forwards it already.
    static bool read_in_process();
    // Puts the original standard output back and closes the pipe.
    ~STDOUT_PIPE();
    STDOUT_PIPE(const STDOUT_PIPE&) = delete;
    STDOUT_PIPE& operator=(const STDOUT_PIPE&) = delete;

    // Waits until something was printed or wake was called; returns the bytes read (at most
    // size), 0 when woken with nothing printed, -1 when the pipe failed. Printed bytes come first.
    long read(char* buffer, size_t size);
    // Makes the current and every later read return once nothing printed is left.
    void wake();

private:
    STDOUT_PIPE(int saved_stdout, int read_end, int wake_read, int wake_write)
        : saved_stdout(saved_stdout), read_end(read_end), wake_read(wake_read), wake_write(wake_write)
    {
    }
    int saved_stdout;
    int read_end;
    int wake_read;
    int wake_write;
};
