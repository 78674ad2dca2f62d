// A tag that names a process wherever the files it writes are found: its process id and start
// time, with the place they mean something in (this boot of this machine and the process-id
// namespace). A process id alone proves nothing across containers or machines, so a tag is judged
// only where its place is the reader's own.
#pragma once

#include <string>
#include <string_view>

// This process's tag, "<pid>-<start>-<place>" (digits, lowercase hex and '-' only), or its bare
// process id where /proc does not show its own namespace (a tag that says nothing).
std::string this_process_tag();

// What a tag says of the process it names.
enum class TAGGED_PROCESS {
    alive,    // it runs still
    gone,     // it ran in the reader's place and runs no more
    unknown,  // another place, no place (a bare process id), or nothing to read it by
};
TAGGED_PROCESS find_tagged_process(std::string_view tag);
