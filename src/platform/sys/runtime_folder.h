// The folder of the program's runtime files: its locks and the sockets of its helper programs.
// Without $XDG_RUNTIME_DIR it is a folder in /tmp whose name any account can take first, so it is
// used only through a descriptor of the folder itself, opened without following a link and checked
// to be a folder of the user's own that no one else may enter.
#pragma once

#include <string>

// $XDG_RUNTIME_DIR/varnex/ while $XDG_RUNTIME_DIR names an existing directory by an absolute path;
// else (unset, relative, or naming nothing) /tmp/varnex-<uid>/. Ends in '/'; nothing is made.
std::string runtime_folder_path();

// The runtime folder, opened for the life of the object. It is opened afresh for every use, never
// kept: the folder may be made later than the program starts, $XDG_RUNTIME_DIR may change, and a
// folder removed from /tmp and made again by another account must be seen as the new one it is.
class RUNTIME_FOLDER {
public:
    // Opens runtime_folder_path(); with `make`, the folder is made with mode 0700 when missing.
    explicit RUNTIME_FOLDER(bool make);
    ~RUNTIME_FOLDER();
    RUNTIME_FOLDER(const RUNTIME_FOLDER&) = delete;
    RUNTIME_FOLDER& operator=(const RUNTIME_FOLDER&) = delete;

    // The checked folder, or -1 when it is missing, refused or could not be opened.
    int descriptor() const { return descriptor_; }
    // runtime_folder_path() as it was opened.
    const std::string& path() const { return path_; }
    // 0 with the folder; else EACCES for a refused folder, or the errno value of a failed look or
    // open (ENOENT for a missing folder that was not to be made).
    int error() const { return error_; }
    // Whether the folder was refused as one another account may have planted (refusal() says why).
    bool unsafe() const { return unsafe_; }
    // Why the folder cannot be used, naming it: "" when it can, or when it is missing and was not to
    // be made.
    const std::string& refusal() const { return refusal_; }

private:
    void fail(int error);

    int descriptor_ = -1;
    int error_ = 0;
    bool unsafe_ = false;
    std::string path_;
    std::string refusal_;
};

// Why an entry of the runtime folder (the "folder" itself, or a lock "file" in it) at the path cannot
// be used: the path and the reason ("it is a link", the system's text of an error), and for an
// unsafe one, which another account may have planted, that a runtime folder of the user's own
// avoids it.
std::string runtime_entry_refusal(const char* entry, const std::string& path, const std::string& reason, bool unsafe);

// The folder of runtime_folder_path, created with mode 0700 when missing; one that is not a
// directory of the user's own, closed to others, is refused. 0 with the folder, or an errno value
// with its refusal.
int make_runtime_folder(std::string& folder, std::string& refusal);
