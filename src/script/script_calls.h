// The calling rules that every script function follows: argument counts and usage texts,
// errors thrown as one string, the calling slot and its bound plot, numbers, booleans, texts
// and results.
#pragma once

#include "script/script_context.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class SOURCE;
class SCRIPT_CALL;

inline constexpr size_t SCRIPT_FUNCTION_COUNT = 133;

using SCRIPT_HANDLER = void (*)(SCRIPT_CALL& call);
inline constexpr int NO_MAXIMUM = -1;

struct SCRIPT_FUNCTION {
    const char* name;
    int min_args;
    int max_args;        // NO_MAXIMUM: any number
    const char* usage;   // thrown when the count is outside the range
    SCRIPT_HANDLER handler;
};

// What a script function throws: the text becomes the script's exception.
struct SCRIPT_ERROR {
    std::string text;
};

// What the work below a script function reports on the alert line, for the function to throw
// when the work fails: the line is cleared when this is made; text() is what was put on it since,
// at most `max` characters.
class ALERT_SINCE {
public:
    ALERT_SINCE();
    std::string text(size_t max) const;
};

// How much of a report a function keeps when it throws its failure with it.
inline constexpr size_t FAILURE_REPORT_MAX = 255;

// Rounds half away from zero and limits to the type's range; NaN gives 0.
int64_t rounded(double value);
int rounded_int(double value);

class SCRIPT_CALL {
public:
    SCRIPT_CALL(const v8::FunctionCallbackInfo<v8::Value>& info, const SCRIPT_FUNCTION& function, SCRIPT_SLOT& slot);

    int count() const { return info.Length(); }
    bool has(int index) const { return index < info.Length(); }
    v8::Local<v8::Value> arg(int index) const { return info[index]; }

    [[noreturn]] void usage() const;
    [[noreturn]] void fail(const std::string& text) const;
    // "<Name>(): <text>"
    [[noreturn]] void fail_named(const char* text) const;

    // A number argument: missing, not a number, NaN or infinite throws the usage text.
    double number(int index) const;
    // Any value converted to a number (NaN when it converts to none).
    double converted(int index) const;
    // True only for the value true.
    bool is_true(int index) const;
    // A boolean as it is, any other value converted, rounded and true when not 0 (NaN among them).
    bool flag(int index) const;
    // A text argument; missing or not convertible throws the usage text.
    std::string text(int index) const;
    // A path, folder or file-name argument: only a string; anything else (undefined, an object, a
    // number) throws the usage text rather than becoming a name.
    std::string path(int index) const;

    // The bound plot when it is set and in use, else the "No measurement" error, with the
    // function's name in front when named.
    SOURCE& bound_plot(bool named = true) const;

    void result(double value) const;
    void result_bool(bool value) const;
    void result(std::string_view text) const;

    const v8::FunctionCallbackInfo<v8::Value>& info;
    const SCRIPT_FUNCTION& function;
    SCRIPT_SLOT& slot;
    v8::Isolate* isolate;
    v8::Local<v8::Context> context;
};

// The head of the plot's run (the plot itself when it heads one).
SOURCE& run_head(SOURCE& plot);

v8::Local<v8::String> v8_text(v8::Isolate* isolate, std::string_view text);

inline constexpr char NO_MEASUREMENT[] = "No measurement is associated with this script instance";
