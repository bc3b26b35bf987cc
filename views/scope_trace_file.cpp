// SPDX-License-Identifier: MIT
#include "views/scope_trace_file.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "base/csv_file.h"
#include "base/number_format.h"
#include "device/modules/transfer_text.h"

namespace ryvorn {

namespace {

// Days from 30 December 1899 to 1 January 1970.
constexpr int64_t UnixEpochDay = 25569;

// Writes up to 15 significant digits, then swaps '.' for the configured decimal separator.
std::string FloatText(double value, char decimal) {
    char text[48];
    std::snprintf(text, sizeof text, "%.15g", value);
    std::string s = text;
    for (char& c : s) {
        if (c == '.') c = decimal;
    }
    return s;
}

// Spaces at both ends are skipped and a leading '+' is allowed, since std::from_chars rejects one.
// The trimmed text must be non-empty and fully consumed. A value beyond int64 fails as out of
// range.
bool ParseInt(const std::string& text, int64_t& out) {
    const char* b = text.data();
    const char* e = b + text.size();
    while (b < e && *b == ' ') ++b;
    while (e > b && e[-1] == ' ') --e;
    if (b < e && *b == '+') ++b;
    const auto [p, ec] = std::from_chars(b, e, out);
    return ec == std::errc() && p == e && b != e;
}

bool ParseInt32(const std::string& text, int32_t& out) {
    int64_t v = 0;
    // Rejects values outside int32 instead of truncating them.
    if (!ParseInt(text, v) || v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int32_t>(v);
    return true;
}

// The text is taken by value so the caller's copy is untouched. The configured decimal is turned
// into '.', the only separator std::from_chars reads. Infinite and NaN results are refused.
bool ParseFloat(std::string text, char decimal, double& out) {
    for (char& c : text) {
        if (c == decimal) c = '.';
    }
    const char* b = text.data();
    const char* e = b + text.size();
    while (b < e && *b == ' ') ++b;
    while (e > b && e[-1] == ' ') --e;
    const auto [p, ec] = std::from_chars(b, e, out);
    return ec == std::errc() && p == e && b != e && std::isfinite(out);
}

// Days and the fraction of the day of a local calendar time.
double MomentOf(const std::tm& t, int milliseconds) {
    // Days from the civil date (Howard Hinnant's algorithm), independent of the time zone.
    int y = t.tm_year + 1900;
    const unsigned m = static_cast<unsigned>(t.tm_mon + 1);
    const unsigned d = static_cast<unsigned>(t.tm_mday);
    // Counts the year from March, so a leap day falls at its end.
    y -= m <= 2;
    // Floors the division for negative years, since integer division truncates toward zero.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Days from 1 January 1970; adding UnixEpochDay counts them from 30 December 1899. For
    // example, 1 January 1970 at 12:00 gives 25569.5.
    const int64_t days = int64_t{era} * 146097 + doe - 719468;
    const double seconds = t.tm_hour * 3600.0 + t.tm_min * 60.0 + t.tm_sec + milliseconds / 1000.0;
    return static_cast<double>(days + UnixEpochDay) + seconds / 86400.0;
}

// The calendar fields of a moment.
struct TMomentFields {
    int Year, Month, Day, Hour, Minute, Second;
};

// The moments of 1 January 0001 and of the last second of 31 December 9999.
constexpr double FirstMoment = -693593.0;
constexpr double LastMoment = 2958465.0 + 86399.0 / 86400.0;

TMomentFields FieldsOf(double moment) {
    // A file may name any number: outside the calendar it is shown at the nearer end,
    // rather than converted to whole days it cannot be.
    moment = std::isnan(moment) ? 0.0 : std::clamp(moment, FirstMoment, LastMoment);
    const double whole = std::floor(moment);
    // Days from 1 March of year 0, the base that the inverse of MomentOf's arithmetic works from.
    int64_t z = static_cast<int64_t>(whole) - UnixEpochDay + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    const int y = static_cast<int>(yoe + era * 400 + (m <= 2));
    // A fraction just below 1 can round to 86400 seconds, which would name the next day's
    // midnight. Capping it keeps 23:59:59 of the same day.
    int64_t s = std::llround((moment - whole) * 86400.0);
    if (s >= 86400) s = 86399;
    return {y,
            static_cast<int>(m),
            static_cast<int>(d),
            static_cast<int>(s / 3600),
            static_cast<int>(s / 60 % 60),
            static_cast<int>(s % 60)};
}

// The value of a key/value record; a record with fewer than two fields gives an empty text.
std::string RecordText(const std::vector<std::string>& fields) {
    return fields.size() > 1 ? fields[1] : std::string{};
}

}  // namespace

std::vector<double> TScopeTrace::TChannel::Values() const {
    std::vector<double> values;
    values.reserve(Samples.size());
    for (const auto& s : Samples) values.push_back(s.Value);
    return values;
}

// Both bounds are inclusive.
std::vector<double> TScopeTrace::TChannel::ValuesBetween(int64_t from, int64_t to) const {
    std::vector<double> values;
    for (const auto& s : Samples) {
        if (s.Time >= from && s.Time <= to) values.push_back(s.Value);
    }
    return values;
}

namespace {

// The record order must match ParseScopeTrace, which reads the Y bounds before the X bounds. The
// interval record is written only when the trace has one.
void WriteRecords(TCsvFile& out, const TScopeTrace& trace, char decimalSeparator) {
    const auto n = [](int64_t v) { return std::to_string(v); };
    if (trace.Interval) out.WriteRecord({"INTERVAL TIME", n(*trace.Interval)});
    out.WriteRecord({"StartDateTime", FloatText(trace.StartMoment, decimalSeparator)});
    out.WriteRecord({"Ver-Axis min", n(trace.Range.YLow)});
    out.WriteRecord({"Ver-Axis max", n(trace.Range.YHigh)});
    out.WriteRecord({"Hor-Axis min", n(trace.Range.XLow)});
    out.WriteRecord({"Hor-Axis max", n(trace.Range.XHigh)});
    for (const auto& c : trace.Channels) {
        out.WriteRecord({"Chn", c.Description});
        out.WriteRecord({"LineColor", n(c.Color)});
        out.WriteRecord({"Data X", "Data Y"});
        for (const auto& s : c.Samples) out.WriteRecord({n(s.Time), n(s.Value)});
        out.WriteRecord({"Data", "End"});
    }
}

}  // namespace

// Builds the text in memory only; no file is touched.
std::string ScopeTraceText(const TScopeTrace& trace, char listSeparator, char decimalSeparator) {
    TCsvFile out(listSeparator);
    WriteRecords(out, trace, decimalSeparator);
    return out.Text();
}

void WriteScopeTrace(const std::string& fileName, const TScopeTrace& trace) {
    TCsvFile file(TConfigFormat::ListSeparator());
    if (!file.Open(fileName, TCsvFile::TMode::Write)) throw EScopeTraceError(file.ErrorText());
    WriteRecords(file, trace, TConfigFormat::DecimalSeparator());
    // Close is checked too, so an error that shows only when the file is finished still throws.
    if (!file.Close()) throw EScopeTraceError(file.ErrorText());
}

TScopeTraceLoad ParseScopeTrace(const std::string& text, char listSeparator, char decimalSeparator) {
    TScopeTraceLoad load;
    TScopeTrace& t = load.Trace;
    TCsvFile file(listSeparator);
    file.OpenText(text);
    std::vector<std::string> fields;
    int line = 0;
    // The message uses the record just read and the line counter that next keeps.
    const auto fail = [&] {
        const std::string a = fields.empty() ? std::string{} : fields[0];
        load.Error = "Error at Line [" + std::to_string(line) + "] occured, values [" + EscapedText(a) + "," +
                     EscapedText(RecordText(fields)) + "]";
    };
    // Samples beyond what a channel holds are left out, and the user is told per channel.
    size_t dropped = 0;
    // The channel number is the count of channels so far, which is the 1-based number of the last
    // one. Resetting dropped keeps each count to its own channel.
    const auto reportDropped = [&] {
        if (dropped == 0) return;
        load.Warnings.push_back("Channel " + std::to_string(t.Channels.size()) + " (" +
                                EscapedText(t.Channels.back().Description) + "): " + std::to_string(dropped) +
                                " sample(s) beyond the maximum of " +
                                std::to_string(TScopeBuffer::MaxSamples) + " were left out");
        dropped = 0;
    };
    const auto next = [&] {
        ++line;
        return file.ReadRecord(fields);
    };
    if (!next()) {
        fail();
        return load;
    }
    if (!fields.empty() && fields[0] == "INTERVAL TIME") {
        int32_t interval = 0;
        // An unreadable interval value becomes 0 and is not an error.
        t.Interval = ParseInt32(RecordText(fields), interval) ? interval : 0;
        if (!next()) {
            fail();
            return load;
        }
    }
    // Only the value of this record is checked, not its key.
    if (!ParseFloat(RecordText(fields), decimalSeparator, t.StartMoment)) {
        fail();
        return load;
    }
    for (int64_t* v : {&t.Range.YLow, &t.Range.YHigh, &t.Range.XLow, &t.Range.XHigh}) {
        if (!next() || !ParseInt(RecordText(fields), *v)) {
            fail();
            return load;
        }
    }
    // Channels: records of two fields; the keys are not checked.
    int place = 0;  // 0 description, 1 colour, 2 the column titles, 3 samples
    // Reading ends without error at the end of the text or at the first record that does not have
    // exactly two fields.
    while (next() && fields.size() == 2) {
        if (place == 0) {
            // The colour stays the default until the next record sets it.
            t.Channels.push_back({fields[1], scope_colour::Yellow, {}});
            place = 1;
        } else if (place == 1) {
            int64_t colour = 0;
            if (!ParseInt(fields[1], colour) || colour < 0 || colour > 0xFFFFFFFFLL) {
                fail();
                return load;
            }
            t.Channels.back().Color = static_cast<uint32_t>(colour);
            place = 2;
        } else if (place == 2) {
            // The column titles record is skipped without checking it.
            place = 3;
        } else if (fields[0] == "Data" && fields[1] == "End") {
            reportDropped();
            place = 0;
        } else {
            int32_t time = 0, value = 0;
            if (!ParseInt32(fields[0], time) || !ParseInt32(fields[1], value)) {
                // Dropped samples are reported before the error, so their warning is kept.
                reportDropped();
                fail();
                return load;
            }
            auto& samples = t.Channels.back().Samples;
            if (samples.size() < TScopeBuffer::MaxSamples) {
                samples.push_back({time, value});
            } else {
                ++dropped;
            }
        }
    }
    // Reports a last channel that ended without a "Data" "End" record.
    reportDropped();
    return load;
}

TScopeTraceLoad LoadScopeTrace(const std::string& fileName) {
    TCsvFile file(TConfigFormat::ListSeparator());
    if (!file.Open(fileName, TCsvFile::TMode::Read)) {
        TScopeTraceLoad load;
        load.Error = file.ErrorText();
        return load;
    }
    return ParseScopeTrace(file.Text(), TConfigFormat::ListSeparator(), TConfigFormat::DecimalSeparator());
}

TScopeTrace ReadScopeTrace(const std::string& fileName) {
    TScopeTraceLoad load = LoadScopeTrace(fileName);
    if (!load.Error.empty()) throw EScopeTraceError(load.Error);
    return std::move(load.Trace);
}

double ScopeMomentNow() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm local{};
    // Both parts come from the same time point, so the milliseconds belong to the second that is
    // converted.
    localtime_r(&seconds, &local);
    return MomentOf(local, ms);
}

std::string ScopeMomentText(double moment) {
    const TMomentFields f = FieldsOf(moment);
    char text[40];
    // For example, moment 25569.75 gives "01.01.1970  18:00:00".
    std::snprintf(text, sizeof text, "%02d.%02d.%04d  %02d:%02d:%02d", f.Day, f.Month, f.Year, f.Hour,
                  f.Minute, f.Second);
    return text;
}

std::string DefaultTraceFileName(double moment) {
    const TMomentFields f = FieldsOf(moment);
    char text[40];
    // For example, the same moment gives "01011970180000.csv".
    std::snprintf(text, sizeof text, "%02d%02d%04d%02d%02d%02d.csv", f.Day, f.Month, f.Year, f.Hour, f.Minute,
                  f.Second);
    return text;
}

}  // namespace ryvorn
