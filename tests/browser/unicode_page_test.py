#!/usr/bin/env python3
"""Every character of a mail, on every client's code page, in a real browser: one mail holding
Latin-1 accents, German letters, Cyrillic, Greek, CJK, emoji, the euro sign and typographic
quotes is archived by the command line once for each code page the Notes stand-in can take as
native (STOWLINE_CODE_PAGE), with the archive's index. Each time the page and the index data
must be ASCII, and headless Chromium, opening them from the local file system, must show every
character of the mail: the page's text (document.body.innerText) holds the sender, the subject
and each line of the body, and the index's row the subject and the sender."""

import argparse
import glob
import os
import sys
import tempfile
import urllib.parse
from xml.sax.saxutils import escape

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from Sandbox import Sandbox, one_mail  # noqa: E402
from WebDriver import Browser  # noqa: E402

CODE_PAGES = [1252, 1250, 1251, 1253, 932, 936]

SENDER = "Zo\u00eb \u00c6r\u00f8 / \u0414\u043c\u0438\u0442\u0440\u0438\u0439 <zoe@example.com>"
SUBJECT = ("Gr\u00fc\u00dfe \u2013 \u041e\u0442\u0447\u0451\u0442 \u03a9 \u65e5\u672c\u8a9e \U0001F600 "
           "\u20ac 5 \u201equoted\u201c")
BODY = [
    "caf\u00e9 cr\u00e8me na\u00efve \u00e0 la fa\u00e7on",
    "Gr\u00fc\u00dfe aus K\u00f6ln, \u00a7 5, \u00c4\u00d6\u00dc",
    "\u041f\u0440\u0438\u0432\u0435\u0442, \u043c\u0438\u0440! \u0434\u0430",
    "\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1 \u03ba\u03cc\u03c3\u03bc\u03b5",
    "\u6f22\u5b57\u304b\u306a\u4ea4\u3058\u308a\u6587 \u4e2d\u6587",
    "emoji \U0001F600\U0001F389 and \u2603",
    "Price: 100 \u20ac \u2014 \u201ctypographic\u201d \u2018quotes\u2019 \u2026",
    "Za\u017c\u00f3\u0142\u0107 g\u0119\u015bl\u0105 ja\u017a\u0144, \u0130stanbul \u011f\u015f",
]

DXL = one_mail(SENDER, SUBJECT, "".join('   <par def="1">%s</par>\n' % escape(line) for line in BODY))

PAGE_TEXT = "return document.body.innerText;"

# The index page fills its list from index.js; the rows' text once it has.
INDEX_ROWS = """
var done = arguments[arguments.length - 1];
requestAnimationFrame(function () { requestAnimationFrame(function () {
  var rows = document.querySelectorAll("#pages tbody tr"), seen = [];
  for (var i = 0; i < rows.length; i++) seen.push(rows[i].innerText);
  done(seen);
}); });
"""

failures = []


def ascii_only(what, path):
    with open(path, "rb") as f:
        data = f.read()
    wide = [i for i, b in enumerate(data) if b >= 0x80]
    if wide:
        failures.append("%s: byte 0x%02X at %d is not ASCII" % (what, data[wide[0]], wide[0]))


def archive(cli, code_page, root):
    box = Sandbox(root, DetachMethodEvalString='Text("Subject")', TextFileNameEvalString='Text("Subject")',
                  WriteIndex="1")
    status, output = box.archive_dxl(cli, DXL, "Work", STOWLINE_CODE_PAGE=str(code_page))
    if status != 0:
        failures.append("code page %d: stowline archive-view: %d\n%s" % (code_page, status, output))
        return None
    return box.archive("Work")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", required=True)
    args = parser.parse_args()
    with Browser() as browser:
        for code_page in CODE_PAGES:
            with tempfile.TemporaryDirectory(prefix="stowline-scripts-") as root:
                folder = archive(args.cli, code_page, root)
                if folder is None:
                    continue
                pages = [p for p in glob.glob(os.path.join(folder, "*.htm")) if os.path.basename(p) != "index.htm"]
                if len(pages) != 1:
                    failures.append("code page %d: %d pages written, not 1" % (code_page, len(pages)))
                    continue
                for path in pages + [os.path.join(folder, "index.htm"), os.path.join(folder, "index.js")]:
                    ascii_only("code page %d: %s" % (code_page, os.path.basename(path)), path)

                browser.open("file://" + urllib.parse.quote(pages[0]))
                text = browser.run(PAGE_TEXT)
                for what, wanted in [("the sender", SENDER), ("the subject", SUBJECT)] + \
                        [("body line %d" % (i + 1), line) for i, line in enumerate(BODY)]:
                    if wanted not in text:
                        failures.append("code page %d: the page lacks %s %r" % (code_page, what, wanted))

                browser.open("file://" + urllib.parse.quote(os.path.join(folder, "index.htm")))
                rows = browser.run_async(INDEX_ROWS)
                if len(rows) != 1 or SUBJECT not in rows[0] or SENDER not in rows[0]:
                    failures.append("code page %d: the index's rows %r lack the subject or the sender" %
                                    (code_page, rows))
    for failure in failures:
        print("FAIL " + failure)
    print("%d code pages, %d failures" % (len(CODE_PAGES), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
