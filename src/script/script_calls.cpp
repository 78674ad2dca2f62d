#include "script/script_calls.h"

#include "core/app_lock.h"
#include "core/reporting.h"
#include "model/script_slot.h"
#include "model/source.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

int64_t rounded(double value)
{
    if (std::isnan(value))
        return 0;
    const double whole = value >= 0 ? std::floor(value + 0.5) : std::ceil(value - 0.5);
    // 2^63 is the first double past the type's range.
    if (whole >= 9223372036854775808.0)
        return std::numeric_limits<int64_t>::max();
    if (whole < -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(whole);
}

int rounded_int(double value)
{
    const int64_t whole = rounded(value);
    if (whole > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (whole < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(whole);
}

SOURCE& run_head(SOURCE& plot) { return plot.primary != nullptr ? *plot.primary : plot; }

v8::Local<v8::String> v8_text(v8::Isolate* isolate, std::string_view text)
{
    v8::Local<v8::String> made;
    if (text.size() <= static_cast<size_t>(v8::String::kMaxLength) &&
        v8::String::NewFromUtf8(isolate, text.data(), v8::NewStringType::kNormal, static_cast<int>(text.size()))
            .ToLocal(&made))
        return made;
    return v8::String::Empty(isolate);
}

ALERT_SINCE::ALERT_SINCE()
{
    std::lock_guard hold(app_lock);
    alert_text[0] = '\0';
}

std::string ALERT_SINCE::text(size_t max) const
{
    std::lock_guard hold(app_lock);
    return std::string(alert_text, strnlen(alert_text, std::min(max, sizeof alert_text)));
}

SCRIPT_CALL::SCRIPT_CALL(const v8::FunctionCallbackInfo<v8::Value>& call_info, const SCRIPT_FUNCTION& called,
                         SCRIPT_SLOT& calling)
    : info(call_info), function(called), slot(calling), isolate(call_info.GetIsolate()),
      context(isolate->GetCurrentContext())
{
}

void SCRIPT_CALL::usage() const { throw SCRIPT_ERROR{function.usage ? function.usage : ""}; }

void SCRIPT_CALL::fail(const std::string& text) const { throw SCRIPT_ERROR{text}; }

void SCRIPT_CALL::fail_named(const char* text) const { throw SCRIPT_ERROR{std::string(function.name) + "(): " + text}; }

double SCRIPT_CALL::number(int index) const
{
    if (!has(index) || !info[index]->IsNumber())
        usage();
    const double value = info[index].As<v8::Number>()->Value();
    if (!std::isfinite(value))
        usage();
    return value;
}

double SCRIPT_CALL::converted(int index) const
{
    if (!has(index))
        usage();
    v8::TryCatch conversion(isolate);
    double value = 0;
    if (!info[index]->NumberValue(context).To(&value))
        usage();
    return value;
}

bool SCRIPT_CALL::is_true(int index) const { return has(index) && info[index]->IsTrue(); }

bool SCRIPT_CALL::flag(int index) const
{
    if (has(index) && info[index]->IsBoolean())
        return info[index]->IsTrue();
    // A text that is no number ("yes", "false") converts to NaN, which is not 0.
    const double value = converted(index);
    return std::isnan(value) || rounded(value) != 0;
}

std::string SCRIPT_CALL::text(int index) const
{
    std::string value;
    if (!has(index) || !value_text(isolate, info[index], value))
        usage();
    return value;
}

std::string SCRIPT_CALL::path(int index) const
{
    if (!has(index) || !info[index]->IsString())
        usage();
    return text(index);
}

SOURCE& SCRIPT_CALL::bound_plot(bool named) const
{
    if (slot.bound_plot == nullptr || !slot.bound_plot->in_use) {
        if (named)
            fail_named(NO_MEASUREMENT);
        fail(NO_MEASUREMENT);
    }
    return *slot.bound_plot;
}

void SCRIPT_CALL::result(double value) const { info.GetReturnValue().Set(value); }

void SCRIPT_CALL::result_bool(bool value) const { info.GetReturnValue().Set(value); }

void SCRIPT_CALL::result(std::string_view text) const { info.GetReturnValue().Set(v8_text(isolate, text)); }

bool value_text(v8::Isolate* isolate, v8::Local<v8::Value> value, std::string& text)
{
    // A conversion that throws (a Symbol, a throwing toString) leaves nothing pending.
    v8::TryCatch conversion(isolate);
    v8::String::Utf8Value utf8(isolate, value);
    if (*utf8 == nullptr)
        return false;
    text.assign(*utf8, static_cast<size_t>(utf8.length()));
    return true;
}
