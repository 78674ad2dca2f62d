// The folder of the program's runtime files: its locks and the sockets of its helper programs.
// It is $XDG_RUNTIME_DIR/varnex/ while $XDG_RUNTIME_DIR is a folder of the user's own that no one
// else may enter, as its convention asks; else a folder in /tmp whose name any account can take
// first. Either way it is used only through a descriptor of the folder itself, opened without
// following a link and checked to be a folder of the user's own that no one else may enter.
#pragma once

#include <string>

// Where the runtime folder is, and why $XDG_RUNTIME_DIR was passed over.
struct RUNTIME_PLACE {
    std::string folder;        // ends in '/'
    std::string xdg;           // $XDG_RUNTIME_DIR as set; "" when unset or empty
    std::string xdg_refusal;   // why it is not used ("it is a link", ...); "" when it is, or unset
};

// $XDG_RUNTIME_DIR/varnex/ while $XDG_RUNTIME_DIR names, by an absolute path, a folder (not a
// link) of the user's own closed to group and others; else /tmp/varnex-<uid>/. Nothing is made.
RUNTIME_PLACE runtime_place();
std::string runtime_folder_path();

// What the program says once at its start when $XDG_RUNTIME_DIR is set but not used: the value,
// why, and the folder used instead; "" when there is nothing to say.
std::string runtime_dir_notice();

// What is wrong with an entry of the runtime folder's path, which decides the advice that helps.
enum class ENTRY_FAULT {
    PLANTED,      // a link, or not a folder or regular file: not the program's to use
    FOREIGN,      // another account's, which only that account or root may remove
    OPEN,         // a folder of the user's own open to other accounts
    LOCKED_OUT,   // one of the user's own that its mode keeps the user out of
    FAILED,       // a system error in making or opening it
};

// Why an entry of the runtime folder (the "folder" itself, or a lock "file" in it) at the path
// cannot be used: the path, the reason ("it is a link", the system's text of an error), and the
// advice that helps where there is one: a fallback folder in /tmp that is wrong is avoided by a
// runtime folder of the user's own closed to other accounts, and one that another account holds
// is its owner's or root's to remove; one under $XDG_RUNTIME_DIR, or a lock file, that is wrong
// is removed and made anew; one of the user's own that is open, or shut, gets mode 700.
std::string runtime_entry_refusal(const char* entry, const std::string& path, const std::string& reason,
                                  ENTRY_FAULT fault);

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
    void fail(int error, bool own_entry);

    int descriptor_ = -1;
    int error_ = 0;
    bool unsafe_ = false;
    std::string path_;
    std::string refusal_;
};

// The folder of runtime_folder_path, created with mode 0700 when missing; one that is not a
// directory of the user's own, closed to others, is refused. 0 with the folder, or an errno value
// with its refusal.
int make_runtime_folder(std::string& folder, std::string& refusal);
