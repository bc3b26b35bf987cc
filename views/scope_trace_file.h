// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "views/scope_channel.h"
#include "views/scope_ranges.h"

namespace ryvorn {

// A run as the CSV trace file holds it: the interval, the start moment (days since
// 30 December 1899, local time, the time of day as fraction), the visible ranges and per
// channel its description, colour (0x00BBGGRR) and samples.
//
// Records, every field quoted, separated by the configured list separator:
//   "INTERVAL TIME" interval | "StartDateTime" start | "Ver-Axis min" | "Ver-Axis max" |
//   "Hor-Axis min" | "Hor-Axis max" | per channel: "Chn" description, "LineColor" colour,
//   "Data X" "Data Y", one record per sample (time, value), "Data" "End".
struct TScopeTrace {
    std::optional<int32_t> Interval;  // absent when the file has no "INTERVAL TIME" record
    double StartMoment = 0;
    TScopeRange Range;
    struct TChannel {
        std::string Description;
        uint32_t Color = scope_colour::Yellow;
        std::vector<TScopeBuffer::TSample> Samples;

        // The values as numbers, for the signal processing.
        std::vector<double> Values() const;
        // The values whose time lies in [from, to].
        std::vector<double> ValuesBetween(int64_t from, int64_t to) const;
    };
    std::vector<TChannel> Channels;
};

// A trace file that does not parse: the message names the record and its fields.
class EScopeTraceError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// What a load found: the trace as far as it parsed, the error that ended it (empty when
// the whole file parsed), and what was left out of a trace that did parse (samples of a
// channel beyond TScopeBuffer::MaxSamples), one message per channel. Texts taken from the
// file are shown escaped (EscapedText): a damaged file puts no control bytes into them.
struct TScopeTraceLoad {
    TScopeTrace Trace;
    std::string Error;
    std::vector<std::string> Warnings;
};

// The file's text with the given separators (list and decimal).
std::string ScopeTraceText(const TScopeTrace& trace, char listSeparator, char decimalSeparator);
// Written atomically with the configured separators; throws EScopeTraceError on failure.
void WriteScopeTrace(const std::string& fileName, const TScopeTrace& trace);
// Parses the text; a record that does not parse ends it with "Error at Line [%d] occured,
// values [%s,%s]", keeping what came before.
TScopeTraceLoad ParseScopeTrace(const std::string& text, char listSeparator, char decimalSeparator);
// Reads the file with the configured separators; a file that cannot be read gives its
// reason as the error.
TScopeTraceLoad LoadScopeTrace(const std::string& fileName);
// Reads the file; throws EScopeTraceError unless the whole file parsed.
TScopeTrace ReadScopeTrace(const std::string& fileName);

// The start moment of now, local time, as the file keeps it.
double ScopeMomentNow();
// The moment as "dd.mm.yyyy  hh:nn:ss" (two blanks) and the default file name "ddmmyyyyhhnnss.csv".
std::string ScopeMomentText(double moment);
std::string DefaultTraceFileName(double moment);

}  // namespace ryvorn
