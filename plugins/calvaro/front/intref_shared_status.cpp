#include "calvaro/front/intref_dialogs.h"

#include "calvaro/front/acq_context.h"
#include "calvaro/intref/intref_protocol.h"

void INTREF_SHARED_STATUS::take_line(const std::string& line)
{
    const INTREF_LINE_SORT sort = intref_sort_line(line);
    std::lock_guard<std::mutex> hold(lock_);
    switch (sort.kind) {
    case INTREF_LINE_KIND::ch_info: {
        std::vector<std::string> fields;
        if (intref_parse_info(line, false, fields))
            (sort.index == 1 ? ch1_ : ch2_) = std::move(fields);
        break;
    }
    case INTREF_LINE_KIND::cal_info:
        if (sort.index == 0) {
            std::array<INTREF_CAL_GROUP, 3> groups{};
            intref_parse_cal_info(line, groups);
            cal_ = groups;
            cal_read_ = true;
        }
        break;
    case INTREF_LINE_KIND::free_text:
        log_.append(line);
        ++terminal_changes_;
        break;
    default:
        break;
    }
}

void INTREF_SHARED_STATUS::terminal_append(const std::string& text)
{
    std::lock_guard<std::mutex> hold(lock_);
    log_.append(text);
    ++terminal_changes_;
}

void INTREF_SHARED_STATUS::terminal_clear()
{
    std::lock_guard<std::mutex> hold(lock_);
    log_.clear();
    ++terminal_changes_;
}

void INTREF_SHARED_STATUS::info_clear()
{
    std::lock_guard<std::mutex> hold(lock_);
    ch1_.clear();
    ch2_.clear();
}

INTREF_SHARED_STATUS::SNAPSHOT INTREF_SHARED_STATUS::snapshot()
{
    std::lock_guard<std::mutex> hold(lock_);
    return {ch1_, ch2_, cal_, cal_read_, log_.text(), terminal_changes_};
}

std::vector<std::string> intref_set_commands(const ACQ_CONTEXT& context)
{
    const ACQ_SETTINGS& o = *context.settings;
    INTREF_LOOP_SETTINGS s;
    s.ch1_lock_mode = o.int_ref_1_lock_mode.value;
    s.ext10_loop_time = o.ext_10m_loop_time.value;
    s.ext10_damping = o.ext_10m_damping.value;
    s.ext10_lpf = o.ext_10m_lpf.value;
    s.csac_loop_time = o.csac_loop_time.value;
    s.csac_damping = o.csac_damping.value;
    s.csac_lpf = o.csac_lpf.value;
    s.csac_power = o.csac_power.value;
    s.pps_p = o.ext_1pps_p.value;
    s.pps_i = o.ext_1pps_i.value;
    s.pps_damping = o.ext_1pps_damping.value;
    s.pps_dac_gain = o.ext_1pps_dac_gain.value;
    s.enable_100m_out = o.enable_100m_out.value;
    s.ch2_lock_mode = o.int_ref_2_lock_mode.value;
    s.ir1_loop_time = o.int_ref_1_loop_time.value;
    s.ir1_damping = o.int_ref_1_damping.value;
    s.ir1_lpf = o.int_ref_1_lpf.value;
    return {intref_set_command(1, intref_ch1_parameters(s)), intref_set_command(2, intref_ch2_parameters(s))};
}

