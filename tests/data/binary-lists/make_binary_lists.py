#!/usr/bin/python3
"""Writes the binary property lists of this folder as another program
leaves them: with python3's plistlib (FMT_BINARY), once, by hand:

    /usr/bin/python3 tests/data/binary-lists/make_binary_lists.py PACKAGE

  manifest.plist              an extension's manifest: dates of 1931, 2070,
                              years 1 and 9999 and a fraction; a name in
                              Latin-1 as Kinlore writes it (each byte that is
                              no UTF-8 as the character U+10FF00 + byte)
  manifest-beyond-9999.plist  a manifest whose date is 9999-12-31T23:59:59.999999,
                              which the binary form's float of seconds rounds
                              to 10000-01-01
  Kinlore II.plist            preferences with the same date, a recent list
                              and a font size
  attributes.plist,           the lists of PACKAGE, loaded and dumped again,
  settings.plist              no value changed. PACKAGE is the package that
                              DocumentSavingTest's
                              ListsDumpedBinaryByAnotherProgramOpenWithTheSameValues
                              saves first ("Famille_\\xE9t\\xE9.gedpkg", an album
                              named "c\\x01t\\x1Bl"), copied aside as it was saved.
"""
import datetime
import os
import plistlib
import sys

here = os.path.dirname(os.path.abspath(__file__))


def dump(name, value):
    with open(os.path.join(here, name), "wb") as out:
        plistlib.dump(value, out, fmt=plistlib.FMT_BINARY, sort_keys=False)


def latin1(text):
    """The text's Latin-1 bytes as Kinlore escapes them."""
    return "".join(c if ord(c) < 0x80 else chr(0x10FF00 + ord(c)) for c in text)


beyond = datetime.datetime(9999, 12, 31, 23, 59, 59, 999999)
dump("manifest.plist", {
    "main": {"run.py": "Run"},
    "Author": latin1("Jos\u00e9 Mar\u00edn"),
    "written": datetime.datetime(1931, 5, 1, 12, 0, 0),
    "until": datetime.datetime(2070, 1, 1),
    "first": datetime.datetime(1, 1, 1),
    "last": datetime.datetime(9999, 12, 31, 23, 59, 59),
    "checked": datetime.datetime(2001, 5, 1, 12, 0, 0, 250000),
})
dump("manifest-beyond-9999.plist", {"main": {"run.py": "Run"}, "Created": beyond})
dump("Kinlore II.plist", {
    "Recent Documents": [latin1("/d/Famille_\u00e9t\u00e9.gedpkg")],
    "Font Size": 17,
    "Last Checked": beyond,
})
if len(sys.argv) > 1:
    for name in ("attributes.plist", "settings.plist"):
        with open(os.path.join(sys.argv[1], name), "rb") as source:
            dump(name, plistlib.load(source))
