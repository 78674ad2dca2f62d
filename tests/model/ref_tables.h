// Reference data sets with published deviation tables: one folder per data set holding
// phase.txt (one sample a line, '#' comments) and <kind>_<sequence>.txt tables, where kind is
// oadev, ohdev, mdev, tdev or mtie and sequence is octave (density code 2) or decade (code 4).
// The walker loads them; the caller computes results its own way and hands them to the check.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

enum class RefKind { adev, hdev, mdev, tdev, mtie };

const char* ref_kind_name(RefKind kind);

struct RefRow {
  int af = 0;             // averaging factor m
  int64_t count = 0;      // the # column
  double value = 0;       // Sigma, or MTIE
};

struct RefTable {
  std::string file;       // file name within the data set's folder
  RefKind kind = RefKind::adev;
  int density = 0;        // bin density code of the table's sequence
  std::vector<RefRow> rows;
};

struct RefDataSet {
  std::string name;
  std::vector<double> phase;
  std::vector<RefTable> tables;
};

// VARNEX_REF_DIR when set, else the copy of the published tables among the test fixtures.
std::string ref_data_folder();

// Every data set in the folder, sorted by name. Unreadable or malformed files are described in
// *error, which stays empty when all went well.
std::vector<RefDataSet> load_ref_data_sets(const std::string& folder, std::string* error);

struct RefResult {
  double value = 0;
  int64_t count = 0;
};

// The result under test for a kind, density code and tau multiple; nullopt when there is none.
using RefLookup = std::function<std::optional<RefResult>(RefKind kind, int density, int m)>;

// One line for each row of the data set's tables that the lookup misses or that differs by more
// than rel_tolerance, or (for all kinds but MTIE) whose term count differs.
std::vector<std::string> compare_with_tables(const RefDataSet& set, const RefLookup& lookup,
                                             double rel_tolerance = 2e-4);
