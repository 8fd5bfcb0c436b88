<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>Columns</name>
    <message>
        <source>Overdue</source>
        <translation>Überfällig</translation>
    </message>
    <message>
        <source>past its due date and not paid</source>
        <translation>nach dem Fälligkeitsdatum und nicht bezahlt</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>Dauer</translation>
    </message>
    <message>
        <source>Clock</source>
        <translation>Uhr</translation>
    </message>
    <message>
        <source>State</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Project</source>
        <translation>Projekt</translation>
    </message>
    <message>
        <source>Client</source>
        <translation>Kunde</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Datum</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Beginn</translation>
    </message>
    <message>
        <source>End</source>
        <translation>Ende</translation>
    </message>
    <message>
        <source>Invoice</source>
        <translation>Rechnung</translation>
    </message>
    <message>
        <source>Notes</source>
        <translation>Notizen</translation>
    </message>
    <message>
        <source>Notes text</source>
        <translation>Notiztext</translation>
    </message>
    <message>
        <source>Company</source>
        <translation>Firma</translation>
    </message>
    <message>
        <source>Contact</source>
        <translation>Ansprechpartner</translation>
    </message>
    <message>
        <source>E-mail</source>
        <translation>E-Mail</translation>
    </message>
    <message>
        <source>Street</source>
        <translation>Straße</translation>
    </message>
    <message>
        <source>City</source>
        <translation>Ort</translation>
    </message>
    <message>
        <source>Postal code</source>
        <translation>Postleitzahl</translation>
    </message>
    <message>
        <source>Country</source>
        <translation>Land</translation>
    </message>
    <message>
        <source>Phone</source>
        <translation>Telefon</translation>
    </message>
    <message>
        <source>Start date</source>
        <translation>Beginn</translation>
    </message>
    <message>
        <source>End date</source>
        <translation>Ende</translation>
    </message>
    <message>
        <source>Total time (h:m:s)</source>
        <translation>Gesamtzeit (h:m:s)</translation>
    </message>
    <message>
        <source>Unbilled (h:m:s)</source>
        <translation>Nicht abgerechnet (h:m:s)</translation>
    </message>
    <message>
        <source>Number</source>
        <translation>Nummer</translation>
    </message>
    <message>
        <source>Time (h:m:s)</source>
        <translation>Zeit (h:m:s)</translation>
    </message>
    <message>
        <source>Rate</source>
        <translation>Stundensatz</translation>
    </message>
    <message>
        <source>Materials</source>
        <translation>Material</translation>
    </message>
    <message>
        <source>Deposit</source>
        <translation>Anzahlung</translation>
    </message>
    <message>
        <source>Labour</source>
        <translation>Arbeitsleistung</translation>
    </message>
    <message>
        <source>Total due</source>
        <translation>Zu zahlen</translation>
    </message>
    <message>
        <source>a credit: the deposit is more than the total</source>
        <translation>ein Guthaben: die Anzahlung ist höher als die Summe</translation>
    </message>
    <message>
        <source>Due</source>
        <translation>Fällig</translation>
    </message>
    <message>
        <source>Paid on</source>
        <translation>Bezahlt am</translation>
    </message>
    <message>
        <source>State</source>
        <comment>part of an address</comment>
        <translation>Bundesland</translation>
    </message>
</context>
<context>
    <name>ImportDialog</name>
    <message>
        <source>Date</source>
        <translation>Datum</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Beginn</translation>
    </message>
    <message>
        <source>End</source>
        <translation>Ende</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>Dauer</translation>
    </message>
    <message>
        <source>Project</source>
        <translation>Projekt</translation>
    </message>
    <message>
        <source>Client</source>
        <translation>Kunde</translation>
    </message>
    <message>
        <source>Notes</source>
        <translation>Notizen</translation>
    </message>
</context>
<context>
    <name>InvoiceSheet</name>
    <message>
        <source>Invoice</source>
        <translation>Rechnung</translation>
    </message>
    <message>
        <source>Invoice sheet</source>
        <translation>Rechnungsblatt</translation>
    </message>
    <message>
        <source>Invoice page</source>
        <translation>Rechnungsseite</translation>
    </message>
    <message>
        <source>&amp;Services:</source>
        <translation>&amp;Leistungen:</translation>
    </message>
    <message>
        <source>Services</source>
        <translation>Leistungen</translation>
    </message>
    <message>
        <source>One line per session; what you type here is printed and kept with the invoice</source>
        <translation>Eine Zeile je Sitzung; was Sie hier eingeben, wird gedruckt und mit der Rechnung aufbewahrt</translation>
    </message>
    <message>
        <source>&amp;Materials:</source>
        <translation>&amp;Material:</translation>
    </message>
    <message>
        <source>Materials</source>
        <translation>Material</translation>
    </message>
    <message>
        <source>What materials the invoice bills; printed and kept with the invoice</source>
        <translation>Welches Material die Rechnung berechnet; wird gedruckt und mit der Rechnung aufbewahrt</translation>
    </message>
    <message>
        <source>Rate, materials and deposit are set in the invoices table.</source>
        <translation>Stundensatz, Material und Anzahlung werden in der Rechnungstabelle eingetragen.</translation>
    </message>
    <message>
        <source>Issued</source>
        <translation>Gestellt</translation>
    </message>
    <message>
        <source>&amp;Re-issue</source>
        <translation>&amp;Neu stellen</translation>
    </message>
    <message>
        <source>Record what the invoice says now (today&apos;s profile, client address, amounts and texts) as what it was issued with</source>
        <translation>Festhalten, was die Rechnung jetzt zeigt (das heutige Profil, die Kundenadresse, Beträge und Texte), als das, womit sie gestellt wurde</translation>
    </message>
    <message>
        <source>Re-issue</source>
        <translation>Neu stellen</translation>
    </message>
    <message>
        <source>&amp;Print…</source>
        <translation>&amp;Drucken…</translation>
    </message>
    <message>
        <source>Print the invoice (Ctrl+P)</source>
        <translation>Die Rechnung drucken (Strg+P)</translation>
    </message>
    <message>
        <source>Print</source>
        <translation>Drucken</translation>
    </message>
    <message>
        <source>Ctrl+P</source>
        <translation>Ctrl+P</translation>
    </message>
    <message>
        <source>Save as P&amp;DF…</source>
        <translation>Als P&amp;DF speichern…</translation>
    </message>
    <message>
        <source>Save the invoice as a PDF file (Ctrl+S)</source>
        <translation>Die Rechnung als PDF-Datei speichern (Strg+S)</translation>
    </message>
    <message>
        <source>Save as PDF</source>
        <translation>Als PDF speichern</translation>
    </message>
    <message>
        <source>Ctrl+S</source>
        <translation>Ctrl+S</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Schließen</translation>
    </message>
    <message>
        <source>Close the invoice and keep the services and materials you typed (Ctrl+Return)</source>
        <translation>Die Rechnung schließen und die eingegebenen Leistungen und das Material behalten (Strg+Eingabe)</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Billable</source>
        <translation>Billable</translation>
    </message>
    <message>
        <source>Record tabs</source>
        <translation>Reiter der Einträge</translation>
    </message>
    <message>
        <source>Clients</source>
        <translation>Kunden</translation>
    </message>
    <message>
        <source>Clients table</source>
        <translation>Kundentabelle</translation>
    </message>
    <message>
        <source>Add &amp;Client</source>
        <translation>&amp;Kunde hinzufügen</translation>
    </message>
    <message>
        <source>Add a client (Ctrl+N)</source>
        <translation>Einen Kunden hinzufügen (Strg+N)</translation>
    </message>
    <message>
        <source>Add Client</source>
        <translation>Kunde hinzufügen</translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation>&amp;Löschen</translation>
    </message>
    <message>
        <source>Delete the selected clients</source>
        <translation>Die ausgewählten Kunden löschen</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Projects</source>
        <translation>Projekte</translation>
    </message>
    <message>
        <source>Projects table</source>
        <translation>Projekttabelle</translation>
    </message>
    <message>
        <source>Add &amp;Project</source>
        <translation>&amp;Projekt hinzufügen</translation>
    </message>
    <message>
        <source>Add a project for the client selected on the Clients tab (Ctrl+Shift+N)</source>
        <translation>Ein Projekt für den auf dem Reiter „Kunden“ ausgewählten Kunden hinzufügen (Strg+Umschalt+N)</translation>
    </message>
    <message>
        <source>Add Project</source>
        <translation>Projekt hinzufügen</translation>
    </message>
    <message>
        <source>Delete the selected projects</source>
        <translation>Die ausgewählten Projekte löschen</translation>
    </message>
    <message>
        <source>Add &amp;Session</source>
        <translation>&amp;Sitzung hinzufügen</translation>
    </message>
    <message>
        <source>Add a session to the selected project (Ctrl+T)</source>
        <translation>Dem ausgewählten Projekt eine Sitzung hinzufügen (Strg+T)</translation>
    </message>
    <message>
        <source>Add Session</source>
        <translation>Sitzung hinzufügen</translation>
    </message>
    <message>
        <source>Vie&amp;w Sessions</source>
        <translation>Sitzungen &amp;anzeigen</translation>
    </message>
    <message>
        <source>Show all stored sessions, starting at the selected project&apos;s first one (Ctrl+L)</source>
        <translation>Alle gespeicherten Sitzungen zeigen, beginnend mit der ersten des ausgewählten Projekts (Strg+L)</translation>
    </message>
    <message>
        <source>View Sessions</source>
        <translation>Sitzungen anzeigen</translation>
    </message>
    <message>
        <source>E&amp;xport Sessions…</source>
        <translation>Sitzungen e&amp;xportieren…</translation>
    </message>
    <message>
        <source>Export the selected project&apos;s sessions to a file (Ctrl+E)</source>
        <translation>Die Sitzungen des ausgewählten Projekts in eine Datei exportieren (Strg+E)</translation>
    </message>
    <message>
        <source>Export Sessions</source>
        <translation>Sitzungen exportieren</translation>
    </message>
    <message>
        <source>Sessions</source>
        <translation>Sitzungen</translation>
    </message>
    <message>
        <source>Sessions of this run</source>
        <translation>Sitzungen dieses Programmlaufs</translation>
    </message>
    <message>
        <source>Add a session to the project selected on the Projects tab (Ctrl+T)</source>
        <translation>Dem auf dem Reiter „Projekte“ ausgewählten Projekt eine Sitzung hinzufügen (Strg+T)</translation>
    </message>
    <message>
        <source>&amp;Quick Timer</source>
        <translation>S&amp;chnell-Timer</translation>
    </message>
    <message>
        <source>Start timing now, without a project (Ctrl+Shift+T)</source>
        <translation>Jetzt mit der Zeitmessung beginnen, ohne Projekt (Strg+Umschalt+T)</translation>
    </message>
    <message>
        <source>Quick Timer</source>
        <translation>Schnell-Timer</translation>
    </message>
    <message>
        <source>&amp;Attach Quick Timer Sessions</source>
        <translation>Schnell-Timer-Sitzungen &amp;zuordnen</translation>
    </message>
    <message>
        <source>Attach quick timer sessions to the projects named in their rows (Ctrl+Shift+A)</source>
        <translation>Schnell-Timer-Sitzungen den Projekten zuordnen, die in ihren Zeilen genannt sind (Strg+Umschalt+A)</translation>
    </message>
    <message>
        <source>Attach Quick Timer Sessions</source>
        <translation>Schnell-Timer-Sitzungen zuordnen</translation>
    </message>
    <message>
        <source>C&amp;lear</source>
        <translation>&amp;Leeren</translation>
    </message>
    <message>
        <source>Remove the selected sessions from this list; they stay stored</source>
        <translation>Die ausgewählten Sitzungen aus dieser Liste nehmen; sie bleiben gespeichert</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Leeren</translation>
    </message>
    <message>
        <source>Delete the selected sessions</source>
        <translation>Die ausgewählten Sitzungen löschen</translation>
    </message>
    <message>
        <source>All Sessions</source>
        <translation>Alle Sitzungen</translation>
    </message>
    <message>
        <source>All stored sessions</source>
        <translation>Alle gespeicherten Sitzungen</translation>
    </message>
    <message>
        <source>Delete the selected stored sessions</source>
        <translation>Die ausgewählten gespeicherten Sitzungen löschen</translation>
    </message>
    <message>
        <source>Invoices</source>
        <translation>Rechnungen</translation>
    </message>
    <message>
        <source>Invoices table</source>
        <translation>Rechnungstabelle</translation>
    </message>
    <message>
        <source>Add &amp;Invoice</source>
        <translation>&amp;Rechnung hinzufügen</translation>
    </message>
    <message>
        <source>Add an invoice for the project selected on the Projects tab (Ctrl+I)</source>
        <translation>Eine Rechnung für das auf dem Reiter „Projekte“ ausgewählte Projekt hinzufügen (Strg+I)</translation>
    </message>
    <message>
        <source>Add Invoice</source>
        <translation>Rechnung hinzufügen</translation>
    </message>
    <message>
        <source>Invoice &amp;Unbilled Time</source>
        <translation>&amp;Nicht abgerechnete Zeit in Rechnung stellen</translation>
    </message>
    <message>
        <source>Add an invoice for the project selected on the Projects tab that bills only the sessions no invoice covers yet (Ctrl+Shift+I)</source>
        <translation>Eine Rechnung für das auf dem Reiter „Projekte“ ausgewählte Projekt hinzufügen, die nur die Sitzungen berechnet, die noch auf keiner Rechnung stehen (Strg+Umschalt+I)</translation>
    </message>
    <message>
        <source>Invoice Unbilled Time</source>
        <translation>Nicht abgerechnete Zeit in Rechnung stellen</translation>
    </message>
    <message>
        <source>&amp;Open Invoice</source>
        <translation>Rechnung ö&amp;ffnen</translation>
    </message>
    <message>
        <source>Open the selected invoice to print it or save it as a PDF (Ctrl+O, Enter or a double-click)</source>
        <translation>Die ausgewählte Rechnung öffnen, um sie zu drucken oder als PDF zu speichern (Strg+O, Eingabe oder Doppelklick)</translation>
    </message>
    <message>
        <source>Open Invoice</source>
        <translation>Rechnung öffnen</translation>
    </message>
    <message>
        <source>Delete the selected invoices</source>
        <translation>Die ausgewählten Rechnungen löschen</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <source>&amp;Records</source>
        <translation>&amp;Einträge</translation>
    </message>
    <message>
        <source>&amp;Timing</source>
        <translation>&amp;Zeiterfassung</translation>
    </message>
    <message>
        <source>&amp;Invoices</source>
        <translation>&amp;Rechnungen</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>Save everything and quit</source>
        <translation>Alles speichern und beenden</translation>
    </message>
    <message>
        <source>Ctrl+Q</source>
        <translation>Ctrl+Q</translation>
    </message>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Rückgängig</translation>
    </message>
    <message>
        <source>Take back the last change</source>
        <translation>Die letzte Änderung zurücknehmen</translation>
    </message>
    <message>
        <source>Ctrl+Z</source>
        <translation>Ctrl+Z</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>&amp;Wiederholen</translation>
    </message>
    <message>
        <source>Make the change taken back last again</source>
        <translation>Die zuletzt zurückgenommene Änderung erneut ausführen</translation>
    </message>
    <message>
        <source>Cu&amp;t</source>
        <translation>&amp;Ausschneiden</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>Ausschneiden</translation>
    </message>
    <message>
        <source>Ctrl+X</source>
        <translation>Ctrl+X</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Ctrl+C</source>
        <translation>Ctrl+C</translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation>&amp;Einfügen</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Einfügen</translation>
    </message>
    <message>
        <source>Ctrl+V</source>
        <translation>Ctrl+V</translation>
    </message>
    <message>
        <source>Select &amp;All</source>
        <translation>Alles aus&amp;wählen</translation>
    </message>
    <message>
        <source>Select all</source>
        <translation>Alles auswählen</translation>
    </message>
    <message>
        <source>Ctrl+A</source>
        <translation>Ctrl+A</translation>
    </message>
    <message>
        <source>&amp;Clients</source>
        <translation>&amp;Kunden</translation>
    </message>
    <message>
        <source>Show the clients</source>
        <translation>Die Kunden zeigen</translation>
    </message>
    <message>
        <source>Ctrl+1</source>
        <translation>Ctrl+1</translation>
    </message>
    <message>
        <source>&amp;Projects</source>
        <translation>&amp;Projekte</translation>
    </message>
    <message>
        <source>Show the projects</source>
        <translation>Die Projekte zeigen</translation>
    </message>
    <message>
        <source>Ctrl+2</source>
        <translation>Ctrl+2</translation>
    </message>
    <message>
        <source>&amp;Sessions</source>
        <translation>&amp;Sitzungen</translation>
    </message>
    <message>
        <source>Show the sessions of this run</source>
        <translation>Die Sitzungen dieses Programmlaufs zeigen</translation>
    </message>
    <message>
        <source>Ctrl+3</source>
        <translation>Ctrl+3</translation>
    </message>
    <message>
        <source>&amp;All Sessions</source>
        <translation>&amp;Alle Sitzungen</translation>
    </message>
    <message>
        <source>Show all stored sessions</source>
        <translation>Alle gespeicherten Sitzungen zeigen</translation>
    </message>
    <message>
        <source>Ctrl+4</source>
        <translation>Ctrl+4</translation>
    </message>
    <message>
        <source>&amp;Reports…</source>
        <translation>&amp;Auswertungen…</translation>
    </message>
    <message>
        <source>Hours by client, project, week or month, with a chart</source>
        <translation>Stunden nach Kunde, Projekt, Woche oder Monat, mit Diagramm</translation>
    </message>
    <message>
        <source>Ctrl+R</source>
        <translation>Ctrl+R</translation>
    </message>
    <message>
        <source>Show the invoices</source>
        <translation>Die Rechnungen zeigen</translation>
    </message>
    <message>
        <source>Ctrl+5</source>
        <translation>Ctrl+5</translation>
    </message>
    <message>
        <source>Add a client</source>
        <translation>Einen Kunden hinzufügen</translation>
    </message>
    <message>
        <source>Ctrl+N</source>
        <translation>Ctrl+N</translation>
    </message>
    <message>
        <source>&amp;Delete Client</source>
        <translation>Kunde &amp;löschen</translation>
    </message>
    <message>
        <source>Add a project for the selected client</source>
        <translation>Ein Projekt für den ausgewählten Kunden hinzufügen</translation>
    </message>
    <message>
        <source>Ctrl+Shift+N</source>
        <translation>Ctrl+Shift+N</translation>
    </message>
    <message>
        <source>D&amp;elete Project</source>
        <translation>Projekt lö&amp;schen</translation>
    </message>
    <message>
        <source>Delete &amp;Selected Rows</source>
        <translation>Aus&amp;gewählte Zeilen löschen</translation>
    </message>
    <message>
        <source>Delete the selected rows of the tab in front</source>
        <translation>Die ausgewählten Zeilen des vorderen Reiters löschen</translation>
    </message>
    <message>
        <source>Del</source>
        <translation>Del</translation>
    </message>
    <message>
        <source>Add a session to the selected project</source>
        <translation>Dem ausgewählten Projekt eine Sitzung hinzufügen</translation>
    </message>
    <message>
        <source>Ctrl+T</source>
        <translation>Ctrl+T</translation>
    </message>
    <message>
        <source>Set &amp;Clock</source>
        <translation>&amp;Uhr setzen</translation>
    </message>
    <message>
        <source>Stamp the start, then the end, of the selected session</source>
        <translation>Den Beginn, dann das Ende der ausgewählten Sitzung stempeln</translation>
    </message>
    <message>
        <source>Ctrl+K</source>
        <translation>Ctrl+K</translation>
    </message>
    <message>
        <source>Session &amp;Notes...</source>
        <translation>Sitzungs&amp;notizen…</translation>
    </message>
    <message>
        <source>Open the notes of the selected session</source>
        <translation>Die Notizen der ausgewählten Sitzung öffnen</translation>
    </message>
    <message>
        <source>Ctrl+Shift+O</source>
        <translation>Ctrl+Shift+O</translation>
    </message>
    <message>
        <source>Start timing now, without a project</source>
        <translation>Jetzt mit der Zeitmessung beginnen, ohne Projekt</translation>
    </message>
    <message>
        <source>Ctrl+Shift+T</source>
        <translation>Ctrl+Shift+T</translation>
    </message>
    <message>
        <source>Attach quick timer sessions to their projects</source>
        <translation>Schnell-Timer-Sitzungen ihren Projekten zuordnen</translation>
    </message>
    <message>
        <source>Ctrl+Shift+A</source>
        <translation>Ctrl+Shift+A</translation>
    </message>
    <message>
        <source>&amp;View Sessions</source>
        <translation>Sitzungen &amp;anzeigen</translation>
    </message>
    <message>
        <source>Show all stored sessions at the selected project</source>
        <translation>Alle gespeicherten Sitzungen beim ausgewählten Projekt zeigen</translation>
    </message>
    <message>
        <source>Ctrl+L</source>
        <translation>Ctrl+L</translation>
    </message>
    <message>
        <source>C&amp;lear Sessions</source>
        <translation>Sitzungen &amp;leeren</translation>
    </message>
    <message>
        <source>Remove the selected sessions from this run&apos;s list</source>
        <translation>Die ausgewählten Sitzungen aus der Liste dieses Programmlaufs nehmen</translation>
    </message>
    <message>
        <source>&amp;Delete Session</source>
        <translation>Sitzung &amp;löschen</translation>
    </message>
    <message>
        <source>Delete the selected sessions of this run</source>
        <translation>Die ausgewählten Sitzungen dieses Programmlaufs löschen</translation>
    </message>
    <message>
        <source>Delete S&amp;tored Session</source>
        <translation>Gespeicherte Sitzung lösc&amp;hen</translation>
    </message>
    <message>
        <source>Billable &amp;Help</source>
        <translation>Billable-&amp;Hilfe</translation>
    </message>
    <message>
        <source>Open the help pages</source>
        <translation>Die Hilfeseiten öffnen</translation>
    </message>
    <message>
        <source>F1</source>
        <translation>F1</translation>
    </message>
    <message>
        <source>Billable &amp;Home Page</source>
        <translation>Billable-&amp;Homepage</translation>
    </message>
    <message>
        <source>Open the maker&apos;s home page</source>
        <translation>Die Homepage des Herstellers öffnen</translation>
    </message>
    <message>
        <source>Open &amp;Data Folder</source>
        <translation>&amp;Datenordner öffnen</translation>
    </message>
    <message>
        <source>Show the folder that holds your data files and their daily backups</source>
        <translation>Den Ordner zeigen, der Ihre Datendateien und ihre täglichen Sicherungen enthält</translation>
    </message>
    <message>
        <source>Add an invoice for the selected project</source>
        <translation>Eine Rechnung für das ausgewählte Projekt hinzufügen</translation>
    </message>
    <message>
        <source>Ctrl+I</source>
        <translation>Ctrl+I</translation>
    </message>
    <message>
        <source>Add an invoice for the selected project that bills only the sessions no invoice covers yet (Ctrl+Shift+I)</source>
        <translation>Eine Rechnung für das ausgewählte Projekt hinzufügen, die nur die Sitzungen berechnet, die noch auf keiner Rechnung stehen (Strg+Umschalt+I)</translation>
    </message>
    <message>
        <source>Ctrl+Shift+I</source>
        <translation>Ctrl+Shift+I</translation>
    </message>
    <message>
        <source>&amp;Open Invoice...</source>
        <translation>Rechnung ö&amp;ffnen…</translation>
    </message>
    <message>
        <source>Open the selected invoice to print it or save it as a PDF</source>
        <translation>Die ausgewählte Rechnung öffnen, um sie zu drucken oder als PDF zu speichern</translation>
    </message>
    <message>
        <source>Ctrl+O</source>
        <translation>Ctrl+O</translation>
    </message>
    <message>
        <source>&amp;Delete Invoice</source>
        <translation>Rechnung &amp;löschen</translation>
    </message>
    <message>
        <source>Pr&amp;eferences...</source>
        <translation>&amp;Einstellungen…</translation>
    </message>
    <message>
        <source>Your business profile, the date format and the invoice image</source>
        <translation>Ihr Firmenprofil, das Datumsformat und das Rechnungsbild</translation>
    </message>
    <message>
        <source>Ctrl+,</source>
        <translation>Ctrl+,</translation>
    </message>
    <message>
        <source>&amp;About Billable</source>
        <translation>&amp;Über Billable</translation>
    </message>
    <message>
        <source>About Billable</source>
        <translation>Über Billable</translation>
    </message>
    <message>
        <source>&amp;Export Sessions…</source>
        <translation>Sitzungen e&amp;xportieren…</translation>
    </message>
    <message>
        <source>Export the selected project&apos;s sessions to a file</source>
        <translation>Die Sitzungen des ausgewählten Projekts in eine Datei exportieren</translation>
    </message>
    <message>
        <source>Ctrl+E</source>
        <translation>Ctrl+E</translation>
    </message>
    <message>
        <source>&amp;Import Sessions…</source>
        <translation>Sitzungen &amp;importieren…</translation>
    </message>
    <message>
        <source>Import sessions from a file another time tracker exported (CSV, or Timewarrior&apos;s JSON)</source>
        <translation>Sitzungen aus einer Datei importieren, die ein anderes Zeiterfassungsprogramm exportiert hat (CSV oder das JSON von Timewarrior)</translation>
    </message>
    <message>
        <source>Ctrl+Shift+M</source>
        <translation>Ctrl+Shift+M</translation>
    </message>
    <message>
        <source>Export Sessions as &amp;CSV…</source>
        <translation>Sitzungen als &amp;CSV exportieren…</translation>
    </message>
    <message>
        <source>Export the selected project&apos;s sessions as a CSV file for spreadsheets</source>
        <translation>Die Sitzungen des ausgewählten Projekts als CSV-Datei für Tabellenkalkulationen exportieren</translation>
    </message>
    <message>
        <source>Ctrl+Shift+E</source>
        <translation>Ctrl+Shift+E</translation>
    </message>
    <message>
        <source>Sto&amp;p Running Session</source>
        <translation>Laufende Sitzung &amp;beenden</translation>
    </message>
    <message>
        <source>Stop the running session listed first in the status bar (the latest started)</source>
        <translation>Die laufende Sitzung beenden, die in der Statusleiste zuerst steht (die zuletzt gestartete)</translation>
    </message>
    <message>
        <source>Ctrl+Shift+K</source>
        <translation>Ctrl+Shift+K</translation>
    </message>
    <message>
        <source>&amp;Find…</source>
        <translation>&amp;Suchen…</translation>
    </message>
    <message>
        <source>Search the rows of this table</source>
        <translation>Die Zeilen dieser Tabelle durchsuchen</translation>
    </message>
    <message>
        <source>Ctrl+F</source>
        <translation>Ctrl+F</translation>
    </message>
</context>
<context>
    <name>NotesSheet</name>
    <message>
        <source>Session Notes</source>
        <translation>Sitzungsnotizen</translation>
    </message>
    <message>
        <source>Session notes</source>
        <translation>Sitzungsnotizen</translation>
    </message>
    <message>
        <source>&amp;Notes of the selected session:</source>
        <translation>&amp;Notizen der ausgewählten Sitzung:</translation>
    </message>
    <message>
        <source>Session notes text</source>
        <translation>Text der Sitzungsnotizen</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Schließen</translation>
    </message>
    <message>
        <source>Close the notes and keep what you typed (Ctrl+Return)</source>
        <translation>Die Notizen schließen und das Eingegebene behalten (Strg+Eingabe)</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>Preferences</name>
    <message>
        <source>Preferences</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Preference tabs</source>
        <translation>Reiter der Einstellungen</translation>
    </message>
    <message>
        <source>Business profile</source>
        <translation>Firmenprofil</translation>
    </message>
    <message>
        <source>These details head every invoice you print.</source>
        <translation>Diese Angaben stehen oben auf jeder Rechnung, die Sie drucken.</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>Adresse</translation>
    </message>
    <message>
        <source>City</source>
        <translation>Ort</translation>
    </message>
    <message>
        <source>State</source>
        <translation>Bundesland</translation>
    </message>
    <message>
        <source>Postal code</source>
        <translation>Postleitzahl</translation>
    </message>
    <message>
        <source>Phone</source>
        <translation>Telefon</translation>
    </message>
    <message>
        <source>E-mail</source>
        <translation>E-Mail</translation>
    </message>
    <message>
        <source>Contact</source>
        <translation>Ansprechpartner</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Allgemein</translation>
    </message>
    <message>
        <source>Date format</source>
        <translation>Datumsformat</translation>
    </message>
    <message>
        <source>&amp;Month first (12/31/26)</source>
        <translation>&amp;Monat zuerst (12/31/26)</translation>
    </message>
    <message>
        <source>Month first</source>
        <translation>Monat zuerst</translation>
    </message>
    <message>
        <source>&amp;Day first (31/12/26)</source>
        <translation>&amp;Tag zuerst (31/12/26)</translation>
    </message>
    <message>
        <source>Day first</source>
        <translation>Tag zuerst</translation>
    </message>
    <message>
        <source>Invoice image</source>
        <translation>Rechnungsbild</translation>
    </message>
    <message>
        <source>Invoice image file</source>
        <translation>Datei des Rechnungsbilds</translation>
    </message>
    <message>
        <source>No image</source>
        <translation>Kein Bild</translation>
    </message>
    <message>
        <source>C&amp;hoose…</source>
        <translation>&amp;Wählen…</translation>
    </message>
    <message>
        <source>Choose the image shown at the head of your invoices</source>
        <translation>Das Bild wählen, das oben auf Ihren Rechnungen steht</translation>
    </message>
    <message>
        <source>Choose…</source>
        <translation>Wählen…</translation>
    </message>
    <message>
        <source>Invoice image preview</source>
        <translation>Vorschau des Rechnungsbilds</translation>
    </message>
    <message>
        <source>Billing</source>
        <translation>Abrechnung</translation>
    </message>
    <message>
        <source>Printed on new invoices. An invoice already issued keeps what it was issued with.</source>
        <translation>Wird auf neue Rechnungen gedruckt. Eine bereits gestellte Rechnung behält, womit sie gestellt wurde.</translation>
    </message>
    <message>
        <source>Currency &amp;code</source>
        <translation>Währungs&amp;code</translation>
    </message>
    <message>
        <source>Currency code</source>
        <translation>Währungscode</translation>
    </message>
    <message>
        <source>The currency&apos;s code, such as EUR or USD; printed when there is no symbol</source>
        <translation>Der Code der Währung, etwa EUR oder USD; wird gedruckt, wenn es kein Symbol gibt</translation>
    </message>
    <message>
        <source>Currency &amp;symbol</source>
        <translation>Währungs&amp;symbol</translation>
    </message>
    <message>
        <source>Currency symbol</source>
        <translation>Währungssymbol</translation>
    </message>
    <message>
        <source>Printed before every amount on the invoice, such as € or $</source>
        <translation>Steht vor jedem Betrag auf der Rechnung, etwa € oder $</translation>
    </message>
    <message>
        <source>Tax &amp;name</source>
        <translation>&amp;Name der Steuer</translation>
    </message>
    <message>
        <source>Tax name</source>
        <translation>Name der Steuer</translation>
    </message>
    <message>
        <source>The tax&apos;s name on the invoice, such as VAT or Sales tax</source>
        <translation>Der Name der Steuer auf der Rechnung, etwa USt. oder MwSt.</translation>
    </message>
    <message>
        <source>Tax &amp;rate (%)</source>
        <translation>Steuer&amp;satz (%)</translation>
    </message>
    <message>
        <source>Tax rate</source>
        <translation>Steuersatz</translation>
    </message>
    <message>
        <source>A percentage such as 19 or 8.25; leave it empty for no tax</source>
        <translation>Ein Prozentsatz wie 19 oder 8,25; leer lassen für keine Steuer</translation>
    </message>
    <message>
        <source>Tax n&amp;umber</source>
        <translation>Steuer&amp;nummer</translation>
    </message>
    <message>
        <source>Tax number</source>
        <translation>Steuernummer</translation>
    </message>
    <message>
        <source>Your business&apos;s tax number, printed under your address</source>
        <translation>Die Steuernummer Ihres Unternehmens, unter Ihrer Adresse gedruckt</translation>
    </message>
    <message>
        <source>&amp;Payment details</source>
        <translation>&amp;Zahlungsangaben</translation>
    </message>
    <message>
        <source>Payment details</source>
        <translation>Zahlungsangaben</translation>
    </message>
    <message>
        <source>Bank, account and the reference to quote, one per line; printed at the foot of the invoice</source>
        <translation>Bank, Konto und anzugebender Verwendungszweck, je eine Zeile; am Fuß der Rechnung gedruckt</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Close the window; what you typed stays until you save or quit (Esc)</source>
        <translation>Das Fenster schließen; das Eingegebene bleibt, bis Sie speichern oder beenden (Esc)</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Save the profile, the date format and the image (Ctrl+S)</source>
        <translation>Das Profil, das Datumsformat und das Bild speichern (Strg+S)</translation>
    </message>
    <message>
        <source>Ctrl+S</source>
        <translation>Ctrl+S</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Import Sessions</source>
        <translation>Sitzungen importieren</translation>
    </message>
    <message>
        <source>Time tracker exports</source>
        <translation>Exporte von Zeiterfassungen</translation>
    </message>
    <message>
        <source>All files</source>
        <translation>Alle Dateien</translation>
    </message>
    <message>
        <source>There is no such file.</source>
        <translation>Diese Datei gibt es nicht.</translation>
    </message>
    <message>
        <source>The file could not be read</source>
        <translation>Die Datei konnte nicht gelesen werden</translation>
    </message>
    <message>
        <source>%1 h × %2</source>
        <translation>%1 h × %2</translation>
    </message>
    <message>
        <source>Tax number</source>
        <translation>Steuernummer</translation>
    </message>
    <message>
        <source>Invoice number</source>
        <translation>Rechnungsnummer</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Datum</translation>
    </message>
    <message>
        <source>Terms</source>
        <translation>Zahlungsbedingungen</translation>
    </message>
    <message>
        <source>Due date</source>
        <translation>Fälligkeitsdatum</translation>
    </message>
    <message>
        <source>Bill to</source>
        <translation>Rechnungsempfänger</translation>
    </message>
    <message>
        <source>Project</source>
        <translation>Projekt</translation>
    </message>
    <message>
        <source>Start date</source>
        <translation>Beginndatum</translation>
    </message>
    <message>
        <source>End date</source>
        <translation>Enddatum</translation>
    </message>
    <message>
        <source>Approved by</source>
        <translation>Freigegeben von</translation>
    </message>
    <message>
        <source>Check number</source>
        <translation>Schecknummer</translation>
    </message>
    <message>
        <source>Services</source>
        <translation>Leistungen</translation>
    </message>
    <message>
        <source>Materials</source>
        <translation>Material</translation>
    </message>
    <message>
        <source>%1 (%2 h)</source>
        <translation>%1 (%2 h)</translation>
    </message>
    <message>
        <source>Hours</source>
        <translation>Stunden</translation>
    </message>
    <message>
        <source>Rate</source>
        <translation>Stundensatz</translation>
    </message>
    <message>
        <source>Sub-total</source>
        <translation>Zwischensumme</translation>
    </message>
    <message>
        <source>Sub-total, %1</source>
        <translation>Zwischensumme, %1</translation>
    </message>
    <message>
        <source>Materials total</source>
        <translation>Material gesamt</translation>
    </message>
    <message>
        <source>Net total</source>
        <translation>Nettobetrag</translation>
    </message>
    <message>
        <source>Gross total</source>
        <translation>Bruttobetrag</translation>
    </message>
    <message>
        <source>Deposit</source>
        <translation>Anzahlung</translation>
    </message>
    <message>
        <source>Total due</source>
        <translation>Zu zahlen</translation>
    </message>
    <message>
        <source>Payment</source>
        <translation>Zahlung</translation>
    </message>
    <message>
        <source>Credit: the deposit is %1 more than the total.</source>
        <translation>Guthaben: Die Anzahlung ist %1 höher als die Summe.</translation>
    </message>
    <message>
        <source>SERVICES</source>
        <translation>LEISTUNGEN</translation>
    </message>
    <message>
        <source>MATERIALS</source>
        <translation>MATERIAL</translation>
    </message>
    <message>
        <source>PAYMENT</source>
        <translation>ZAHLUNG</translation>
    </message>
    <message>
        <source>Tax no. %1</source>
        <translation>Steuernr. %1</translation>
    </message>
    <message>
        <source>INVOICE</source>
        <translation>RECHNUNG</translation>
    </message>
    <message>
        <source>INVOICE NO.</source>
        <translation>NUMMER</translation>
    </message>
    <message>
        <source>DATE</source>
        <translation>DATUM</translation>
    </message>
    <message>
        <source>TERMS</source>
        <translation>ZAHLBAR</translation>
    </message>
    <message>
        <source>DUE DATE</source>
        <translation>FÄLLIG AM</translation>
    </message>
    <message>
        <source>BILL TO</source>
        <translation>RECHNUNGSEMPFÄNGER</translation>
    </message>
    <message>
        <source>PROJECT</source>
        <translation>PROJEKT</translation>
    </message>
    <message>
        <source>START DATE</source>
        <translation>BEGINN</translation>
    </message>
    <message>
        <source>END DATE</source>
        <translation>ENDE</translation>
    </message>
    <message>
        <source>APPROVED BY</source>
        <translation>FREIGABE</translation>
    </message>
    <message>
        <source>CHECK NO.</source>
        <translation>SCHECKNR.</translation>
    </message>
    <message>
        <source>Invoice %1 (continued)</source>
        <translation>Rechnung %1 (Fortsetzung)</translation>
    </message>
    <message>
        <source>%1 = %2 h</source>
        <translation>%1 = %2 h</translation>
    </message>
    <message>
        <source>Sub-total %1</source>
        <translation>Zwischensumme %1</translation>
    </message>
    <message>
        <source>TOTAL DUE</source>
        <translation>ZU ZAHLEN</translation>
    </message>
    <message>
        <source>Page %1 of %2</source>
        <translation>Seite %1 von %2</translation>
    </message>
    <message>
        <source>No image</source>
        <translation>Kein Bild</translation>
    </message>
    <message>
        <source>Not an image Billable can read</source>
        <translation>Kein Bild, das Billable lesen kann</translation>
    </message>
    <message>
        <source>Print Invoice</source>
        <translation>Rechnung drucken</translation>
    </message>
</context>
<context>
    <name>QtAlerts</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>QtPrinting</name>
    <message>
        <source>The PDF document could not be made.</source>
        <translation>Das PDF-Dokument konnte nicht erstellt werden.</translation>
    </message>
    <message>
        <source>This view cannot be printed.</source>
        <translation>Diese Ansicht kann nicht gedruckt werden.</translation>
    </message>
    <message>
        <source>The printer could not be started. Check that it is connected and on.</source>
        <translation>Der Drucker konnte nicht gestartet werden. Prüfen Sie, ob er angeschlossen und eingeschaltet ist.</translation>
    </message>
    <message>
        <source>This view cannot be saved as a PDF.</source>
        <translation>Diese Ansicht kann nicht als PDF gespeichert werden.</translation>
    </message>
</context>
<context>
    <name>ReportsWindow</name>
    <message>
        <source>Week of %1</source>
        <translation>Woche ab %1</translation>
    </message>
</context>
<context>
    <name>billable::CellEditorDelegate</name>
    <message>
        <source>%1 not changed</source>
        <translation>%1 nicht geändert</translation>
    </message>
    <message>
        <source>Not taken</source>
        <translation>Nicht übernommen</translation>
    </message>
</context>
<context>
    <name>billable::ClientPickerDelegate</name>
    <message>
        <source>Client</source>
        <translation>Kunde</translation>
    </message>
</context>
<context>
    <name>billable::EmptyTableHint</name>
    <message>
        <source>No rows match the search or the period.</source>
        <translation>Keine Zeile passt zur Suche oder zum Zeitraum.</translation>
    </message>
</context>
<context>
    <name>billable::FindBar</name>
    <message>
        <source>Search project, client, notes or date (Ctrl+F)</source>
        <translation>Projekt, Kunde, Notizen oder Datum suchen (Strg+F)</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>All dates</source>
        <translation>Alle Tage</translation>
    </message>
    <message>
        <source>This week</source>
        <translation>Diese Woche</translation>
    </message>
    <message>
        <source>Last week</source>
        <translation>Letzte Woche</translation>
    </message>
    <message>
        <source>This month</source>
        <translation>Dieser Monat</translation>
    </message>
    <message>
        <source>Last month</source>
        <translation>Letzter Monat</translation>
    </message>
    <message>
        <source>This year</source>
        <translation>Dieses Jahr</translation>
    </message>
    <message>
        <source>Chosen days</source>
        <translation>Gewählte Tage</translation>
    </message>
    <message>
        <source>Period</source>
        <translation>Zeitraum</translation>
    </message>
    <message>
        <source>From</source>
        <translation>Von</translation>
    </message>
    <message>
        <source>To</source>
        <translation>Bis</translation>
    </message>
    <message>
        <source>&amp;Find:</source>
        <translation>&amp;Suchen:</translation>
    </message>
    <message>
        <source>%1 of %2 shown</source>
        <translation>%1 von %2 angezeigt</translation>
    </message>
</context>
<context>
    <name>billable::ImportDialog</name>
    <message>
        <source>Line %1: %2</source>
        <translation>Zeile %1: %2</translation>
    </message>
    <message>
        <source>Import Sessions from “%1”</source>
        <translation>Sitzungen aus „%1“ importieren</translation>
    </message>
    <message>
        <source>Import Sessions</source>
        <translation>Sitzungen importieren</translation>
    </message>
    <message>
        <source>A table of sessions (CSV). Choose the column that holds each field; the known ones are chosen already.</source>
        <translation>Eine Tabelle von Sitzungen (CSV). Wählen Sie für jedes Feld die Spalte, die es enthält; die bekannten sind schon gewählt.</translation>
    </message>
    <message>
        <source>A Timewarrior export. The first tag of each interval is its project, the annotation its notes.</source>
        <translation>Ein Timewarrior-Export. Der erste Tag jedes Intervalls ist sein Projekt, die Anmerkung seine Notizen.</translation>
    </message>
    <message>
        <source>Columns</source>
        <translation>Spalten</translation>
    </message>
    <message>
        <source>First sessions as they will be read:</source>
        <translation>Die ersten Sitzungen, wie sie gelesen werden:</translation>
    </message>
    <message>
        <source>Preview of the sessions</source>
        <translation>Vorschau der Sitzungen</translation>
    </message>
    <message>
        <source>Line</source>
        <translation>Zeile</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Datum</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Beginn</translation>
    </message>
    <message>
        <source>End</source>
        <translation>Ende</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>Dauer</translation>
    </message>
    <message>
        <source>Project</source>
        <translation>Projekt</translation>
    </message>
    <message>
        <source>Client</source>
        <translation>Kunde</translation>
    </message>
    <message>
        <source>Notes</source>
        <translation>Notizen</translation>
    </message>
    <message>
        <source>What the import will do</source>
        <translation>Was der Import tun wird</translation>
    </message>
    <message>
        <source>Rows that cannot be read (they are left out):</source>
        <translation>Zeilen, die nicht lesbar sind (sie werden ausgelassen):</translation>
    </message>
    <message>
        <source>Rows that cannot be read</source>
        <translation>Zeilen, die nicht lesbar sind</translation>
    </message>
    <message>
        <source>&amp;Import</source>
        <translation>&amp;Importieren</translation>
    </message>
    <message>
        <source>Import</source>
        <translation>Importieren</translation>
    </message>
    <message>
        <source>%1 column</source>
        <translation>Spalte für %1</translation>
    </message>
    <message>
        <source>(none)</source>
        <translation>(keine)</translation>
    </message>
    <message>
        <source>Column %1</source>
        <translation>Spalte %1</translation>
    </message>
    <message>
        <source>&amp;%1:</source>
        <translation>&amp;%1:</translation>
    </message>
    <message>
        <source>Order of day and month</source>
        <translation>Reihenfolge von Tag und Monat</translation>
    </message>
    <message>
        <source>Month first (03/31/2024)</source>
        <translation>Monat zuerst (03/31/2024)</translation>
    </message>
    <message>
        <source>Day first (31/03/2024)</source>
        <translation>Tag zuerst (31/03/2024)</translation>
    </message>
    <message>
        <source>Dates &amp;written:</source>
        <translation>Datumsangaben &amp;geschrieben:</translation>
    </message>
    <message>
        <source>Comparing with the sessions already there…</source>
        <translation>Abgleich mit den vorhandenen Sitzungen…</translation>
    </message>
    <message>
        <source>Sessions to add: %1</source>
        <translation>Hinzuzufügende Sitzungen: %1</translation>
    </message>
    <message>
        <source>New clients: %1</source>
        <translation>Neue Kunden: %1</translation>
    </message>
    <message>
        <source>New projects: %1</source>
        <translation>Neue Projekte: %1</translation>
    </message>
    <message>
        <source>Skipped as already there: %1</source>
        <translation>Übersprungen, weil schon vorhanden: %1</translation>
    </message>
    <message>
        <source>Rows that cannot be read: %1</source>
        <translation>Nicht lesbare Zeilen: %1</translation>
    </message>
    <message>
        <source>The file is not UTF-8 text: it was read as Latin-1 (ISO 8859-1).</source>
        <translation>Die Datei ist kein UTF-8-Text: Sie wurde als Latin-1 (ISO 8859-1) gelesen.</translation>
    </message>
    <message>
        <source>Importing sessions…</source>
        <translation>Sitzungen werden importiert…</translation>
    </message>
</context>
<context>
    <name>billable::InvoiceBox</name>
    <message>
        <source>Invoice page</source>
        <translation>Rechnungsseite</translation>
    </message>
    <message>
        <source>Invoice %1</source>
        <translation>Rechnung %1</translation>
    </message>
</context>
<context>
    <name>billable::MainWindow</name>
    <message>
        <source>No clients yet. Press Add Client (Ctrl+N), then type into the new row&apos;s cells.</source>
        <translation>Noch keine Kunden. Drücken Sie „Kunde hinzufügen“ (Strg+N) und tippen Sie dann in die Zellen der neuen Zeile.</translation>
    </message>
    <message>
        <source>No projects yet. Select a client on the Clients tab, then press Add Project (Ctrl+Shift+N).</source>
        <translation>Noch keine Projekte. Wählen Sie auf dem Reiter „Kunden“ einen Kunden aus und drücken Sie dann „Projekt hinzufügen“ (Strg+Umschalt+N).</translation>
    </message>
    <message>
        <source>No sessions in this run. Select a project on the Projects tab and press Add Session (Ctrl+T), or start a Quick Timer (Ctrl+Shift+T).</source>
        <translation>Keine Sitzungen in diesem Programmlauf. Wählen Sie auf dem Reiter „Projekte“ ein Projekt aus und drücken Sie „Sitzung hinzufügen“ (Strg+T), oder starten Sie einen Schnell-Timer (Strg+Umschalt+T).</translation>
    </message>
    <message>
        <source>No stored sessions yet. Sessions you add are kept here.</source>
        <translation>Noch keine gespeicherten Sitzungen. Sitzungen, die Sie hinzufügen, werden hier aufbewahrt.</translation>
    </message>
    <message>
        <source>No invoices yet. Select a project on the Projects tab, then press Add Invoice (Ctrl+I).</source>
        <translation>Noch keine Rechnungen. Wählen Sie auf dem Reiter „Projekte“ ein Projekt aus und drücken Sie dann „Rechnung hinzufügen“ (Strg+I).</translation>
    </message>
    <message>
        <source>About Billable</source>
        <translation>Über Billable</translation>
    </message>
    <message>
        <source>&lt;b&gt;Billable&lt;/b&gt;&lt;p&gt;Tracks the time you work for your clients and bills it.&lt;/p&gt;&lt;p&gt;Press F1 for help.&lt;/p&gt;</source>
        <translation>&lt;b&gt;Billable&lt;/b&gt;&lt;p&gt;Erfasst die Zeit, die Sie für Ihre Kunden arbeiten, und stellt sie in Rechnung.&lt;/p&gt;&lt;p&gt;Drücken Sie F1 für die Hilfe.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Rückgängig</translation>
    </message>
    <message>
        <source>&amp;Undo %1</source>
        <translation>&amp;Rückgängig: %1</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>&amp;Wiederholen</translation>
    </message>
    <message>
        <source>&amp;Redo %1</source>
        <translation>&amp;Wiederholen: %1</translation>
    </message>
</context>
<context>
    <name>billable::ReportsWindow</name>
    <message>
        <source>Reports</source>
        <translation>Auswertungen</translation>
    </message>
    <message>
        <source>This week</source>
        <translation>Diese Woche</translation>
    </message>
    <message>
        <source>Last week</source>
        <translation>Letzte Woche</translation>
    </message>
    <message>
        <source>This month</source>
        <translation>Dieser Monat</translation>
    </message>
    <message>
        <source>Last month</source>
        <translation>Letzter Monat</translation>
    </message>
    <message>
        <source>This quarter</source>
        <translation>Dieses Quartal</translation>
    </message>
    <message>
        <source>This year</source>
        <translation>Dieses Jahr</translation>
    </message>
    <message>
        <source>Chosen days</source>
        <translation>Gewählte Tage</translation>
    </message>
    <message>
        <source>Period</source>
        <translation>Zeitraum</translation>
    </message>
    <message>
        <source>Client</source>
        <translation>Kunde</translation>
    </message>
    <message>
        <source>Project</source>
        <translation>Projekt</translation>
    </message>
    <message>
        <source>Week</source>
        <translation>Woche</translation>
    </message>
    <message>
        <source>Month</source>
        <translation>Monat</translation>
    </message>
    <message>
        <source>Group by</source>
        <translation>Gruppieren nach</translation>
    </message>
    <message>
        <source>From</source>
        <translation>Von</translation>
    </message>
    <message>
        <source>To</source>
        <translation>Bis</translation>
    </message>
    <message>
        <source>&amp;Period:</source>
        <translation>&amp;Zeitraum:</translation>
    </message>
    <message>
        <source>to</source>
        <translation>bis</translation>
    </message>
    <message>
        <source>&amp;From:</source>
        <translation>&amp;Von:</translation>
    </message>
    <message>
        <source>&amp;Group by:</source>
        <translation>&amp;Gruppieren nach:</translation>
    </message>
    <message>
        <source>Report table</source>
        <translation>Tabelle der Auswertung</translation>
    </message>
    <message>
        <source>Group</source>
        <translation>Gruppe</translation>
    </message>
    <message>
        <source>Hours</source>
        <translation>Stunden</translation>
    </message>
    <message>
        <source>Amount</source>
        <translation>Betrag</translation>
    </message>
    <message>
        <source>Report chart</source>
        <translation>Diagramm der Auswertung</translation>
    </message>
    <message>
        <source>Export &amp;CSV…</source>
        <translation>&amp;CSV exportieren…</translation>
    </message>
    <message>
        <source>Save Chart as &amp;PNG…</source>
        <translation>Diagramm als &amp;PNG speichern…</translation>
    </message>
    <message>
        <source>No time was recorded on these days.</source>
        <translation>An diesen Tagen wurde keine Zeit erfasst.</translation>
    </message>
    <message numerus="yes">
        <source>%n group(s), %1 hours in all.</source>
        <translation>
            <numerusform>%n Gruppe, insgesamt %1 Stunden.</numerusform>
            <numerusform>%n Gruppen, insgesamt %1 Stunden.</numerusform>
        </translation>
    </message>
    <message>
        <source>Total</source>
        <translation>Summe</translation>
    </message>
    <message>
        <source>The chart could not be drawn.</source>
        <translation>Das Diagramm konnte nicht gezeichnet werden.</translation>
    </message>
    <message>
        <source>Export Report</source>
        <translation>Auswertung exportieren</translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation>CSV-Dateien (*.csv)</translation>
    </message>
    <message>
        <source>The report was not exported</source>
        <translation>Die Auswertung wurde nicht exportiert</translation>
    </message>
    <message>
        <source>Save Chart</source>
        <translation>Diagramm speichern</translation>
    </message>
    <message>
        <source>PNG images (*.png)</source>
        <translation>PNG-Bilder (*.png)</translation>
    </message>
    <message>
        <source>The chart was not saved</source>
        <translation>Das Diagramm wurde nicht gespeichert</translation>
    </message>
    <message>
        <source>Hours by client</source>
        <translation>Stunden nach Kunde</translation>
    </message>
    <message>
        <source>Hours by project</source>
        <translation>Stunden nach Projekt</translation>
    </message>
    <message>
        <source>Hours by week</source>
        <translation>Stunden nach Woche</translation>
    </message>
    <message>
        <source>Hours by month</source>
        <translation>Stunden nach Monat</translation>
    </message>
    <message>
        <source>Unbilled time by client</source>
        <translation>Nicht abgerechnete Zeit nach Kunde</translation>
    </message>
    <message>
        <source>Invoices by state</source>
        <translation>Rechnungen nach Status</translation>
    </message>
    <message>
        <source>State</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Invoices</source>
        <translation>Rechnungen</translation>
    </message>
    <message>
        <source>Total due</source>
        <translation>Zu zahlen</translation>
    </message>
    <message>
        <source>Unbilled time, whenever worked</source>
        <translation>Nicht abgerechnete Zeit, gleich wann gearbeitet</translation>
    </message>
    <message>
        <source>Invoices dated in these days, by state</source>
        <translation>Rechnungen dieser Tage, nach Status</translation>
    </message>
    <message>
        <source>Draft</source>
        <translation>Entwurf</translation>
    </message>
    <message>
        <source>Issued</source>
        <translation>Gestellt</translation>
    </message>
    <message>
        <source>Overdue</source>
        <translation>Überfällig</translation>
    </message>
    <message>
        <source>Paid</source>
        <translation>Bezahlt</translation>
    </message>
</context>
<context>
    <name>billable::SessionStatus</name>
    <message>
        <source>Running sessions</source>
        <translation>Laufende Sitzungen</translation>
    </message>
    <message>
        <source>Since %2 (%3): %1</source>
        <translation>Seit %2 (%3): %1</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Running: %1</source>
        <translation>Läuft: %1</translation>
    </message>
    <message>
        <source>Stop %1</source>
        <translation>%1 beenden</translation>
    </message>
    <message>
        <source>Stop timing %1 now</source>
        <translation>Die Zeitmessung von %1 jetzt beenden</translation>
    </message>
    <message>
        <source>and %1 more running (see All Sessions)</source>
        <translation>und %1 weitere laufen (siehe „Alle Sitzungen“)</translation>
    </message>
</context>
<context>
    <name>billable::TableAdapter</name>
    <message>
        <source>Running, %1</source>
        <translation>Läuft, %1</translation>
    </message>
    <message>
        <source>Finished, %1</source>
        <translation>Beendet, %1</translation>
    </message>
    <message>
        <source>Not started</source>
        <translation>Nicht begonnen</translation>
    </message>
    <message>
        <source>This session has no date to put the time on: set its date first.</source>
        <translation>Diese Sitzung hat kein Datum, auf das die Zeit gesetzt werden kann: Setzen Sie zuerst ihr Datum.</translation>
    </message>
</context>
<context>
    <name>cellformat</name>
    <message>
        <source> +1 day</source>
        <translation> +1 Tag</translation>
    </message>
    <message>
        <source>, the next day</source>
        <translation>, am nächsten Tag</translation>
    </message>
    <message>
        <source> (before start)</source>
        <translation> (vor Beginn)</translation>
    </message>
    <message>
        <source>, before the start</source>
        <translation>, vor dem Beginn</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Billable is already running.</source>
        <translation>Billable läuft bereits.</translation>
    </message>
</context>
</TS>
