// Option records built from a table: a record declares one OPTION_MEMBER per row, in row order,
// each constructed with the next row of a cursor, so the store holds the options in table order
// and one table (not one definer per option) says what each option is.
//
//   struct SETTINGS {
//       explicit SETTINGS(KVDLGSTORE& s) : store(s) {}
//       KVDLGSTORE& store;
//       OPTION_TABLE_CURSOR rows{ROWS, ROW_COUNT};
//       OPTION_MEMBER<bool> measure{store, rows.next(KV_BLN)};
//       ...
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
