// Uniquely named files in the system's temporary folder that disappear with their objects.
#pragma once

#include "core/reporting.h"

#include <cstdio>

// A unique file "TFxxxxxx<suffix>" created empty, exclusively and without following links in
// the temporary folder, so no other process can slip a file or a link in under its name.
// The file is deleted when the object is destroyed unless keep is set.
class TEMPFN {
public:
    enum { LEVEL_DEBUG = 1, LEVEL_STATUS = 2, LEVEL_WARNING = 3, LEVEL_FAILURE = 4 };
    static constexpr int MAX_SUFFIX = 15;     // characters of the suffix that are used
    static constexpr int FOLDER_SIZE = 228;   // the temporary folder holds at most 227 characters
    static constexpr int NAME_SIZE = 260;

    // suffix: null, or text appended to the unique part of the name (an extension, say).
    explicit TEMPFN(const char* suffix = nullptr, bool keep = false);
    virtual ~TEMPFN();
    TEMPFN(const TEMPFN&) = delete;
    TEMPFN& operator=(const TEMPFN&) = delete;

    // Where the object's messages go; here "%s\n" to standard output. Messages of the
    // constructor always come here.
    virtual void sink(int level, const char* text);
    // Formats at most 4095 characters, cuts trailing white space and hands the text to sink.
    void report(int level, const char* fmt, ...) VARNEX_PRINTF(3, 4);

    bool is_valid() const { return valid; }
    const char* name() const { return working_name; }
    const char* folder() const { return temp_folder; }
    void set_keep(bool keep_files) { keep = keep_files; }

protected:
    // Deletes the file unless keep is set (reported at the debug level) and clears the names.
    void delete_files();

    char temp_folder[FOLDER_SIZE] = {};
    char working_name[NAME_SIZE] = {};
    bool keep;
    bool valid = true;
};

// A temporary file with an open stream on it ("w+b"), closed before the file is deleted.
class TEMPFILE : public TEMPFN {
public:
    explicit TEMPFILE(const char* suffix = nullptr, bool keep = false);
    ~TEMPFILE() override;

    FILE* stream() const { return file; }
    void close();
    // Flushes the stream and copies the file to target through a temporary file beside the
    // target, renamed over it only when the copy is complete: a failed copy leaves the target
    // as it was. With fail_if_exists an existing target is left alone and the result is false.
    bool copy_to(const char* target, bool fail_if_exists);

private:
    FILE* file = nullptr;
};

// A temporary file name whose messages go to the reporting levels: status, warning and failure
// by level, anything else to the debug level. A struct, as the plug-in interface declares it.
struct VXTEMPFN : public TEMPFN {
    explicit VXTEMPFN(const char* suffix = nullptr, bool keep = false) : TEMPFN(suffix, keep) {}
    ~VXTEMPFN() override;
    void sink(int level, const char* text) override;
};
