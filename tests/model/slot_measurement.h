// Test helper: a slot set up from its attributes as a user's measurement is, with its record and
// estimators created.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/source.h"

// A measurement of n points at tau0 1 s with one trace window, complete when the record is full.
inline std::unique_ptr<SOURCE> measurement(int n, int density, int stop_condition = 0, int threshold = 1) {
  auto s = std::make_unique<SOURCE>();
  s->attributes.adddbl("Sample Interval", nullptr, "1");
  s->attributes.addnum("Trace History", nullptr, "1");
  s->attributes.addnum("Stop Condition", nullptr, std::to_string(stop_condition).c_str());
  s->attributes.adddbl("Duration", nullptr, std::to_string(n).c_str());
  s->attributes.addnum("Duration Type", nullptr, "0");
  s->attributes.addnum("Bin Density", nullptr, std::to_string(density).c_str());
  s->attributes.addnum("Bin Threshold", nullptr, std::to_string(threshold).c_str());
  s->apply_attributes(true);
  s->n_records = 1;
  EXPECT_TRUE(s->create_phase_records());
  EXPECT_TRUE(s->create_deviation_arrays());
  return s;
}
