// Option records built from a table: a record declares one OPTION_MEMBER per row, in row order,
// each constructed with the next row of a cursor, so the store holds the options in table order
// and one table (not one definer per option) says what each option is.
//
//   const OPTION_ROW ROWS[ROW_COUNT] = {check_option("Measure", "True", 1001, 0x2), ...};
//
//   class SETTINGS : public OPTION_RECORD {
//   public:
//       explicit SETTINGS(KVDLGSTORE& s) : OPTION_RECORD(s, ROWS, ROW_COUNT) {}
//       OPTION_BOOL measure{store, rows.next(KV_BLN)};
//       ...
//   private:
//       bool registered = finish(this, sizeof *this);
//   };
#pragma once

#include "core/dialog_store.h"

// The four member types of an option record.
using OPTION_BOOL = OPTION_MEMBER<bool>;
using OPTION_INT = OPTION_MEMBER<int32_t>;
using OPTION_DOUBLE = OPTION_MEMBER<double>;
using OPTION_TEXT = OPTION_MEMBER<char[OPTION_TEXT_SIZE]>;

// One row: the entry type (KV_BLN, KV_S32, KV_DBL or KV_STR) and how the entry is described.
struct OPTION_ROW {
    int type;
    OPTION_SPEC spec;
};

// The rows of the five kinds of option. An option's caption is its key; `control` is its dialog
// control (0 for none), `id` its attribute id; a number or integer without limits has null ones.
constexpr OPTION_ROW check_option(const char* key, const char* initial, int32_t control, uint32_t id)
{
    return {KV_BLN, {key, initial, KVDLG_CHECK_ALT, control, key, nullptr, nullptr, nullptr, id}};
}
constexpr OPTION_ROW text_option(const char* key, const char* initial, int32_t control, uint32_t id)
{
    return {KV_STR, {key, initial, KVDLG_TEXT, control, key, nullptr, nullptr, nullptr, id}};
}
constexpr OPTION_ROW number_option(const char* key, const char* initial, int32_t control, const char* min,
                                   const char* max, uint32_t id)
{
    return {KV_DBL, {key, initial, KVDLG_NUMBER, control, key, min, max, nullptr, id}};
}
constexpr OPTION_ROW integer_option(const char* key, const char* initial, int32_t control, const char* min,
                                    const char* max, uint32_t id)
{
    return {KV_S32, {key, initial, KVDLG_INTEGER, control, key, min, max, nullptr, id}};
}
// `choices` are the list's lines, one a line (null: the list is filled elsewhere).
constexpr OPTION_ROW combo_option(const char* key, const char* initial, int32_t control, const char* choices,
                                  uint32_t id)
{
    return {KV_S32, {key, initial, KVDLG_COMBO, control, key, nullptr, nullptr, choices, id}};
}

// Hands out a table's rows in order; a member whose type differs from its row's, or one past the
// table's end, is a fault of the record's declaration.
class OPTION_TABLE_CURSOR {
public:
    OPTION_TABLE_CURSOR(const OPTION_ROW* rows, int count) : rows(rows), count(count) {}
    const OPTION_SPEC& next(int type);
    int taken() const { return position; }
    int size() const { return count; }

private:
    const OPTION_ROW* rows;
    int count;
    int position = 0;
};

// Once every member of a record at [record, record + size) is bound: only numeric edits keep a
// default text (the range check's), the other entries of the record have none.
void finish_option_record(KVDLGSTORE& store, const void* record, size_t size);

// The frame of an option record: the store its members bind to and the cursor over its table.
// A record derives from it, declares its members in row order and ends with a member initialised
// by finish, so registration ends once every member is bound.
class OPTION_RECORD {
public:
    OPTION_RECORD(const OPTION_RECORD&) = delete;
    OPTION_RECORD& operator=(const OPTION_RECORD&) = delete;

    KVDLGSTORE& store;

protected:
    OPTION_RECORD(KVDLGSTORE& option_store, const OPTION_ROW* table, int count)
        : store(option_store), rows(table, count)
    {
    }
    // Members leave the store as they are destroyed; entries the record never bound stay.
    ~OPTION_RECORD() = default;

    // Every row must have been taken; then finish_option_record over the whole record.
    bool finish(const void* record, size_t size);

    OPTION_TABLE_CURSOR rows;
};
