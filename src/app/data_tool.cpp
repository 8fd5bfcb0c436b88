/*
 * Implements the billable-data command-line tool. runDataTool turns the arguments into a Command
 * through parse, answers usage errors with exit status 2, then dispatches to one of six commands.
 * Each command builds its own LoadingContext, reads the data files it needs through loadList (and
 * billing.plist through loadBillingEntries) and prints to `out`, with every problem on `err`. A
 * missing file reads as an empty list; an unreadable one is reported and makes the exit status 1.
 * dump and totals still print what they could read, while export, invoice, report and unbilled
 * print nothing then. dump turns records into JSON through writeRecord, whose writeValue overload
 * is chosen by each field's type.
 */
#include "app/data_tool.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iomanip>
#include <optional>
#include <ostream>

#include "app/invoice_pdf.h"
#include "app/json_writer.h"
#include "controller/billing.h"
#include "controller/invoice_page_texts.h"
#include "controller/invoice_sheet_fields.h"
#include "controller/issued_invoice.h"
#include "controller/project_totals.h"
#include "controller/session_export.h"
#include "controller/time_report.h"
#include "model/client.h"
#include "model/field_table.h"
#include "model/invoice.h"
#include "model/profile.h"
#include "model/project.h"
#include "model/session.h"
#include "storage/billing_file.h"
#include "storage/billing_settings.h"
#include "storage/data_files.h"
#include "storage/day_normaliser.h"
#include "storage/settings.h"

namespace billable {
namespace {

// Printed to `out` for --help, and to `err` after every usage error, behind the error's own line.
constexpr const char* kUsage =
    "Usage: billable-data dump --json [DATA_DIR]\n"
    "       billable-data totals [--json] [DATA_DIR]\n"
    "       billable-data export PROJECT_ID [--csv [--no-bom]] [DATA_DIR]\n"
    "       billable-data invoice NUMBER --pdf OUT.pdf [DATA_DIR]\n"
    "       billable-data report --from DAY --to DAY --by client|project|week|month\n"
    "                            [--csv|--json] [DATA_DIR]\n"
    "       billable-data unbilled [--json] [DATA_DIR]\n"
    "       billable-data --help\n"
    "\n"
    "Reads Billable's data files (clients.hvd, projects.hvd, sessions.hvd, invoices.hvd,\n"
    "profiles.hvd) the way the application does and prints them. Nothing in the data folder or "
    "the\n"
    "settings is ever written; the invoice command writes only the PDF it is given.\n"
    "\n"
    "  dump --json   one JSON object {\"clients\", \"projects\", \"sessions\", \"invoices\",\n"
    "                \"profile\"}: every record with each archived field under its key (a text\n"
    "                as a string, an absent value as null, a date as seconds since 2001-01-01\n"
    "                UTC); invoices also give their amounts and money texts.\n"
    "  totals        every project with its client, identifier and the total time of its\n"
    "                stored sessions; --json prints a list of objects {\"projectName\",\n"
    "                \"clientName\", \"projectID\", \"totalTime\", \"seconds\"}.\n"
    "  export        the stored sessions of the project whose identifier is PROJECT_ID, as\n"
    "                the application exports them: an XML property list of comma-separated\n"
    "                lines (the day in the date format of the settings), or with --csv a CSV\n"
    "                file (UTF-8 after a byte-order mark, CRLF, every field quoted) with\n"
    "                Client, Project, Date, Start, End, Duration, Hours and Notes; --no-bom\n"
    "                leaves the byte-order mark out. An unknown identifier exits with 1.\n"
    "  invoice       renders the invoice numbered NUMBER to OUT.pdf exactly as the\n"
    "                application prints it (business profile, client address, date format\n"
    "                and invoice image included), without a display. OUT.pdf is the only\n"
    "                file written; the exit status is 1 when no invoice has that number.\n"
    "  report        the hours of the stored sessions recorded from the first DAY to the last\n"
    "                (YYYY-MM-DD, both whole), by client, project, week (from Monday) or\n"
    "                month, with amounts where a project's latest invoice has a rate, and a\n"
    "                total; as a table, as CSV (Group, Hours, Amount) or as JSON {\"lines\":\n"
    "                [{\"label\", \"seconds\", \"hours\", \"amount\"}], \"totalSeconds\",\n"
    "                \"totalHours\", \"totalAmount\"}. Only sessions of listed projects count,\n"
    "                as in the totals.\n"
    "                An issued invoice is rendered with the texts it was issued with.\n"
    "  unbilled      every project with the time of its stored sessions that no invoice\n"
    "                covers (billing.plist says which sessions each invoice covers); --json\n"
    "                prints a list of objects {\"projectName\", \"clientName\", \"projectID\",\n"
    "                \"unbilledTime\", \"seconds\"}.\n"
    "\n"
    "DATA_DIR defaults to the user's data folder. A missing file counts as an empty list. A\n"
    "file that cannot be read is named on standard error (null under its key in the dump),\n"
    "and the exit status is then 1.\n";

// Everything a loaded record needs, reading the user's settings without ever creating them.
struct LoadingContext {
    // Members are built in declaration order, and each later one is given references to earlier
    // ones: settings takes log, days takes settings, clock and log, records takes log and days.
    // Reordering them would hand over members not yet constructed.
    NullLog log;
    SystemClock clock;
    // Opened ReadOnly, so a user without a settings file gets none created by this tool.
    SettingsFile settings{SettingsFile::defaultPath(), log, SettingsFile::Access::ReadOnly};
    DayNormaliser days{settings, clock, log};
    RecordContextPtr records = std::make_shared<RecordContext>(log, days);
};

// One data file's records, with whether the file could be read. When `readable` is false,
// `records` is empty and the failure has already been named on `err`.
template <class R>
struct LoadedList {
    bool readable = true;
    std::vector<std::shared_ptr<R>> records;
};

// Reads one data file without side effects: an unreadable file is reported, never copied aside.
template <class R>
LoadedList<R> loadList(const std::string& folder, int kind, LoadingContext& ctx,
                       std::ostream& err) {
    LoadedList<R> list;
    // `folder` may have a trailing separator or not; std::filesystem joins the file name either
    // way.
    const std::string path = (std::filesystem::path(folder) / dataFileName(kind)).string();
    const FileRead file = readWholeFile(path);
    // A missing file is not an error: the list stays empty and readable, as a first start of the
    // application would find it.
    if (file.status == FileRead::Status::Missing) return list;
    try {
        // A failed read is thrown into the same handler as a decoding failure, so both are
        // reported in one way and both mark the list unreadable.
        if (file.status == FileRead::Status::Failed) throw ArchiveError(file.error);
        std::size_t replaced = 0;
        list.records = decodeRecordList<R>(file.bytes(), rootKey(kind), ctx.records, &replaced);
        // Replaced surrogates are only a warning: the list stays readable and the exit status is
        // unchanged.
        if (replaced > 0)
            err << "billable-data: " << path << ": " << replaced
                << " unpaired surrogate(s) in its texts, read as U+FFFD\n";
    } catch (const std::exception& e) {
        list.readable = false;
        err << "billable-data: cannot read " << path << ": " << e.what() << "\n";
    }
    return list;
}

// What billing.plist says, read without side effects; nothing (reported) when it cannot be read.
std::optional<std::vector<BillingEntry>> loadBillingEntries(const std::string& folder,
                                                            std::ostream& err) {
    // billing.plist lies beside the data files in the same folder.
    const std::string path = (std::filesystem::path(folder) / kBillingFileName).string();
    const FileRead file = readWholeFile(path);
    // A missing billing file means no invoice covers any session, so the unbilled time of every
    // project is all of its time.
    if (file.status == FileRead::Status::Missing) return std::vector<BillingEntry>{};
    try {
        if (file.status == FileRead::Status::Failed) throw ArchiveError(file.error);
        return decodeBillingFile(file.bytes());
    } catch (const std::exception& e) {
        err << "billable-data: cannot read " << path << ": " << e.what() << "\n";
        // nullopt, unlike an empty list, tells the caller the coverage is unknown, so it can
        // refuse to print rather than report everything as unbilled.
        return std::nullopt;
    }
}

void writeValue(JsonWriter& json, const OptText& text) {
    json.optionalString(text);
}

// A present date is written as a plain number; an absent one as JSON null, keeping its key in the
// object.
void writeValue(JsonWriter& json, const OptDate& date) {
    if (date) {
        json.number(*date);
    } else {
        json.null();
    }
}

// Amounts kept in single precision are written as the shortest text of their float.
void writeValue(JsonWriter& json, float amount) {
    json.numberFloat(amount);
}

void writeValue(JsonWriter& json, double amount) {
    json.number(amount);
}

void writeField(JsonWriter& json, std::string_view key, const OptText& text) {
    json.key(key);
    writeValue(json, text);
}

// Every field of the record's table under its key, in the table's order.
template <class R>
void writeRecord(JsonWriter& json, const R& record) {
    json.beginObject();
    // The generic lambda picks a writeValue overload for each value's type, so a field type
    // without an overload here fails to compile rather than being skipped.
    fields::forEachValue(record, [&](std::string_view key, const auto& value) {
        json.key(key);
        writeValue(json, value);
    });
    json.endObject();
}

template <class R>
bool dumpList(JsonWriter& json, std::string_view key, const std::string& folder, int kind,
              LoadingContext& ctx, std::ostream& err) {
    // The key is written before readability is checked, so an unreadable list still appears in the
    // object, as null.
    const LoadedList<R> list = loadList<R>(folder, kind, ctx, err);
    json.key(key);
    if (!list.readable) {
        json.null();
        return false;
    }
    json.beginArray();
    for (const auto& record : list.records) writeRecord(json, *record);
    json.endArray();
    return true;
}

int dump(const std::string& folder, std::ostream& out, std::ostream& err) {
    LoadingContext ctx;
    JsonWriter json;
    // Accumulated with &= so every list is still attempted and reported after an earlier one
    // fails; the JSON is printed either way.
    bool ok = true;
    json.beginObject();
    ok &= dumpList<Client>(json, "clients", folder, kClientsKind, ctx, err);
    ok &= dumpList<Project>(json, "projects", folder, kProjectsKind, ctx, err);
    ok &= dumpList<Session>(json, "sessions", folder, kSessionsKind, ctx, err);
    ok &= dumpList<Invoice>(json, "invoices", folder, kInvoicesKind, ctx, err);
    ok &= dumpList<Profile>(json, "profile", folder, kProfilesKind, ctx, err);
    json.endObject();
    out << json.text() << "\n";
    return ok ? 0 : 1;
}

struct ProjectTotal {
    const Project* project;
    std::int64_t seconds;
};

std::vector<ProjectTotal> projectTotals(const ProjectList& projects, const SessionList& sessions) {
    // Relies on projectTotalSeconds giving one entry per project, in the projects' order;
    // `seconds[p]` is read by the same index.
    const std::vector<std::int64_t> seconds = projectTotalSeconds(projects, sessions);
    std::vector<ProjectTotal> totals;
    totals.reserve(projects.size());
    for (std::size_t p = 0; p < projects.size(); ++p)
        totals.push_back({projects[p].get(), seconds[p]});
    return totals;
}

void printTotalsJson(const std::vector<ProjectTotal>& totals, std::ostream& out,
                     std::string_view timeKey = "totalTime") {
    JsonWriter json;
    json.beginArray();
    for (const ProjectTotal& t : totals) {
        json.beginObject();
        writeField(json, "projectName", t.project->projectName());
        writeField(json, "clientName", t.project->clientName());
        writeField(json, "projectID", t.project->projectID());
        // Each object carries the time twice: as text from durationText, and as whole seconds
        // under "seconds".
        json.key(timeKey);
        json.string(durationText(t.seconds));
        json.key("seconds");
        json.integer(t.seconds);
        json.endObject();
    }
    json.endArray();
    out << json.text() << "\n";
}

void printTotalsTable(const std::vector<ProjectTotal>& totals, std::ostream& out,
                      const char* timeHeading = "TOTAL") {
    // An absent name or identifier prints "(none)" so the columns still line up.
    const auto text = [](const OptText& s) { return s ? s->str() : std::string("(none)"); };
    // std::setw applies to the next value only, so it is repeated for each column, while std::left
    // and std::right stay set until changed. Texts longer than a width are not cut and push the
    // rest of the line to the right.
    out << std::left << std::setw(32) << "PROJECT" << std::setw(32) << "CLIENT" << std::setw(12)
        << "ID" << std::right << std::setw(14) << timeHeading << std::setw(12) << "SECONDS"
        << "\n";
    for (const ProjectTotal& t : totals) {
        out << std::left << std::setw(32) << text(t.project->projectName()) << std::setw(32)
            << text(t.project->clientName()) << std::setw(12) << text(t.project->projectID())
            << std::right << std::setw(14) << durationText(t.seconds) << std::setw(12) << t.seconds
            << "\n";
    }
}

int totals(const std::string& folder, bool asJson, std::ostream& out, std::ostream& err) {
    LoadingContext ctx;
    // Both lists are loaded before either is checked, so each unreadable file gets its own line on
    // `err`.
    const LoadedList<Project> projects = loadList<Project>(folder, kProjectsKind, ctx, err);
    const LoadedList<Session> sessions = loadList<Session>(folder, kSessionsKind, ctx, err);
    const std::vector<ProjectTotal> list = projectTotals(projects.records, sessions.records);
    if (asJson) {
        printTotalsJson(list, out);
    } else {
        printTotalsTable(list, out);
    }
    // The table is printed even when a file was unreadable, with that file's records counted as
    // none; only the exit status tells the two apart.
    return projects.readable && sessions.readable ? 0 : 1;
}

// The export of one project, printed as the application writes it to a file. Nothing is printed
// when the projects or sessions file cannot be read: half an export would pass for a whole one.
int exportSessions(const std::string& folder, const std::string& projectID, bool asCsv,
                   CsvByteOrderMark mark, std::ostream& out, std::ostream& err) {
    LoadingContext ctx;
    const LoadedList<Project> projects = loadList<Project>(folder, kProjectsKind, ctx, err);
    const LoadedList<Session> sessions = loadList<Session>(folder, kSessionsKind, ctx, err);
    if (!projects.readable || !sessions.readable) return 1;
    // A project identifier absent from every project is rejected here, before any output, rather
    // than exporting an empty list.
    const bool known =
        std::any_of(projects.records.begin(), projects.records.end(),
                    [&](const ProjectPtr& p) { return p->projectID() == projectID; });
    if (!known) {
        err << "billable-data: no project has the identifier \"" << projectID << "\"\n";
        return 1;
    }
    if (asCsv) {
        out << sessionExportCsv(sessions.records, projectID, mark);
    } else {
        // The property list writes each session's day in the date format of the user's settings;
        // the CSV form takes no date format.
        out << sessionExportPropertyList(sessions.records, projectID,
                                         ctx.settings.getDateFormatSetting());
    }
    return 0;
}

// The invoice numbered `number` as a PDF at `pdfPath`, from the data files, the profile and the
// settings.
int invoice(const std::string& folder, const std::string& number, const std::string& pdfPath,
            std::ostream& out, std::ostream& err) {
    LoadingContext ctx;
    const LoadedList<Invoice> invoices = loadList<Invoice>(folder, kInvoicesKind, ctx, err);
    const LoadedList<Client> clients = loadList<Client>(folder, kClientsKind, ctx, err);
    const LoadedList<Profile> profiles = loadList<Profile>(folder, kProfilesKind, ctx, err);
    const std::optional<std::vector<BillingEntry>> entries = loadBillingEntries(folder, err);
    // All four sources are needed: the invoice, its client's address, the business profile and
    // whether it was issued. Any of them unreadable ends with 1 and no PDF.
    if (!invoices.readable || !clients.readable || !profiles.readable || !entries) return 1;
    // The first invoice with that number, as the invoices table lists them.
    const InvoicePtr* found = nullptr;
    // `found` points into invoices.records, which stays unchanged until the PDF is written, so the
    // pointer stays valid.
    for (const InvoicePtr& candidate : invoices.records) {
        if (candidate->invoiceNumber() == number) {
            found = &candidate;
            break;
        }
    }
    if (!found) {
        err << "billable-data: no invoice numbered " << number << " in " << folder << "\n";
        return 1;
    }
    // Billing is given no sessions: only the issued texts and the due date of the found invoice
    // are asked of it.
    const SessionList noSessions;
    Billing billing(noSessions, invoices.records, ctx.records, ctx.log);
    billing.restore(*entries);
    // An issued invoice is printed as it was issued, whatever changed since.
    if (const auto* issued = billing.issuedTexts(**found))
        return writeInvoicePdf(fieldsFromRecorded(*issued), pdfPath, out, err) ? 0 : 1;
    // The first profile is the one used; with no profiles file, the fields are built without a
    // profile.
    const Profile* profile = profiles.records.empty() ? nullptr : profiles.records.front().get();
    const int dateFormat = ctx.settings.getDateFormatSetting();
    InvoiceSheetFields fields = invoiceSheetFields(**found, profile, clients.records, dateFormat,
                                                   ctx.settings.invoiceImage());
    // Adds the billing texts on top of the sheet fields, with the due date taken from the restored
    // billing entries.
    addBillingTexts(fields, **found, profile, clients.records, readBillingSettings(ctx.settings),
                    billing.dueDate(**found), dateFormat);
    return writeInvoicePdf(fields, pdfPath, out, err) ? 0 : 1;
}

void printReportJson(const TimeReport& report, std::ostream& out) {
    JsonWriter json;
    // An absent amount, where no latest invoice of a project has a rate, is written as null,
    // keeping the key.
    const auto amount = [&json](const std::optional<double>& value) {
        if (value)
            json.number(*value);
        else
            json.null();
    };
    json.beginObject();
    json.key("lines");
    json.beginArray();
    for (const ReportLine& line : report.lines) {
        json.beginObject();
        json.key("label");
        json.string(line.label);
        json.key("seconds");
        // Seconds are written through json.number as a double, while hours go out as text from
        // decimalHoursText.
        json.number(static_cast<double>(line.seconds));
        json.key("hours");
        json.string(decimalHoursText(line.seconds));
        json.key("amount");
        amount(line.amount);
        json.endObject();
    }
    json.endArray();
    json.key("totalSeconds");
    json.number(static_cast<double>(report.totalSeconds));
    json.key("totalHours");
    json.string(decimalHoursText(report.totalSeconds));
    json.key("totalAmount");
    amount(report.totalAmount);
    json.endObject();
    out << json.text() << "\n";
}

void printReportTable(const TimeReport& report, std::ostream& out) {
    // Tab-separated: label, hours followed by " h", then the amount with two decimals, for example
    // 97.5 printed as "97.50"; a line with no amount ends after the hours.
    const auto line = [&out](const std::string& label, std::int64_t seconds,
                             const std::optional<double>& amount) {
        out << label << "\t" << decimalHoursText(seconds) << " h";
        if (amount) {
            char text[64];
            std::snprintf(text, sizeof text, "%.2f", *amount);
            out << "\t" << text;
        }
        out << "\n";
    };
    for (const ReportLine& l : report.lines) line(l.label, l.seconds, l.amount);
    // The total comes last, under the fixed label "Total", in the same layout as the groups.
    line("Total", report.totalSeconds, report.totalAmount);
}

// The hours of a period, grouped. Nothing is printed when a file cannot be read: a report over
// part of the data would pass for the whole.
int report(const std::string& folder, const ReportRequest& request, bool asCsv, bool asJson,
           std::ostream& out, std::ostream& err) {
    LoadingContext ctx;
    const LoadedList<Client> clients = loadList<Client>(folder, kClientsKind, ctx, err);
    const LoadedList<Project> projects = loadList<Project>(folder, kProjectsKind, ctx, err);
    const LoadedList<Session> sessions = loadList<Session>(folder, kSessionsKind, ctx, err);
    const LoadedList<Invoice> invoices = loadList<Invoice>(folder, kInvoicesKind, ctx, err);
    // All four files must be readable: clients and invoices feed the grouping and the amounts, not
    // only the projects and sessions.
    if (!clients.readable || !projects.readable || !sessions.readable || !invoices.readable)
        return 1;
    const TimeReport made = makeTimeReport(clients.records, projects.records, sessions.records,
                                           invoices.records, request);
    // CSV is tested first, but parse already rejects --csv together with --json for report.
    if (asCsv)
        out << timeReportCsv(made);
    else if (asJson)
        printReportJson(made, out);
    else
        printReportTable(made, out);
    return 0;
}

// Each project's time that no invoice covers, as the projects table's Unbilled column shows it.
int unbilled(const std::string& folder, bool asJson, std::ostream& out, std::ostream& err) {
    LoadingContext ctx;
    const LoadedList<Project> projects = loadList<Project>(folder, kProjectsKind, ctx, err);
    const LoadedList<Session> sessions = loadList<Session>(folder, kSessionsKind, ctx, err);
    const LoadedList<Invoice> invoices = loadList<Invoice>(folder, kInvoicesKind, ctx, err);
    const std::optional<std::vector<BillingEntry>> entries = loadBillingEntries(folder, err);
    // Without the invoices or what they cover, everything would pass for unbilled.
    if (!projects.readable || !sessions.readable || !invoices.readable || !entries) return 1;
    Billing billing(sessions.records, invoices.records, ctx.records, ctx.log);
    billing.restore(*entries);
    std::vector<ProjectTotal> list;
    for (const ProjectPtr& project : projects.records) {
        const OptText& id = project->projectID();
        // A project without an identifier cannot be matched to any invoice, so it is listed with 0
        // unbilled seconds.
        list.push_back({project.get(), id ? billing.unbilledSeconds(id->view()) : 0});
    }
    if (asJson) {
        printTotalsJson(list, out, "unbilledTime");
    } else {
        printTotalsTable(list, out, "UNBILLED");
    }
    return 0;
}

struct Command {
    std::string name;
    bool json = false;
    bool csv = false;
    bool noBom = false;                    // export --csv only
    std::optional<std::string> projectID;  // export only
    std::string folder;
    std::string number;             // invoice
    std::string pdfPath;            // invoice
    // Both are checked as present by parse before report is reached, so runDataTool can
    // dereference them.
    std::optional<Date> from, to;   // report
    std::optional<ReportGroup> by;  // report
    // Empty means parse succeeded. During the scan a later bad argument overwrites an earlier
    // message; after the scan, only the first failing check sets it.
    std::string error;
};

// A day typed as YYYY-MM-DD, as local midnight; nothing for anything else.
std::optional<Date> dayFromText(const std::string& text) {
    // `consumed` receives through %n how many characters the three numbers and dashes used.
    int year = 0, month = 0, day = 0, consumed = 0;
    // A text such as "2025-03-07x" scans 10 characters of 11 and is refused, as is a month of 13
    // or a day of 0. The range checks are coarse: a day 31 in a 30-day month passes them.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &year, &month, &day, &consumed) != 3 ||
        static_cast<std::size_t>(consumed) != text.size() || month < 1 || month > 12 || day < 1 ||
        day > 31)
        return std::nullopt;
    // The typed day is taken as local midnight, so the report's whole days follow the local clock.
    const Date moment = dateFromLocalParts({year, month, day, 0, 0, 0});
    const LocalTimeParts back = localTimeParts(moment);
    // The round trip refuses any text whose moment does not give back the same year, month and
    // day, which the coarse day check above lets through.
    if (back.year != year || back.month != month || back.day != day) return std::nullopt;
    return moment;
}

std::optional<ReportGroup> groupFromText(const std::string& text) {
    // Only these exact lowercase words are accepted; "Client" or "weeks" gives nullopt, and parse
    // turns that into an error.
    if (text == "client") return ReportGroup::Client;
    if (text == "project") return ReportGroup::Project;
    if (text == "week") return ReportGroup::Week;
    if (text == "month") return ReportGroup::Month;
    return std::nullopt;
}

Command parse(const std::vector<std::string>& args) {
    Command cmd;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Help wins over anything else on the line, even arguments that would be errors, and ends
        // the scan at once.
        if (a == "--help" || a == "-h") {
            cmd.name = "help";
            return cmd;
        }
        if (a == "--json") {
            cmd.json = true;
        } else if (a == "--csv") {
            cmd.csv = true;
        } else if (a == "--no-bom") {
            cmd.noBom = true;
        } else if (a == "--pdf") {
            // The value is consumed with ++i, so a following path is never read as a command or
            // folder.
            if (i + 1 < args.size()) {
                cmd.pdfPath = args[++i];
            } else {
                cmd.error = "--pdf needs the path of the PDF to write";
            }
        } else if (a == "--from" || a == "--to" || a == "--by") {
            if (i + 1 >= args.size()) {
                cmd.error = a + " needs a value";
            } else if (a == "--by") {
                cmd.by = groupFromText(args[++i]);
                if (!cmd.by) cmd.error = "--by takes client, project, week or month";
            } else {
                const std::optional<Date> day = dayFromText(args[++i]);
                if (!day) cmd.error = a + " takes a day as YYYY-MM-DD";
                (a == "--from" ? cmd.from : cmd.to) = day;
            }
        } else if (!a.empty() && a[0] == '-') {
            cmd.error = "unknown option " + a;
        } else if (cmd.name.empty()) {
            cmd.name = a;
        } else if (cmd.name == "export" && !cmd.projectID) {
            cmd.projectID = a;
        } else if (cmd.name == "invoice" && cmd.number.empty()) {
            cmd.number = a;
        } else if (cmd.folder.empty()) {
            cmd.folder = a;
        } else {
            cmd.error = "too many arguments";
        }
    }
    // From here each check runs only while no error is set, so the first failing one decides the
    // message.
    if (cmd.error.empty() && cmd.name != "dump" && cmd.name != "totals" && cmd.name != "export" &&
        cmd.name != "invoice" && cmd.name != "report" && cmd.name != "unbilled")
        cmd.error = cmd.name.empty() ? "no command given" : "unknown command " + cmd.name;
    if (cmd.error.empty() && cmd.name == "export" && !cmd.projectID)
        cmd.error = "export needs the identifier of a project";
    if (cmd.error.empty() && cmd.name == "export" && cmd.json)
        cmd.error = "export prints a property list, or CSV with --csv";
    if (cmd.error.empty() && cmd.name != "export" && cmd.name != "report" && cmd.csv)
        cmd.error = "--csv is an option of export and report";
    if (cmd.error.empty() && cmd.name == "report" && (!cmd.from || !cmd.to || !cmd.by))
        cmd.error = "report needs --from DAY, --to DAY and --by";
    if (cmd.error.empty() && cmd.name == "report" && cmd.csv && cmd.json)
        cmd.error = "report prints CSV or JSON, not both";
    if (cmd.error.empty() && cmd.name != "report" && (cmd.from || cmd.to || cmd.by))
        cmd.error = "--from, --to and --by are options of report";
    if (cmd.error.empty() && cmd.noBom && !cmd.csv)
        cmd.error = "--no-bom is an option of export --csv";
    if (cmd.error.empty() && cmd.name == "dump" && !cmd.json)
        cmd.error = "dump prints JSON only: use dump --json";
    if (cmd.error.empty() && cmd.name == "invoice" && (cmd.number.empty() || cmd.pdfPath.empty()))
        cmd.error = "invoice needs a NUMBER and --pdf OUT.pdf";
    // The default folder is filled in even when an error was found, so a Command always names a
    // folder.
    if (cmd.folder.empty()) cmd.folder = defaultDataFolder();
    return cmd;
}

}  // namespace

int runDataTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // Exit statuses: 0 for success, 1 for a problem with the data (an unreadable file, an unknown
    // project or invoice), 2 for a usage problem.
    const Command cmd = parse(args);
    if (cmd.name == "help") {
        out << kUsage;
        return 0;
    }
    if (!cmd.error.empty()) {
        err << "billable-data: " << cmd.error << "\n\n" << kUsage;
        return 2;
    }
    // A folder that does not exist is accepted: every file in it then counts as missing, and each
    // command works on empty lists.
    if (std::filesystem::exists(cmd.folder) && !std::filesystem::is_directory(cmd.folder)) {
        err << "billable-data: " << cmd.folder << " is not a folder\n";
        return 2;
    }
    if (cmd.name == "dump") return dump(cmd.folder, out, err);
    if (cmd.name == "export") {
        // Left means the byte-order mark is left out; parse has already ensured --no-bom comes
        // only with --csv.
        const CsvByteOrderMark mark =
            cmd.noBom ? CsvByteOrderMark::Left : CsvByteOrderMark::Included;
        return exportSessions(cmd.folder, *cmd.projectID, cmd.csv, mark, out, err);
    }
    if (cmd.name == "invoice") return invoice(cmd.folder, cmd.number, cmd.pdfPath, out, err);
    if (cmd.name == "report")
        return report(cmd.folder, {*cmd.from, *cmd.to, *cmd.by}, cmd.csv, cmd.json, out, err);
    if (cmd.name == "unbilled") return unbilled(cmd.folder, cmd.json, out, err);
    // parse accepts only the six command names, so any command reaching this line is totals.
    return totals(cmd.folder, cmd.json, out, err);
}

}  // namespace billable
