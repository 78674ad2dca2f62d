// Measurement files holding extreme numbers, loaded and drawn: precision attributes at the ends of
// their type with every legend field shown (the frequency cells keep the digits a double carries),
// and graph scales spanning most of a double's range (the grid keeps to the rows it has).
#include "render/plot/frame_renderer.h"

#include "core/console_capture.h"
#include "model/vxm_test_support.h"
#include "render/plot/legend_fields.h"
#include "render/plot/legend_fields_test_support.h"
#include "render/plot/legend_table.h"
#include "render/plot/plot_fixture.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

// A small measurement whose input (estimated, shown in the DUT Freq column) or reference (shown in
// the Ref Freq column) has the given precision.
std::string file_with_precision(const char* which, const char* precision)
{
  std::string text = "STR 0x05000001 \"Trace\" hostile precision\n"
                     "DBL 0x32200040 \"Sample Interval\" 1\n"
                     "DBL 0x14200081 \"Input Freq\" 10000000.123456789\n"
                     "DBL 0x15200081 \"Ref Freq\" 5000000.987654321\n"
                     "DBL 0x16200081 \"DUT Freq\" 10000000.123456789\n"
                     "BLN 0x00000000 \"Auto DUT\" True\n";
  if (std::strcmp(which, "Input") == 0) text += "BLN 0x00000000 \"Input Estimated\" True\n";
  text += std::string("S32 0x00000000 \"") + which + " Precision\" " + precision + "\n\nTIC 4 1\n";
  for (int i = 0; i < 4; ++i) text += "   " + std::to_string(i) + "E-9\n";
  return text;
}

class HostileNumbers : public PlotFrameTest {
protected:
  void SetUp() override
  {
    PlotFrameTest::SetUp();
    ps = std::make_unique<PLOT_STATE>();
    load_legend_parameters();
  }
  void TearDown() override
  {
    reset_legend_stores();
    PlotFrameTest::TearDown();
  }

  // Every field the program offers, the loaded plots' attributes included, as a column.
  static void show_every_field()
  {
    for (VPVAL* field = legend_params.first(); field != nullptr; field = KVSTORE<VPVAL>::next(field)) {
      if ((field->id >> 24) != 0) field->id |= 1;
    }
    rebuild_legend_fields(false);
  }

  ScratchFolder dir;
  ConsoleCapture console;
  std::unique_ptr<PLOT_STATE> ps;
};

TEST_F(HostileNumbers, EveryColumnDrawsWithBoundedFrequencyCells)
{
  const char* const precisions[] = {"-2147483648", "2147483647", "200000000"};
  int slot = 0;
  for (const char* which : {"Input", "Ref"}) {
    for (const char* precision : precisions) {
      const std::string path = dir.path(std::string(which) + precision + ".vxm");
      write_bytes(path, file_with_precision(which, precision));
      ASSERT_EQ(load_now(sources[slot], path, false), STATE_COMPLETE) << path;
      sources[slot].in_use = 1;
      ++slot;
    }
  }
  show_every_field();
  ASSERT_GE(legend_field_column[LF_DUT_FREQ], 0);
  ASSERT_GE(legend_field_column[LF_REF_FREQ], 0);

  for (int view : {'a', 'p'}) {
    INI_measurement = view;
    render_frame(ps.get(), FRAME_ALL);
    ASSERT_EQ(legend_table.row_count, slot);
    EXPECT_EQ(legend_table.column_count, legend_column_count);
    for (int row = 0; row < legend_table.row_count; ++row) {
      for (LEGEND_FIELD field : {LF_DUT_FREQ, LF_INPUT_FREQ, LF_REF_FREQ}) {
        // Padding, at most 17 digits, a point and a unit.
        const int column = legend_field_column[field];
        if (column >= 0) {
          EXPECT_LT(std::strlen(legend_table.rows[row].cell(column)), 32u) << legend_field_names[field];
        }
      }
    }
  }
  // The input at most 12 decimals of a MHz, however many its precision asks for.
  const LEGEND_ROW& input_max = legend_table.rows[1];
  EXPECT_STREQ(input_max.cell(legend_field_column[LF_DUT_FREQ]), "   10.000000123457 MHz    ");
  const LEGEND_ROW& ref_max = legend_table.rows[4];
  EXPECT_STREQ(ref_max.cell(legend_field_column[LF_REF_FREQ]), "   5.000000987654 MHz    ");
}

}  // namespace

TEST_F(HostileNumbers, ExtremeScalesDrawAFiniteGrid)
{
  const std::string path = dir.path("scales.vxm");
  write_bytes(path, "DBL 0x32200040 \"Sample Interval\" 1\n"
                    "DBL 0x00000000 \"L(f) Max Scale\" 1E+300\nDBL 0x00000000 \"L(f) Min Scale\" -1E+300\n"
                    "DBL 0x00000000 \"FRQ Max Scale\" 1E+300\nDBL 0x00000000 \"FRQ Min Scale\" -1E+300\n"
                    "BLN 0x00000000 \"Autoscale Noise\" False\n\n"
                    "TIC 4 1\n   1E-9\n   2E-9\n   3E-9\n   4E-9\n\n"
                    "FCS 1 2 0x7F\n\nFPN 4 0 3 5\n   1 -100 -101 -102 -103\n      1 2\n   2 -100 -101 -102 -103\n      1 2\n"
                    "   3 -100 -101 -102 -103\n      1 2\n   4 -100 -101 -102 -103\n      1 2\n");
  ASSERT_EQ(load_now(sources[0], path, false), STATE_COMPLETE);
  sources[0].in_use = 1;
  for (int view : {'P', 'A', 'f', 'p'}) {
    SCOPED_TRACE(static_cast<char>(view));
    INI_measurement = view;
    render_frame(ps.get(), FRAME_ALL);
  }
}
