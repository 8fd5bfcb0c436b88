#pragma once

#include <QLocale>

namespace billable {

class StringsTable;

// The language the windows speak: chosen once at start-up from the system's locale
// (LANG=de_DE.UTF-8 gives German), English for a language Billable has no translation for.
// Only what is shown changes: the texts written into files stay as they are in every language.
//
// Makes `locale` the default (numbers typed and shown follow it), installs Billable's translation
// and Qt's own for the standard dialogs (both replacing any installed before), and keeps the C
// library's number format as "C", so that amounts written into and read from files stay "12.50".
// Returns the strings table of the language chosen. English removes the translators.
const StringsTable& useLanguageOf(const QLocale& locale);

// The strings table of the language chosen last (English until a language is chosen).
const StringsTable& shownStrings();

}  // namespace billable
