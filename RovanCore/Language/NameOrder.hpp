// Names in the order a file browser lists them: by the locale's collation rules, case ignored,
// accents counted, and runs of digits compared by their value ("Loop 2" before "Loop 10"). Each
// thread keeps one collator, for the last locale it was asked for, made on its first call.
#pragma once

#include <string_view>

namespace rovancore {

struct Locale;

// Negative, zero or positive as `a` comes before, with or after `b` in `locale`'s order. Ill-formed
// UTF-8 compares as U+FFFD would.
int compareNames(std::string_view a, std::string_view b, const Locale& locale);

} // namespace rovancore
