/*
 * Shows what an import file would add before anything is imported. The constructor decides between
 * a Timewarrior JSON export and CSV, parses the bytes once, builds the widgets and calls reread().
 * For CSV, every change of a column box or the day-order box calls reread() again. reread()
 * rebuilds the mapping from the boxes, reads the rows unless the mapping falls short, has the
 * controller plan the import, and refreshes the preview, summary and problem list through
 * showReading(). Planning and importing run under SlowWorkProgress. importSessionsFromFile drives
 * the whole gesture and ties the Import button's accept to importShown().
 */
#include "desktop/import_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <memory>

#include "controller/controller_text.h"
#include "controller/import_timew.h"
#include "platform/clock.h"
#include "storage/atomic_file.h"

namespace billable {

namespace {

// A string_view need not end in a null byte, so its length is passed explicitly.
QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// What each field's box is called, in the order of ImportField.
const char* const kFieldLabels[kImportFieldCount] = {
    QT_TRANSLATE_NOOP("ImportDialog", "Date"),    QT_TRANSLATE_NOOP("ImportDialog", "Start"),
    QT_TRANSLATE_NOOP("ImportDialog", "End"),     QT_TRANSLATE_NOOP("ImportDialog", "Duration"),
    QT_TRANSLATE_NOOP("ImportDialog", "Project"), QT_TRANSLATE_NOOP("ImportDialog", "Client"),
    QT_TRANSLATE_NOOP("ImportDialog", "Notes"),
};
// The untranslated names build object names such as "importProjectColumn", while kFieldLabels
// supplies the translated box labels. Both arrays are indexed by the same field number.
const char* const kFieldNames[kImportFieldCount] = {"Date",    "Start",  "End",  "Duration",
                                                    "Project", "Client", "Notes"};

// A Date plus kUnixToReferenceDate gives seconds since the Unix epoch, and fromMSecsSinceEpoch
// wants milliseconds. The result is in local time.
QDateTime localDateTime(Date date) {
    return QDateTime::fromMSecsSinceEpoch(
        static_cast<qint64>((date + kUnixToReferenceDate) * 1000.0));
}

// Truncates to whole seconds and drops them, with unpadded hours and two-digit minutes: 5430 s
// gives 5430/3600 = 1 hour and 5430/60 % 60 = 30 minutes, so "1:30".
QString durationText(double seconds) {
    const auto total = static_cast<long long>(seconds);
    return QStringLiteral("%1:%2").arg(total / 3600).arg(total / 60 % 60, 2, 10, QLatin1Char('0'));
}

// A progress bar that shows itself only when the work it follows takes over half a second.
class SlowWorkProgress {
public:
    // The 0..1 range gives the bar a nonzero span before the first callback. setValue(0) starts
    // the clock that minimumDuration measures. With no cancel button, the work always runs to its
    // end.
    SlowWorkProgress(QWidget* parent, const QString& label)
        : dialog_(label, QString(), 0, 1, parent) {
        dialog_.setObjectName(QStringLiteral("importProgress"));
        dialog_.setWindowModality(Qt::WindowModal);
        dialog_.setMinimumDuration(500);
        dialog_.setCancelButton(nullptr);
        dialog_.setValue(0);
    }
    ImportProgress callback() {
        // The lambda holds this, so the callback is only good while this SlowWorkProgress lives;
        // both users keep it alive just for the call it is passed to. A total of 0 would turn the
        // bar into a busy indicator, so the maximum is at least 1.
        return [this](std::size_t done, std::size_t total) {
            dialog_.setMaximum(static_cast<int>(std::max<std::size_t>(total, 1)));
            dialog_.setValue(static_cast<int>(done));
        };
    }

private:
    QProgressDialog dialog_;
};

}  // namespace

// The reason text comes from the strings table under reasonKey, with the row's detail filled into
// it.
QString ImportDialog::unreadLine(const UnreadRow& row, const StringsTable& strings) {
    return tr("Line %1: %2")
        .arg(row.line)
        .arg(qs(withArguments(strings.text(row.reasonKey), {row.detail})));
}

ImportDialog::ImportDialog(appController& controller, const StringsTable& strings,
                           std::string_view bytes, const QString& fileName, DayOrder preferred,
                           QWidget* parent)
    : QDialog(parent), controller_(controller), strings_(strings) {
    setObjectName(QStringLiteral("importDialog"));
    setWindowTitle(tr("Import Sessions from “%1”").arg(fileName));
    setAccessibleName(tr("Import Sessions"));
    auto* layout = new QVBoxLayout(this);

    // The wait cursor covers the parsing, which happens before the dialog is shown.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Anything that does not look like a JSON array is read as CSV. Only CSV gets a table, a
    // mapping and the column boxes, so columnBoxes_ and dayOrderBox_ stay null otherwise and
    // reread() touches them only when csv_ is set.
    csv_ = !looksLikeJsonArray(bytes);
    if (csv_) {
        table_ = parseCsv(bytes);
        mapping_ = guessMapping(table_, preferred);
    } else {
        reading_ = readTimewarriorExport(bytes);
    }
    QApplication::restoreOverrideCursor();

    auto* kind = new QLabel(csv_ ? tr("A table of sessions (CSV). Choose the column that holds "
                                      "each field; the known ones are chosen already.")
                                 : tr("A Timewarrior export. The first tag of each interval is "
                                      "its project, the annotation its notes."),
                            this);
    kind->setWordWrap(true);
    layout->addWidget(kind);
    if (csv_) {
        auto* box = new QGroupBox(tr("Columns"), this);
        buildMappingBoxes(box);
        layout->addWidget(box);
    }

    shortfall_ = new QLabel(this);
    shortfall_->setObjectName(QStringLiteral("importShortfall"));
    shortfall_->setStyleSheet(QStringLiteral("color: #b00020"));
    shortfall_->setWordWrap(true);
    layout->addWidget(shortfall_);

    auto* previewLabel = new QLabel(tr("First sessions as they will be read:"), this);
    layout->addWidget(previewLabel);
    preview_ = new QTableWidget(this);
    preview_->setObjectName(QStringLiteral("importPreview"));
    preview_->setAccessibleName(tr("Preview of the sessions"));
    preview_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    preview_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Eight columns: the file line plus the seven fields, matching the eight cells showReading
    // fills per row.
    preview_->setColumnCount(8);
    preview_->setHorizontalHeaderLabels({tr("Line"), tr("Date"), tr("Start"), tr("End"),
                                         tr("Duration"), tr("Project"), tr("Client"), tr("Notes")});
    preview_->verticalHeader()->hide();
    preview_->horizontalHeader()->setStretchLastSection(true);
    previewLabel->setBuddy(preview_);
    layout->addWidget(preview_, 2);

    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("importSummary"));
    summary_->setAccessibleName(tr("What the import will do"));
    summary_->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    layout->addWidget(summary_);

    problemsLabel_ = new QLabel(tr("Rows that cannot be read (they are left out):"), this);
    layout->addWidget(problemsLabel_);
    problems_ = new QListWidget(this);
    problems_->setObjectName(QStringLiteral("importProblems"));
    problems_->setAccessibleName(tr("Rows that cannot be read"));
    problemsLabel_->setBuddy(problems_);
    layout->addWidget(problems_, 1);

    auto* buttons = new QDialogButtonBox(this);
    importButton_ = buttons->addButton(tr("&Import"), QDialogButtonBox::AcceptRole);
    importButton_->setObjectName(QStringLiteral("importButton"));
    importButton_->setAccessibleName(tr("Import"));
    auto* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("importCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    resize(900, 640);
    // The first reading and plan run here, so the preview, summary and Import button are set
    // before the dialog opens.
    reread();
}

void ImportDialog::buildMappingBoxes(QWidget* box) {
    auto* form = new QFormLayout(box);
    for (std::size_t f = 0; f < kImportFieldCount; ++f) {
        auto* combo = new QComboBox(box);
        combo->setObjectName(QStringLiteral("import%1Column").arg(kFieldNames[f]));
        const QString label = tr(kFieldLabels[f]);
        combo->setAccessibleName(tr("%1 column").arg(label));
        // The item data is the column index, or -1 for "(none)", which reread() turns into
        // nullopt.
        combo->addItem(tr("(none)"), -1);
        for (std::size_t col = 0; col < table_.header.size(); ++col) {
            QString name = qs(table_.header[col]).trimmed();
            // A blank header name shows its 1-based position: column index 2 becomes "Column 3".
            if (name.isEmpty()) name = tr("Column %1").arg(col + 1);
            // A value of the first row beside the name shows what the column holds.
            if (!table_.rows.empty() && col < table_.rows[0].fields.size()) {
                // The sample has its runs of whitespace collapsed and is cut to 24 characters.
                const QString sample = qs(table_.rows[0].fields[col]).simplified().left(24);
                if (!sample.isEmpty()) name += QStringLiteral(" (%1)").arg(sample);
            }
            combo->addItem(name, static_cast<int>(col));
        }
        // The +1 skips "(none)" at index 0, so a guessed column 2 selects item 3.
        if (mapping_.columns[f]) combo->setCurrentIndex(static_cast<int>(*mapping_.columns[f]) + 1);
        auto* text = new QLabel(tr("&%1:").arg(label), box);
        text->setBuddy(combo);
        form->addRow(text, combo);
        columnBoxes_[f] = combo;
        // This connection comes after the preset index, so presetting does not call reread(). That
        // matters because reread() reads every entry of columnBoxes_, and the later boxes do not
        // exist yet at this point.
        connect(combo, &QComboBox::currentIndexChanged, this, [this] { reread(); });
    }
    dayOrderBox_ = new QComboBox(box);
    dayOrderBox_->setObjectName(QStringLiteral("importDayOrder"));
    dayOrderBox_->setAccessibleName(tr("Order of day and month"));
    dayOrderBox_->addItem(tr("Month first (03/31/2024)"), static_cast<int>(DayOrder::MonthFirst));
    dayOrderBox_->addItem(tr("Day first (31/03/2024)"), static_cast<int>(DayOrder::DayFirst));
    // Any guessed order other than DayFirst shows as month first.
    dayOrderBox_->setCurrentIndex(mapping_.order == DayOrder::DayFirst ? 1 : 0);
    auto* text = new QLabel(tr("Dates &written:"), box);
    text->setBuddy(dayOrderBox_);
    form->addRow(text, dayOrderBox_);
    connect(dayOrderBox_, &QComboBox::currentIndexChanged, this, [this] { reread(); });
}

void ImportDialog::reread() {
    std::optional<std::string> shortfall;
    if (csv_) {
        for (std::size_t f = 0; f < kImportFieldCount; ++f) {
            const int col = columnBoxes_[f]->currentData().toInt();
            mapping_.columns[f] =
                col < 0 ? std::nullopt : std::optional<std::size_t>(static_cast<std::size_t>(col));
        }
        mapping_.order = static_cast<DayOrder>(dayOrderBox_->currentData().toInt());
        // A shortfall is a key into the strings table. When there is one, no rows are read and
        // reading_ is emptied, so the plan covers nothing.
        shortfall = mappingShortfall(mapping_);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // For a Timewarrior export, reading_ keeps what the constructor read, and only the plan is
        // made again.
        reading_ = shortfall ? ImportReading{} : readCsvRows(table_, mapping_);
        QApplication::restoreOverrideCursor();
    }
    {
        // The braces end the progress dialog before the widgets are refreshed. Planning runs on
        // every reread, so it also runs on each box change.
        SlowWorkProgress progress(this, tr("Comparing with the sessions already there…"));
        planned_ = controller_.planImport(reading_.sessions, progress.callback());
    }
    shortfall_->setText(shortfall ? qs(strings_.text(*shortfall)) : QString());
    shortfall_->setVisible(shortfall.has_value());
    showReading();
    // Import needs a complete mapping and at least one session to add. A file whose sessions are
    // all already there leaves the button disabled.
    importButton_->setEnabled(!shortfall && planned_.added > 0);
}

void ImportDialog::showReading() {
    // The preview shows at most kPreviewRows sessions, while the summary counts all of them.
    // reading_.lines runs parallel to reading_.sessions.
    const int shown =
        static_cast<int>(std::min<std::size_t>(reading_.sessions.size(), kPreviewRows));
    preview_->setRowCount(shown);
    for (int r = 0; r < shown; ++r) {
        const ImportedSession& s = reading_.sessions[static_cast<std::size_t>(r)];
        // A missing date, start or end leaves its cell empty. The duration needs both start and
        // end.
        const QString cells[] = {
            QString::number(reading_.lines[static_cast<std::size_t>(r)]),
            s.date ? localDateTime(*s.date).toString(QStringLiteral("yyyy-MM-dd")) : QString(),
            s.start ? localDateTime(*s.start).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                    : QString(),
            s.end ? localDateTime(*s.end).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                  : QString(),
            s.start && s.end ? durationText(*s.end - *s.start) : QString(),
            qs(s.projectName),
            qs(s.clientName),
            s.notes ? qs(s.notes->view()).simplified() : QString(),
        };
        // setItem takes ownership of each item. The setRowCount above drops any surplus rows left
        // from an earlier reread.
        for (int c = 0; c < 8; ++c) preview_->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    preview_->resizeColumnsToContents();

    QStringList lines{
        tr("Sessions to add: %1").arg(planned_.added),
        tr("New clients: %1").arg(planned_.clientsCreated),
        tr("New projects: %1").arg(planned_.projectsCreated),
        tr("Skipped as already there: %1").arg(planned_.duplicates),
        tr("Rows that cannot be read: %1").arg(reading_.unread.size()),
    };
    if (reading_.readAsLatin1)
        lines << tr("The file is not UTF-8 text: it was read as Latin-1 (ISO 8859-1).");
    summary_->setText(lines.join(QLatin1Char('\n')));

    problems_->clear();
    for (const UnreadRow& row : reading_.unread) problems_->addItem(unreadLine(row, strings_));
    // The problem list and its label show only when some rows could not be read.
    problems_->setVisible(!reading_.unread.empty());
    problemsLabel_->setVisible(!reading_.unread.empty());
}

ImportOutcome ImportDialog::importShown() {
    // The dialog has already been hidden when accepted is emitted, so the progress is parented to
    // the dialog's parent.
    SlowWorkProgress progress(parentWidget(), tr("Importing sessions…"));
    // The connection in importSessionsFromFile discards this outcome.
    return controller_.importSessions(reading_.sessions, progress.callback());
}

void importSessionsFromFile(QWidget* parent, appController& controller, Panels& panels,
                            Alerts& alerts, const StringsTable& strings, DayOrder preferred) {
    PanelOptions options;
    options.title = QObject::tr("Import Sessions").toStdString();
    options.filters = {
        {QObject::tr("Time tracker exports").toStdString(), {"*.csv", "*.json", "*.txt", "*.tsv"}},
        {QObject::tr("All files").toStdString(), {"*"}}};
    const std::optional<std::string> path = panels.runOpenPanel(options);
    if (!path) return;
    const FileRead file = readWholeFile(*path);
    // A missing file gets a fixed message; any other failure shows the error text that
    // readWholeFile reports.
    if (file.status != FileRead::Status::Read) {
        const std::string reason = file.status == FileRead::Status::Missing
                                       ? QObject::tr("There is no such file.").toStdString()
                                       : file.error;
        alerts.runAlertPanel(QObject::tr("The file could not be read").toStdString(),
                             *path + "\n\n" + reason, std::string("OK"), std::nullopt, std::nullopt,
                             AlertStyle{1, AlertKind::Warning});
        return;
    }
    auto* dialog =
        new ImportDialog(controller, strings, file.bytes(),
                         QFileInfo(QString::fromStdString(*path)).fileName(), preferred, parent);
    // open() returns at once and the dialog is window-modal, so this function ends while the
    // dialog is still up. The dialog deletes itself when it closes.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // With the dialog as the connection's context, the connection goes away along with the dialog.
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog] { dialog->importShown(); });
    dialog->open();
}

}  // namespace billable
