#include "desktop/language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <clocale>
#include <memory>

#include "platform/strings_table.h"

namespace billable {

namespace {

struct Translators {
    std::unique_ptr<QTranslator> own;
    std::unique_ptr<QTranslator> qt;
};

Translators& installed() {
    static Translators translators;
    return translators;
}

const StringsTable*& chosenStrings() {
    static const StringsTable* strings = &StringsTable::english();
    return strings;
}

// A translator of `file` from `folder` for `locale`; nothing where there is none.
std::unique_ptr<QTranslator> loaded(const QLocale& locale, const QString& file,
                                    const QString& folder) {
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(locale, file, QStringLiteral("_"), folder)) return nullptr;
    QCoreApplication::installTranslator(translator.get());
    return translator;
}

void removeTranslators() {
    Translators& t = installed();
    for (auto* translator : {t.own.get(), t.qt.get()})
        if (translator) QCoreApplication::removeTranslator(translator);
    t.own.reset();
    t.qt.reset();
}

}  // namespace

const StringsTable& useLanguageOf(const QLocale& locale) {
    // QApplication set the C library's locale from the environment: printf and strtod would write
    // and read "12,50" under a German locale, and the files must keep "12.50".
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(locale);
    removeTranslators();
    const bool german = locale.language() == QLocale::German;
    if (german) {
        Translators& t = installed();
        t.own = loaded(locale, QStringLiteral("billable"), QStringLiteral(":/i18n"));
        t.qt = loaded(locale, QStringLiteral("qtbase"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    }
    chosenStrings() =
        german && installed().own ? &StringsTable::german() : &StringsTable::english();
    return *chosenStrings();
}

const StringsTable& shownStrings() {
    return *chosenStrings();
}

}  // namespace billable
