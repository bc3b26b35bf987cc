// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>

namespace ryvorn {

// How the configuration files and texts write numbers and records, one setting for the
// whole process: the decimal separator of fixed-point texts and the list separator of
// CSV records. The application sets it from the user's choice at start; a CSV import
// swaps the decimal separator for its duration (TDecimalSeparatorGuard). Numbers never
// depend on the C library's locale.
class TConfigFormat {
  public:
    static char DecimalSeparator() { return Decimal_.load(); }
    static char ListSeparator() { return List_.load(); }
    static void SetDecimalSeparator(char separator) { Decimal_ = separator; }
    static void SetListSeparator(char separator) { List_ = separator; }

  private:
    static inline std::atomic<char> Decimal_{'.'};
    static inline std::atomic<char> List_{','};
};

// Uses another decimal separator until it goes out of scope, then restores the previous
// one, also when an exception ends the work.
class TDecimalSeparatorGuard {
  public:
    explicit TDecimalSeparatorGuard(char separator) : Previous_(TConfigFormat::DecimalSeparator()) {
        TConfigFormat::SetDecimalSeparator(separator);
    }
    ~TDecimalSeparatorGuard() { TConfigFormat::SetDecimalSeparator(Previous_); }
    TDecimalSeparatorGuard(const TDecimalSeparatorGuard&) = delete;
    TDecimalSeparatorGuard& operator=(const TDecimalSeparatorGuard&) = delete;

  private:
    char Previous_;
};

}  // namespace ryvorn
