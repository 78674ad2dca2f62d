// The raised scheduling priority of an instrument run's thread, best effort: without the right to
// raise it the thread keeps its priority and nothing is reported.
#pragma once

class RUN_PRIORITY {
public:
    // Raises the calling thread's priority until the object is destroyed (on the same thread).
    RUN_PRIORITY();
    ~RUN_PRIORITY();
    RUN_PRIORITY(const RUN_PRIORITY&) = delete;
    RUN_PRIORITY& operator=(const RUN_PRIORITY&) = delete;

private:
    int saved_nice;
    bool raised = false;
};
