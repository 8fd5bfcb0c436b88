#!/usr/bin/env python3
"""Data files against Python's plistlib, an implementation of property lists independent of ours.

- plistlib reads the files our archiver writes and finds the keyed-archive layout;
- files plistlib writes in that layout, binary and XML, load in our code with every field intact;
- our files, read and rewritten by plistlib (keys re-sorted), load to the same records.

- billable-data, the read-only tool, dumps and totals such files and never writes anything;
- its export matches an independent rendering of the export format, and its CSV reads back
  field for field with Python's csv module;
- invoices added by the controller over such files, and the amounts of invoices written by
  plistlib, agree with an independent computation; billable-data renders an invoice as a PDF.

Usage: plistlib_interop_test.py PATH/TO/storage_interop_tool PATH/TO/billable-data
       PATH/TO/invoice_interop_tool   (TZ=UTC)
"""
import codecs
import csv
import decimal
import io
import json
import math
import os
import datetime
import plistlib
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest

UID = plistlib.UID
TOOL = None
DATA_TOOL = None
INVOICE_TOOL = None

KEYS = {
    "Client": ["company", "contactName", "email", "streetAddress", "city", "country", "state",
               "postalCode", "phoneNumber", "clientID"],
    "Project": ["projectName", "clientName", "startDate", "endDate", "totalTime", "projectID", "clientID"],
    "Session": ["projectName", "clientName", "sessionDate", "startTime", "endTime", "txtNotes",
                "projectIDref", "sessionID"],
    "Invoice": ["invoiceNumber", "projectName", "clientName", "startDate", "endDate", "invoiceDate",
                "totalTime", "projectID", "clientID", "checkNumber", "approvalName", "invoiceTerms",
                "invoiceNotes", "invoiceMaterials", "materialsTotal", "invoiceDeposit", "totalDue",
                "invoiceRate"],
    "Profile": ["profileName", "profileAddress", "profileCity", "profileState", "profileZip",
                "profilePhone", "profileEmail", "profileContact"],
}
FILES = {  # file name: (root key, record class)
    "clients.hvd": ("clients", "Client"),
    "projects.hvd": ("projects", "Project"),
    "sessions.hvd": ("sessions", "Session"),
    "invoices.hvd": ("invoices", "Invoice"),
    "profiles.hvd": ("profile", "Profile"),
}
DATE_KEYS = {"startDate", "endDate", "sessionDate", "startTime", "endTime", "invoiceDate"}
DAY = 787104000.0  # 2025-12-11 00:00:00 UTC


def tool(command, folder):
    return subprocess.run([TOOL, command, folder], capture_output=True, text=True, check=False)


def data_tool(*args):
    return subprocess.run([DATA_TOOL, *args], capture_output=True, text=True, check=False)


def dump(folder):
    result = data_tool("dump", "--json", folder)
    if result.returncode != 0:
        raise AssertionError("dump failed: " + result.stderr)
    return json.loads(result.stdout)


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def load(path):
    with open(path, "rb") as f:
        return plistlib.load(f)


def class_chain(objects, obj):
    cls = objects[obj["$class"].data]
    assert cls["$classname"] == cls["$classes"][0]
    return cls["$classes"]


def decode(objects, value):
    """A record field as our dump shows it: text, seconds since 2001, or None."""
    assert isinstance(value, UID), value
    entry = objects[value.data]
    if value.data == 0:
        return None
    if isinstance(entry, dict):
        return entry["NS.time"]
    return entry


def build_archive(root_key, class_name, records, *, shared_texts=True):
    """Our layout, as another archiver would put it together: texts and dates written once
    each (or once per use), absent values as UID 0, a missing key simply left out."""
    objects = ["$null", None, root_key, None]
    texts = {}

    def add(obj):
        objects.append(obj)
        return UID(len(objects) - 1)

    def text(value):
        if shared_texts and value in texts:
            return texts[value]
        texts[value] = add(value)
        return texts[value]

    date_class = add({"$classes": ["NSDate", "NSObject"], "$classname": "NSDate"})
    record_class = add({"$classes": [class_name, "NSObject"], "$classname": class_name})
    refs = []
    for fields in records:
        record = {}
        for key, value in fields.items():
            if value is None:
                record[key] = UID(0)
            elif key in DATE_KEYS:
                record[key] = add({"NS.time": value, "$class": date_class})
            else:
                record[key] = text(value)
        record["$class"] = record_class
        refs.append(add(record))
    objects[3] = {"NS.objects": refs,
                  "$class": add({"$classes": ["NSMutableArray", "NSArray", "NSObject"],
                                 "$classname": "NSMutableArray"})}
    objects[1] = {"NS.keys": [UID(2)], "NS.objects": [UID(3)],
                  "$class": add({"$classes": ["NSMutableDictionary", "NSDictionary", "NSObject"],
                                 "$classname": "NSMutableDictionary"})}
    return {"$version": 100000, "$archiver": "NSKeyedArchiver", "$top": {"root": UID(1)},
            "$objects": objects}


def as_xml_tree(value):
    """plistlib writes no UIDs in XML; archivers write them as {"CF$UID": n}."""
    if isinstance(value, UID):
        return {"CF$UID": value.data}
    if isinstance(value, dict):
        return {k: as_xml_tree(v) for k, v in value.items()}
    if isinstance(value, list):
        return [as_xml_tree(v) for v in value]
    return value


class OurFilesReadByPlistlib(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        result = tool("write", cls.tmp.name)
        assert result.returncode == 0, result.stderr
        cls.archives = {name: load(os.path.join(cls.tmp.name, name)) for name in FILES}

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def records(self, name):
        objects = self.archives[name]["$objects"]
        root = objects[1]
        lst = objects[root["NS.objects"][0].data]
        return objects, [objects[ref.data] for ref in lst["NS.objects"]]

    def test_every_file_has_the_keyed_archive_layout(self):
        for name, (root_key, class_name) in FILES.items():
            with self.subTest(file=name):
                with open(os.path.join(self.tmp.name, name), "rb") as f:
                    self.assertEqual(f.read(8), b"bplist00")
                archive = self.archives[name]
                self.assertEqual(archive["$archiver"], "NSKeyedArchiver")
                self.assertEqual(archive["$version"], 100000)
                self.assertEqual(archive["$top"], {"root": UID(1)})
                objects = archive["$objects"]
                self.assertEqual(objects[0], "$null")
                root = objects[1]
                self.assertEqual(class_chain(objects, root), ["NSMutableDictionary", "NSDictionary", "NSObject"])
                self.assertEqual([objects[k.data] for k in root["NS.keys"]], [root_key])
                lst = objects[root["NS.objects"][0].data]
                self.assertEqual(class_chain(objects, lst), ["NSMutableArray", "NSArray", "NSObject"])
                _, records = self.records(name)
                self.assertTrue(records)
                for record in records:
                    self.assertEqual(list(record), KEYS[class_name] + ["$class"])
                    self.assertEqual(class_chain(objects, record), [class_name, "NSObject"])
                    for key in KEYS[class_name]:
                        entry = objects[record[key].data]
                        if key in DATE_KEYS and record[key].data != 0:
                            self.assertEqual(class_chain(objects, entry), ["NSDate", "NSObject"])
                            self.assertIsInstance(entry["NS.time"], float)

    def test_values_absent_fields_and_shared_texts(self):
        objects, sessions = self.records("sessions.hvd")
        first = {k: decode(objects, sessions[0][k]) for k in KEYS["Session"]}
        self.assertEqual(first, {
            "projectName": "Website relaunch", "clientName": "Société Générale",
            "sessionDate": DAY, "startTime": DAY + 32400.25, "endTime": DAY + 40530.75,
            "txtNotes": "Wireframes \U0001F4D0, \"quotes\" and a\nsecond line",
            "projectIDref": "846930886", "sessionID": "1681692777"})
        second = sessions[1]
        for key in ("startTime", "endTime", "txtNotes", "projectIDref", "sessionID"):
            self.assertEqual(second[key], UID(0), key)  # absent is UID 0
        self.assertEqual(decode(objects, second["clientName"]), "")  # empty is not absent
        self.assertEqual(second["projectName"], sessions[0]["projectName"])  # one shared entry

        objects, clients = self.records("clients.hvd")
        self.assertEqual(clients[1]["email"], UID(0))
        self.assertEqual(decode(objects, clients[1]["city"]), "")

        objects, invoices = self.records("invoices.hvd")
        money = {k: decode(objects, invoices[0][k])
                 for k in ("materialsTotal", "invoiceDeposit", "totalDue", "invoiceRate")}
        self.assertEqual(money, {"materialsTotal": "20.50", "invoiceDeposit": "50.00",
                                 "totalDue": "112.92", "invoiceRate": "50.00"})

    def test_files_rewritten_by_plistlib_load_to_the_same_records(self):
        original = dump(self.tmp.name)
        for fmt in (plistlib.FMT_BINARY, plistlib.FMT_XML):
            with self.subTest(fmt=fmt), tempfile.TemporaryDirectory() as other:
                for name, archive in self.archives.items():
                    tree = as_xml_tree(archive) if fmt == plistlib.FMT_XML else archive
                    with open(os.path.join(other, name), "wb") as f:
                        plistlib.dump(tree, f, fmt=fmt)  # keys sorted: the order must not matter
                self.assertEqual(dump(other), original)


SESSIONS = [
    {"projectName": "Website relaunch", "clientName": "Société Générale", "sessionDate": DAY,
     "startTime": DAY + 82800.0, "endTime": DAY + 90000.0, "txtNotes": "Late night – fixed 😀",
     "projectIDref": "846930886", "sessionID": "1681692777"},
    {"projectName": "Website relaunch", "clientName": None, "sessionDate": DAY + 86400,
     "startTime": None, "endTime": None, "txtNotes": "", "projectIDref": "846930886"},  # no sessionID
]
CLIENTS = [
    dict(zip(KEYS["Client"], ["Ünïcødé GmbH", "Jo", "jo@example.org", "1 Main St", "Köln", "DE", "NRW",
                              "50667", "+49 221 0", "1804289383"])),
    {"company": "Empty fields", "contactName": "", "email": None},
]
PROJECTS = [
    {"projectName": "Website relaunch", "clientName": "Ünïcødé GmbH", "startDate": DAY,
     "endDate": DAY + 86400 * 30, "totalTime": "2:15:30", "projectID": "846930886", "clientID": "1804289383"},
]
INVOICES = [
    {"invoiceNumber": "7", "projectName": "Website relaunch", "clientName": "Ünïcødé GmbH",
     "startDate": DAY, "endDate": DAY + 86400 * 30, "invoiceDate": DAY + 86400 * 31,
     "totalTime": "2:15:30", "projectID": "846930886", "clientID": "1804289383", "checkNumber": "-",
     "approvalName": "-", "invoiceTerms": "Net 15", "invoiceNotes": "line one\nline two",
     "invoiceMaterials": "None", "materialsTotal": "20.50", "invoiceDeposit": "50.00",
     "totalDue": "999.99", "invoiceRate": "50.00"},
]
PROFILES = [dict(zip(KEYS["Profile"], ["Ana Müller", "Rua 1", "Lisboa", "", "1000-001", "+351", "a@b.pt", None]))]


class PlistlibFilesLoad(unittest.TestCase):
    def write_all(self, folder, fmt, shared_texts):
        for name, records in (("clients.hvd", CLIENTS), ("projects.hvd", PROJECTS),
                              ("sessions.hvd", SESSIONS), ("invoices.hvd", INVOICES),
                              ("profiles.hvd", PROFILES)):
            root_key, class_name = FILES[name]
            archive = build_archive(root_key, class_name, records, shared_texts=shared_texts)
            if fmt == plistlib.FMT_XML:
                archive = as_xml_tree(archive)
            with open(os.path.join(folder, name), "wb") as f:
                plistlib.dump(archive, f, fmt=fmt, sort_keys=False)

    def check_records(self, loaded, expected, keys):
        self.assertEqual(len(loaded), len(expected))
        for got, want in zip(loaded, expected):
            for key in keys:
                self.assertEqual(got[key], want.get(key), key)

    def test_binary_and_xml_files_load_with_every_field(self):
        for fmt in (plistlib.FMT_BINARY, plistlib.FMT_XML):
            for shared in (True, False):
                with self.subTest(fmt=fmt, shared=shared), tempfile.TemporaryDirectory() as folder:
                    self.write_all(folder, fmt, shared)
                    data = dump(folder)
                    self.check_records(data["clients"], CLIENTS, KEYS["Client"])
                    self.check_records(data["projects"], PROJECTS, KEYS["Project"])
                    self.check_records(data["sessions"], SESSIONS, KEYS["Session"])
                    self.check_records(data["profile"], PROFILES, KEYS["Profile"])
                    invoice = data["invoices"][0]
                    for key in KEYS["Invoice"][:14]:
                        self.assertEqual(invoice[key], INVOICES[0][key], key)
                    # The amounts come back from their texts; the total due is recomputed from
                    # the rate and the duration (50 for 2:15:30), not taken from the file.
                    self.assertEqual(invoice["SmaterialsTotal"], "20.50")
                    self.assertEqual(invoice["SinvoiceDeposit"], "50.00")
                    self.assertEqual(invoice["SinvoiceRate"], "50.00")
                    self.assertEqual(invoice["StotalDue"], "112.92")
                    self.assertEqual(invoice["SgrandTotal"], "83.42")
                    self.assertAlmostEqual(invoice["materialsTotal"], 20.5)
                    self.assertAlmostEqual(invoice["invoiceRate"], 50.0)

    def test_amounts_stored_as_numbers_load_like_their_texts(self):
        numbers = [dict(INVOICES[0], materialsTotal=20.5, invoiceDeposit=50, totalDue=999.99,
                        invoiceRate=33.33)]
        for fmt in (plistlib.FMT_BINARY, plistlib.FMT_XML):
            with self.subTest(fmt=fmt), tempfile.TemporaryDirectory() as folder:
                archive = build_archive("invoices", "Invoice", numbers)
                if fmt == plistlib.FMT_XML:
                    archive = as_xml_tree(archive)
                with open(os.path.join(folder, "invoices.hvd"), "wb") as f:
                    plistlib.dump(archive, f, fmt=fmt, sort_keys=False)
                invoice = dump(folder)["invoices"][0]
                self.assertEqual(invoice["SmaterialsTotal"], "20.50")
                self.assertEqual(invoice["SinvoiceDeposit"], "50.00")
                self.assertEqual(invoice["SinvoiceRate"], "33.33")
                # 33.33 in single precision for 2:15:30, in single-precision steps.
                self.assertEqual(invoice["StotalDue"], "75.27")

    def test_a_file_that_is_not_a_keyed_archive_is_unreadable(self):
        with tempfile.TemporaryDirectory() as folder:
            self.write_all(folder, plistlib.FMT_BINARY, True)
            with open(os.path.join(folder, "projects.hvd"), "wb") as f:
                plistlib.dump({"projects": ["not", "archived"]}, f, fmt=plistlib.FMT_BINARY)
            before = sorted(os.listdir(folder))
            result = data_tool("dump", "--json", folder)
            self.assertEqual(sorted(os.listdir(folder)), before)  # nothing copied aside or written
            self.assertEqual(result.returncode, 1)
            self.assertIn("projects.hvd", result.stderr)
            data = json.loads(result.stdout)
            self.assertIsNone(data["projects"])
            self.assertEqual(len(data["sessions"]), 2)

    def test_a_damaged_root_key_is_unreadable_not_an_empty_list(self):
        with tempfile.TemporaryDirectory() as folder:
            self.write_all(folder, plistlib.FMT_BINARY, True)
            archive = build_archive("sessionr", "Session", SESSIONS)
            with open(os.path.join(folder, "sessions.hvd"), "wb") as f:
                plistlib.dump(archive, f, fmt=plistlib.FMT_BINARY, sort_keys=False)
            result = data_tool("dump", "--json", folder)
            self.assertEqual(result.returncode, 1)
            self.assertIn("sessions.hvd", result.stderr)
            self.assertIsNone(json.loads(result.stdout)["sessions"])

    def test_a_reference_one_past_the_last_object_is_refused(self):
        """A value referring to the entry just past the end of "$objects" is refused with the
        reader's message, never read from whatever bytes follow the list of objects. Lists of
        several lengths and fields of both kinds, since what follows depends on the layout."""
        for count in range(1, 16):
            for key in ("projectName", "txtNotes", "sessionDate"):
                with self.subTest(sessions=count, key=key), \
                        tempfile.TemporaryDirectory() as folder:
                    records = [dict(SESSIONS[0], sessionID=str(n)) for n in range(count)]
                    archive = build_archive("sessions", "Session", records)
                    objects = archive["$objects"]
                    last = objects[objects[3]["NS.objects"][-1].data]
                    last[key] = UID(len(objects))
                    with open(os.path.join(folder, "sessions.hvd"), "wb") as f:
                        plistlib.dump(archive, f, fmt=plistlib.FMT_BINARY, sort_keys=False)
                    result = data_tool("dump", "--json", folder)
                    self.assertEqual(result.returncode, 1, result.stdout)
                    self.assertIn("refers to object %d, but the archive holds only %d objects"
                                  % (len(objects), len(objects)), result.stderr)


def resolved(objects, value, path):
    """A value of a keyed archive with every reference replaced by what it refers to, so that
    archives numbered differently compare equal: ("$object", ...) for an object, ("$back", n) for
    a reference to the object n levels up (a circle), None for the null reference. Dictionaries
    compare whatever their key order."""
    if isinstance(value, UID):
        if value.data == 0:
            return None
        if value.data in path:
            return ("$back", len(path) - path.index(value.data))
        return ("$object", resolved(objects, objects[value.data], path + (value.data,)))
    if isinstance(value, dict):
        return {k: resolved(objects, v, path) for k, v in value.items()}
    if isinstance(value, list):
        return [resolved(objects, v, path) for v in value]
    return value


NEWER_KEYS = ["newerNote", "newerCount", "newerHuge", "newerRatio", "newerFlag", "newerStamp",
              "newerBlob", "newerNothing", "newerDue", "newerTags", "newerRates", "newerAttachment",
              "newerShared"]


def add_newer_keys(archive):
    """What a newer version of the program adds to every record of a file, each kind of archived
    value once: texts, numbers, a boolean, dates, data, lists, dictionaries, objects of a class of
    their own (one of them in a circle), the null reference and an object shared by every record.
    Returns the archive."""
    objects = archive["$objects"]

    def add(obj):
        objects.append(obj)
        return UID(len(objects) - 1)

    def cls(*chain):
        return add({"$classes": list(chain) + ["NSObject"], "$classname": chain[0]})

    shared = add({"NS.string": "shared by all", "$class": cls("NSMutableString", "NSString")})
    root = objects[archive["$top"]["root"].data]
    lst = objects[root["NS.objects"][0].data]
    for n, ref in enumerate(lst["NS.objects"]):
        record = objects[ref.data]
        cls_ref = record.pop("$class")
        loop = add(None)
        objects[loop.data] = {"me": loop, "$class": cls("Loop")}
        record.update({
            "newerNote": add("Änderung %d – später" % n),
            "newerCount": n - 3,
            "newerHuge": 2 ** 64 - 1,
            "newerRatio": 0.1,
            "newerFlag": n % 2 == 0,
            "newerStamp": datetime.datetime(2026, 5, 17, 8, 30, 0),
            "newerBlob": bytes([0, 1, 254, 255]),
            "newerNothing": UID(0),
            "newerDue": add({"NS.time": 800000000.5, "$class": cls("NSDate")}),
            "newerTags": add({"NS.objects": [add("a"), UID(0), shared],
                              "$class": cls("NSMutableArray", "NSArray")}),
            "newerRates": add({"NS.keys": [add("hour")], "NS.objects": [add(95.5)],
                               "$class": cls("NSDictionary")}),
            "newerAttachment": add({"name": add("plan.pdf"), "pages": 12, "loop": loop,
                                    "data": add({"NS.data": b"%PDF-1.4",
                                                 "$class": cls("NSMutableData", "NSData")}),
                                    "$class": cls("Attachment", "Document")}),
            "newerShared": shared,
        })
        record["$class"] = cls_ref
    return archive


class NewerKeysSurviveOurSaves(unittest.TestCase):
    """A file of a newer version: records with keys this version does not know. Our tool and the
    controller read it and write it back; plistlib finds every key after the known ones with its
    value, and the data tool reads it."""

    RECORDS = (("clients.hvd", CLIENTS), ("projects.hvd", PROJECTS), ("sessions.hvd", SESSIONS),
               ("invoices.hvd", INVOICES), ("profiles.hvd", PROFILES))

    def write_newer(self, folder, fmt):
        originals = {}
        for name, records in self.RECORDS:
            root_key, class_name = FILES[name]
            archive = add_newer_keys(build_archive(root_key, class_name, records))
            originals[name] = archive_records(archive)
            tree = as_xml_tree(archive) if fmt == plistlib.FMT_XML else archive
            with open(os.path.join(folder, name), "wb") as f:
                plistlib.dump(tree, f, fmt=fmt, sort_keys=False)
        return originals

    def check_newer_keys(self, folder, originals, names):
        for name in names:
            class_name = FILES[name][1]
            objects, records = archive_records(load(os.path.join(folder, name)))
            old_objects, old_records = originals[name]
            self.assertGreaterEqual(len(records), len(old_records), name)
            for i, (record, old) in enumerate(zip(records, old_records)):
                with self.subTest(file=name, record=i):
                    self.assertEqual(list(record), KEYS[class_name] + NEWER_KEYS + ["$class"])
                    for key in NEWER_KEYS:
                        self.assertEqual(resolved(objects, record[key], ()),
                                         resolved(old_objects, old[key], ()), key)
                    # The object shared by every record is still one object.
                    self.assertEqual(record["newerShared"], records[0]["newerShared"])

    def test_our_tool_writes_every_newer_key_back(self):
        for fmt in (plistlib.FMT_BINARY, plistlib.FMT_XML):
            with self.subTest(fmt=fmt), tempfile.TemporaryDirectory() as folder:
                originals = self.write_newer(folder, fmt)
                before = dump(folder)
                result = tool("resave", folder)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.check_newer_keys(folder, originals, FILES)
                self.assertEqual(dump(folder), before)  # the known fields as they were
                # Read and written again: the same bytes.
                def read_all():
                    result = {}
                    for n in FILES:
                        with open(os.path.join(folder, n), "rb") as f:
                            result[n] = f.read()
                    return result
                saved = read_all()
                self.assertEqual(tool("resave", folder).returncode, 0)
                self.assertEqual(read_all(), saved)

    def test_the_data_tool_reads_such_files(self):
        with tempfile.TemporaryDirectory() as folder:
            self.write_newer(folder, plistlib.FMT_BINARY)
            data = dump(folder)
            self.assertEqual(data["clients"][0]["company"], CLIENTS[0]["company"])
            self.assertEqual(len(data["sessions"]), len(SESSIONS))
            self.assertEqual(data_tool("totals", "--json", folder).returncode, 0)

    def test_the_controller_saves_them_with_its_lists(self):
        with tempfile.TemporaryDirectory() as root:
            data = os.path.join(root, "data", "Deziriri_RIR")
            os.makedirs(data)
            os.makedirs(os.path.join(root, "config", "Deziriri_RIR"))
            originals = self.write_newer(data, plistlib.FMT_BINARY)
            written = {name: read_bytes(os.path.join(data, name)) for name in FILES}
            result = subprocess.run([INVOICE_TOOL, "add-invoice", root, "0"],
                                    capture_output=True, text=True, check=False)
            self.assertEqual(result.returncode, 0, result.stderr)
            _, invoices = archive_records(load(os.path.join(data, "invoices.hvd")))
            self.assertEqual(len(invoices), len(INVOICES) + 1)  # written by the controller
            # A file whose list did not change is left as it was read, every key in it; the
            # files the controller wrote hold the newer keys after its own.
            rewritten = [name for name in FILES
                         if read_bytes(os.path.join(data, name)) != written[name]]
            self.assertIn("invoices.hvd", rewritten)
            self.check_newer_keys(data, originals, rewritten)
            self.assertEqual(list(invoices[-1]), KEYS["Invoice"] + ["$class"])


def python_totals(projects, sessions):
    """Every project's total as computed independently: each session's whole seconds (end minus
    start, cut toward zero; nothing when either stamp is absent), summed per project identifier,
    written as hours:minutes:seconds with divisions that cut toward zero."""
    def cut(x):
        return int(x)  # int() truncates toward zero

    result = []
    for p in projects:
        total = 0
        for s in sessions:
            if s.get("projectIDref") is None or s.get("projectIDref") != p.get("projectID"):
                continue
            if s.get("startTime") is None or s.get("endTime") is None:
                continue
            total += cut(s["endTime"] - s["startTime"])
        hours = cut(total / 3600)
        minutes = cut((total - 3600 * hours) / 60)
        seconds = total - 3600 * hours - 60 * minutes
        result.append({"projectName": p.get("projectName"), "clientName": p.get("clientName"),
                       "projectID": p.get("projectID"),
                       "totalTime": "%d:%d:%d" % (hours, minutes, seconds), "seconds": total})
    return result


TOTALS_PROJECTS = [
    {"projectName": "Night shift", "clientName": "Ünïcødé GmbH", "startDate": DAY, "endDate": DAY,
     "totalTime": "0", "projectID": "123", "clientID": "1"},
    {"projectName": "Empty", "clientName": "Nobody", "startDate": DAY, "endDate": DAY,
     "totalTime": "0", "projectID": "456", "clientID": "2"},
    {"projectName": "Stamped the old way", "clientName": "Old", "startDate": DAY, "endDate": DAY,
     "totalTime": "9:9:9", "projectID": "789", "clientID": "3"},
    {"projectName": "No identifier", "clientName": "Nobody", "startDate": DAY, "endDate": DAY,
     "totalTime": "0", "clientID": "4"},
]
TOTALS_SESSIONS = [
    # 23:00:00 to 01:00:00 the next morning: two hours.
    {"projectName": "Night shift", "clientName": "x", "sessionDate": DAY,
     "startTime": DAY + 82800.0, "endTime": DAY + 90000.0, "txtNotes": "", "projectIDref": "123",
     "sessionID": "1"},
    # 59.9 seconds add 59; fractions are cut per session, before adding.
    {"projectName": "Night shift", "clientName": "x", "sessionDate": DAY,
     "startTime": DAY + 100.0, "endTime": DAY + 159.9, "txtNotes": "", "projectIDref": "123",
     "sessionID": "2"},
    # Started and never stopped: adds nothing.
    {"projectName": "Night shift", "clientName": "x", "sessionDate": DAY,
     "startTime": DAY + 1000.0, "txtNotes": "", "projectIDref": "123", "sessionID": "3"},
    # A quick-timer session not attached to a project counts nowhere.
    {"projectName": "Night shift", "clientName": "x", "sessionDate": DAY,
     "startTime": DAY, "endTime": DAY + 500.0, "txtNotes": ""},
    # Stamps stored as times of day on one fixed day keep their value: this one is negative.
    {"projectName": "Old", "clientName": "Old", "sessionDate": DAY,
     "startTime": -978220800.0 + 82800.0, "endTime": -978220800.0 + 3600.0 + 75.0,
     "txtNotes": "", "projectIDref": "789", "sessionID": "4"},
]


class DataToolTotals(unittest.TestCase):
    def write(self, folder, fmt):
        for name, records in (("projects.hvd", TOTALS_PROJECTS), ("sessions.hvd", TOTALS_SESSIONS)):
            root_key, class_name = FILES[name]
            archive = build_archive(root_key, class_name, records)
            if fmt == plistlib.FMT_XML:
                archive = as_xml_tree(archive)
            with open(os.path.join(folder, name), "wb") as f:
                plistlib.dump(archive, f, fmt=fmt, sort_keys=False)

    def test_totals_match_an_independent_computation(self):
        expected = python_totals(TOTALS_PROJECTS, TOTALS_SESSIONS)
        self.assertEqual(expected[0]["totalTime"], "2:0:59")
        self.assertEqual(expected[2]["seconds"], -79125)
        for fmt in (plistlib.FMT_BINARY, plistlib.FMT_XML):
            with self.subTest(fmt=fmt), tempfile.TemporaryDirectory() as folder:
                self.write(folder, fmt)
                result = data_tool("totals", "--json", folder)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(json.loads(result.stdout), expected)
                table = data_tool("totals", folder)
                self.assertEqual(table.returncode, 0, table.stderr)
                self.assertIn("2:0:59", table.stdout)
                self.assertIn("-21:-58:-45", table.stdout)

    def test_the_tool_writes_nothing_and_reports_unreadable_files(self):
        with tempfile.TemporaryDirectory() as folder, tempfile.TemporaryDirectory() as config:
            self.write(folder, plistlib.FMT_BINARY)
            with open(os.path.join(folder, "sessions.hvd"), "wb") as f:
                f.write(b"bplist00 but not really")
            env = dict(os.environ, XDG_CONFIG_HOME=config)
            before = sorted(os.listdir(folder))
            result = subprocess.run([DATA_TOOL, "totals", "--json", folder], env=env,
                                    capture_output=True, text=True, check=False)
            self.assertEqual(result.returncode, 1)
            self.assertIn("sessions.hvd", result.stderr)
            self.assertEqual([t["seconds"] for t in json.loads(result.stdout)], [0, 0, 0, 0])
            self.assertEqual(sorted(os.listdir(folder)), before)
            self.assertEqual(os.listdir(config), [])  # no settings file made either

    def test_usage(self):
        self.assertEqual(data_tool("--help").returncode, 0)
        self.assertIn("dump --json", data_tool("--help").stdout)
        self.assertEqual(data_tool("frobnicate").returncode, 2)
        self.assertEqual(data_tool("dump").returncode, 2)  # JSON is the only dump format


REFERENCE_UNIX = 978307200  # 2001-01-01 00:00:00 UTC in seconds since 1970
EXPORT_ID = "846930886"
EXPORT_PROJECTS = [
    {"projectName": "Website relaunch", "clientName": "Société Générale", "startDate": DAY,
     "endDate": DAY, "totalTime": "0", "projectID": EXPORT_ID, "clientID": "1"},
    {"projectName": "Other", "clientName": "Other", "startDate": DAY, "endDate": DAY,
     "totalTime": "0", "projectID": "123", "clientID": "2"},
    {"projectName": "Idle", "clientName": "Other", "startDate": DAY, "endDate": DAY,
     "totalTime": "0", "projectID": "456", "clientID": "2"},
]


def export_session(ref, start, end, notes, day=DAY, project="Website relaunch",
                   client="Société Générale"):
    return {"projectName": project, "clientName": client, "sessionDate": day, "startTime": start,
            "endTime": end, "txtNotes": notes, "projectIDref": ref, "sessionID": "7"}


EXPORT_SESSIONS = [
    export_session(EXPORT_ID, DAY + 32400.25, DAY + 40530.75,
                   "Wireframes \U0001F4D0, \"quotes\", 'single' and a\nsecond line"),
    export_session("123", DAY, DAY + 600, "another project"),
    export_session(None, DAY, DAY + 600, "quick timer, not attached"),
    export_session(EXPORT_ID, DAY + 50000, None, "never stopped"),
    # 23:00 to 01:00 the next morning.
    export_session(EXPORT_ID, DAY + 82800, DAY + 90000, "late\r\nnight\ttab", day=DAY + 86400),
    export_session(EXPORT_ID, None, None, None, client=None, project="Old name"),
    export_session(EXPORT_ID, DAY + 100, DAY + 159.9, "=1+1,@x"),
    # Stamps of the old kind: times of day on one fixed day, ending "before" they start.
    export_session(EXPORT_ID, -978220800.0 + 82800.0, -978220800.0 + 3600.0 + 75.0, "Zürich 東京"),
]


def local(seconds):
    return time.localtime(math.floor(seconds) + REFERENCE_UNIX)


def python_export_lines(sessions, project_id, day_first):
    """The property-list export as described for users, rendered here without our code."""
    def day(value):
        if value is None:
            return "(null)"
        t = local(value)
        parts = (t.tm_mday, t.tm_mon) if day_first else (t.tm_mon, t.tm_mday)
        return "%02d/%02d/%04d" % (parts + (t.tm_year,))

    def clock(value):
        return "(null)" if value is None else time.strftime("%H:%M:%S", local(value))

    def plain(value):
        return "(null)" if value is None else value

    lines = [",'Client','Project','Date','Start Time','End Time','Notes',"]
    for s in sessions:
        if s.get("projectIDref") is None or s["projectIDref"] != project_id:
            continue
        fields = [plain(s["clientName"]), plain(s["projectName"]), day(s["sessionDate"]),
                  clock(s["startTime"]), clock(s["endTime"]), plain(s["txtNotes"])]
        lines.append("," + "".join("'%s'," % f for f in fields))
    return lines


def python_csv_rows(sessions, project_id):
    def text(value):
        return "" if value is None else value

    def stamp(value, pattern):
        return "" if value is None else time.strftime(pattern, local(value))

    rows = [["Client", "Project", "Date", "Start", "End", "Duration", "Hours", "Notes"]]
    for s in sessions:
        if s.get("projectIDref") is None or s["projectIDref"] != project_id:
            continue
        duration = hours = ""
        if s["startTime"] is not None and s["endTime"] is not None:
            seconds = int(s["endTime"] - s["startTime"])  # toward zero, as the totals count
            sign = "-" if seconds < 0 else ""
            m = abs(seconds)
            duration = "%s%d:%02d:%02d" % (sign, m // 3600, m % 3600 // 60, m % 60)
            rounded = (decimal.Decimal(m) / 3600).quantize(decimal.Decimal("0.01"),
                                                           rounding=decimal.ROUND_HALF_UP)
            hours = ("-" if seconds < 0 and rounded else "") + str(rounded)
        rows.append([text(s["clientName"]), text(s["projectName"]),
                     stamp(s["sessionDate"], "%Y-%m-%d"), stamp(s["startTime"], "%H:%M:%S"),
                     stamp(s["endTime"], "%H:%M:%S"), duration, hours, text(s["txtNotes"])])
    return rows


class DataToolExport(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.config = tempfile.TemporaryDirectory()
        for name, records in (("projects.hvd", EXPORT_PROJECTS), ("sessions.hvd", EXPORT_SESSIONS)):
            root_key, class_name = FILES[name]
            with open(os.path.join(self.folder.name, name), "wb") as f:
                plistlib.dump(build_archive(root_key, class_name, records), f,
                              fmt=plistlib.FMT_BINARY, sort_keys=False)
        self.zone = os.environ.get("TZ")

    def tearDown(self):
        self.folder.cleanup()
        self.config.cleanup()
        self.set_zone(self.zone)

    @staticmethod
    def set_zone(zone):
        if zone is None:
            os.environ.pop("TZ", None)
        else:
            os.environ["TZ"] = zone
        time.tzset()

    def export(self, *args):
        env = dict(os.environ, XDG_CONFIG_HOME=self.config.name)
        return subprocess.run([DATA_TOOL, "export", *args, self.folder.name], env=env,
                              capture_output=True, check=False)

    def set_day_first(self):
        folder = os.path.join(self.config.name, "Deziriri_RIR")
        os.makedirs(folder)
        with open(os.path.join(folder, "hvSettings.plist"), "wb") as f:
            plistlib.dump({"dateFormat": "1", "invoiceImage": ""}, f)

    def test_the_property_list_matches_an_independent_rendering(self):
        for zone, day_first in (("UTC", False), ("America/New_York", False), ("Asia/Tokyo", True)):
            with self.subTest(zone=zone, day_first=day_first):
                self.set_zone(zone)
                if day_first:
                    self.set_day_first()
                result = self.export(EXPORT_ID)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertTrue(result.stdout.startswith(b"<?xml"))
                expected = python_export_lines(EXPORT_SESSIONS, EXPORT_ID, day_first)
                self.assertEqual(len(expected), 7)
                self.assertEqual(plistlib.loads(result.stdout), expected)

    def test_the_csv_reads_back_field_for_field(self):
        for zone in ("UTC", "America/New_York"):
            with self.subTest(zone=zone):
                self.set_zone(zone)
                result = self.export(EXPORT_ID, "--csv")
                self.assertEqual(result.returncode, 0, result.stderr)
                # The byte-order mark first, so that spreadsheets read UTF-8; --no-bom leaves
                # it out and changes nothing else.
                self.assertTrue(result.stdout.startswith(codecs.BOM_UTF8))
                plain = self.export(EXPORT_ID, "--csv", "--no-bom")
                self.assertEqual(plain.returncode, 0, plain.stderr)
                self.assertEqual(codecs.BOM_UTF8 + plain.stdout, result.stdout)
                text = result.stdout.decode("utf-8-sig")
                rows = list(csv.reader(io.StringIO(text, newline="")))
                expected = python_csv_rows(EXPORT_SESSIONS, EXPORT_ID)
                self.assertEqual(rows, expected)
                if zone == "UTC":  # across midnight: its true length
                    self.assertIn(["Société Générale", "Website relaunch", "2025-12-12",
                                   "23:00:00", "01:00:00", "2:00:00", "2.00",
                                   "late\r\nnight\ttab"], rows)
                # Every field quoted, inner quotes doubled, CRLF after every record: exactly
                # what a writer that quotes everything makes of the same rows.
                again = io.StringIO(newline="")
                csv.writer(again, quoting=csv.QUOTE_ALL, lineterminator="\r\n").writerows(rows)
                self.assertEqual(text, again.getvalue())

    def test_an_unknown_project_exits_1_and_nothing_is_written(self):
        before = sorted(os.listdir(self.folder.name))
        for args in (("999",), ("999", "--csv")):
            result = self.export(*args)
            self.assertEqual(result.returncode, 1)
            self.assertIn(b"999", result.stderr)
            self.assertEqual(result.stdout, b"")
        empty = self.export("456")  # a project without sessions
        self.assertEqual(empty.returncode, 0, empty.stderr)
        self.assertEqual(plistlib.loads(empty.stdout),
                         [",'Client','Project','Date','Start Time','End Time','Notes',"])
        self.assertEqual(sorted(os.listdir(self.folder.name)), before)
        self.assertEqual(os.listdir(self.config.name), [])
        self.assertEqual(data_tool("export").returncode, 2)  # the identifier is required
        self.assertIn("export PROJECT_ID", data_tool("--help").stdout)
def f32(x):
    """x rounded to single precision, as the hardware rounds a double."""
    return struct.unpack("f", struct.pack("f", x))[0]


def int_value(text):
    """The platform's string-to-integer reading: white space, a sign, the leading digits,
    clamped to 32 bits; 0 for none."""
    text = (text or "").lstrip(" \t\n\v\f\r")
    sign = -1 if text[:1] == "-" else 1
    if text[:1] in "+-" and text:
        text = text[1:]
    digits = ""
    for ch in text:
        if not ch.isdigit():
            break
        digits += ch
    value = sign * int(digits or "0")
    return max(-2**31, min(2**31 - 1, value))


def python_invoice_amounts(rate_text, total_time, materials_text, deposit_text):
    """An invoice's money texts as computed independently from the texts it was stored with:
    the amounts come back in single precision, the total due is rate x hours, then + rate/60 x
    minutes, then + rate/3600 x seconds, each step rounded to single precision; the grand total
    adds the materials and takes off the deposit, in single precision."""
    rate = f32(float(rate_text))
    materials = f32(float(materials_text))
    deposit = f32(float(deposit_text))
    first, last = total_time.find(":"), total_time.rfind(":")
    hours, minutes, seconds = (0, 0, 0) if first == last else (
        int_value(total_time[:first]), int_value(total_time[first + 1:last]),
        int_value(total_time[last + 1:]))
    due = f32(rate * hours)
    due = f32((rate / 60.0) * minutes + due)
    due = f32((rate / 3600.0) * seconds + due)
    grand = f32(f32(due + materials) - deposit)
    return {"SinvoiceRate": "%.2f" % rate, "SmaterialsTotal": "%.2f" % materials,
            "SinvoiceDeposit": "%.2f" % deposit, "StotalDue": "%.2f" % due,
            "SgrandTotal": "%.2f" % grand}


def archive_records(archive):
    """The objects of a keyed archive and the records of its root list."""
    objects = archive["$objects"]
    root = objects[archive["$top"]["root"].data]
    lst = objects[root["NS.objects"][0].data]
    return objects, [objects[ref.data] for ref in lst["NS.objects"]]


def python_services(project_id, sessions):
    """The services text of a new invoice: for every stored session of the project, in stored
    order, a line break, its day as month/day/two-digit year, " - " and its notes."""
    text = ""
    for s in sessions:
        if project_id is None or s.get("projectIDref") != project_id:
            continue
        day = datetime.datetime(2001, 1, 1) + datetime.timedelta(seconds=s["sessionDate"])
        text += "\n" + day.strftime("%m/%d/%y") + " - " + (s.get("txtNotes") or "")
    return text


INVOICE_CLIENTS = [
    dict(zip(KEYS["Client"], ["Blue Heron Cafe", "Jo", "jo@example.ie", "12 Harbour Road", "Galway",
                              "IE", "GY", "H91 X2", "+353 91", "5150"])),
]
INVOICE_PROJECTS = [
    {"projectName": "Menu website", "clientName": "Blue Heron Cafe", "startDate": DAY,
     "endDate": DAY + 86400 * 30, "totalTime": "0", "projectID": "777", "clientID": "5150"},
    {"projectName": "No sessions yet", "clientName": "Blue Heron Cafe", "startDate": DAY,
     "endDate": DAY, "totalTime": "9:9:9", "projectID": "888", "clientID": "5150"},
]
JAN3_2007 = 189475200.0  # 2007-01-03 00:00:00 UTC
INVOICE_SESSIONS = [
    {"projectName": "Menu website", "clientName": "x", "sessionDate": JAN3_2007 + 86400,
     "startTime": JAN3_2007 + 86400 + 32400.0, "endTime": JAN3_2007 + 86400 + 37800.5,
     "txtNotes": "Review", "projectIDref": "777", "sessionID": "1"},
    {"projectName": "Other", "clientName": "x", "sessionDate": JAN3_2007, "startTime": 0.0,
     "endTime": 99.0, "txtNotes": "Another project", "projectIDref": "999", "sessionID": "2"},
    {"projectName": "Menu website", "clientName": "x", "sessionDate": JAN3_2007,
     "startTime": JAN3_2007 + 3600.0, "endTime": JAN3_2007 + 3600.0 + 2730.9,
     "txtNotes": "Design – “menus”", "projectIDref": "777", "sessionID": "3"},
    {"projectName": "Menu website", "clientName": "x", "sessionDate": JAN3_2007 + 86400 * 7,
     "startTime": JAN3_2007 + 600.0, "endTime": JAN3_2007 + 1200.0, "txtNotes": None,
     "projectIDref": "777", "sessionID": "4"},
]


def stored_invoice(number, rate, total_time, materials, deposit):
    return {"invoiceNumber": number, "projectName": "Menu website", "clientName": "Blue Heron Cafe",
            "startDate": DAY, "endDate": DAY, "invoiceDate": DAY, "totalTime": total_time,
            "projectID": "777", "clientID": "5150", "checkNumber": "-", "approvalName": "-",
            "invoiceTerms": "Net 15", "invoiceNotes": "", "invoiceMaterials": "None",
            "materialsTotal": materials, "invoiceDeposit": deposit, "totalDue": "0.00",
            "invoiceRate": rate}


INVOICE_STORED = [
    stored_invoice("3", "25.00", "5000:7:0", "0.00", "0.00"),
    stored_invoice("10", "35.00", "1:0:1", "12.50", "10.00"),
    stored_invoice(" 12abc", "12.35", "2:15:30", "20.50", "50.00"),
    stored_invoice("no digits", "100.00", "-1:-30:0", "0.00", "0.00"),
    stored_invoice("2", "0.10", "20000:0:1", "0.125", "0.00"),
]


class InvoicesAgainstAnIndependentComputation(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.root = self.tmp.name
        self.data = os.path.join(self.root, "data", "Deziriri_RIR")
        self.config = os.path.join(self.root, "config")
        os.makedirs(self.data)
        os.makedirs(os.path.join(self.config, "Deziriri_RIR"))
        for name, records in (("clients.hvd", INVOICE_CLIENTS), ("projects.hvd", INVOICE_PROJECTS),
                              ("sessions.hvd", INVOICE_SESSIONS), ("invoices.hvd", INVOICE_STORED),
                              ("profiles.hvd", PROFILES)):
            root_key, class_name = FILES[name]
            with open(os.path.join(self.data, name), "wb") as f:
                plistlib.dump(build_archive(root_key, class_name, records), f,
                              fmt=plistlib.FMT_BINARY, sort_keys=False)
        # Day first: the services text is written month first all the same.
        with open(os.path.join(self.config, "Deziriri_RIR", "hvSettings.plist"), "wb") as f:
            plistlib.dump({"dateFormat": "1", "invoiceImage": ""}, f)

    def tearDown(self):
        self.tmp.cleanup()

    def test_stored_amounts_and_money_texts(self):
        self.assertEqual(python_invoice_amounts("25.00", "5000:7:0", "0", "0")["StotalDue"],
                         "125002.91")
        invoices = dump(self.data)["invoices"]
        self.assertEqual(len(invoices), len(INVOICE_STORED))
        for got, stored in zip(invoices, INVOICE_STORED):
            with self.subTest(number=stored["invoiceNumber"]):
                expected = python_invoice_amounts(stored["invoiceRate"], stored["totalTime"],
                                                  stored["materialsTotal"], stored["invoiceDeposit"])
                self.assertEqual({k: got[k] for k in expected}, expected)

    def test_added_invoices_number_bill_and_list_the_projects_sessions(self):
        result = subprocess.run([INVOICE_TOOL, "add-invoice", self.root, "0", "1"],
                                capture_output=True, text=True, check=False)
        self.assertEqual(result.returncode, 0, result.stderr)
        objects, records = archive_records(load(os.path.join(self.data, "invoices.hvd")))
        added = [{k: decode(objects, r[k]) for k in KEYS["Invoice"]} for r in records[-2:]]
        highest = max(int_value(i["invoiceNumber"]) for i in INVOICE_STORED)
        self.assertEqual([a["invoiceNumber"] for a in added], [str(highest + 1), str(highest + 2)])
        totals = python_totals(INVOICE_PROJECTS, INVOICE_SESSIONS)
        for invoice, project, total in zip(added, INVOICE_PROJECTS, totals):
            with self.subTest(project=project["projectName"]):
                self.assertEqual(invoice["totalTime"], total["totalTime"])
                self.assertEqual(invoice["invoiceNotes"],
                                 python_services(project["projectID"], INVOICE_SESSIONS))
                for key in ("projectName", "clientName", "projectID", "clientID", "startDate",
                            "endDate"):
                    self.assertEqual(invoice[key], project[key], key)
                self.assertEqual(invoice["approvalName"], "-")
                for key in ("materialsTotal", "invoiceDeposit", "totalDue", "invoiceRate"):
                    self.assertEqual(invoice[key], "0.00", key)
        self.assertEqual(added[0]["totalTime"], "2:25:30")
        self.assertEqual(added[0]["invoiceNotes"],
                         "\n01/04/07 - Review\n01/03/07 - Design – “menus”\n01/10/07 - ")
        self.assertEqual(added[1]["invoiceNotes"], "")

    def test_billable_data_renders_an_invoice_as_a_pdf(self):
        if not shutil.which("pdftotext"):
            self.fail("pdftotext (poppler-utils, installed by scripts/install-deps.sh) is needed")
        out = os.path.join(self.root, "out", "invoice 10.pdf")
        os.makedirs(os.path.dirname(out))
        env = dict(os.environ, XDG_CONFIG_HOME=self.config)
        before = sorted(os.listdir(self.data))
        settings = os.path.join(self.config, "Deziriri_RIR", "hvSettings.plist")
        with open(settings, "rb") as f:
            settings_bytes = f.read()
        result = subprocess.run([DATA_TOOL, "invoice", "10", "--pdf", out, self.data], env=env,
                                capture_output=True, text=True, check=False)
        self.assertEqual(result.returncode, 0, result.stderr)
        text = subprocess.run(["pdftotext", "-layout", out, "-"], capture_output=True,
                              text=True, check=True).stdout
        expected = python_invoice_amounts("35.00", "1:0:1", "12.50", "10.00")
        for piece in ("Ana Müller", "Blue Heron Cafe", "12 Harbour Road", "Galway, GY H91 X2",
                      "Menu website", "1:0:1", expected["StotalDue"], expected["SgrandTotal"],
                      "11/12/25"):  # the invoice's date, day first
            self.assertIn(piece, text)
        self.assertRegex(text, r"Sub-total[^\n]*\s" + re.escape(expected["StotalDue"]))
        self.assertRegex(text, r"TOTAL DUE\s+" + re.escape(expected["SgrandTotal"]))
        self.assertEqual(sorted(os.listdir(self.data)), before)
        with open(settings, "rb") as f:
            self.assertEqual(f.read(), settings_bytes)
        self.assertEqual(os.listdir(os.path.dirname(out)), ["invoice 10.pdf"])

        missing = subprocess.run([DATA_TOOL, "invoice", "11", "--pdf", out + "2", self.data],
                                 env=env, capture_output=True, text=True, check=False)
        self.assertEqual(missing.returncode, 1)
        self.assertIn("no invoice numbered 11", missing.stderr)
        self.assertFalse(os.path.exists(out + "2"))
        with open(os.path.join(self.data, "clients.hvd"), "wb") as f:
            f.write(b"not an archive")
        for args in (["invoice", "10", self.data], ["invoice", "--pdf", out + "4"],
                     ["invoice", "10", "--pdf"]):
            usage = data_tool(*args)
            self.assertEqual(usage.returncode, 2, args)
            self.assertIn("invoice NUMBER --pdf OUT.pdf", usage.stderr)
        unreadable = subprocess.run([DATA_TOOL, "invoice", "10", "--pdf", out + "3", self.data],
                                    env=env, capture_output=True, text=True, check=False)
        self.assertEqual(unreadable.returncode, 1)
        self.assertIn("clients.hvd", unreadable.stderr)
        self.assertFalse(os.path.exists(out + "3"))


def python_report(clients, projects, sessions, invoices, first, last, by):
    """The hours report, worked out here from the records plistlib wrote: {label: [seconds,
    amount or None]} and the totals, for days first..last (datetime.date, both included)."""
    company = {c["clientID"]: c["company"] for c in clients if c.get("clientID") and c.get("company")}
    info = {}
    for p in projects:
        pid = p.get("projectID")
        if pid is None or pid in info:
            continue
        client = company.get(p.get("clientID"), p.get("clientName") or "") or "(no client)"
        info[pid] = {"client": client, "project": "%s (%s)" % (p.get("projectName") or "(no name)", client),
                     "rate": None}
    for i in invoices:
        if i.get("projectID") in info and float(i.get("invoiceRate") or 0) > 0:
            info[i["projectID"]]["rate"] = float(i["invoiceRate"])
    lines, total = {}, [0, None]
    for s in sessions:
        pid, day = s.get("projectIDref"), s.get("sessionDate")
        if pid not in info or day is None:
            continue
        date = (datetime.datetime(2001, 1, 1) + datetime.timedelta(seconds=day)).date()
        if not first <= date <= last:
            continue
        start, end = s.get("startTime"), s.get("endTime")
        seconds = int(math.trunc(end - start)) if start is not None and end is not None else 0
        if by == "month":
            label = date.strftime("%Y-%m")
        elif by == "week":
            label = "Week of " + (date - datetime.timedelta(days=date.weekday())).isoformat()
        else:
            label = info[pid][by]
        for entry in (lines.setdefault(label, [0, None]), total):
            entry[0] += seconds
            if info[pid]["rate"] is not None:
                entry[1] = (entry[1] or 0.0) + seconds / 3600.0 * info[pid]["rate"]
    return lines, total


class DataToolReport(unittest.TestCase):
    """billable-data report against the same report worked out here, over a generated folder."""

    @classmethod
    def setUpClass(cls):
        rng = random.Random(11)
        cls.folder = tempfile.TemporaryDirectory()
        cls.clients = [{"company": name, "clientID": cid} for name, cid in
                       (("Acme", "C1"), ("Ørsted Byg", "C2"), ("Acme", "C3"))]
        cls.projects = [
            {"projectName": "Site", "clientName": "Acme", "projectID": "P1", "clientID": "C1"},
            {"projectName": "Shop", "clientName": "Ørsted Byg", "projectID": "P2", "clientID": "C2"},
            {"projectName": "Logo", "clientName": "Acme", "projectID": "P3", "clientID": "C3"},
            {"projectName": "Copy", "clientName": "Gone", "projectID": "P1", "clientID": "C9"},
        ]
        cls.invoices = [
            {"invoiceNumber": "1", "projectID": "P1", "invoiceRate": "40.00", "totalTime": "1:0:0"},
            {"invoiceNumber": "2", "projectID": "P1", "invoiceRate": "55.50", "totalTime": "1:0:0"},
            {"invoiceNumber": "3", "projectID": "P2", "invoiceRate": "0.00", "totalTime": "1:0:0"},
        ]
        base = (datetime.datetime(2025, 12, 1) - datetime.datetime(2001, 1, 1)).total_seconds()
        cls.sessions = []
        for n in range(3000):
            day = base + 86400 * rng.randrange(0, 120)
            start = day + rng.randrange(0, 86000)
            session = {"projectName": "x", "clientName": "y", "sessionDate": day,
                       "startTime": start, "txtNotes": "",
                       "projectIDref": rng.choice(["P1", "P2", "P3", "P3", "P9"]),
                       "sessionID": str(n)}
            if rng.random() > 0.05:  # some never stopped
                session["endTime"] = start + rng.uniform(60, 30000)  # some run past midnight
            cls.sessions.append(session)
        for name, records in (("clients.hvd", cls.clients), ("projects.hvd", cls.projects),
                              ("sessions.hvd", cls.sessions), ("invoices.hvd", cls.invoices)):
            root_key, class_name = FILES[name]
            with open(os.path.join(cls.folder.name, name), "wb") as f:
                plistlib.dump(build_archive(root_key, class_name, records), f,
                              fmt=plistlib.FMT_BINARY, sort_keys=False)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def report(self, first, last, by):
        result = data_tool("report", "--from", first.isoformat(), "--to", last.isoformat(),
                           "--by", by, "--json", self.folder.name)
        self.assertEqual(result.returncode, 0, result.stderr)
        return json.loads(result.stdout)

    def test_each_grouping_matches_an_independent_computation(self):
        periods = ((datetime.date(2025, 12, 1), datetime.date(2026, 3, 31)),
                   (datetime.date(2026, 1, 5), datetime.date(2026, 1, 5)),
                   (datetime.date(2026, 2, 1), datetime.date(2026, 2, 28)))
        for first, last in periods:
            for by in ("client", "project", "week", "month"):
                with self.subTest(first=first, last=last, by=by):
                    got = self.report(first, last, by)
                    lines, total = python_report(self.clients, self.projects, self.sessions,
                                                 self.invoices, first, last, by)
                    self.assertEqual(sorted(l["label"] for l in got["lines"]), sorted(lines))
                    for line in got["lines"]:
                        seconds, amount = lines[line["label"]]
                        self.assertEqual(line["seconds"], seconds, line["label"])
                        if amount is None:
                            self.assertIsNone(line["amount"])
                        else:
                            self.assertAlmostEqual(line["amount"], amount, places=6)
                    self.assertEqual(got["totalSeconds"], total[0])
        # Weeks and months come in time order.
        months = [l["label"] for l in self.report(*periods[0], "month")["lines"]]
        self.assertEqual(months, ["2025-12", "2026-01", "2026-02", "2026-03"])

    def test_over_every_day_the_total_is_the_sum_of_the_project_totals(self):
        everything = self.report(datetime.date(1990, 1, 1), datetime.date(2100, 12, 31), "project")
        totals = data_tool("totals", "--json", self.folder.name)
        # Two projects share P1: the totals count its sessions for both, the report once.
        seen, expected = set(), 0
        for project in json.loads(totals.stdout):
            if project["projectID"] not in seen:
                seen.add(project["projectID"])
                expected += project["seconds"]
        self.assertEqual(everything["totalSeconds"], expected)

    def test_csv_and_refusals(self):
        csv_out = data_tool("report", "--from", "2026-01-01", "--to", "2026-01-31", "--by", "client",
                            "--csv", self.folder.name)
        self.assertEqual(csv_out.returncode, 0, csv_out.stderr)
        rows = list(csv.reader(io.StringIO(csv_out.stdout)))
        self.assertEqual(rows[0], ["Group", "Hours", "Amount"])
        self.assertEqual(rows[-1][0], "Total")
        self.assertIn("Ørsted Byg", [r[0] for r in rows])
        for args, message in ((["--from", "2026-02-30", "--to", "2026-03-01", "--by", "week"], "--from"),
                              (["--from", "2026-01-01", "--to", "2026-03-01", "--by", "day"], "--by"),
                              (["--from", "2026-01-01", "--by", "week"], "--to"),
                              (["--from", "2026-01-01", "--to", "2026-01-02", "--by", "week", "--csv",
                                "--json"], "not both")):
            with self.subTest(args=args):
                result = data_tool("report", *args, self.folder.name)
                self.assertEqual(result.returncode, 2)
                self.assertIn(message, result.stderr)


if __name__ == "__main__":
    TOOL = os.path.abspath(sys.argv.pop(1))
    DATA_TOOL = os.path.abspath(sys.argv.pop(1))
    INVOICE_TOOL = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
